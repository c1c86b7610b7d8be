// The one table of command rows, made once from the groups' rows, and running a command
// through it.
#include <algorithm>
#include <unordered_map>

#include "rows.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

struct Table {
    std::vector<CommandRow> rows;
    std::unordered_map<std::string_view, const CommandRow*> by_id;
};

const Table& table() {
    static const Table made = [] {
        Table t;
        for (auto add : {add_file_rows, add_view_rows, add_edit_rows, add_pages_rows, add_comments_rows, add_forms_rows,
                         add_protect_rows, add_sign_rows, add_convert_rows, add_help_rows, add_measure_rows})
            add(t.rows);
        for (const CommandRow& row : t.rows)
            if (!t.by_id.emplace(row.id, &row).second)
                base::log_error("zantorel", "the command " + std::string(row.id) + " has two rows");
        return t;
    }();
    return made;
}

struct TableRunner final : CommandRunner {
    bool run(App& app, std::string_view id) override { return run_command_row(app, id); }
};

std::vector<std::size_t> page_snapshot(const App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return {};
    return app.tabs[*app.active_tab].selected_or_current_pages();
}

}  // namespace

bool by_catalogue_condition(const App& app, const engine::Command& command) {
    return commands::command_available(command_context(app), command);
}

const CommandRow* command_row(std::string_view id) {
    const Table& t = table();
    const auto found = t.by_id.find(id);
    return found == t.by_id.end() ? nullptr : found->second;
}

std::span<const CommandRow> command_rows() { return table().rows; }

bool command_available(const App& app, const engine::Command& command) {
    const CommandRow* row = command_row(command.id);
    return row && row->available(app, command);
}

bool run_command_row(App& app, std::string_view id) {
    const engine::Command* command = engine::find_command(id);
    const CommandRow* row = command ? command_row(command->id) : nullptr;
    if (!row) return false;
    if (!row->available(app, *command)) {
        app.show_toast_text(commands::refusal_message(command_context(app), *command));
        return false;
    }
    row->run(app, CommandRun{*command, page_snapshot(app)});
    return true;
}

std::unique_ptr<CommandRunner> command_table_runner() { return std::make_unique<TableRunner>(); }

commands::CommandContext command_context(const App& app) {
    commands::CommandContext c;
    c.engine = &app.engine;
    c.active_document = app.active_document();
    if (c.active_document) c.busy = busy_reason(app, *c.active_document);
    c.combine_showing = combine_view_showing(app);
    // Undo and redo wait while a row or card is dragged.
    c.combine_can_undo = !app.combine.drag && !app.combine.undo.empty();
    c.combine_can_redo = !app.combine.drag && !app.combine.redo.empty();
    if (app.active_tab && *app.active_tab < app.tabs.size())
        c.two_up = app.tabs[*app.active_tab].layout == canvas::PageLayout::TwoUp;
    return c;
}

}  // namespace zantorel::gui::app

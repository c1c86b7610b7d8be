#include "zantorel/gui/app/hosts/workspace.hpp"

#include <algorithm>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

using app::App;

// The tools page a mode shows when the mode bar selects it.
std::optional<std::string> tool_page_of(Mode mode) {
    switch (mode) {
        case Mode::Edit: return "edit";
        case Mode::Convert: return "export";
        case Mode::Sign: return "fill_sign";
        case Mode::All:
        case Mode::Read: break;
    }
    return std::nullopt;
}

const engine::ToolItem* catalogue_item(std::string_view id) {
    for (const engine::ToolPage& page : engine::tool_pages())
        for (const engine::ToolSection& section : page.sections)
            for (const engine::ToolItem& item : section.items)
                if (item.command == id) return &item;
    return nullptr;
}

// The status words of an id that is no command.
std::string status_text(const engine::ToolItem* item) {
    if (!item) return std::string(i18n::tr("is not available yet"));
    switch (item->status.kind) {
        case engine::ToolStatus::Kind::Ready: return std::string(i18n::tr("is available"));
        case engine::ToolStatus::Kind::Planned:
            return i18n::fill_placeholders(i18n::tr("ships in milestone {m}"), {{"m", std::string(item->status.milestone)}});
        case engine::ToolStatus::Kind::NeedsAiProvider:
            return std::string(i18n::tr("needs an AI provider (off by default)"));
    }
    return std::string(i18n::tr("is not available yet"));
}

// A catalogue command that needs a document, started from Home: ask for the file first,
// then run the command on it once it is open.
void ask_for_file_then_run(App& app, const engine::Command& command) {
    app.user_opened = true;
    pickers::DialogRequest request = pickers::open_documents_request();
    request.kind = pickers::DialogKind::OpenFile;
    std::string title = i18n::tr_command(command.id, command.label);
    // The title is the label as a menu shows it, ending in "…".
    constexpr std::string_view ellipsis = "\u2026";
    if (!title.ends_with(ellipsis)) title += ellipsis;
    request.description.title = std::move(title);
    show_file_dialog(app, std::move(request), std::nullopt,
                         [id = std::string(command.id)](App& a, std::vector<std::filesystem::path> paths) {
                             // The command runs once the document is open.
                             if (!paths.empty()) open_file(a, paths.front().string(), id);
                         });
}

}  // namespace

void run_tool(App& app, std::string_view id) {
    if (const engine::Command* command = engine::find_command(id)) {
        const bool needs_file = command->availability.needs_document() &&
                                command->availability.kind != engine::AvailabilityKind::CoverPage &&
                                !app.active_tab && catalogue_item(id) != nullptr;
        if (needs_file && !command->is_enabled(app.engine, std::nullopt)) return ask_for_file_then_run(app, *command);
        app.run_command(id);
        return;
    }
    app.show_toast_fmt("`{command}` {when}", {{"command", std::string(id)}, {"when", status_text(catalogue_item(id))}});
}

void set_mode(App& app, Mode mode, bool select_tool_page) {
    DockSettings& dock = app.dock.settings;
    const Mode old = dock.workspace_mode;
    dock.workspace_mode = mode;
    if (select_tool_page) {
        show_tools_panel(app);
        if (app.active_tab && *app.active_tab < app.tabs.size()) app.tabs[*app.active_tab].organize = false;
        app.tool_page = tool_page_of(mode);
    }
    if (mode == Mode::Read && old != Mode::Read) {
        dock.saved_docking_right = dock.docking_right;
        dock.docking_right.reset();
    } else if (old == Mode::Read && mode != Mode::Read) {
        if (!dock.docking_right) dock.docking_right = dock.saved_docking_right;
        dock.saved_docking_right.reset();
        if (dock.docking_right) dock.reveal_queue.push_back(Panel::Inspector);
    }
}

void set_side_panel(App& app, std::optional<RightPanel> panel) {
    DockSettings& dock = app.dock.settings;
    if (dock.workspace_mode == Mode::Read) dock.saved_docking_right.reset();
    if (panel == RightPanel::Comments) dock.comments_panel_closed = false;
    if (!panel && dock.docking_right == RightPanel::Comments) dock.comments_panel_closed = true;
    if (!panel && dock.docking_right) dock.right_panel_closed = true;
    if (panel) dock.right_panel_closed = false;
    dock.docking_right = panel;
    if (panel) dock.reveal_queue.push_back(Panel::Inspector);
}

void set_reading_colors(App& app, const render::ReadingColors& colors) {
    app.reading_colors = colors;
    for (canvas::DocumentTab& tab : app.tabs)
        if (app.engine.set_reading_params(tab.doc_id, colors.params)) tab.reset_page_caches();
}

bool tool_page_is_built(std::string_view page) {
    // Every page lists its tools; the stamp page's body is its palette.
    return engine::find_tool_page(page) != nullptr;
}

void say_if_tool_page_not_built(App& app, std::string_view page) {
    if (tool_page_is_built(page)) return;
    const engine::ToolPage* entry = engine::find_tool_page(page);
    const std::string label = entry ? std::string(i18n::tr(entry->title)) : std::string(page);
    app.show_toast_fmt("{label} is not available yet", {{"label", label}});
}

void choose_tool_page(App& app, std::string page) {
    say_if_tool_page_not_built(app, page);
    app.open_tool_page(std::move(page));
}

void show_tools_panel(App& app) {
    app.dock.settings.docking_left_open = true;
    app.dock.settings.reveal_queue.push_back(Panel::Tools);
}

bool has_no_bates_token(std::span<const std::string> texts) {
    return std::none_of(texts.begin(), texts.end(),
                        [](const std::string& text) { return text.find("<<Bates") != std::string::npos; });
}

}  // namespace zantorel::gui::app

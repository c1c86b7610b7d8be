// The steps that the rows of several groups share.
#include <algorithm>

#include "rows.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/documents/opening.hpp"

namespace zantorel::gui::app {

void add_family_rows(CommandRows& rows, bool (*belongs)(std::string_view id), void (*run)(App&, const CommandRun&)) {
    for (const engine::Command& c : engine::commands()) {
        if (!belongs(c.id)) continue;
        if (std::ranges::none_of(rows, [&](const CommandRow& r) { return r.id == c.id; })) rows.push_back({c.id, run});
    }
}

canvas::DocumentTab* active_tab(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

const engine::OpenDocument* active_document(const App& app) {
    const auto id = app.active_document();
    return id ? app.engine.document(*id) : nullptr;
}

void open_dialog(App& app, const CommandRun& run, settings::Dialog dialog, settings::DialogPage page) {
    show_dialog(app, run.command.id, dialog, page);
}

void apply_to_pages(App& app, const CommandRun& run, engine::Edit edit) {
    if (run.pages.empty()) return;
    start_edit(app, std::move(edit));
}

engine::PageList page_list(const CommandRun& run) { return {run.pages.begin(), run.pages.end()}; }

void scroll_to_current(canvas::DocumentTab& tab) { tab.scroll_target = canvas::ScrollTarget{tab.current_page, 0}; }

void choose_tool(App& app, CanvasTool::Kind kind) {
    CanvasTool tool;
    tool.kind = kind;
    app.canvas_tool = tool;
}

void choose_tool_with_hint(App& app, CanvasTool::Kind kind, std::string_view hint) {
    choose_tool(app, kind);
    app.show_toast(hint);
}

void request_permissions_password(App& app, std::optional<std::string> command) {
    request_unlock(app, app.prompt_cards.prompts, std::move(command));
}

bool asked_for_permissions(App& app, const CommandRun& run) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc || !doc->has_restrictions()) return false;
    request_permissions_password(app, std::string(run.command.id));
    return true;
}

void pick_for(App& app, pickers::PickPurpose purpose) { pick_for_purpose(app, purpose, 0); }

void pick_for_document(App& app, pickers::PickPurpose purpose) {
    if (!app.active_document()) return app.show_toast("Open a document first");
    pick_for(app, purpose);
}

}  // namespace zantorel::gui::app

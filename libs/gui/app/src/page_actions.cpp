#include "zantorel/gui/app/page_actions.hpp"

#include <utility>
#include <vector>

#include "zantorel/gui/app/commands.hpp"
#include "zantorel/gui/app/edit_runner.hpp"
#include "zantorel/gui/app/file_routing.hpp"
#include "zantorel/gui/app/history.hpp"
#include "zantorel/gui/app/results.hpp"
#include "zantorel/gui/app/saving.hpp"

namespace zantorel::gui::app {

using namespace edits;

using edits::PageActionCode;

namespace {

// A dialog that nothing draws would hold the keyboard without showing: its command
// says it is not available instead.
bool dialog_drawn(App& app, settings::Dialog dialog, std::string_view command) {
    if (app.drawn_dialogs.test(static_cast<std::size_t>(dialog))) return true;
    if (const engine::Command* row = engine::find_command(command)) show_not_available(app, *row);
    return false;
}

// Drops the active tab's camera corners and result and ends the camera tool.
void close_camera_tool(App& app) {
    if (app.active_tab && *app.active_tab < app.tabs.size()) {
        canvas::DocumentTab& tab = app.tabs[*app.active_tab];
        tab.camera_capture.reset();
        tab.camera_result.reset();
    }
    if (app.canvas_tool.kind == CanvasTool::Kind::EnhanceCamera) app.canvas_tool = CanvasTool{};
}

bool camera_page_action(canvas::PageCommandCode code) {
    using Code = canvas::PageCommandCode;
    return code == Code::EnhancePhoto || code == Code::RotatePhoto || code == Code::RedoPhoto ||
           code == Code::CloseCameraAndRun;
}

// Cancelling belongs to the camera bar while the tab shows it; otherwise it stays for the
// tab's running operation.
bool camera_bar_cancel(const App& app, const canvas::DocumentTab& tab, canvas::PageCommandCode code) {
    const bool camera_shown = app.canvas_tool.kind == CanvasTool::Kind::EnhanceCamera || tab.camera_capture ||
                              tab.camera_result;
    return code == canvas::PageCommandCode::CancelOperation && camera_shown;
}

}  // namespace

void run_page_action(App& app, const edits::PageAction& action) {
    switch (action.code) {
        case PageActionCode::InsertFiles: pick_files_to_insert(app); return;
        case PageActionCode::InsertFilesBefore: pick_files_to_insert(app, action.page); return;
        case PageActionCode::ReplacePages: pick_replacement_pdf(app); return;
        case PageActionCode::Save:
            if (const auto id = app.active_document()) save_or_ask(app, *id, {});
            return;
        case PageActionCode::Extract: open_extract_dialog(app); return;
        case PageActionCode::Split: show_dialog(app, "page.split", settings::Dialog::Split); return;
        case PageActionCode::CopyOrCut: copy_or_cut_pages(app, action.flag); return;
        case PageActionCode::Paste: paste_pages(app); return;
        case PageActionCode::EnhancePhoto:
        case PageActionCode::RotatePhoto:
        case PageActionCode::RedoPhoto:
            // The camera photo and its record are made by the engine's image enhancement,
            // which this build does not have yet.
            app.show_toast_text(engine::not_available_text("Enhancing camera images"));
            return;
        case PageActionCode::ClosePhotoBar: close_camera_tool(app); return;
        case PageActionCode::ClosePhotoBarAndRun:
            close_camera_tool(app);
            app.run_command(action.command);
            return;
    }
}

void run_queued_page_actions(App& app) {
    const std::vector<PageAction> queued = std::exchange(app.page_actions, {});
    for (const PageAction& action : queued) run_page_action(app, action);
}

void run_page_view_requests(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    if (std::optional<engine::Edit> edit = std::exchange(app.tabs[*app.active_tab].pending_edit, std::nullopt))
        apply_edit(app, std::move(*edit));
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    canvas::PageCommand& asked = tab.page_command;
    // Other codes past the page actions (none, or cancelling the tab's running operation)
    // stay for their own owners.
    const bool page_action = static_cast<std::uint8_t>(asked.command) <= static_cast<std::uint8_t>(PageActionCode::Paste);
    if (!page_action && !camera_page_action(asked.command) && !camera_bar_cancel(app, tab, asked.command)) return;
    const canvas::PageCommand command = std::exchange(asked, canvas::PageCommand{});
    run_page_action(app, PageAction{static_cast<PageActionCode>(command.command), command.cut, command.page,
                                    command.command_id});
}

}  // namespace zantorel::gui::app

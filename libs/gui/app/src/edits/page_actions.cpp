#include "zantorel/gui/app/edits/page_actions.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "zantorel/gui/app/edits/camera_photos.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

namespace zantorel::gui::app {

using namespace edits;

using edits::PageActionCode;

namespace {

// Drops the active tab's camera corners and result and ends the camera tool.
void close_camera_tool(App& app) {
    if (app.active_tab && *app.active_tab < app.tabs.size()) {
        canvas::DocumentTab& tab = app.tabs[*app.active_tab];
        tab.camera_capture.reset();
        tab.camera_result.reset();
    }
    if (app.canvas_tool.kind == CanvasTool::Kind::EnhanceCamera) app.canvas_tool = CanvasTool{};
}

// The camera bar shows while its tool is on or the tab holds its corners or its result.
bool camera_bar_shown(const App& app, const canvas::DocumentTab& tab) {
    return app.canvas_tool.kind == CanvasTool::Kind::EnhanceCamera || tab.camera_capture || tab.camera_result;
}

// The page action a page command of the view stands for. None for no command, and for
// cancelling while the camera bar is not shown: that cancel belongs to the tab's
// running operation.
std::optional<PageActionCode> page_action_of(canvas::PageCommandCode code, bool camera_bar) {
    using Code = canvas::PageCommandCode;
    switch (code) {
        case Code::InsertFiles: return PageActionCode::InsertFiles;
        case Code::InsertFilesBefore: return PageActionCode::InsertFilesBefore;
        case Code::ReplacePages: return PageActionCode::ReplacePages;
        case Code::Save: return PageActionCode::Save;
        case Code::Extract: return PageActionCode::Extract;
        case Code::Split: return PageActionCode::Split;
        case Code::CopyOrCut: return PageActionCode::CopyOrCut;
        case Code::Paste: return PageActionCode::Paste;
        case Code::EnhancePhoto: return PageActionCode::EnhancePhoto;
        case Code::CancelOperation:
            if (camera_bar) return PageActionCode::ClosePhotoBar;
            return std::nullopt;
        case Code::RotatePhoto: return PageActionCode::RotatePhoto;
        case Code::RedoPhoto: return PageActionCode::RedoPhoto;
        case Code::CloseCameraAndRun: return PageActionCode::ClosePhotoBarAndRun;
        case Code::None: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void run_page_action(App& app, const edits::PageAction& action) {
    switch (action.code) {
        case PageActionCode::InsertFiles: pick_files_to_insert(app); return;
        case PageActionCode::InsertFilesBefore: pick_files_to_insert(app, action.page); return;
        case PageActionCode::ReplacePages: pick_replacement_pdf(app); return;
        case PageActionCode::Save:
            if (app.active_tab) save_tab(app, *app.active_tab, false);
            return;
        case PageActionCode::Extract: open_extract_dialog(app); return;
        case PageActionCode::Split: show_dialog(app, "page.split", settings::Dialog::Split); return;
        case PageActionCode::CopyOrCut: copy_or_cut_pages(app, action.flag); return;
        case PageActionCode::Paste: paste_pages(app); return;
        case PageActionCode::EnhancePhoto: enhance_framed_photo(app); return;
        case PageActionCode::RotatePhoto: rotate_enhanced_photo(app, action.flag); return;
        case PageActionCode::RedoPhoto: redo_enhanced_photo(app); return;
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
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    std::optional<engine::Edit> edit = std::exchange(tab.pending_edit, std::nullopt);
    std::optional<PageAction> action;
    canvas::PageCommand& asked = tab.page_command;
    // A command without a page action stays for its own owner.
    if (const std::optional<PageActionCode> code = page_action_of(asked.command, camera_bar_shown(app, tab))) {
        const canvas::PageCommand command = std::exchange(asked, canvas::PageCommand{});
        action = PageAction{*code, command.cut, command.page, command.command_id};
    }
    const auto run_action = [action](App& a) {
        if (action) run_page_action(a, *action);
    };
    // The page action follows the edit once that is in (its job may read the document).
    if (edit && start_edit(app, std::move(*edit), run_action)) return;
    run_action(app);
}

}  // namespace zantorel::gui::app

#include "zantorel/gui/edits/page_actions.hpp"

#include "zantorel/gui/edits/history.hpp"
#include "zantorel/gui/edits/results.hpp"
#include "zantorel/gui/edits/routing.hpp"
#include "zantorel/gui/edits/saving.hpp"

namespace zantorel::gui::edits {

std::optional<PageActionCode> page_action_code(std::uint8_t value) {
    if (value > static_cast<std::uint8_t>(PageActionCode::ClosePhotoBarAndRun)) return std::nullopt;
    return static_cast<PageActionCode>(value);
}

void run_page_action(app::App& app, const PageAction& action) {
    switch (action.code) {
        case PageActionCode::InsertFiles: pick_files_to_insert(app); return;
        case PageActionCode::InsertFilesBefore: pick_files_to_insert(app, action.page); return;
        case PageActionCode::ReplacePages: pick_replacement_pdf(app); return;
        case PageActionCode::Save:
            if (const auto id = app.active_document()) save_or_ask(app, *id, {});
            return;
        case PageActionCode::Extract: open_extract_dialog(app); return;
        case PageActionCode::Split: app.dialog = settings::Dialog::Split; return;
        case PageActionCode::CopyOrCut: copy_or_cut_pages(app, action.flag); return;
        case PageActionCode::Paste: paste_pages(app); return;
        case PageActionCode::EnhancePhoto:
        case PageActionCode::RotatePhoto:
        case PageActionCode::RedoPhoto:
            // The camera photo and its record are made by the engine's image enhancement,
            // which this build does not have yet.
            app.show_toast_text(engine::not_available_text("Enhancing camera images"));
            return;
        case PageActionCode::ClosePhotoBar: return;
        case PageActionCode::ClosePhotoBarAndRun: app.run_command(action.command); return;
    }
}

bool camera_steps_undoable(const CameraResult& result, std::optional<std::uint64_t> revision_now,
                           std::span<const std::string> undo_labels_newest_first) {
    if (revision_now != result.revision || result.steps == 0) return false;
    if (undo_labels_newest_first.size() < result.steps) return false;
    for (std::uint64_t i = 0; i < result.steps; ++i) {
        const std::string_view wanted = i + 1 == result.steps ? "Enhance camera image" : "Rotate page";
        if (undo_labels_newest_first[i] != wanted) return false;
    }
    return true;
}

}  // namespace zantorel::gui::edits

#include "zantorel/gui/edits/page_actions.hpp"


namespace zantorel::gui::edits {

std::optional<PageActionCode> page_action_code(std::uint8_t value) {
    if (value > static_cast<std::uint8_t>(PageActionCode::ClosePhotoBarAndRun)) return std::nullopt;
    return static_cast<PageActionCode>(value);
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

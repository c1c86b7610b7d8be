// Page actions asked for while the page view, the thumbnails, the organise toolbar or the
// camera-photo bar were drawn, carried out afterwards in the frame's logic.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "zantorel/gui/canvas/camera_corners.hpp"


namespace zantorel::gui::edits {

enum class PageActionCode : std::uint8_t {
    InsertFiles = 0,        // after the selection
    InsertFilesBefore = 1,  // before `page`
    ReplacePages = 2,
    Save = 3,
    Extract = 4,
    Split = 5,
    CopyOrCut = 6,  // `flag`: cut
    Paste = 7,
    EnhancePhoto = 8,
    ClosePhotoBar = 9,
    RotatePhoto = 10,  // `flag`: +90 degrees, else -90
    RedoPhoto = 11,
    ClosePhotoBarAndRun = 12,  // `command`
};
// The code a byte stands for; none for 255 (no action) and unknown values.
std::optional<PageActionCode> page_action_code(std::uint8_t value);

struct PageAction {
    PageActionCode code = PageActionCode::InsertFiles;
    bool flag = false;
    std::uint64_t page = 0;
    std::string command{};
};


using canvas::CameraResult;
// Whether the result may be rebuilt by undoing its steps: the document is still at the
// revision of the bar's last step (so no edit of the user's, a "Rotate page" of its own
// included, lies on top), and the undo labels, newest first, are the bar's own.
bool camera_steps_undoable(const CameraResult& result, std::optional<std::uint64_t> revision_now,
                           std::span<const std::string> undo_labels_newest_first);

}  // namespace zantorel::gui::edits

// The body of the camera bar: before a result "Enhance page" and "Cancel"; with one the
// four colour treatments, the "Clean-up" slider, the rotations, "Crop pages", "Organize
// pages" and "Done". It only records the choice in the tab's page command.
#pragma once

#include <optional>

#include "zantorel/gui/canvas/camera_corners.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui::canvas {

// What the slider and the mode buttons did in one frame.
struct CameraTreatmentChange {
    bool slider_released = false;       // a drag of the slider ended
    bool slider_moved_by_keys = false;  // its value changed without a drag in progress
    bool mode_changed = false;
};

// Whether the photo is to be processed again: something was chosen in this frame and the
// chosen treatment differs from the one the result was made with.
bool camera_redo_wanted(const CameraTreatmentChange& change, const CameraResult& result);

// The shadow under the bar's frame: 4 points down, a blur of 16, black at alpha 90 in the
// dark appearance and 30 in the light one.
Shadow camera_bar_shadow(const ThemePalette& palette);

void camera_bar_body(Context& ui, const std::optional<CameraCapture>& capture, std::optional<CameraResult>& result,
                     PageCommand& page_command, bool enabled, const ThemePalette& palette);

}  // namespace zantorel::gui::canvas

// The two overlays at the bottom centre of the window: the toast, a short message that
// goes away 3.5 s after it was first drawn, and the progress notice of a long job with
// its label, percentage and, for a job that can stop, "Cancel". Both are drawn in the
// colours opposite to the theme's.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

struct ToastState {
    std::optional<std::string> text;  // already translated
    double first_drawn = 0;           // seconds of the input clock; 0 = not drawn yet
    // A new toast replaces the current one and starts its 3.5 s afresh.
    void show(std::string message) {
        text = std::move(message);
        first_drawn = 0;
    }
};

struct ProgressNotice {
    std::string text;    // the job's label
    float fraction = 0;  // share done, 0 to 1
    bool cancellable = false;
    // The stop flag of the job that owns the notice: "Cancel" sets it.
    std::shared_ptr<std::atomic<bool>> cancel;
};

inline constexpr double toast_seconds = 3.5;

// Draws the notice when there is one; answers whether its "Cancel" was clicked in this
// frame, in which case the stop flag of the notice's own job is already set.
bool progress_notice_bar(Context& ctx, const std::optional<ProgressNotice>& notice);
// Draws the toast, or drops it once more than 3.5 s passed since it was first drawn.
void toast_overlay(Context& ctx, ToastState& toast, bool notice_present);

// The shares of the layout, for tests: the notice's content width on a screen, the
// notice bar's shown fraction, and the toast's distance from the screen's bottom.
float notice_content_width(float screen_width);
float clamp_fraction(float fraction);
float toast_bottom_distance(bool notice_present, std::optional<float> notice_height);

}  // namespace zantorel::gui

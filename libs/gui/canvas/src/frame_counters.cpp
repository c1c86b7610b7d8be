#include "zantorel/gui/canvas/frame_counters.hpp"

#include <utility>

namespace zantorel::gui::canvas {

FrameCounters& frame_counters() {
    static FrameCounters counters;
    return counters;
}

FrameCounters take_frame_counters() { return std::exchange(frame_counters(), FrameCounters{}); }

}  // namespace zantorel::gui::canvas

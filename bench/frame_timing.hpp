// Time per headless frame of a drawing, after a few warm-up frames (windows, fonts, icons).
#pragma once

#include <chrono>

#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::bench {

template <class Draw>
double microseconds_per_frame(gui::testing::Harness& h, int frames, Draw draw) {
    for (int i = 0; i < 5; ++i) h.frame(draw);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) h.frame(draw);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

}  // namespace zantorel::bench

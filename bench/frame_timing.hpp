// Time per headless frame of a drawing, after a few warm-up frames (windows, fonts, icons).
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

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

// Two drawings timed in alternating blocks of `block` frames: each figure is the median
// of its blocks' times per frame, so that a change in the machine's load during the run
// weighs on both alike. `before_a` and `before_b` run untimed ahead of each block.
template <class DrawA, class DrawB, class BeforeA, class BeforeB>
std::pair<double, double> paired_microseconds_per_frame(gui::testing::Harness& h, int frames, DrawA draw_a,
                                                        DrawB draw_b, BeforeA before_a, BeforeB before_b,
                                                        int block = 25) {
    auto timed_block = [&](auto& draw) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < block; ++i) h.frame(draw);
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / block;
    };
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    before_a();
    for (int i = 0; i < 5; ++i) h.frame(draw_a);
    before_b();
    for (int i = 0; i < 5; ++i) h.frame(draw_b);
    std::vector<double> a, b;
    for (int done = 0; done < frames; done += block) {
        before_a();
        h.frame(draw_a);  // the first frame after switching settles the windows
        a.push_back(timed_block(draw_a));
        before_b();
        h.frame(draw_b);
        b.push_back(timed_block(draw_b));
    }
    return {median(std::move(a)), median(std::move(b))};
}

}  // namespace zantorel::bench

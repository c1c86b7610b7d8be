// The interface thread's cost of a headless frame: CPU time of the calling thread per
// frame (CLOCK_THREAD_CPUTIME_ID) as percentiles, and, when the program runs under
// callgrind (`valgrind --tool=callgrind --collect-atstart=no`), the instructions of the
// measured frames only: collection is switched on around them.
#pragma once

#include <time.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::bench {

struct FrameCpu {
    double p50 = 0;  // microseconds of the thread's CPU per frame
    double p99 = 0;
    double max = 0;
    int frames = 0;
};

inline double thread_cpu_microseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Runs `warm_up` frames of `draw` untimed (windows settle, fonts and icons are made),
// then `frames` frames each timed on its own.
template <class Draw>
FrameCpu thread_cpu_per_frame(gui::testing::Harness& h, int frames, Draw draw, int warm_up = 30) {
    for (int i = 0; i < warm_up; ++i) h.frame(draw);
    std::vector<double> spent;
    spent.reserve(static_cast<std::size_t>(frames));
    CALLGRIND_TOGGLE_COLLECT;
    for (int i = 0; i < frames; ++i) {
        const double start = thread_cpu_microseconds();
        h.frame(draw);
        spent.push_back(thread_cpu_microseconds() - start);
    }
    CALLGRIND_TOGGLE_COLLECT;
    std::sort(spent.begin(), spent.end());
    auto at = [&](double q) { return spent[std::min(spent.size() - 1, static_cast<std::size_t>(q * spent.size()))]; };
    return {at(0.50), at(0.99), spent.back(), frames};
}

// One line for the scripts: frames, then p50, p99 and the longest frame in microseconds.
inline void print_frame_cpu(const FrameCpu& f) {
    std::printf("%d %.1f %.1f %.1f\n", f.frames, f.p50, f.p99, f.max);
}

}  // namespace zantorel::bench

// Large structures released on a kept thread, off the caller's path.
//
// Freeing tens of thousands of small objects (a parse's objects, a walk's loaded
// annotations) takes a millisecond or more; a caller that others wait for hands them
// here when it is done with them and goes on at once.
#pragma once

#include <memory>
#include <utility>

#include "zantorel/base/kept_threads.hpp"

namespace zantorel::base {

// Destroys `value` on a kept thread, nobody waiting for it; here when no thread can
// be had. `value` must own what it refers to: it outlives the caller's scope.
template <class T>
void release_beside(T value) noexcept {
    try {
        // Only the task holds it, so that it goes on the kept thread once the task has run.
        auto task = [held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); };
        (void)run_on_kept_thread(std::move(task));
    } catch (...) {
        // No thread (or no memory) to be had: released here.
    }
}

}  // namespace zantorel::base

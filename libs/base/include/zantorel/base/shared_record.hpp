// A record shared between the interface and one worker behind one lock. A throw while
// the lock is held marks the record broken: whoever takes it later finds it so, and the
// worker's result is dropped.
#pragma once

#include <mutex>

namespace zantorel::base {

template <class T>
class SharedRecord {
public:
    // Runs `f` on the record under the lock; false, without running it, when the
    // record is broken. A throw from `f` breaks the record and is passed on.
    template <class F>
    bool with(F&& f) {
        std::lock_guard lock(mutex_);
        if (broken_) return false;
        try {
            f(value_);
        } catch (...) {
            broken_ = true;
            throw;
        }
        return true;
    }
    bool broken() const {
        std::lock_guard lock(mutex_);
        return broken_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
    bool broken_ = false;
};

}  // namespace zantorel::base

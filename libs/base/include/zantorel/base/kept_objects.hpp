#pragma once
// A few objects kept from one call to the next, so that a later call reuses one instead
// of making it again.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace zantorel::base {

// A caller takes an object out while it uses it (so calls on other threads make their
// own) and gives it back after. The object given back last is looked at first; beyond
// `Count` the oldest goes. Objects leave the holder outside its lock, so a destructor
// may use the holder again.
template <typename T, std::size_t Count = 1>
class KeptObjects {
    static_assert(Count > 0);

public:
    // The newest kept object `fits` accepts, taken out; null when none does.
    template <typename Fits>
    std::unique_ptr<T> take_if(Fits&& fits) {
        std::lock_guard lock(mutex_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (fits(static_cast<const T&>(**it))) {
                std::unique_ptr<T> taken = std::move(*it);
                kept_.erase(it);
                return taken;
            }
        return nullptr;
    }

    std::unique_ptr<T> take() {
        return take_if([](const T&) { return true; });
    }

    void give_back(std::unique_ptr<T> object) {
        if (!object) return;
        std::unique_ptr<T> dropped;  // declared before the lock: destroyed after it is let go
        std::lock_guard lock(mutex_);
        kept_.insert(kept_.begin(), std::move(object));
        if (kept_.size() > Count) {
            dropped = std::move(kept_.back());
            kept_.pop_back();
        }
    }

    void forget() {
        std::vector<std::unique_ptr<T>> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(kept_);
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> kept_;  // the newest first
};

}  // namespace zantorel::base

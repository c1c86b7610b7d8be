// Where a worker's one result waits for the interface, which takes it once a frame.
#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace zantorel::gui::fill_sign {

template <class T>
class Mailbox {
public:
    void post(T result) {
        const std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }
    std::optional<T> take() {
        const std::lock_guard lock(mutex_);
        return std::exchange(result_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<T> result_;
};

}  // namespace zantorel::gui::fill_sign

// An unbounded channel between two threads: one sending end, one receiving end. A
// send fails once the receiving end is gone; a receive ends with `Closed` once the
// sending end is gone and everything sent has been taken.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace zantorel::js {

template <class T>
class ChannelSender;
template <class T>
class ChannelReceiver;

namespace channel_detail {

template <class T>
struct State {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    bool sender_open = true;
    bool receiver_open = true;
};

}  // namespace channel_detail

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel();

template <class T>
class ChannelSender {
public:
    ChannelSender(ChannelSender&&) noexcept = default;
    ChannelSender& operator=(ChannelSender&& other) noexcept {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    ~ChannelSender() { close(); }

    // False (the item dropped) when nobody receives any more.
    bool send(T item) {
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_open) return false;
            state_->items.push_back(std::move(item));
        }
        state_->ready.notify_one();
        return true;
    }

    // As send, without waking a receiver that waits: it takes the item with the next one
    // sent, at its next receive, or when its wait ends.
    bool send_quietly(T item) {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_open) return false;
        state_->items.push_back(std::move(item));
        return true;
    }

private:
    friend std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel<T>();
    explicit ChannelSender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_open = false;
        }
        state_->ready.notify_all();
        state_.reset();
    }

    std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class ChannelReceiver {
public:
    struct Closed {};
    struct TimedOut {};
    using Received = std::variant<T, Closed, TimedOut>;

    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        close();
        state_ = std::move(other.state_);
        return *this;
    }
    ~ChannelReceiver() { close(); }

    // Waits without a bound; none once the channel is closed and empty.
    std::optional<T> receive() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [this] { return !state_->items.empty() || !state_->sender_open; });
        if (state_->items.empty()) return std::nullopt;
        return take(lock);
    }

    Received receive_until(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(state_->mutex);
        const bool woke = state_->ready.wait_until(
            lock, deadline, [this] { return !state_->items.empty() || !state_->sender_open; });
        if (!state_->items.empty()) return Received(std::in_place_index<0>, take(lock));
        if (!woke) return TimedOut{};
        return Closed{};
    }

private:
    friend std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel<T>();
    explicit ChannelReceiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

    T take(std::unique_lock<std::mutex>&) {
        T item = std::move(state_->items.front());
        state_->items.pop_front();
        return item;
    }
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_open = false;
            dropped.swap(state_->items);
        }
        state_.reset();
    }

    std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
    auto state = std::make_shared<channel_detail::State<T>>();
    return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace zantorel::js

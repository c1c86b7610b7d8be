// An unbounded channel between two threads: one sending end, one receiving end. A
// send fails once the receiving end is gone; a receive ends with `Closed` once the
// sending end is gone and everything sent has been taken.
//
// A receive may first watch the channel for a while without sleeping, so that an item
// sent soon after is taken without the sender waking it; each end can tell whether the
// other is asleep in a receive or has items it has not taken yet.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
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
    // Written under the mutex, read without it by an end that watches the other.
    std::atomic<std::size_t> queued{0};
    std::atomic<bool> sender_gone{false};
    std::atomic<bool> receiver_asleep{false};
};

// One step of a watch without sleeping: tells the processor that this thread is spinning.
inline void pause_a_moment() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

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
            state_->queued.store(state_->items.size(), std::memory_order_release);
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
        state_->queued.store(state_->items.size(), std::memory_order_release);
        return true;
    }

    // True while the receiver sleeps in a receive (it is not watching the channel); a
    // hint, which the receiver may change the next moment.
    bool receiver_asleep() const { return state_->receiver_asleep.load(std::memory_order_acquire); }
    // The items sent that the receiver has not taken yet; a hint as above.
    std::size_t untaken() const { return state_->queued.load(std::memory_order_acquire); }

private:
    friend std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel<T>();
    explicit ChannelSender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}
    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_open = false;
            state_->sender_gone.store(true, std::memory_order_release);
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

    // Waits without a bound; none once the channel is closed and empty. Until `watch_until`
    // it watches the channel without sleeping.
    std::optional<T> receive(std::chrono::steady_clock::time_point watch_until = {}) {
        return receive(watch_until, [] { return true; });
    }

    // As receive; the watch also ends as soon as `keep_watching()` answers false.
    template <class KeepWatching>
    std::optional<T> receive(std::chrono::steady_clock::time_point watch_until, KeepWatching keep_watching) {
        watch(watch_until, keep_watching);
        std::unique_lock lock(state_->mutex);
        sleep_while_empty(lock, [&] {
            state_->ready.wait(lock, [this] { return !state_->items.empty() || !state_->sender_open; });
            return true;
        });
        if (state_->items.empty()) return std::nullopt;
        return take(lock);
    }

    // As receive, until `deadline` at the latest; the watch ends with the deadline if that
    // comes first.
    Received receive_until(std::chrono::steady_clock::time_point deadline,
                           std::chrono::steady_clock::time_point watch_until = {}) {
        return receive_until(deadline, watch_until, [] { return true; });
    }

    template <class KeepWatching>
    Received receive_until(std::chrono::steady_clock::time_point deadline,
                           std::chrono::steady_clock::time_point watch_until, KeepWatching keep_watching) {
        watch(std::min(watch_until, deadline), keep_watching);
        std::unique_lock lock(state_->mutex);
        const bool woke = sleep_while_empty(lock, [&] {
            return state_->ready.wait_until(lock, deadline,
                                            [this] { return !state_->items.empty() || !state_->sender_open; });
        });
        if (!state_->items.empty()) return Received(std::in_place_index<0>, take(lock));
        if (!woke) return TimedOut{};
        return Closed{};
    }

    // True while the sender has gone or items wait to be taken; a hint as above.
    bool has_news() const {
        return state_->queued.load(std::memory_order_acquire) > 0 ||
               state_->sender_gone.load(std::memory_order_acquire);
    }

private:
    friend std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel<T>();
    explicit ChannelReceiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

    T take(std::unique_lock<std::mutex>&) {
        T item = std::move(state_->items.front());
        state_->items.pop_front();
        state_->queued.store(state_->items.size(), std::memory_order_release);
        return item;
    }

    // Spins until an item or the sender's end is seen, until the instant, or until
    // `keep_watching()` answers false.
    template <class KeepWatching>
    void watch(std::chrono::steady_clock::time_point until, KeepWatching& keep_watching) const {
        while (!has_news() && std::chrono::steady_clock::now() < until && keep_watching())
            channel_detail::pause_a_moment();
    }

    // Runs `wait` (a wait on the condition under `lock`) marked asleep when there is
    // nothing to take yet; answers what the wait answers, true when there was no wait.
    template <class Wait>
    bool sleep_while_empty(std::unique_lock<std::mutex>&, Wait wait) {
        if (!state_->items.empty() || !state_->sender_open) return true;
        state_->receiver_asleep.store(true, std::memory_order_release);
        const bool woke = wait();
        state_->receiver_asleep.store(false, std::memory_order_release);
        return woke;
    }
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_open = false;
            dropped.swap(state_->items);
            state_->queued.store(0, std::memory_order_release);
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

// Hand-offs between threads: a list that other threads append to and one thread empties
// at once, and a channel from one worker whose closing the receiver sees.
#pragma once

#include <memory>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace zantorel::base {

// A list that other threads append to and the frame empties at once.
template <class T>
class SharedQueue {
public:
    void push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    std::vector<T> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(items_, {});
    }

private:
    std::mutex mutex_;
    std::vector<T> items_;
};

// A channel from one worker to the frame. The worker's end sends; when every sending
// end is gone the channel is closed, and the frame sees that once it has taken what
// was sent.
template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::vector<T> items;
        int senders = 0;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) { ++state_->senders; }
        Sender(const Sender& o) : Sender(o.state_) {}
        Sender& operator=(const Sender&) = delete;
        ~Sender() {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        void send(T item) {
            std::lock_guard lock(state_->mutex);
            state_->items.push_back(std::move(item));
        }

    private:
        std::shared_ptr<State> state_;
    };

    // What a receive without waiting finds.
    struct Empty {};
    struct Closed {};
    using Received = std::variant<Empty, Closed, T>;

    Channel() : state_(std::make_shared<State>()) {}
    Sender sender() const { return Sender(state_); }
    Received try_receive() {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.empty()) {
            T item = std::move(state_->items.front());
            state_->items.erase(state_->items.begin());
            return Received(std::in_place_index<2>, std::move(item));
        }
        if (state_->senders == 0) return Closed{};
        return Empty{};
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace zantorel::base

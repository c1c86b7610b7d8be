// The channel between two threads: a receiver that watches before it sleeps takes what is
// sent without being woken, its watch ends at its deadline, when the sender goes or when
// it is told to stop, and
// each end's hints (asleep, untaken items) follow what the other does.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "zantorel/js/channel.hpp"

using namespace zantorel::js;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Polls `condition` for up to five seconds.
template <class Condition>
bool becomes(Condition condition) {
    const Clock::time_point until = Clock::now() + 5s;
    while (!condition()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(Channel, AReceiverSleepsOnlyOnceItsWatchIsOver) {
    struct Case {
        const char* what;
        std::chrono::milliseconds watch;
        bool keep_watching;
        bool asleep_before_the_send;
    };
    const Case cases[] = {
        {"no watch", 0ms, true, true},
        {"a watch longer than the wait for the item", 10'000ms, true, false},
        {"a watch shorter than the wait for the item", 20ms, true, true},
        {"a long watch told to stop", 10'000ms, false, true},
    };
    for (const Case& c : cases) {
        auto [sender, receiver] = make_channel<int>();
        std::atomic<bool> receiving = false;
        std::optional<int> received;
        std::thread thread([&, r = std::move(receiver)]() mutable {
            receiving = true;
            received = r.receive(Clock::now() + c.watch, [&] { return c.keep_watching; });
        });
        ASSERT_TRUE(becomes([&] { return receiving.load(); })) << c.what;
        if (c.asleep_before_the_send) {
            EXPECT_TRUE(becomes([&] { return sender.receiver_asleep(); })) << c.what;
        } else {
            std::this_thread::sleep_for(50ms);
            EXPECT_FALSE(sender.receiver_asleep()) << c.what;
        }
        EXPECT_TRUE(sender.send(7)) << c.what;
        thread.join();
        EXPECT_EQ(received, 7) << c.what;
        EXPECT_FALSE(sender.receiver_asleep()) << c.what;
        EXPECT_EQ(sender.untaken(), 0u) << c.what;
    }
}

TEST(Channel, AWatchEndsAtTheDeadlineOrWhenTheSenderGoes) {
    {
        auto [sender, receiver] = make_channel<int>();
        const Clock::time_point before = Clock::now();
        const auto received = receiver.receive_until(before + 30ms, before + 10s);
        EXPECT_TRUE(std::holds_alternative<ChannelReceiver<int>::TimedOut>(received));
        EXPECT_GE(Clock::now() - before, 30ms);
        EXPECT_LT(Clock::now() - before, 5s);
    }
    for (const bool bounded : {false, true}) {
        auto [sender, receiver] = make_channel<int>();
        std::optional<ChannelSender<int>> held(std::move(sender));
        std::thread drop([&] {
            std::this_thread::sleep_for(30ms);
            held.reset();
        });
        const Clock::time_point before = Clock::now();
        if (bounded) {
            EXPECT_TRUE(std::holds_alternative<ChannelReceiver<int>::Closed>(
                receiver.receive_until(before + 20s, before + 10s)));
        } else {
            EXPECT_EQ(receiver.receive(before + 10s), std::nullopt);
        }
        EXPECT_LT(Clock::now() - before, 5s) << bounded;
        drop.join();
    }
}

TEST(Channel, TheHintsFollowWhatIsSentAndTaken) {
    auto [sender, receiver] = make_channel<int>();
    EXPECT_FALSE(receiver.has_news());
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(sender.send_quietly(2));
    EXPECT_EQ(sender.untaken(), 2u);
    EXPECT_TRUE(receiver.has_news());
    EXPECT_EQ(receiver.receive(), 1);
    EXPECT_EQ(sender.untaken(), 1u);
    // A quiet item is seen by a watch as soon as it is sent.
    const auto second = receiver.receive_until(Clock::now() + 5s, Clock::now() + 5s);
    ASSERT_EQ(second.index(), 0u);
    EXPECT_EQ(std::get<0>(second), 2);
    EXPECT_EQ(sender.untaken(), 0u);
    EXPECT_FALSE(receiver.has_news());
    {
        ChannelSender<int> gone = std::move(sender);
    }
    EXPECT_TRUE(receiver.has_news());
    EXPECT_EQ(receiver.receive(), std::nullopt);
}

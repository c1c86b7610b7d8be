// Detached threads: the body runs with the whole name and the stack asked for, a
// thread the system cannot make reports the system's reason, and an exception ends
// only its own thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <future>
#include <string>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/log.hpp"

using namespace zantorel;
using namespace std::chrono_literals;

TEST(DetachedThread, RunsWithTheWholeNameAndTheStackAskedFor) {
    constexpr std::size_t kStack = std::size_t{1} << 30;
    std::promise<std::pair<std::string, std::size_t>> seen;
    auto future = seen.get_future();
    ASSERT_TRUE(base::start_detached_thread("zantorel-xfa-session", kStack, [&seen] {
        pthread_attr_t attr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        seen.set_value({base::thread_name(), size});
    }));
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    const auto [name, size] = future.get();
    // The system keeps 15 bytes of a thread's name; the log's name is whole.
    EXPECT_EQ(name, "zantorel-xfa-session");
    EXPECT_GE(size, kStack);
}

TEST(DetachedThread, AThreadTheSystemCannotMakeGivesItsReason) {
    // A stack larger than any address space there is.
    const auto started = base::start_detached_thread("too-big", std::size_t{1} << 62, [] { FAIL(); });
    ASSERT_FALSE(started);
    const std::string reason = started.error();
    EXPECT_TRUE(reason == std::strerror(ENOMEM) || reason == std::strerror(EAGAIN)) << reason;
}

TEST(DetachedThread, AnExceptionEndsOnlyItsThread) {
    std::promise<void> reached;
    auto future = reached.get_future();
    ASSERT_TRUE(base::start_detached_thread("thrower", 1 << 20, [&reached] {
        reached.set_value();
        throw std::runtime_error("the body failed");
    }));
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    // The process goes on; a second thread still starts.
    std::promise<void> second;
    auto later = second.get_future();
    ASSERT_TRUE(base::start_detached_thread("second", 1 << 20, [&second] { second.set_value(); }));
    EXPECT_EQ(later.wait_for(10s), std::future_status::ready);
}

TEST(JoinedThread, ReturnsAfterTheBodyEndedOnItsOwnThread) {
    constexpr std::size_t kStack = std::size_t{1} << 30;
    std::string name;
    std::size_t size = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    // The body borrows the caller's locals: the call returns only once it has ended.
    ASSERT_TRUE(base::run_on_joined_thread("zantorel-js", kStack, [&] {
        other_thread = !pthread_equal(pthread_self(), caller);
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        name = base::thread_name();
    }));
    EXPECT_TRUE(other_thread);
    EXPECT_EQ(name, "zantorel-js");
    EXPECT_GE(size, kStack);

    const auto refused = base::run_on_joined_thread("too-big", std::size_t{1} << 62, [] { FAIL(); });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error() == std::strerror(ENOMEM) || refused.error() == std::strerror(EAGAIN)) << refused.error();
}

// Ends the test program with a message when a step is still running after a limit: a
// frame that waits for ever would otherwise hold the suite until its time runs out.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace zantorel::gui::testwin {

class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : thread_([this, limit, what] {
              if (done_.get_future().wait_for(limit) == std::future_status::ready) return;
              std::fprintf(stderr, "still waiting after %llds: %s\n", static_cast<long long>(limit.count()), what);
              std::abort();
          }) {}
    ~Watchdog() {
        done_.set_value();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::promise<void> done_;
    std::thread thread_;
};

}  // namespace zantorel::gui::testwin

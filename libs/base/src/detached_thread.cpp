#include "zantorel/base/detached_thread.hpp"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "zantorel/base/log.hpp"

namespace zantorel::base {

namespace {

std::atomic<bool> g_process_exiting{false};

void note_process_exit() { g_process_exiting.store(true); }

// Exit handlers run in the reverse order of their registration: registered while the
// program starts, this one runs before those the runtime registered before it.
[[maybe_unused]] const bool g_exit_noted = std::atexit(note_process_exit) == 0;

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void run_body(std::unique_ptr<ThreadStart> start) {
    set_thread_name(start->name);
    try {
        start->body();
    } catch (...) {
        report_internal_error(current_exception_text() + " (thread " + start->name + ")");
    }
}

void* run_thread_start(void* raw) {
    run_body(std::unique_ptr<ThreadStart>(static_cast<ThreadStart*>(raw)));
    stay_through_process_exit();
    return nullptr;
}

std::string system_error_text(int code) {
    char buffer[256] = {};
    // The GNU strerror_r gives its text, which need not be in the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

std::expected<void, std::string> start_detached_thread(std::string name, std::size_t stack_bytes,
                                                       std::function<void()> body) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(system_error_text(rc));
    int rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (rc == 0) rc = pthread_attr_setstacksize(&attr, stack_bytes);
    if (rc != 0) {
        pthread_attr_destroy(&attr);
        return std::unexpected(system_error_text(rc));
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::move(name), std::move(body)});
    pthread_t thread;
    rc = pthread_create(&thread, &attr, run_thread_start, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(system_error_text(rc));
    start.release();  // the thread owns it now
    return {};
}

bool process_exiting() { return g_process_exiting.load(); }

void stay_through_process_exit() {
    if (!process_exiting()) return;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace zantorel::base

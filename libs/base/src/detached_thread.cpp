#include "zantorel/base/detached_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <memory>

#include "zantorel/base/log.hpp"

namespace zantorel::base {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* run_thread_start(void* raw) {
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    set_thread_name(start->name);
    try {
        start->body();
    } catch (...) {
        report_internal_error(current_exception_text() + " (thread " + start->name + ")");
    }
    return nullptr;
}

std::string system_error_text(int code) {
    char buffer[256] = {};
    // The GNU strerror_r gives its text, which need not be in the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

}  // namespace

namespace {

// Starts `body` on a new thread with the stack size and detach state asked for.
std::expected<pthread_t, std::string> start_thread(std::string name, std::size_t stack_bytes,
                                                   std::function<void()> body, int detach_state) {
    pthread_attr_t attr;
    if (const int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(system_error_text(rc));
    int rc = pthread_attr_setdetachstate(&attr, detach_state);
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
    return thread;
}

}  // namespace

std::expected<void, std::string> start_detached_thread(std::string name, std::size_t stack_bytes,
                                                       std::function<void()> body) {
    auto started = start_thread(std::move(name), stack_bytes, std::move(body), PTHREAD_CREATE_DETACHED);
    if (!started) return std::unexpected(std::move(started.error()));
    return {};
}

std::expected<void, std::string> run_on_joined_thread(std::string name, std::size_t stack_bytes,
                                                      std::function<void()> body) {
    auto started = start_thread(std::move(name), stack_bytes, std::move(body), PTHREAD_CREATE_JOINABLE);
    if (!started) return std::unexpected(std::move(started.error()));
    if (const int rc = pthread_join(*started, nullptr); rc != 0) return std::unexpected(system_error_text(rc));
    return {};
}

}  // namespace zantorel::base

#include <atomic>
#include <cstdio>
#include <exception>

#include <pthread.h>

#include "zantorel/base/log.hpp"
#include "zantorel/base/per_thread.hpp"

namespace zantorel::base {

namespace {

std::atomic<Logger*> the_logger{nullptr};
std::atomic<LevelFilter> the_max_level{LevelFilter::Off};

// A thread's name lives in a per-thread object rather than a thread_local string, whose
// destructor would be registered on the thread's first log line under the dynamic loader's
// lock: a thread logging while the window loads its graphics driver would stall for the
// whole of that load. Threads that were never named read the shared "?".
PerThread<std::string>& thread_names() {
    static PerThread<std::string> names;
    return names;
}

}  // namespace

bool set_logger(Logger* logger) {
    Logger* expected = nullptr;
    return the_logger.compare_exchange_strong(expected, logger);
}

Logger* installed_logger() { return the_logger.load(); }
void set_max_level(LevelFilter filter) { the_max_level.store(filter); }
LevelFilter max_level() { return the_max_level.load(); }

void log(LogLevel level, std::string_view target, std::string_view message) {
    if (!passes(level, max_level())) return;
    if (Logger* l = installed_logger(); l && l->enabled(level, target)) l->log(level, target, message);
}

void set_thread_name(std::string name) {
    // The system keeps at most 15 bytes of a thread's name; ours keeps all of it.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    thread_names().get() = std::move(name);
}

const std::string& thread_name() {
    static const std::string unnamed = "?";
    const std::string* name = thread_names().find();
    return name ? *name : unnamed;
}

void report_internal_error(std::string_view message) {
    const std::string text = "internal error: " + std::string(message);
    Logger* l = installed_logger();
    if (passes(LogLevel::Error, max_level()) && l && l->enabled(LogLevel::Error, "zantorel")) {
        l->log(LogLevel::Error, "zantorel", text);
        return;
    }
    std::fprintf(stderr, "zantorel: %s\n", text.c_str());
}

std::string current_exception_text() {
    try {
        if (auto e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
    return "unknown error";
}

std::thread spawn_named(std::string name, std::function<void()> body) {
    return std::thread([name = std::move(name), body = std::move(body)] {
        set_thread_name(name);
        try {
            body();
        } catch (...) {
            report_internal_error(current_exception_text() + " (thread " + name + ")");
        }
    });
}

}  // namespace zantorel::base

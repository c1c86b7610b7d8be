// The process's logging facade: records with a level, a target and a message go to
// the one installed logger. Without a logger nothing is written.
//
// Targets name the module that logs, for example "zantorel::single_instance".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace zantorel::base {

// Levels from most to least important.
enum class LogLevel : std::uint8_t { Error = 1, Warn, Info, Debug, Trace };
// A level filter lets through the records at its level and the more important ones.
enum class LevelFilter : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

constexpr bool passes(LogLevel level, LevelFilter filter) {
    return static_cast<std::uint8_t>(level) <= static_cast<std::uint8_t>(filter);
}

class Logger {
public:
    virtual ~Logger() = default;
    virtual bool enabled(LogLevel level, std::string_view target) const = 0;
    virtual void log(LogLevel level, std::string_view target, std::string_view message) = 0;
    virtual void flush() = 0;
};

// Installs the process's logger, once. Answers false when one is installed already.
// The logger must live until the process ends.
bool set_logger(Logger* logger);
Logger* installed_logger();
// The most verbose level any record may have to reach the logger.
void set_max_level(LevelFilter filter);
LevelFilter max_level();

void log(LogLevel level, std::string_view target, std::string_view message);
inline void log_error(std::string_view target, std::string_view message) { log(LogLevel::Error, target, message); }
inline void log_warn(std::string_view target, std::string_view message) { log(LogLevel::Warn, target, message); }
inline void log_info(std::string_view target, std::string_view message) { log(LogLevel::Info, target, message); }
inline void log_debug(std::string_view target, std::string_view message) { log(LogLevel::Debug, target, message); }

// The name of the calling thread as log lines show it: the name given with
// `set_thread_name`, else "?".
void set_thread_name(std::string name);
const std::string& thread_name();

// Reports an internal error (an exception nobody caught): at error level under the
// target "zantorel" when the logger takes such records, else as "zantorel: " and the
// message on standard error.
void report_internal_error(std::string_view message);

// Starts a named thread. An exception that leaves `body` is reported as an internal
// error and ends only that thread.
std::thread spawn_named(std::string name, std::function<void()> body);

// The message of the exception being handled, for reports.
std::string current_exception_text();

}  // namespace zantorel::base

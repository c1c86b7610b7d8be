// The process's logger: records filtered by target, one formatted line each, written
// to standard error and to the log file. Lines logged before the file opens are kept
// (at most 512) and written when it opens; the file rotates at every start and stops
// growing at 16 MiB.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/log.hpp"

namespace zantorel::app {

using base::LevelFilter;
using base::LogLevel;

// The environment variable that holds the log filter text.
inline constexpr std::string_view log_filter_variable = "ZANTOREL_LOG";
inline constexpr std::string_view default_log_filter = "warn,zantorel*=info";

struct LogDirective {
    std::string target;  // a name ending in '*' is a prefix pattern
    LevelFilter level;
    friend bool operator==(const LogDirective&, const LogDirective&) = default;
};

struct LogFilter {
    LevelFilter default_level = LevelFilter::Error;
    std::vector<LogDirective> directives;

    // Builds a filter from its text; a missing, blank or non-UTF-8 text gives the default.
    static LogFilter parse(std::optional<std::string_view> text);
    LevelFilter level_for(std::string_view target) const;
    // The most verbose level of the default and every directive.
    LevelFilter max_level() const;
};

// "2026-03-07T09:05:02.041Z INFO  [main] zantorel: message\n"
std::string format_log_line(std::chrono::system_clock::time_point time, LogLevel level, std::string_view thread,
                            std::string_view target, std::string_view message);

class FilterLogger final : public base::Logger {
public:
    static constexpr std::size_t max_pending = 512;
    static constexpr std::uint64_t size_cap = 16'777'216;

    explicit FilterLogger(LogFilter filter, std::FILE* standard_error = stderr);
    ~FilterLogger() override;

    bool enabled(LogLevel level, std::string_view target) const override;
    void log(LogLevel level, std::string_view target, std::string_view message) override;
    void flush() override {}

    // Rotates zantorel.1.log to zantorel.2.log and zantorel.log to zantorel.1.log in
    // `folder`, starts a new zantorel.log and writes the pending lines into it.
    std::expected<std::filesystem::path, std::string> open_log_file(const std::filesystem::path& folder);

    const LogFilter& filter() const { return filter_; }

    // The clock used for line times; tests replace it.
    std::chrono::system_clock::time_point (*clock)() = &std::chrono::system_clock::now;

private:
    void write_capped(const std::string& line);

    LogFilter filter_;
    std::FILE* standard_error_;
    std::mutex mutex_;
    std::FILE* file_ = nullptr;
    std::vector<std::string> pending_;
    std::uint64_t dropped_ = 0;
    std::uint64_t bytes_written_ = 0;
    bool stopped_ = false;
};

// Builds the filter from ZANTOREL_LOG, creates the logger and installs it behind the
// facade; returns it, or null when a logger was installed already.
FilterLogger* init_logging();

}  // namespace zantorel::app

#include "logging.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::app {

namespace {

std::optional<LevelFilter> level_named(std::string_view name) {
    const std::string lower = base::ascii_lower(name);
    if (lower == "off") return LevelFilter::Off;
    if (lower == "error") return LevelFilter::Error;
    if (lower == "warn") return LevelFilter::Warn;
    if (lower == "info") return LevelFilter::Info;
    if (lower == "debug") return LevelFilter::Debug;
    if (lower == "trace") return LevelFilter::Trace;
    return std::nullopt;
}

bool directive_matches(const LogDirective& d, std::string_view target) {
    if (!d.target.empty() && d.target.back() == '*')
        return target.starts_with(std::string_view(d.target).substr(0, d.target.size() - 1));
    if (target == d.target) return true;
    return target.size() > d.target.size() + 1 && target.starts_with(d.target) &&
           target.substr(d.target.size(), 2) == "::";
}

std::string_view level_text(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "ERROR";
        case LogLevel::Warn: return "WARN ";
        case LogLevel::Info: return "INFO ";
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Trace: return "TRACE";
    }
    return "?????";
}

std::string errno_text() { return std::strerror(errno); }

}  // namespace

LogFilter LogFilter::parse(std::optional<std::string_view> text) {
    std::string_view source = default_log_filter;
    if (text && base::is_valid_utf8(*text) && !base::trim_ascii(*text).empty()) source = *text;
    LogFilter f;
    for (const std::string_view piece : base::split_at_any(source, ",")) {
        if (const std::size_t eq = piece.find('='); eq != std::string_view::npos) {
            const std::string_view target = base::trim_ascii(piece.substr(0, eq));
            const std::optional<LevelFilter> level = level_named(base::trim_ascii(piece.substr(eq + 1)));
            if (!target.empty() && level) f.directives.push_back({std::string(target), *level});
        } else if (const std::string_view word = base::trim_ascii(piece); !word.empty()) {
            if (std::optional<LevelFilter> level = level_named(word))
                f.default_level = *level;
            else
                f.directives.push_back({std::string(word), LevelFilter::Trace});
        }
    }
    return f;
}

LevelFilter LogFilter::level_for(std::string_view target) const {
    const LogDirective* best = nullptr;
    for (const LogDirective& d : directives)
        if (directive_matches(d, target) && (!best || d.target.size() >= best->target.size())) best = &d;
    return best ? best->level : default_level;
}

LevelFilter LogFilter::max_level() const {
    LevelFilter m = default_level;
    for (const LogDirective& d : directives) m = std::max(m, d.level);
    return m;
}

std::string format_log_line(std::chrono::system_clock::time_point time, LogLevel level, std::string_view thread,
                            std::string_view target, std::string_view message) {
    using namespace std::chrono;
    auto since = time.time_since_epoch();
    if (since.count() < 0) since = system_clock::duration::zero();
    const auto ms = duration_cast<milliseconds>(since);
    const std::time_t seconds = static_cast<std::time_t>(duration_cast<std::chrono::seconds>(ms).count());
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char stamp[96];  // room for the widest int in each field
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms.count() % 1000));
    if (message.ends_with('\n')) message.remove_suffix(1);
    std::string line;
    line.reserve(64 + target.size() + message.size());
    line.append(stamp).append(" ").append(level_text(level)).append(" [").append(thread).append("] ");
    line.append(target).append(": ").append(message).append("\n");
    return line;
}

FilterLogger::FilterLogger(LogFilter filter, std::FILE* standard_error)
    : filter_(std::move(filter)), standard_error_(standard_error) {}

FilterLogger::~FilterLogger() {
    if (file_) std::fclose(file_);
}

bool FilterLogger::enabled(LogLevel level, std::string_view target) const {
    return base::passes(level, filter_.level_for(target));
}

void FilterLogger::log(LogLevel level, std::string_view target, std::string_view message) {
    if (!enabled(level, target)) return;
    const std::string line = format_log_line(clock(), level, base::thread_name(), target, message);
    if (standard_error_) {
        std::fwrite(line.data(), 1, line.size(), standard_error_);
        std::fflush(standard_error_);
    }
    std::lock_guard lock(mutex_);
    if (file_) {
        write_capped(line);
    } else if (pending_.size() < max_pending) {
        pending_.push_back(line);
    } else if (dropped_ != UINT64_MAX) {
        ++dropped_;
    }
}

void FilterLogger::write_capped(const std::string& line) {
    if (stopped_ || !file_) return;
    std::string out = line;
    if (bytes_written_ + line.size() > size_cap) {
        stopped_ = true;
        out = "log file reached " + std::to_string(size_cap) + " bytes; later records go to standard error only\n";
    } else {
        bytes_written_ += line.size();
    }
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size() || std::fflush(file_) != 0) {
        std::fclose(file_);
        file_ = nullptr;
        stopped_ = true;
    }
}

std::expected<std::filesystem::path, std::string> FilterLogger::open_log_file(const std::filesystem::path& folder) {
    auto fail = [&](const std::string& error) {
        return std::unexpected(folder.string() + ": " + error);
    };
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());
    const std::filesystem::path current = folder / "zantorel.log";
    const std::filesystem::path first = folder / "zantorel.1.log";
    const std::filesystem::path second = folder / "zantorel.2.log";
    for (auto [from, to] : {std::pair{first, second}, std::pair{current, first}})
        if (std::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) return fail(errno_text());
    std::FILE* f = std::fopen(current.c_str(), "we");
    if (!f) return fail(errno_text());

    std::lock_guard lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = f;
    bytes_written_ = 0;
    stopped_ = false;
    for (const std::string& line : std::exchange(pending_, {})) write_capped(line);
    if (dropped_ != 0) {
        write_capped(std::to_string(dropped_) + " earlier log lines were dropped before the log file was opened\n");
        dropped_ = 0;
    }
    return current;
}

FilterLogger* init_logging() {
    const char* value = std::getenv(std::string(log_filter_variable).c_str());
    LogFilter filter = LogFilter::parse(value ? std::optional<std::string_view>(value) : std::nullopt);
    const LevelFilter max = filter.max_level();
    // The logger lives for the rest of the process.
    auto* logger = new FilterLogger(std::move(filter));
    if (!base::set_logger(logger)) {
        delete logger;
        return nullptr;
    }
    base::set_max_level(max);
    return logger;
}

}  // namespace zantorel::app

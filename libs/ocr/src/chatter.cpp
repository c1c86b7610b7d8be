#include "chatter.hpp"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/log.hpp"

namespace zantorel::ocr::detail {

namespace {

constexpr std::string_view kLogTarget = "zantorel::ocr";

// Tesseract's own words for its failures.
bool reports_failure(std::string_view line) {
    return line.starts_with("Error") || line.starts_with("Failed") || line.starts_with("Tesseract couldn't");
}

void log_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) return;
    const std::string message = "tesseract: " + std::string(line);
    if (reports_failure(line)) base::log_warn(kLogTarget, message);
    else base::log_debug(kLogTarget, message);
}

void read_lines(int master) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            log_line(std::string_view(pending).substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    log_line(pending);
}

std::string open_chatter_terminal() {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        base::log_debug(kLogTarget, std::string("no terminal for Tesseract's messages: ") + std::strerror(errno));
        return "/dev/null";
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    // Raw: lines pass as written, nothing is echoed back.
    struct termios mode {};
    if (::tcgetattr(slave, &mode) == 0) {
        ::cfmakeraw(&mode);
        ::tcsetattr(slave, TCSANOW, &mode);
    }
    // The slave end stays open for the life of the process, so that the reader never
    // sees the terminal hang up between two of Tesseract's writes.
    auto started = base::start_detached_thread("zantorel-ocr-log", 256 * 1024, [master] { read_lines(master); });
    if (!started) {
        ::close(master);
        ::close(slave);
        return "/dev/null";
    }
    return name;
}

}  // namespace

const std::string& chatter_file() {
    static const std::string* file = new std::string(open_chatter_terminal());
    return *file;
}

}  // namespace zantorel::ocr::detail

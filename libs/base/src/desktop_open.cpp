#include "zantorel/base/desktop_open.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace zantorel::base {

namespace {

constexpr const char* kOpener = "xdg-open";

std::expected<void, std::string> check_target(std::string_view target) {
    if (target.empty()) return std::unexpected("there is nothing to open");
    if (target.front() == '-') return std::unexpected("it begins with “-” and would be read as an option");
    if (target.find('\0') != std::string_view::npos) return std::unexpected("it contains a null character");
    return {};
}

// The child starts with no blocked signals and default signal actions, whatever
// this program has set for its own threads.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the finished child stays a zombie until this program exits.
    }
}

// Output and error of a child go to /dev/null; its input is empty.
class QuietStreams {
public:
    QuietStreams() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;
    ~QuietStreams() { posix_spawn_file_actions_destroy(&actions_); }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

std::expected<bool, std::string> run_program(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty() || program.find('\0') != std::string::npos)
        return std::unexpected(std::generic_category().message(ENOENT));
    std::vector<std::string> owned;
    owned.reserve(arguments.size() + 1);
    owned.push_back(program);
    for (const std::string& a : arguments) {
        if (a.find('\0') != std::string::npos) return std::unexpected(std::generic_category().message(EINVAL));
        owned.push_back(a);
    }
    std::vector<char*> argv;
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    SpawnAttributes attributes;
    QuietStreams streams;
    pid_t pid = 0;
    if (const int err = ::posix_spawnp(&pid, program.c_str(), streams.get(), attributes.get(), argv.data(), environ))
        return std::unexpected(std::generic_category().message(err));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(std::generic_category().message(errno));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::expected<void, std::string> open_with_desktop(std::string_view target) {
    if (auto ok = check_target(target); !ok) return ok;
    std::string program(kOpener);
    std::string argument(target);
    char* argv[] = {program.data(), argument.data(), nullptr};
    SpawnAttributes attributes;
    pid_t pid = 0;
    const int err = ::posix_spawnp(&pid, kOpener, nullptr, attributes.get(), argv, environ);
    if (err != 0) return std::unexpected(std::string(kOpener) + " couldn't be started: " + std::generic_category().message(err));
    reap_in_background(pid);
    return {};
}

}  // namespace zantorel::base

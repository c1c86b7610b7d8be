#include "update/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "update/download.hpp"

extern char** environ;

namespace zantorel::app::update {

namespace {

std::string variable_name(std::string_view entry) { return std::string(entry.substr(0, entry.find('='))); }

std::vector<std::string> child_environment(const StartRequest& request) {
    std::vector<std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string name = variable_name(*entry);
        const bool replaced = std::any_of(request.set_environment.begin(), request.set_environment.end(),
                                          [&](const auto& set) { return set.first == name; });
        const bool removed = std::find(request.remove_environment.begin(), request.remove_environment.end(), name) !=
                             request.remove_environment.end();
        if (!replaced && !removed) out.emplace_back(*entry);
    }
    for (const auto& [name, value] : request.set_environment) out.push_back(name + "=" + value);
    return out;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// posix_spawn's file actions and attributes, released whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool have_actions = false, have_attributes = false;
    ~SpawnSetup() {
        if (have_actions) posix_spawn_file_actions_destroy(&actions);
        if (have_attributes) posix_spawnattr_destroy(&attributes);
    }
};

int prepare(SpawnSetup& setup, int standard_input) {
    if (int e = posix_spawn_file_actions_init(&setup.actions)) return e;
    setup.have_actions = true;
    if (int e = posix_spawnattr_init(&setup.attributes)) return e;
    setup.have_attributes = true;
    posix_spawn_file_actions_t* a = &setup.actions;
    int e = standard_input >= 0 ? posix_spawn_file_actions_adddup2(a, standard_input, STDIN_FILENO)
                                : posix_spawn_file_actions_addopen(a, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (e) return e;
    if ((e = posix_spawn_file_actions_addopen(a, STDOUT_FILENO, "/dev/null", O_WRONLY, 0))) return e;
    if ((e = posix_spawn_file_actions_addopen(a, STDERR_FILENO, "/dev/null", O_WRONLY, 0))) return e;
    // Nothing else of ours reaches the child: no socket, lock or pipe end it would keep.
    if ((e = posix_spawn_file_actions_addclosefrom_np(a, STDERR_FILENO + 1))) return e;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if ((e = posix_spawnattr_setsigmask(&setup.attributes, &none))) return e;
    if ((e = posix_spawnattr_setsigdefault(&setup.attributes, &all))) return e;
    return posix_spawnattr_setflags(&setup.attributes,
                                    POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

std::expected<pid_t, std::string> start_process(const StartRequest& request) {
    SpawnSetup setup;
    if (const int e = prepare(setup, request.standard_input)) return std::unexpected(system_message(e));
    std::vector<std::string> arguments{request.program.string()};
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environment = child_environment(request);
    std::vector<char*> argv = pointers_to(arguments), envp = pointers_to(environment);
    pid_t child = -1;
    if (const int e = posix_spawn(&child, request.program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                  envp.data()))
        return std::unexpected(system_message(e));
    return child;
}

std::expected<bool, std::string> process_has_ended(pid_t child) {
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got == child) return true;
        if (got == 0) return false;
        if (errno == EINTR) continue;
        return std::unexpected(system_message(errno));
    }
}

void stop_process(pid_t child, std::chrono::milliseconds grace) {
    if (::kill(child, SIGTERM) != 0) {
        (void)process_has_ended(child);
        return;
    }
    constexpr std::chrono::milliseconds kStep{50};
    for (auto waited = std::chrono::milliseconds::zero(); waited < grace; waited += kStep) {
        const auto ended = process_has_ended(child);
        if (!ended || *ended) return;
        std::this_thread::sleep_for(kStep);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace zantorel::app::update

// zenity started with an argument vector (posix_spawnp), never through a shell.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "zantorel/base/fd.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/gui/pickers/backend.hpp"

extern char** environ;

namespace zantorel::gui::pickers {

namespace {

constexpr std::string_view log_target = "zantorel_gui::pickers";
constexpr std::size_t max_output = 1 << 20;

using base::Fd;


struct Pipe {
    Fd read, write;
};

std::expected<Pipe, std::string> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(std::string(std::strerror(errno)));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// The child starts with no blocked signals and default signal actions, reads nothing
// and writes its answer and messages into the two pipes.
class SpawnSetup {
public:
    SpawnSetup(int out, int err) {
        posix_spawnattr_init(&attr_);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, out, 1);
        posix_spawn_file_actions_adddup2(&actions_, err, 2);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

// Reads both pipes to their ends (each kept to `max_output` bytes).
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    int open = 2;
    char chunk[4096];
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            if (sinks[i]->size() < max_output) sinks[i]->append(chunk, static_cast<std::size_t>(n));
        }
    }
}

std::string last_line(std::string_view text) {
    text = base::trim_ascii(text);
    const std::size_t nl = text.rfind('\n');
    return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

class ZenityBackend final : public FileDialogBackend {
public:
    explicit ZenityBackend(std::string program) : program_(std::move(program)) {}
    std::string_view name() const override { return "zenity"; }

    DialogOutcome run(DialogKind kind, const DialogDescription& description) override {
        std::vector<std::string> args = zenity_arguments(kind, description);
        args.insert(args.begin(), program_);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        auto out = make_pipe();
        auto err = make_pipe();
        if (!out || !err) return std::unexpected(DialogFailure{"no pipe for zenity: " + (out ? err.error() : out.error())});
        pid_t pid = 0;
        int spawn_error = 0;
        {
            SpawnSetup setup(out->write.get(), err->write.get());
            spawn_error = ::posix_spawnp(&pid, program_.c_str(), setup.actions(), setup.attr(), argv.data(), environ);
        }
        out->write.reset();
        err->write.reset();
        if (spawn_error != 0)
            return std::unexpected(
                DialogFailure{program_ + " couldn't be started: " + std::generic_category().message(spawn_error)});

        std::string output, messages;
        drain(out->read.get(), err->read.get(), output, messages);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return std::unexpected(DialogFailure{std::string("zenity was lost: ") + std::strerror(errno)});
        }
        if (WIFSIGNALED(status))
            return std::unexpected(DialogFailure{"zenity was ended by signal " + std::to_string(WTERMSIG(status))});
        const int code = WEXITSTATUS(status);
        if (code == 1) return std::vector<std::filesystem::path>{};  // cancelled or closed
        if (code != 0) {
            std::string reason = "zenity ended with status " + std::to_string(code);
            if (const std::string line = last_line(messages); !line.empty()) reason += ": " + line;
            return std::unexpected(DialogFailure{std::move(reason)});
        }
        std::vector<std::string> dropped;
        auto paths = zenity_paths(kind, output, &dropped);
        for (const std::string& d : dropped)
            base::log_warn(log_target, "zenity answered “" + d + "”, which is not there; it is left out");
        return paths;
    }

private:
    std::string program_;
};

std::string filter_argument(const FileFilter& filter) {
    // zenity splits the value at "|": the name must not hold one.
    std::string name = filter.name;
    for (char& c : name)
        if (c == '|') c = '/';
    std::string arg = "--file-filter=" + name + " |";
    for (const std::string& e : filter.extensions) arg += " " + extension_glob(e);
    return arg;
}

bool folder_exists(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return std::filesystem::is_directory(folder, ec);
}

// zenity's --filename names the folder the dialog opens in (ending in a slash) and, for a
// save, the proposed name in it.
std::optional<std::string> zenity_start(DialogKind kind, const DialogDescription& description) {
    const std::optional<std::string> name = kind == DialogKind::SaveFile ? description.file_name : std::nullopt;
    if (!description.start_folder) return name;
    std::string folder = description.start_folder->string();
    if (!folder.ends_with('/')) folder += '/';
    return folder + name.value_or("");
}

}  // namespace

std::vector<std::string> zenity_arguments(DialogKind kind, const DialogDescription& description) {
    std::vector<std::string> args{"--file-selection"};
    switch (kind) {
        case DialogKind::OpenFile: break;
        case DialogKind::OpenFiles:
            args.push_back("--multiple");
            args.push_back("--separator=\n");
            break;
        case DialogKind::PickFolder: args.push_back("--directory"); break;
        case DialogKind::SaveFile:
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
            break;
    }
    if (const std::optional<std::string> start = zenity_start(kind, description)) args.push_back("--filename=" + *start);
    if (description.title) args.push_back("--title=" + *description.title);
    if (kind != DialogKind::PickFolder)
        for (const FileFilter& f : description.filters) args.push_back(filter_argument(f));
    return args;
}

std::vector<std::filesystem::path> zenity_paths(DialogKind kind, std::string_view output,
                                                std::vector<std::string>* dropped) {
    if (output.ends_with('\n')) output.remove_suffix(1);
    std::vector<std::string_view> entries;
    if (kind == DialogKind::OpenFiles)
        entries = base::split_at_any(output, "\n");
    else
        entries.push_back(output);  // one path, which may itself hold a line break
    std::vector<std::filesystem::path> paths;
    for (std::string_view e : entries) {
        if (e.empty()) continue;
        std::filesystem::path p{std::string(e)};
        std::error_code ec;
        const bool there = kind == DialogKind::SaveFile ? folder_exists(p)
                           : kind == DialogKind::PickFolder ? std::filesystem::is_directory(p, ec)
                                                             : std::filesystem::exists(p, ec);
        if (there)
            paths.push_back(std::move(p));
        else if (dropped)
            dropped->emplace_back(e);
    }
    return paths;
}

std::shared_ptr<FileDialogBackend> make_zenity_backend(std::string program) {
    return std::make_shared<ZenityBackend>(std::move(program));
}

}  // namespace zantorel::gui::pickers

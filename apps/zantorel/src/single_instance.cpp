#include "single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <nlohmann/json.hpp>

#include "zantorel/base/fd.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::app {

namespace {

using namespace std::chrono_literals;
constexpr auto io_timeout = 5s;
constexpr std::size_t max_reply_bytes = 16;

void info(const std::string& m) { base::log_info(single_instance_target, m); }
void warn(const std::string& m) { base::log_warn(single_instance_target, m); }
std::string errno_text(int e) { return std::strerror(e); }

using base::Fd;

sockaddr_un address_of(const std::filesystem::path& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.native().size() + 1);  // fits: checked by socket_path
    return a;
}

std::expected<void, std::string> set_timeouts(int fd) {
    timeval tv{};
    tv.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(io_timeout).count();
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
        return std::unexpected(errno_text(errno));
    return {};
}

// The other end must run as our own user.
std::expected<void, std::string> check_peer(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::unexpected(errno_text(errno));
    if (cred.uid != ::getuid()) return std::unexpected("the other side runs as user " + std::to_string(cred.uid));
    return {};
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno == EAGAIN ? std::string("timed out") : errno_text(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Reads up to `limit` bytes, up to and including the first line feed.
std::expected<std::string, std::string> read_line(int fd, std::size_t limit, std::size_t chunk) {
    std::string out;
    std::string buf(chunk, '\0');
    while (out.size() < limit) {
        const ssize_t n = ::recv(fd, buf.data(), std::min(chunk, limit - out.size()), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno == EAGAIN ? std::string("timed out") : errno_text(errno));
        if (n == 0) break;
        const std::string_view got(buf.data(), static_cast<std::size_t>(n));
        if (const std::size_t lf = got.find('\n'); lf != std::string_view::npos) {
            out.append(got.substr(0, lf + 1));
            break;
        }
        out.append(got);
    }
    return out;
}

std::expected<void, std::string> hand_over(int fd, const std::vector<std::string>& paths) {
    for (const std::string& p : paths)
        if (!base::is_valid_utf8(p)) return std::unexpected("the path " + p + " is not UTF-8 text");
    if (auto ok = check_peer(fd); !ok) return ok;
    if (auto ok = set_timeouts(fd); !ok) return ok;
    const std::string request = nlohmann::json{{"open", paths}}.dump() + "\n";
    if (auto ok = write_all(fd, request); !ok) return ok;
    auto reply = read_line(fd, max_reply_bytes, max_reply_bytes);
    if (!reply) return std::unexpected(reply.error());
    if (*reply != "ok\n") return std::unexpected(std::string("the running Zantorel didn't confirm"));
    return {};
}

// The exclusive election lock, waited for up to 5 seconds.
Fd take_election_lock(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return {};
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
        const int e = errno;
        if (e != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            info("single instance: no election lock (" + (e == EWOULDBLOCK ? std::string("timed out") : errno_text(e)) +
                 ")");
            return {};
        }
        std::this_thread::sleep_for(10ms);
    }
}

void serve_launch(int listener, std::shared_ptr<LaunchInbox> inbox) {
    for (;;) {
        Fd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        std::expected<void, std::string> served =
            connection ? handle_launch_request(connection.get(), *inbox) : std::unexpected(errno_text(errno));
        connection.reset();
        if (!served) {
            warn("single instance: a launch's request failed (" + served.error() + ")");
            std::this_thread::sleep_for(100ms);
        }
    }
}

}  // namespace

std::string socket_name(std::optional<std::string_view> session, bool portable) {
    std::string kept;
    for (char c : session.value_or(""))
        if (kept.size() < 32 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            kept.push_back(c);
    std::string name = kept.empty() ? "instance.sock" : "instance-" + kept + ".sock";
    return portable ? "portable-" + name : name;
}

std::optional<std::string> session_name() {
    for (const char* v : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* s = std::getenv(v); s && *s && base::is_valid_utf8(s)) return std::string(s);
    return std::nullopt;
}

std::optional<std::filesystem::path> socket_path(const std::optional<std::filesystem::path>& runtime_folder,
                                                 std::optional<std::string_view> session, bool portable) {
    if (!runtime_folder) return std::nullopt;
    std::filesystem::path p = *runtime_folder / socket_name(session, portable);
    // A socket address holds the path and its terminating zero; a longer path is
    // never cut short (it would name another file).
    if (p.native().size() + 1 > sizeof(sockaddr_un{}.sun_path)) {
        info("single instance off: the socket path " + p.string() + " is too long");
        return std::nullopt;
    }
    return p;
}

std::filesystem::path election_path(const std::filesystem::path& socket) {
    std::filesystem::path p = socket;
    return p.replace_extension("lock");
}

HandOff hand_off_or_listen(const std::vector<std::string>& paths, bool may_hand_off,
                           const std::optional<std::filesystem::path>& socket) {
    if (!socket) return InstanceOff{};
    const std::filesystem::path folder = socket->parent_path();
    // The socket's folder is ours alone.
    auto make_folder = [&] {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        struct stat st{};
        if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 0777) != 0700)
            ::chmod(folder.c_str(), 0700);
    };
    make_folder();
    Fd election = take_election_lock(election_path(*socket));  // released when the election returns
    const sockaddr_un address = address_of(*socket);
    int failures = 0;
    while (failures < 3) {
        Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!client) return InstanceOff{};
        if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            if (!may_hand_off) return InstanceOff{};
            if (auto handed = hand_over(client.get(), paths); !handed) {
                warn("couldn't hand the files to the running Zantorel (" + handed.error() + "); opening a new window");
                return InstanceOff{};
            }
            return HandedOff{};
        }
        const int connect_error = errno;
        ++failures;
        // Only a socket nobody listens on is a stale one left by a copy that ended.
        if (connect_error != ECONNREFUSED && connect_error != ENOENT) {
            std::this_thread::sleep_for(50ms);
            continue;
        }
        if (::unlink(socket->c_str()) != 0 && errno != ENOENT) {
            if (errno == EACCES || errno == EPERM) {
                std::this_thread::sleep_for(50ms);
                continue;
            }
            info("single instance off: can't clear " + socket->string() + " (" + errno_text(errno) + ")");
            return InstanceOff{};
        }
        make_folder();
        Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!listener) return InstanceOff{};
        const mode_t old_mask = ::umask(0177);  // the socket file: 0600
        const int bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int bind_error = errno;
        ::umask(old_mask);
        if (bound != 0 && bind_error == EADDRINUSE) continue;
        if (bound != 0 || ::listen(listener.get(), 16) != 0) {
            info("single instance off: can't listen at " + socket->string() + " (" +
                 errno_text(bound != 0 ? bind_error : errno) + ")");
            return InstanceOff{};
        }
        auto inbox = std::make_shared<LaunchInbox>();
        try {
            const int fd = listener.release();
            base::spawn_named("single-instance", [fd, inbox] { serve_launch(fd, inbox); }).detach();
        } catch (const std::system_error& e) {
            warn(std::string("single instance off: no listener thread (") + e.what() + ")");
            return InstanceOff{};
        }
        return Listening{inbox};
    }
    return InstanceOff{};
}

std::expected<void, std::string> handle_launch_request(int connection, LaunchInbox& inbox) {
    if (auto ok = check_peer(connection); !ok) return ok;
    if (auto ok = set_timeouts(connection); !ok) return ok;
    auto line = read_line(connection, max_request_bytes, 8192);
    if (!line) return std::unexpected(line.error());
    if (line->empty()) return {};  // closed without a request
    if (!base::is_valid_utf8(*line)) return std::unexpected(std::string("the request is not UTF-8 text"));
    while (!line->empty() && std::isspace(static_cast<unsigned char>(line->back()))) line->pop_back();
    const nlohmann::json request = nlohmann::json::parse(*line, nullptr, false);
    std::vector<std::string> paths;
    const auto open = request.is_object() ? request.find("open") : request.end();
    if (open != request.end() && open->is_array() && !open->empty()) {
        for (const auto& p : *open) {
            if (!p.is_string() || p.get_ref<const std::string&>().empty()) {
                paths.clear();
                break;
            }
            paths.push_back(p.get<std::string>());
        }
    }
    if (paths.empty()) return std::unexpected(std::string("not an open request"));
    {
        std::lock_guard lock(inbox.mutex);
        inbox.pending.insert(inbox.pending.end(), paths.begin(), paths.end());
        if (inbox.waker) inbox.waker();
    }
    return write_all(connection, "ok\n");
}

gui::app::LaunchPoll connect_inbox(const std::shared_ptr<LaunchInbox>& inbox, gui::Context& ctx) {
    {
        std::lock_guard lock(inbox->mutex);
        inbox->waker = [repainter = ctx.repainter()] { repainter->request_repaint(); };
    }
    return [inbox, ctx = &ctx] {
        std::vector<std::string> taken;
        {
            std::lock_guard lock(inbox->mutex);
            taken = std::exchange(inbox->pending, {});
        }
        std::vector<std::vector<std::string>> batches;
        if (taken.empty()) return batches;
        ctx->send_window_command({gui::WindowCommandKind::Minimized, false, {}, {}});
        ctx->send_window_command({gui::WindowCommandKind::Focus, false, {}, {}});
        batches.push_back(std::move(taken));
        return batches;
    };
}

}  // namespace zantorel::app

#include "zantorel/gui/control/transport.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "zantorel/base/log.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::gui::control {

namespace detail {

struct ReplySlot {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<ControlOutcome> outcome;
    bool closed = false;         // answered, or the sender went away
    bool receiver_gone = false;  // the connection stopped waiting
};

struct RequestQueue {
    std::mutex mutex;
    std::deque<ControlCall> calls;
    bool receiver_alive = true;
};

}  // namespace detail

// --- reply channel -----------------------------------------------------------------------

ReplySender& ReplySender::operator=(ReplySender&& other) noexcept {
    if (this != &other) {
        close();
        slot_ = std::move(other.slot_);
    }
    return *this;
}

ReplySender::~ReplySender() { close(); }

void ReplySender::close() {
    if (!slot_) return;
    {
        std::lock_guard lock(slot_->mutex);
        slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
}

bool ReplySender::send(ControlOutcome outcome) {
    if (!slot_) return false;
    bool taken = false;
    {
        std::lock_guard lock(slot_->mutex);
        if (!slot_->closed && !slot_->receiver_gone) {
            slot_->outcome = std::move(outcome);
            taken = true;
        }
        slot_->closed = true;
    }
    slot_->changed.notify_all();
    slot_.reset();
    return taken;
}

ReplyReceiver::~ReplyReceiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_gone = true;
}

std::optional<ControlOutcome> ReplyReceiver::wait_for(std::chrono::milliseconds wait) {
    std::unique_lock lock(slot_->mutex);
    slot_->changed.wait_for(lock, wait, [&] { return slot_->closed; });
    slot_->receiver_gone = true;
    return std::exchange(slot_->outcome, std::nullopt);
}

bool ReplyReceiver::ready() const {
    std::lock_guard lock(slot_->mutex);
    return slot_->closed;
}

std::pair<ReplySender, ReplyReceiver> reply_channel() {
    auto slot = std::make_shared<detail::ReplySlot>();
    return {ReplySender(slot), ReplyReceiver(slot)};
}

// --- request channel ---------------------------------------------------------------------

std::optional<ControlCall> RequestSender::send(ControlCall call) const {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiver_alive) return call;
    queue_->calls.push_back(std::move(call));
    return std::nullopt;
}

RequestReceiver& RequestReceiver::operator=(RequestReceiver&& other) noexcept {
    if (this != &other) {
        close();
        queue_ = std::move(other.queue_);
    }
    return *this;
}

RequestReceiver::~RequestReceiver() { close(); }

void RequestReceiver::close() {
    if (!queue_) return;
    std::deque<ControlCall> dropped;
    {
        std::lock_guard lock(queue_->mutex);
        queue_->receiver_alive = false;
        dropped.swap(queue_->calls);
    }
    queue_.reset();
}

std::optional<ControlCall> RequestReceiver::try_take() {
    std::lock_guard lock(queue_->mutex);
    if (queue_->calls.empty()) return std::nullopt;
    ControlCall call = std::move(queue_->calls.front());
    queue_->calls.pop_front();
    return call;
}

std::pair<RequestSender, RequestReceiver> request_channel() {
    auto queue = std::make_shared<detail::RequestQueue>();
    return {RequestSender(queue), RequestReceiver(queue)};
}

ReplyReceiver submit_control_call(Repainter& repainter, const RequestSender& sender, std::string method, Json params) {
    auto [reply, receiver] = reply_channel();
    if (auto returned = sender.send(ControlCall{std::move(method), std::move(params), std::move(reply)}))
        returned->reply.send(ControlOutcome::message(std::string(kAppClosed)));
    repainter.request_repaint();
    return std::move(receiver);
}

// --- replies and tokens ---------------------------------------------------------------------

Json error_reply(const Json& id, ErrorCode code, std::string_view message) {
    return Json{{"jsonrpc", "2.0"},
                {"id", id},
                {"error", Json{{"code", static_cast<int>(code)}, {"message", std::string(message)}}}};
}

Json result_reply(const Json& id, Json result) {
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

bool tokens_match(std::string_view presented, std::string_view token) {
    if (presented.size() != token.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < token.size(); ++i)
        difference |= static_cast<unsigned char>(presented[i]) ^ static_cast<unsigned char>(token[i]);
    return difference == 0;
}

std::expected<std::string, std::string> make_channel_token() {
    std::array<std::uint8_t, 16> bytes{};
    if (!base::system_random(bytes)) return std::unexpected(std::string("the system's random source did not answer"));
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    for (std::uint8_t b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

// --- reading lines ------------------------------------------------------------------------

bool LineReader::fill(std::optional<Clock::time_point> deadline, Status& status) {
    for (;;) {
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0) {
                status = Status::TimedOut;
                return false;
            }
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                status = Status::Failed;
                return false;
            }
            if (ready == 0) continue;  // the deadline is checked again
        }
        const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            status = Status::Failed;
            return false;
        }
        if (n == 0) {
            status = Status::End;
            return false;
        }
        start_ = 0;
        end_ = static_cast<std::size_t>(n);
        return true;
    }
}

LineReader::Status LineReader::read_line(std::string& line, std::optional<std::size_t> limit,
                                         std::optional<Clock::time_point> deadline) {
    line.clear();
    for (;;) {
        if (start_ == end_) {
            Status status = Status::Line;
            if (!fill(deadline, status)) {
                if (status == Status::End && !line.empty()) return Status::Line;
                return status;
            }
        }
        const char* from = buffer_ + start_;
        const std::size_t available = end_ - start_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', available));
        const std::size_t content = lf ? static_cast<std::size_t>(lf - from) : available;
        if (limit && line.size() + content > *limit) return Status::TooLong;
        line.append(from, content);
        if (!lf) {
            start_ = end_;
            continue;
        }
        start_ += content + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return Status::Line;
    }
}

// --- peers ----------------------------------------------------------------------------------

namespace {

std::string hex_word(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// The form in which the tables print an endpoint: the address as the kernel stores it
// (network byte order) read as a host number, then the port.
std::string table_endpoint(Endpoint e, bool ipv6_table) {
    char port[5];
    std::snprintf(port, sizeof port, "%04X", e.port);
    const std::string address = ipv6_table ? hex_word(0) + hex_word(0) + hex_word(htonl(0x0000FFFFu)) + hex_word(htonl(e.address))
                                           : hex_word(htonl(e.address));
    return address + ":" + port;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
    return base::ascii_lower(a) == base::ascii_lower(b);
}

}  // namespace

std::optional<uid_t> socket_owner(std::string_view table, Endpoint socket, Endpoint remote, bool ipv6_table) {
    const std::string local_text = table_endpoint(socket, ipv6_table);
    const std::string remote_text = table_endpoint(remote, ipv6_table);
    std::istringstream lines{std::string(table)};
    std::string row;
    std::getline(lines, row);  // the header
    while (std::getline(lines, row)) {
        std::istringstream fields(row);
        std::string slot, local, rem, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> rem >> state >> queues >> timer >> retransmits >> uid)) continue;
        if (!same_text_ignoring_case(local, local_text) || !same_text_ignoring_case(rem, remote_text)) continue;
        char* end = nullptr;
        const unsigned long value = std::strtoul(uid.c_str(), &end, 10);
        if (end == uid.c_str() || *end != '\0') return std::nullopt;
        return static_cast<uid_t>(value);
    }
    return std::nullopt;
}

namespace {

constexpr std::string_view log_target = "zantorel_gui::control";

std::optional<Endpoint> endpoint_of(int fd, bool peer) {
    sockaddr_in a{};
    socklen_t length = sizeof a;
    const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &length)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    if (r != 0 || a.sin_family != AF_INET) return std::nullopt;
    return Endpoint{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

std::string read_table(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Server {
    RequestSender sender;
    std::shared_ptr<Repainter> repainter;
    std::string token;
    ServerOptions options;
    std::atomic<std::size_t> unauthenticated{0};
};

// Whether the program at the other end of a connection runs as the same user as we do:
// its socket's owner, found by the connection's address pair.
bool peer_is_same_user(const Server& server, int fd) {
    const std::optional<Endpoint> ours = endpoint_of(fd, false);
    const std::optional<Endpoint> theirs = endpoint_of(fd, true);
    if (!ours || !theirs) return false;
    std::optional<uid_t> owner = socket_owner(read_table(server.options.tcp_table), *theirs, *ours, false);
    if (!owner) owner = socket_owner(read_table(server.options.tcp6_table), *theirs, *ours, true);
    return owner && *owner == ::geteuid();
}

bool write_line(int fd, const std::string& text) {
    std::string line = text + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

struct Request {
    Json id;
    std::string method;
    Json params;
};

Request read_request(Json& value) {
    Request r;
    if (!value.is_object()) return r;
    if (auto it = value.find("id"); it != value.end()) r.id = std::move(*it);
    if (auto it = value.find("method"); it != value.end() && it->is_string()) r.method = it->get<std::string>();
    if (auto it = value.find("params"); it != value.end()) r.params = std::move(*it);
    return r;
}

bool presents_token(const Request& r, std::string_view token) {
    if (r.method != "auth" || !r.params.is_object()) return false;
    auto it = r.params.find("token");
    return it != r.params.end() && it->is_string() && tokens_match(it->get_ref<const std::string&>(), token);
}

Json answer_call(Server& server, const Request& r) {
    ReplyReceiver receiver = submit_control_call(*server.repainter, server.sender, r.method, r.params);
    std::optional<ControlOutcome> outcome = receiver.wait_for(server.options.answer_wait);
    if (!outcome) return error_reply(r.id, ErrorCode::NoAnswer, kNoAnswerMessage);
    if (auto* value = std::get_if<Json>(&outcome->value)) return result_reply(r.id, std::move(*value));
    return error_reply(r.id, ErrorCode::CallFailed, std::get<std::string>(outcome->value));
}

void serve_control_connection(int fd, const std::shared_ptr<Server>& server) {
    using Clock = LineReader::Clock;
    bool authenticated = false;
    const Clock::time_point deadline = Clock::now() + server->options.auth_wait;
    LineReader reader(fd);
    std::string line;
    for (;;) {
        const auto limit = authenticated ? std::nullopt : std::optional(kLineLimitBeforeAuth);
        const auto until = authenticated ? std::nullopt : std::optional(deadline);
        const LineReader::Status status = reader.read_line(line, limit, until);
        if (status == LineReader::Status::TooLong) {
            write_line(fd, compact_text(error_reply(nullptr, ErrorCode::TooLong, kTooLongMessage)));
            break;
        }
        if (status != LineReader::Status::Line || !base::is_valid_utf8(std::string_view(line))) break;
        const std::string_view text = base::trim_ascii(line);
        if (text.empty()) continue;
        std::expected<Json, std::string> parsed = parse_request(text);
        if (!parsed) {
            const bool written =
                write_line(fd, compact_text(error_reply(nullptr, ErrorCode::Parse, "parse error: " + parsed.error())));
            if (!written || !authenticated) break;
            continue;
        }
        const Request request = read_request(*parsed);
        Json reply;
        if (authenticated) {
            reply = answer_call(*server, request);
        } else if (presents_token(request, server->token)) {
            authenticated = true;
            --server->unauthenticated;
            reply = result_reply(request.id, Json{{"ok", true}});
        } else {
            write_line(fd, compact_text(error_reply(request.id, ErrorCode::NotAuthenticated, kAuthFirstMessage)));
            break;
        }
        if (!write_line(fd, compact_text(reply))) break;
    }
    if (!authenticated) --server->unauthenticated;
    ::close(fd);
}

void accept_control_connections(int listener, const std::shared_ptr<Server>& server) {
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors, or the connection went away before it was taken: try again
            // in a moment rather than spin.
            if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (!peer_is_same_user(*server, fd)) {
            base::log_warn(log_target, "closed a control connection from another user");
            ::close(fd);
            continue;
        }
        if (server->unauthenticated.load() >= server->options.max_unauthenticated) {
            ::close(fd);
            continue;
        }
        ++server->unauthenticated;
        try {
            base::spawn_named("zantorel-control-conn", [fd, server] { serve_control_connection(fd, server); }).detach();
        } catch (const std::system_error&) {
            --server->unauthenticated;
            ::close(fd);
        }
    }
}

std::string os_error(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::expected<ServerStart, std::string> start_control_server(RequestSender sender, std::shared_ptr<Repainter> repainter,
                                                             ServerOptions options) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return std::unexpected(os_error("opening a socket"));
    auto fail = [listener](std::string message) {
        ::close(listener);
        return std::unexpected(std::move(message));
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail(os_error("binding 127.0.0.1"));
    if (::listen(listener, SOMAXCONN) != 0) return fail(os_error("listening on 127.0.0.1"));
    const std::optional<Endpoint> bound = endpoint_of(listener, false);
    if (!bound) return fail(os_error("reading the listening port"));
    std::expected<std::string, std::string> token = make_channel_token();
    if (!token) return fail(token.error());

    auto server = std::make_shared<Server>(std::move(sender), std::move(repainter), *token, std::move(options));
    try {
        base::spawn_named("zantorel-control", [listener, server] { accept_control_connections(listener, server); })
            .detach();
    } catch (const std::system_error& e) {
        return fail(std::string("starting the control thread: ") + e.what());
    }
    return ServerStart{*token, bound->port};
}

}  // namespace zantorel::gui::control

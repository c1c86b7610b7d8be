// The control channel's transport: a TCP listener on 127.0.0.1, one thread per connection,
// one JSON-RPC 2.0 request per line, the channel token before anything else, and every
// authenticated call handed to the interface thread, whose outcome becomes the reply line.
//
// The transport never touches interface state: calls travel as `ControlCall` over the
// request channel, and the interface thread answers through each call's own reply slot.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zantorel/gui/control/json.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::control {

// The outcome of one call: a value (the reply's `result`) or a message (an error with
// code -32000).
struct ControlOutcome {
    std::variant<Json, std::string> value;

    static ControlOutcome result(Json v) { return {std::move(v)}; }
    static ControlOutcome message(std::string m) { return {std::move(m)}; }
    bool is_result() const { return std::holds_alternative<Json>(value); }
};

namespace detail {
struct ReplySlot;
struct RequestQueue;
}  // namespace detail

// The sending end of a call's one-shot reply channel. Dropping it unanswered closes the
// channel, which the waiting connection sees at once.
class ReplySender {
public:
    ReplySender() = default;
    explicit ReplySender(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
    ReplySender(ReplySender&&) noexcept = default;
    ReplySender& operator=(ReplySender&& other) noexcept;
    ReplySender(const ReplySender&) = delete;
    ReplySender& operator=(const ReplySender&) = delete;
    ~ReplySender();

    // Hands the outcome over; false when nobody waits for it any more (or it was sent).
    bool send(ControlOutcome outcome);

private:
    void close();
    std::shared_ptr<detail::ReplySlot> slot_;
};

// The receiving end: waits for the outcome.
class ReplyReceiver {
public:
    explicit ReplyReceiver(std::shared_ptr<detail::ReplySlot> slot) : slot_(std::move(slot)) {}
    ReplyReceiver(ReplyReceiver&&) noexcept = default;
    ReplyReceiver(const ReplyReceiver&) = delete;
    ~ReplyReceiver();

    // The outcome, or none when `wait` passed or the channel closed without one. Either
    // way the receiver stops waiting: an outcome sent later is dropped.
    std::optional<ControlOutcome> wait_for(std::chrono::milliseconds wait);
    // Whether the outcome has come (or the channel closed), without giving up on it.
    bool ready() const;

private:
    std::shared_ptr<detail::ReplySlot> slot_;
};

std::pair<ReplySender, ReplyReceiver> reply_channel();

// One authenticated call handed to the interface thread.
struct ControlCall {
    std::string method;
    Json params;
    ReplySender reply;
};

// The request channel: many connection threads send, the interface thread receives.
class RequestSender {
public:
    explicit RequestSender(std::shared_ptr<detail::RequestQueue> queue) : queue_(std::move(queue)) {}
    // Queues the call; when the receiving side is gone the call is handed back.
    std::optional<ControlCall> send(ControlCall call) const;

private:
    std::shared_ptr<detail::RequestQueue> queue_;
};

class RequestReceiver {
public:
    explicit RequestReceiver(std::shared_ptr<detail::RequestQueue> queue) : queue_(std::move(queue)) {}
    RequestReceiver(RequestReceiver&&) noexcept = default;
    RequestReceiver& operator=(RequestReceiver&&) noexcept;
    RequestReceiver(const RequestReceiver&) = delete;
    // Later sends fail; calls still queued are dropped (their connections see a closed
    // reply channel).
    ~RequestReceiver();

    // The oldest waiting call, without waiting.
    std::optional<ControlCall> try_take();

private:
    void close();
    std::shared_ptr<detail::RequestQueue> queue_;
};

std::pair<RequestSender, RequestReceiver> request_channel();

// The message of calls made after the interface side has gone.
inline constexpr std::string_view kAppClosed = "the app has closed";

// Queues a call and asks for a frame, so that an idle window drains the channel at once.
// When the interface side has gone, the call's own reply is "the app has closed".
ReplyReceiver submit_control_call(Repainter& repainter, const RequestSender& sender, std::string method, Json params);

// --- the wire ------------------------------------------------------------------------

enum class ErrorCode : int {
    Parse = -32700,
    TooLong = -32600,
    NotAuthenticated = -32001,
    CallFailed = -32000,
    NoAnswer = -32002,
};

inline constexpr std::size_t kLineLimitBeforeAuth = 4096;
inline constexpr std::string_view kTooLongMessage = "request line longer than 4096 bytes before auth";
inline constexpr std::string_view kAuthFirstMessage = "authenticate first: auth {token}";
inline constexpr std::string_view kNoAnswerMessage = "the app did not answer within 30 s";

// The reply objects.
Json error_reply(const Json& id, ErrorCode code, std::string_view message);
Json result_reply(const Json& id, Json result);

// Compares a presented token with the channel's in time that depends only on the length.
bool tokens_match(std::string_view presented, std::string_view token);

// Reads lines from a socket through an 8192-byte buffer, with an optional deadline.
class LineReader {
public:
    enum class Status : std::uint8_t { Line, End, TooLong, Failed, TimedOut };
    using Clock = std::chrono::steady_clock;

    explicit LineReader(int fd) : fd_(fd) {}
    // Bytes up to the next line feed (without it, nor a carriage return before it), at most
    // `limit` of them before the line feed (none: no limit). The bytes of a stream that ends
    // without a line feed are a line too.
    Status read_line(std::string& line, std::optional<std::size_t> limit, std::optional<Clock::time_point> deadline);

private:
    bool fill(std::optional<Clock::time_point> deadline, Status& status);
    int fd_;
    char buffer_[8192];
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// --- peers ---------------------------------------------------------------------------

// An IPv4 endpoint: address and port in host byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The owner of the socket whose local endpoint is `socket` and remote endpoint `remote`, as
// a table in the form of /proc/net/tcp (or, for IPv4 addresses mapped into IPv6,
// /proc/net/tcp6) lists it; none when no line matches.
std::optional<uid_t> socket_owner(std::string_view table, Endpoint socket, Endpoint remote, bool ipv6_table);

// --- the server ----------------------------------------------------------------------

struct ServerOptions {
    // How long a connection waits for the interface's outcome of a call.
    std::chrono::milliseconds answer_wait{30'000};
    // How long a connection may stay unauthenticated, and how many may be at once.
    std::chrono::milliseconds auth_wait{10'000};
    std::size_t max_unauthenticated = 32;
    // Where the owners of peer sockets are looked up.
    std::string tcp_table = "/proc/net/tcp";
    std::string tcp6_table = "/proc/net/tcp6";
};

struct ServerStart {
    std::string token;   // 32 lower-case hexadecimal digits
    std::uint16_t port = 0;
};

// A fresh channel token from the system's random source.
std::expected<std::string, std::string> make_channel_token();

// Opens the listener on 127.0.0.1 with a port the system chooses, makes the token and
// starts the thread "zantorel-control" that accepts connections for the rest of the run.
std::expected<ServerStart, std::string> start_control_server(RequestSender sender, std::shared_ptr<Repainter> repainter,
                                                             ServerOptions options = {});

}  // namespace zantorel::gui::control

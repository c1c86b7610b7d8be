// The scripting session of one XFA document: a long-lived thread that runs the
// document's scripts one at a time, in the order they arrive, and a caller who never
// waits without a bound. The thread has 10 s to come up and each script 10 s to
// begin; then the script's own time limit runs. A session whose script passes its
// limit is stopped for good and refuses every later request with the same message.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/js/channel.hpp"
#include "zantorel/js/xfa/host.hpp"
#include "zantorel/js/xfa_request.hpp"

namespace zantorel::js {

inline constexpr std::string_view kXfaSessionThreadName = "zantorel-xfa-session";
inline constexpr std::size_t kXfaSessionStackBytes = std::size_t{1} << 30;

enum class SessionMessageKind : std::uint8_t { Ready, Started, Reply };

// What the session thread tells its caller: it is up, the current script is about to
// be evaluated, or the reply of the current request.
struct SessionMessage {
    SessionMessage() = default;
    SessionMessage(SessionMessageKind message_kind, std::unique_ptr<XfaReply> message_reply,
                   std::optional<std::chrono::steady_clock::time_point> started_at = std::nullopt)
        : kind(message_kind), reply(std::move(message_reply)), at(started_at) {}

    SessionMessageKind kind = SessionMessageKind::Ready;
    std::unique_ptr<XfaReply> reply;  // with Reply
    // With Started: the instant the script began; none counts from when the caller hears it.
    std::optional<std::chrono::steady_clock::time_point> at;
};

// Runs one request on the session thread; calls `notify_started` when its script is
// about to be evaluated.
using XfaRequestHandler =
    std::function<XfaReply(XfaRequest request, const XfaDocumentInfo& info, const std::function<void()>& notify_started)>;

// The processors the caller and the session thread last ran on (-1: not known). Each
// side watches for the other's message without sleeping only while they differ: a side
// that spun on the processor the other waits for would keep it from running.
struct XfaSessionProcessors {
    std::atomic<int> caller{-1};
    std::atomic<int> thread{-1};
};

// What the session thread holds: the request receiver, the message sender, the start
// data, the handler of its requests and where both sides run (none: the thread never
// watches).
struct XfaSessionThread {
    ChannelReceiver<std::unique_ptr<XfaRequest>> requests;
    ChannelSender<SessionMessage> messages;
    XfaDocumentInfo info;
    XfaRequestHandler handler;
    std::shared_ptr<XfaSessionProcessors> processors;
};

// Starts the session thread with what it holds; the error is the system's reason
// when no thread can be made.
using XfaThreadStarter = std::function<std::expected<void, std::string>(XfaSessionThread thread)>;

// How long the caller waits. The defaults are the program's; tests shorten them.
struct XfaSessionWaits {
    std::chrono::nanoseconds thread_start = std::chrono::seconds(10);  // for Ready
    std::chrono::nanoseconds script_start = std::chrono::seconds(10);  // for Started
    // Added to the time limit of a request whose runner keeps its own deadline from
    // the same instant (FormCalc), so that the runner's own message comes first.
    std::chrono::nanoseconds runner_grace = std::chrono::seconds(1);
};

struct XfaSessionOptions {
    XfaSessionWaits waits;
    XfaThreadStarter starter;     // empty: start_xfa_session_thread
    XfaRequestHandler handler;    // empty: handle_xfa_request with `host_factory`
    XfaHostFactory host_factory;  // empty: the program's host
    std::size_t memory_limit = std::size_t{256} << 20;  // of a request's run (JavaScript or FormCalc)
};

class XfaSession {
public:
    // A session that has not started; its thread starts with the first request.
    explicit XfaSession(XfaDocumentInfo info, XfaSessionOptions options = {});

    bool running() const { return requests_.has_value(); }
    const std::optional<std::string>& stopped_message() const { return stopped_message_; }

private:
    friend XfaReply run_xfa_session(XfaSession& session, XfaRequest request);

    std::optional<std::string> start_thread();
    void drop_thread();
    XfaReply fail(std::string message);
    XfaReply stop(std::string message);

    std::optional<ChannelSender<std::unique_ptr<XfaRequest>>> requests_;
    std::optional<ChannelReceiver<SessionMessage>> messages_;
    std::shared_ptr<XfaSessionProcessors> processors_;
    XfaDocumentInfo info_;
    std::optional<std::string> stopped_message_;
    XfaSessionOptions options_;
};

// Sends one request and blocks until its reply, a failure or a time limit.
XfaReply run_xfa_session(XfaSession& session, XfaRequest request);

// The body of the session thread: the engine's warm-up, Ready, then each request in turn until the
// request channel closes. A handler that throws ends the thread.
void serve_xfa_session(XfaSessionThread thread);

// Starts the body on a detached thread "zantorel-xfa-session" with a 1 GiB stack.
std::expected<void, std::string> start_xfa_session_thread(XfaSessionThread thread);

// One request on the session thread. FormCalc runs with its deadline counted from
// the instant it tells the caller that it starts; JavaScript passes the text check of
// document scripts first (a refusal still tells the caller that it started) and then
// runs with a deadline of its own behind the session's. Either holds at most
// `memory_limit`.
XfaReply handle_xfa_request(XfaRequest request, const XfaDocumentInfo& info,
                            const std::function<void()>& notify_started, const XfaHostFactory& host_factory = {},
                            std::size_t memory_limit = std::size_t{256} << 20);

}  // namespace zantorel::js

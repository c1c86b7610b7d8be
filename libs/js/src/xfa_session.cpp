#include "zantorel/js/xfa_session.hpp"

#include <sched.h>

#include <charconv>

#include "formcalc/numbers.hpp"
#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/js/document_script.hpp"
#include "zantorel/js/formcalc/run.hpp"
#include "zantorel/js/xfa/javascript.hpp"

namespace zantorel::js {

namespace {

using Clock = std::chrono::steady_clock;
using Messages = ChannelReceiver<SessionMessage>;

constexpr std::string_view kEngineStopped = "the script engine stopped with an internal error";
constexpr std::string_view kScriptStopped = "the script stopped with an internal error";
// A script with at least this long to run tells of its start without waking the caller,
// who looks for it no more often than this while it waits.
constexpr std::chrono::milliseconds kQuietStartFrom{100};
// Requests often come one after another (a form's calculations): after a reply the
// thread watches for the next request this long before it sleeps, and a caller whose
// request a watching thread took at once watches for the reply this long, so that a
// short run costs neither side a wake-up. Neither watches while the other sleeps.
constexpr std::chrono::microseconds kWatchForNextRequest{100};
constexpr std::chrono::microseconds kWatchForReply{200};

double seconds_of(std::chrono::nanoseconds wait) { return std::chrono::duration<double>(wait).count(); }

// "the script engine took longer than 10 s to start"; a wait shorter than whole
// seconds is written with the digits it needs.
std::string start_message(std::chrono::nanoseconds wait) {
    return "the script engine took longer than " + shortest_number_text(seconds_of(wait)) + " s to start";
}

// "the script ran longer than 3.0 s and was abandoned".
std::string abandon_message(ScriptTimeLimit limit) {
    char digits[64];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, limit.in_seconds(), std::chars_format::fixed, 1);
    return "the script ran longer than " + std::string(digits, end) + " s and was abandoned";
}

// The processor this thread runs on now; -1 when the system does not tell.
int current_processor() { return sched_getcpu(); }

// Notes where `own` side runs and answers whether it may go on watching: while the other
// side is known to run elsewhere.
bool runs_apart(std::atomic<int>& own, const std::atomic<int>& other) {
    const int here = current_processor();
    own.store(here, std::memory_order_relaxed);
    return here >= 0 && here != other.load(std::memory_order_relaxed);
}

Clock::time_point after(Clock::time_point start, std::chrono::nanoseconds wait) {
    const auto room = Clock::time_point::max() - start;
    const auto step = std::chrono::duration_cast<Clock::duration>(wait);
    return step >= room ? Clock::time_point::max() : start + step;
}

}  // namespace

XfaSession::XfaSession(XfaDocumentInfo info, XfaSessionOptions options)
    : info_(std::move(info)), options_(std::move(options)) {
    if (!options_.starter) options_.starter = start_xfa_session_thread;
    if (!options_.handler) {
        options_.handler = [factory = options_.host_factory, memory = options_.memory_limit](
                               XfaRequest request, const XfaDocumentInfo& info, const std::function<void()>& notify_started) {
            return handle_xfa_request(std::move(request), info, notify_started, factory, memory);
        };
    }
}

void XfaSession::drop_thread() {
    requests_.reset();
    messages_.reset();
    processors_.reset();
}

XfaReply XfaSession::fail(std::string message) {
    drop_thread();
    return XfaReply::failure(std::move(message));
}

XfaReply XfaSession::stop(std::string message) {
    // The thread is left to finish on its own; it ends when it next waits for a request.
    drop_thread();
    stopped_message_ = message;
    return XfaReply::failure(std::move(message), true);
}

// Starts the thread and waits for its Ready; the error message when that fails.
std::optional<std::string> XfaSession::start_thread() {
    auto [request_sender, request_receiver] = make_channel<std::unique_ptr<XfaRequest>>();
    auto [message_sender, message_receiver] = make_channel<SessionMessage>();
    auto processors = std::make_shared<XfaSessionProcessors>();
    auto started = options_.starter(XfaSessionThread{std::move(request_receiver), std::move(message_sender), info_,
                                                     options_.handler, processors});
    if (!started) return "the script engine could not start: " + started.error();
    auto first = message_receiver.receive_until(after(Clock::now(), options_.waits.thread_start));
    if (std::holds_alternative<Messages::Closed>(first)) return std::string(kEngineStopped);
    if (std::holds_alternative<Messages::TimedOut>(first)) return start_message(options_.waits.thread_start);
    if (std::get<SessionMessage>(first).kind != SessionMessageKind::Ready) return "the script engine answered out of turn";
    requests_.emplace(std::move(request_sender));
    messages_.emplace(std::move(message_receiver));
    processors_ = std::move(processors);
    return std::nullopt;
}

XfaReply run_xfa_session(XfaSession& session, XfaRequest request) {
    if (session.stopped_message_) return XfaReply::failure(*session.stopped_message_, true);
    if (!session.running()) {
        if (auto failure = session.start_thread()) return session.fail(std::move(*failure));
    }
    const ScriptTimeLimit limit = request.time_limit;
    const std::chrono::nanoseconds grace = request.formcalc ? session.options_.waits.runner_grace
                                                            : std::chrono::nanoseconds::zero();
    // A thread that watches for requests is running, so the caller's own watch takes no
    // processor it needs; a thread that sleeps is woken, and the caller sleeps too.
    const std::shared_ptr<XfaSessionProcessors> processors = session.processors_;
    const bool thread_watching =
        !session.requests_->receiver_asleep() && runs_apart(processors->caller, processors->thread);
    if (!session.requests_->send(std::make_unique<XfaRequest>(std::move(request))))
        return session.fail(std::string(kEngineStopped));
    const Clock::time_point watch_until = thread_watching ? after(Clock::now(), kWatchForReply) : Clock::time_point{};
    const auto apart = [&processors] { return runs_apart(processors->caller, processors->thread); };

    // The thread tells of the start of a script with a limit of 100 ms or more without
    // waking the caller, so that a short run costs one wake-up: until the start is heard
    // of, the caller also wakes when the run would be past its limit had it started at
    // once (at the soonest 100 ms on), and looks for the start then.
    const Clock::time_point start_deadline = after(Clock::now(), session.options_.waits.script_start);
    const auto run_deadline = [&](Clock::time_point start) { return after(deadline_after(start, limit), grace); };
    std::optional<Clock::time_point> deadline;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point wake =
            deadline ? *deadline : std::min(start_deadline, std::max(run_deadline(now), after(now, kQuietStartFrom)));
        auto received = session.messages_->receive_until(wake, watch_until, apart);
        if (std::holds_alternative<Messages::Closed>(received)) return session.fail(std::string(kScriptStopped));
        if (std::holds_alternative<Messages::TimedOut>(received)) {
            if (deadline) return session.stop(abandon_message(limit));
            if (Clock::now() >= start_deadline) return session.stop(start_message(session.options_.waits.script_start));
            continue;
        }
        SessionMessage& message = std::get<SessionMessage>(received);
        switch (message.kind) {
            case SessionMessageKind::Ready: break;
            case SessionMessageKind::Started:
                if (!deadline) deadline = run_deadline(message.at.value_or(Clock::now()));
                break;
            case SessionMessageKind::Reply:
                if (message.reply) return std::move(*message.reply);
                return session.fail(std::string(kScriptStopped));
        }
    }
}

void serve_xfa_session(XfaSessionThread thread) {
    engine_warm_up();
    if (!thread.messages.send(SessionMessage{SessionMessageKind::Ready, nullptr})) return;
    bool quiet_start = false;
    const std::function<void()> notify_started = [&thread, &quiet_start] {
        SessionMessage started(SessionMessageKind::Started, nullptr, Clock::now());
        (void)(quiet_start ? thread.messages.send_quietly(std::move(started)) : thread.messages.send(std::move(started)));
    };
    Clock::time_point watch_until{};
    const auto apart = [&thread] {
        return thread.processors && runs_apart(thread.processors->thread, thread.processors->caller);
    };
    while (std::optional<std::unique_ptr<XfaRequest>> request = thread.requests.receive(watch_until, apart)) {
        if (thread.processors) (void)runs_apart(thread.processors->thread, thread.processors->caller);
        const ScriptTimeLimit limit = (**request).time_limit;
        quiet_start = limit.seconds > 0 || std::chrono::nanoseconds(limit.nanoseconds) >= kQuietStartFrom;
        XfaReply reply;
        try {
            reply = thread.handler(std::move(**request), thread.info, notify_started);
        } catch (...) {
            // The thread ends; its caller sees the closed channel.
            base::report_internal_error(base::current_exception_text() + " (XFA script session)");
            return;
        }
        // A caller that gave up no longer receives; the reply is dropped.
        (void)thread.messages.send(SessionMessage{SessionMessageKind::Reply, std::make_unique<XfaReply>(std::move(reply))});
        end_pending_xfa_run();
        watch_until = after(Clock::now(), kWatchForNextRequest);
    }
}

std::expected<void, std::string> start_xfa_session_thread(XfaSessionThread thread) {
    auto held = std::make_shared<XfaSessionThread>(std::move(thread));
    return base::start_detached_thread(std::string(kXfaSessionThreadName), kXfaSessionStackBytes,
                                       [held] { serve_xfa_session(std::move(*held)); });
}

XfaReply handle_xfa_request(XfaRequest request, const XfaDocumentInfo& info,
                            const std::function<void()>& notify_started, const XfaHostFactory& host_factory,
                            std::size_t memory_limit) {
    if (!request.formcalc) {
        if (auto refused = check_script_text(request.script)) {
            notify_started();
            return XfaReply::failure(std::move(*refused));
        }
        XfaJavaScriptOptions options;
        options.host_factory = host_factory;
        options.memory_limit = memory_limit;
        return run_xfa_javascript(request, info, notify_started, options);
    }
    // The deadline counts from the instant the caller hears that the script starts.
    const Clock::time_point started = Clock::now();
    notify_started();
    FormCalcRunOptions options;
    options.host_factory = host_factory;
    options.started = started;
    options.memory_limit = memory_limit;
    const FormCalcEventTexts event{std::move(request.event_name), std::move(request.node_path),
                                   std::move(request.new_text), std::move(request.previous_text)};
    return formcalc_run(request.script, request.form_tree, event, info, request.limits, request.time_limit,
                        options);
}

}  // namespace zantorel::js

// The XFA scripting session with short waits: starting and reusing its thread,
// starts that fail or stall, runners that run away or die, messages out of turn, the
// stopped state, and sessions dropped while their thread still runs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "formcalc_support.hpp"
#include "zantorel/base/detached_thread.hpp"
#include "zantorel/js/xfa_session.hpp"

using namespace zantorel::js;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Counts the session threads started and ended, so that every test can wait until
// its threads are gone.
struct ThreadWatch {
    struct Counts {
        std::mutex mutex;
        std::condition_variable changed;
        int started = 0;
        int ended = 0;
    };
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();

    XfaThreadStarter starter() const {
        return [counts = counts](XfaSessionThread thread) -> std::expected<void, std::string> {
            auto held = std::make_shared<XfaSessionThread>(std::move(thread));
            {
                std::lock_guard lock(counts->mutex);
                ++counts->started;
            }
            return zantorel::base::start_detached_thread("xfa-session-test", kXfaSessionStackBytes, [held, counts] {
                serve_xfa_session(std::move(*held));
                std::lock_guard lock(counts->mutex);
                ++counts->ended;
                counts->changed.notify_all();
            });
        };
    }
    int started() const {
        std::lock_guard lock(counts->mutex);
        return counts->started;
    }
    bool all_ended(std::chrono::seconds within = 20s) const {
        std::unique_lock lock(counts->mutex);
        return counts->changed.wait_for(lock, within, [this] { return counts->ended == counts->started; });
    }
};

// A gate a handler waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// A runner that says its script starts and then holds until the gate opens.
XfaRequestHandler started_then_held(std::shared_ptr<Gate> gate) {
    return [gate](XfaRequest, const XfaDocumentInfo&, const std::function<void()>& notify_started) {
        notify_started();
        notify_started();  // a second notice changes nothing
        gate->wait();
        return XfaReply{};
    };
}

XfaSessionWaits short_waits() { return {200ms, 200ms, 200ms}; }

XfaRequest formcalc_request(std::string script, ScriptTimeLimit limit = {3, 0}) {
    XfaRequest request;
    request.form_tree = std::make_shared<const XfaInputNode>(test::small_form());
    request.script = std::move(script);
    request.event_name = "click";
    request.node_path = "form1[0]";
    request.time_limit = limit;
    request.formcalc = true;
    return request;
}

XfaSessionOptions watched(const ThreadWatch& watch) {
    XfaSessionOptions options;
    options.waits = short_waits();
    options.starter = watch.starter();
    options.host_factory = zantorel::js::testing::make_fake_xfa_host;
    return options;
}

}  // namespace

TEST(XfaSession, TheFirstRequestStartsTheThreadAndLaterOnesReuseIt) {
    ThreadWatch watch;
    {
        XfaSession session({"Doc", 0, 3}, watched(watch));
        EXPECT_FALSE(session.running());
        const XfaReply first = run_xfa_session(session, formcalc_request("1 + 2"));
        EXPECT_EQ(first.result, "3");
        EXPECT_TRUE(session.running());
        const XfaReply second = run_xfa_session(session, formcalc_request("Total = 4 $host.numPages"));
        EXPECT_EQ(second.result, "3");
        ASSERT_EQ(second.effects.size(), 1u);
        EXPECT_EQ(watch.started(), 1);

        XfaRequest script = formcalc_request("app.alert(Total.rawValue); xfa.host.numPages");
        script.formcalc = false;
        const XfaReply javascript = run_xfa_session(session, std::move(script));
        EXPECT_EQ(javascript.result, "3");
        EXPECT_EQ(javascript.effects, (std::vector<XfaEffect>{XfaEffect::message("10")}));
        EXPECT_FALSE(javascript.stopped);
        EXPECT_TRUE(session.running());
        EXPECT_EQ(watch.started(), 1);
    }
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, TheProgramsSessionRunsOnItsOwnThread) {
    XfaSession session({"Doc", 0, 1});
    EXPECT_EQ(run_xfa_session(session, formcalc_request("1 + 2")).result, "3");
    EXPECT_EQ(run_xfa_session(session, formcalc_request("Total = 1")).effects,
              (std::vector<XfaEffect>{XfaEffect::value_change("form1[0].Total[0]", "1")}));
    XfaRequest javascript = formcalc_request("Total.rawValue = Name.rawValue + xfa.host.title; Total.rawValue");
    javascript.formcalc = false;
    const XfaReply reply = run_xfa_session(session, std::move(javascript));
    EXPECT_EQ(reply.result, "abcDoc");
    EXPECT_EQ(reply.effects, (std::vector<XfaEffect>{XfaEffect::value_change("form1[0].Total[0]", "abcDoc")}));
    EXPECT_TRUE(session.running());
}

TEST(XfaSession, AStarterThatFailsLeavesTheSessionToTryAgain) {
    int attempts = 0;
    XfaSessionOptions options;
    options.waits = short_waits();
    options.starter = [&attempts](XfaSessionThread) -> std::expected<void, std::string> {
        ++attempts;
        return std::unexpected(std::string("Cannot allocate memory"));
    };
    XfaSession session({}, options);
    for (int i = 0; i < 2; ++i) {
        const XfaReply reply = run_xfa_session(session, formcalc_request("1"));
        EXPECT_EQ(reply.error, "the script engine could not start: Cannot allocate memory");
        EXPECT_FALSE(reply.stopped);
        EXPECT_FALSE(session.running());
    }
    EXPECT_EQ(attempts, 2);
}

TEST(XfaSession, StartsThatStallOrAnswerOutOfTurn) {
    struct StartCase {
        std::string name;
        std::function<void(XfaSessionThread&)> body;  // what the thread does instead of serving
        std::string error;
    };
    const StartCase cases[] = {
        {"never ready", [](XfaSessionThread&) {}, "the script engine took longer than 0.2 s to start"},
        {"gone", [](XfaSessionThread& t) { XfaSessionThread gone = std::move(t); },
         "the script engine stopped with an internal error"},
        {"started first", [](XfaSessionThread& t) { t.messages.send({SessionMessageKind::Started, nullptr}); },
         "the script engine answered out of turn"},
        {"reply first",
         [](XfaSessionThread& t) {
             t.messages.send({SessionMessageKind::Reply, std::make_unique<XfaReply>(XfaReply::failure("early"))});
         },
         "the script engine answered out of turn"},
        {"gone after ready",
         [](XfaSessionThread& t) {
             { auto requests = std::move(t.requests); }
             t.messages.send({SessionMessageKind::Ready, nullptr});
         },
         "the script engine stopped with an internal error"},
    };
    for (const StartCase& c : cases) {
        auto kept = std::make_shared<std::optional<XfaSessionThread>>();
        XfaSessionOptions options;
        options.waits = short_waits();
        options.starter = [&c, kept](XfaSessionThread thread) -> std::expected<void, std::string> {
            c.body(thread);
            kept->emplace(std::move(thread));  // what the body left of it lives on, silent
            return {};
        };
        XfaSession session({}, options);
        const XfaReply reply = run_xfa_session(session, formcalc_request("1"));
        EXPECT_EQ(reply.error, c.error) << c.name;
        EXPECT_FALSE(reply.stopped) << c.name;
        EXPECT_FALSE(session.running()) << c.name;
        EXPECT_FALSE(session.stopped_message()) << c.name;
    }
}

TEST(XfaSession, AScriptThatNeverStartsStopsTheSession) {
    auto gate = std::make_shared<Gate>();
    ThreadWatch watch;
    {
        XfaSessionOptions options = watched(watch);
        std::atomic<int> handled{0};
        options.handler = [gate, &handled](XfaRequest, const XfaDocumentInfo&, const std::function<void()>&) {
            ++handled;
            gate->wait();
            return XfaReply{};
        };
        XfaSession session({}, options);
        const XfaReply reply = run_xfa_session(session, formcalc_request("1"));
        EXPECT_EQ(reply.error, "the script engine took longer than 0.2 s to start");
        EXPECT_TRUE(reply.stopped);
        EXPECT_EQ(session.stopped_message(), "the script engine took longer than 0.2 s to start");

        // The stopped session answers the next request itself: no thread is started for it
        // and the handler, still held at the gate, is not asked again.
        const int threads = watch.started();
        const XfaReply refused = run_xfa_session(session, formcalc_request("2"));
        EXPECT_EQ(watch.started(), threads);
        EXPECT_EQ(refused.error, reply.error);
        EXPECT_TRUE(refused.stopped);
        EXPECT_EQ(handled.load(), 1);
    }
    gate->release();
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, ARunawayRunnerIsAbandoned) {
    auto gate = std::make_shared<Gate>();
    ThreadWatch watch;
    {
        XfaSessionOptions options = watched(watch);
        options.handler = started_then_held(gate);
        XfaSession session({}, options);
        const Clock::time_point before = Clock::now();
        const XfaReply reply = run_xfa_session(session, formcalc_request("1", {0, 300'000'000}));
        const auto waited = Clock::now() - before;
        EXPECT_EQ(reply.error, "the script ran longer than 0.3 s and was abandoned");
        EXPECT_TRUE(reply.stopped);
        // The limit plus the grace for a runner that keeps its own deadline.
        EXPECT_GE(waited, 500ms);
        EXPECT_LT(waited, 5s);
        EXPECT_EQ(run_xfa_session(session, formcalc_request("1")).error, reply.error);
    }
    // The session is gone while its thread still runs; it ends once its script does.
    gate->release();
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, ARunawayIsAbandonedAtItsLimitWhetherItsStartWokeTheCallerOrNot) {
    // Limits under 100 ms tell of the start at once; longer ones leave the caller asleep and
    // it looks for the start when the run could first be past its limit. Both are
    // abandoned once the limit (and a runner's grace) has passed since the script began,
    // even when the limit runs past the wait for the script to start.
    struct Case {
        ScriptTimeLimit limit;
        bool formcalc;
        std::chrono::milliseconds at_least;
        std::string error;
    };
    const Case cases[] = {
        {{0, 30'000'000}, false, 30ms, "the script ran longer than 0.0 s and was abandoned"},
        {{0, 400'000'000}, false, 400ms, "the script ran longer than 0.4 s and was abandoned"},
        {{0, 400'000'000}, true, 600ms, "the script ran longer than 0.4 s and was abandoned"},
    };
    for (const Case& c : cases) {
        auto gate = std::make_shared<Gate>();
        ThreadWatch watch;
        {
            XfaSessionOptions options = watched(watch);
            options.handler = started_then_held(gate);
            XfaSession session({}, options);
            XfaRequest request = formcalc_request("1", c.limit);
            request.formcalc = c.formcalc;
            const Clock::time_point before = Clock::now();
            const XfaReply reply = run_xfa_session(session, std::move(request));
            const auto waited = Clock::now() - before;
            EXPECT_EQ(reply.error, c.error) << c.limit.nanoseconds;
            EXPECT_TRUE(reply.stopped);
            EXPECT_GE(waited, c.at_least) << c.limit.nanoseconds;
            EXPECT_LT(waited, c.at_least + 4s) << c.limit.nanoseconds;
        }
        gate->release();
        EXPECT_TRUE(watch.all_ended());
    }
}

TEST(XfaSession, AFormCalcScriptPastItsLimitEndsItselfAndKeepsTheSession) {
    ThreadWatch watch;
    {
        XfaSessionOptions options = watched(watch);
        options.waits.runner_grace = 5s;  // room for a loaded machine; the run ends itself long before
        XfaSession session({}, options);
        XfaRequest request = formcalc_request("while 1 do endwhile", {0, 50'000'000});
        request.limits.max_loop_iterations = 100'000'000;
        const XfaReply reply = run_xfa_session(session, std::move(request));
        EXPECT_EQ(reply.error, "the script ran too long");
        EXPECT_FALSE(reply.stopped);
        EXPECT_TRUE(session.running());
        EXPECT_EQ(run_xfa_session(session, formcalc_request("2 * 2")).result, "4");
        EXPECT_EQ(watch.started(), 1);
    }
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, AThreadThatDiesIsReplacedByTheNextRequest) {
    ThreadWatch watch;
    {
        XfaSessionOptions options = watched(watch);
        options.handler = [](XfaRequest request, const XfaDocumentInfo& info, const std::function<void()>& notify) {
            if (request.script == "die") throw std::runtime_error("the runner failed");
            return handle_xfa_request(std::move(request), info, notify);
        };
        XfaSession session({}, options);
        const XfaReply died = run_xfa_session(session, formcalc_request("die"));
        EXPECT_EQ(died.error, "the script stopped with an internal error");
        EXPECT_FALSE(died.stopped);
        EXPECT_FALSE(session.running());
        EXPECT_EQ(run_xfa_session(session, formcalc_request("5")).result, "5");
        EXPECT_EQ(watch.started(), 2);
    }
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, ReadyAgainDoesNotExtendTheWait) {
    auto gate = std::make_shared<Gate>();
    auto ended = std::make_shared<std::promise<void>>();
    auto thread_ended = ended->get_future();
    XfaSessionOptions options;
    options.waits = short_waits();
    // A thread that answers every request with more Ready messages and never starts it.
    options.starter = [gate, ended](XfaSessionThread thread) -> std::expected<void, std::string> {
        auto held = std::make_shared<XfaSessionThread>(std::move(thread));
        return zantorel::base::start_detached_thread("xfa-session-test", 1 << 20, [held, gate, ended] {
            held->messages.send({SessionMessageKind::Ready, nullptr});
            if (held->requests.receive()) {
                while (held->messages.send({SessionMessageKind::Ready, nullptr})) std::this_thread::sleep_for(20ms);
            }
            gate->wait();
            ended->set_value();
        });
    };
    {
        XfaSession session({}, options);
        const Clock::time_point before = Clock::now();
        const XfaReply reply = run_xfa_session(session, formcalc_request("1"));
        EXPECT_LT(Clock::now() - before, 2s);
        EXPECT_EQ(reply.error, "the script engine took longer than 0.2 s to start");
        EXPECT_TRUE(reply.stopped);
    }
    gate->release();
    EXPECT_EQ(thread_ended.wait_for(20s), std::future_status::ready);
}

TEST(XfaSession, WaitsAndLimitsInTheirMessages) {
    EXPECT_EQ(XfaSessionWaits{}.thread_start, 10s);
    EXPECT_EQ(XfaSessionWaits{}.script_start, 10s);
    EXPECT_EQ(XfaSessionWaits{}.runner_grace, 1s);

    // Whole seconds of a wait are written without decimals.
    auto kept = std::make_shared<std::optional<XfaSessionThread>>();
    XfaSessionOptions stalled;
    stalled.waits.thread_start = 1s;
    stalled.starter = [kept](XfaSessionThread thread) -> std::expected<void, std::string> {
        kept->emplace(std::move(thread));
        return {};
    };
    XfaSession never_ready({}, stalled);
    EXPECT_EQ(run_xfa_session(never_ready, formcalc_request("1")).error,
              "the script engine took longer than 1 s to start");

    // A time limit has one decimal; a JavaScript runner gets no grace.
    auto gate = std::make_shared<Gate>();
    ThreadWatch watch;
    {
        XfaSessionOptions options = watched(watch);
        options.handler = started_then_held(gate);
        XfaSession session({}, options);
        XfaRequest request = formcalc_request("while (1) {}", {1, 0});
        request.formcalc = false;
        const Clock::time_point before = Clock::now();
        EXPECT_EQ(run_xfa_session(session, std::move(request)).error, "the script ran longer than 1.0 s and was abandoned");
        EXPECT_LT(Clock::now() - before, 1900ms);
    }
    gate->release();
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, ARunawayScriptIsAbandonedAndItsThreadEndsByItsOwnDeadline) {
    ThreadWatch watch;
    Clock::time_point abandoned;
    {
        XfaSessionOptions options;
        options.starter = watch.starter();
        XfaSession session({}, options);
        XfaRequest request = formcalc_request("for (;;) {}", {0, 300'000'000});
        request.formcalc = false;
        request.limits.max_loop_iterations = UINT64_MAX;
        const Clock::time_point before = Clock::now();
        const XfaReply reply = run_xfa_session(session, std::move(request));
        abandoned = Clock::now();
        EXPECT_EQ(reply.error, "the script ran longer than 0.3 s and was abandoned");
        EXPECT_TRUE(reply.stopped);
        EXPECT_GE(abandoned - before, 300ms);
        EXPECT_LT(abandoned - before, 5s);

        XfaRequest next = formcalc_request("1");
        next.formcalc = false;
        // Refused by the session itself, with no new thread for it.
        const int threads = watch.started();
        EXPECT_EQ(run_xfa_session(session, std::move(next)).error, reply.error);
        EXPECT_EQ(watch.started(), threads);
    }
    // The run stops itself 2 s after its limit, and its thread ends with it; the
    // allowance is for a loaded machine.
    EXPECT_TRUE(watch.all_ended(10s));
    EXPECT_GE(Clock::now() - abandoned, 1500ms);
}

TEST(XfaSession, JavaScriptNestedTooDeeplyIsRefusedAndTheSessionGoesOn) {
    ThreadWatch watch;
    {
        XfaSession session({}, watched(watch));
        XfaRequest deep = formcalc_request(std::string(65, '(') + "1" + std::string(65, ')'));
        deep.formcalc = false;
        const XfaReply refused = run_xfa_session(session, std::move(deep));
        EXPECT_EQ(refused.error, "the script is nested too deeply to run safely");
        EXPECT_FALSE(refused.stopped);
        EXPECT_TRUE(session.running());

        XfaRequest fine = formcalc_request(std::string(64, '(') + "1" + std::string(64, ')'));
        fine.formcalc = false;
        EXPECT_EQ(run_xfa_session(session, std::move(fine)).result, "1");
        // FormCalc does not pass through that check: its own nesting limit applies.
        EXPECT_EQ(run_xfa_session(session, formcalc_request(std::string(65, '(') + "1" + std::string(65, ')'))).error,
                  "the script is nested too deeply");
        EXPECT_EQ(watch.started(), 1);
    }
    EXPECT_TRUE(watch.all_ended());
}

TEST(XfaSession, RequestsOneAfterAnotherAreAnsweredInTurnAndARunawayAmongThemIsAbandoned) {
    // After a reply the thread watches for the next request and a caller whose request it
    // took watches for the reply, so these requests mostly pass without a wake-up; each
    // still gets its own reply, and a runaway that follows them is abandoned at its limit.
    for (const ScriptTimeLimit limit : {ScriptTimeLimit{0, 30'000'000}, ScriptTimeLimit{0, 400'000'000}}) {
        auto gate = std::make_shared<Gate>();
        const XfaRequestHandler echo_or_hold = [gate](XfaRequest request, const XfaDocumentInfo& info,
                                                      const std::function<void()>& notify_started) {
            if (request.script == "hold") return started_then_held(gate)(std::move(request), info, notify_started);
            notify_started();
            XfaReply reply;
            reply.result = request.script;
            return reply;
        };
        ThreadWatch watch;
        {
            XfaSessionOptions options = watched(watch);
            options.handler = echo_or_hold;
            XfaSession session({}, options);
            for (int i = 0; i < 300; ++i) {
                XfaRequest request = formcalc_request(std::to_string(i), limit);
                request.formcalc = false;
                ASSERT_EQ(run_xfa_session(session, std::move(request)).result, std::to_string(i));
            }
            XfaRequest runaway = formcalc_request("hold", limit);
            runaway.formcalc = false;
            const Clock::time_point before = Clock::now();
            const XfaReply reply = run_xfa_session(session, std::move(runaway));
            const auto waited = Clock::now() - before;
            EXPECT_TRUE(reply.stopped);
            EXPECT_GE(waited, std::chrono::nanoseconds(limit.nanoseconds));
            EXPECT_LT(waited, std::chrono::nanoseconds(limit.nanoseconds) + 4s);
            EXPECT_EQ(watch.started(), 1);
        }
        gate->release();
        EXPECT_TRUE(watch.all_ended());
    }
}

TEST(XfaSession, ARunThroughTheSessionSeesNothingOfTheRunsBefore) {
    // The thread ends each run (the check of what it changed) after its reply is out; the
    // next run, of the same text or another, still finds the built-ins as they were.
    XfaSession session({"Doc", 0, 1});
    const auto run = [&](std::string script) {
        XfaRequest request = formcalc_request(std::move(script));
        request.formcalc = false;
        return run_xfa_session(session, std::move(request)).result.value_or("<none>");
    };
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(run("typeof [].leak + typeof Math.max + typeof leaked"), "undefinedfunctionundefined") << round;
        EXPECT_EQ(run("Array.prototype.leak = 1; Math.max = null; globalThis.leaked = 2; [].leak + leaked"), "3")
            << round;
    }
    EXPECT_EQ(run("typeof [].leak + typeof Math.max + typeof leaked"), "undefinedfunctionundefined");
}

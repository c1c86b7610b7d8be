// One JavaScript request of an XFA form: a fresh engine heap, the run's host built
// from the request's form tree, the XFA object model (xfa with its host, layout,
// event, datasets, form and record; app, console, util; one global per reachable
// node name), the script evaluated as a function body whose `this` is its node, and
// the reply filled from the completion value and what the host collected.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "zantorel/js/xfa/host.hpp"
#include "zantorel/js/xfa_request.hpp"

namespace zantorel::js {

struct XfaJavaScriptOptions {
    XfaHostFactory host_factory;  // empty: the program's host
    std::size_t memory_limit = std::size_t{256} << 20;
    // The set-up has this long before the script is to begin.
    std::chrono::nanoseconds set_up_limit = std::chrono::seconds(12);
    // The run's own deadline is the request's time limit plus this, counted from the
    // moment it tells the session that the script starts: the session abandons a run
    // first, and an abandoned run still ends on its own.
    std::chrono::nanoseconds deadline_margin = std::chrono::seconds(2);
};

// Never fails as a call: every problem is the reply's error. Calls `notify_started`
// right before the script is evaluated (not at all when the set-up fails).
XfaReply run_xfa_javascript(const XfaRequest& request, const XfaDocumentInfo& info,
                            const std::function<void()>& notify_started, const XfaJavaScriptOptions& options = {});

// The process-wide warm-up of the engine: the first call evaluates a throw-away
// script in a throw-away heap; every later call, from any thread, returns at once.
void engine_warm_up();

// A run on the heap its thread keeps ends in two parts: its reply comes back first, and
// the check that it changed nothing its heap's later runs would see is left until this
// call or the thread's next run, whichever comes first. The session thread calls this as
// soon as its reply is out, so the check is off the caller's wait.
void end_pending_xfa_run();

}  // namespace zantorel::js

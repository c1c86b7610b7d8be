// One FormCalc script of an XFA form, from its text to its reply: the size test, the
// parse, the host built from the form tree, the run under its limits, and the reply
// filled from the final value and what the host collected.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/js/script_limits.hpp"
#include "zantorel/js/xfa/host.hpp"
#include "zantorel/js/xfa_request.hpp"

namespace zantorel::js {

// The facts of the event a script runs for, as $event shows them.
struct FormCalcEventTexts {
    std::string name;
    std::string node_path;  // the SOM expression of the node the script belongs to
    std::string new_text;
    std::string previous_text;
};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;
// The wall clock that the date and time functions read, in UTC.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

// The default cap of what a run holds, as for the heap of a JavaScript run.
inline constexpr std::size_t kDefaultFormCalcMemoryLimit = std::size_t{256} << 20;

struct FormCalcRunOptions {
    XfaHostFactory host_factory;  // empty: the program's host
    MonotonicClock clock;         // empty: the steady clock
    WallClock wall_clock;         // empty: the system clock
    // The instant the time limit counts from; empty: the moment the run sets up its
    // state. The session gives the instant it told its caller that the script starts,
    // so that both sides count the same time.
    std::optional<std::chrono::steady_clock::time_point> started;
    // What the run may hold (its variables and what the host keeps of it); past it the
    // run ends with "the script holds more memory than its limit".
    std::size_t memory_limit = kDefaultFormCalcMemoryLimit;
};

// Scripts longer than this are not run.
inline constexpr std::size_t kMaxFormCalcScriptBytes = 262144;

// Never fails as a call: every problem becomes the reply's error. Without a time
// limit the run has no deadline.
XfaReply formcalc_run(std::string_view script, XfaFormTree form_tree, const FormCalcEventTexts& event,
                      const XfaDocumentInfo& info, const ScriptLimits& limits,
                      std::optional<ScriptTimeLimit> time_limit, const FormCalcRunOptions& options = {});

}  // namespace zantorel::js

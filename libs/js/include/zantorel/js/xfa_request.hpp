// One script of an XFA form on its way to the scripting session, and its answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/js/script_limits.hpp"
#include "zantorel/js/xfa/host.hpp"

namespace zantorel::js {

// How long a script may run once it has started.
struct ScriptTimeLimit {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;  // below 1,000,000,000

    // Seconds with their fraction, as messages write them.
    double in_seconds() const { return static_cast<double>(seconds) + nanoseconds / 1e9; }
    friend bool operator==(const ScriptTimeLimit&, const ScriptTimeLimit&) = default;
};

// The instant `limit` after `start`, saturating at the clock's end.
std::chrono::steady_clock::time_point deadline_after(std::chrono::steady_clock::time_point start,
                                                     ScriptTimeLimit limit);

struct XfaRequest {
    XfaFormTree form_tree;  // the form just before this script, shared with the other requests sent with it
    std::string script;
    std::string event_name;     // "click", "change", "exit", "enter", "initialize", "calculate", ...
    std::string node_path;      // the SOM path of the node the script belongs to
    std::string new_text;       // the event's new text (also its full text)
    std::string previous_text;  // the event's previous text
    ScriptTimeLimit time_limit;
    ScriptLimits limits;
    bool formcalc = false;  // false: JavaScript
};

struct XfaReply {
    std::vector<XfaEffect> effects;
    std::vector<std::string> console_lines;
    std::vector<std::string> notes;  // what the run left out or cut
    std::optional<std::string> error;
    std::optional<std::string> result;  // the script's final value as text
    bool stopped = false;               // the session has been stopped for good; runners leave it false
    std::optional<bool> result_flag;    // the truth of the final value; absent when it was null

    // A reply that only carries an error.
    static XfaReply failure(std::string error, bool stopped = false);

    // Moves the host's effects and console lines into the reply and appends its limit
    // notes; a host that cannot give a list has nothing recorded in it.
    void collect(XfaHost& host);

    // Cuts a result of more than 65,536 characters to its first 65,536 and appends
    // the note that says so; called after the host's notes are in.
    void cut_result();

    friend bool operator==(const XfaReply&, const XfaReply&) = default;
};

inline constexpr std::uint64_t kMaxResultCharacters = 65536;

}  // namespace zantorel::js

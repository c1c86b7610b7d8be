// Document scripts run beside the frame: a console or button run takes a copy of its
// document in the frame, its script runs on a worker of its own (the script host ends a
// run that passes its limits), and the frame that takes the finished run applies what
// the script did.
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/javascript.hpp"

namespace zantorel::gui::app {

// What started a run, and so what its answer goes to.
enum class ScriptRunKind : std::uint8_t { Console, FieldAction };

struct FinishedScriptRun {
    ScriptRunKind kind = ScriptRunKind::Console;
    engine::JavaScriptRunResult result;
    std::optional<std::string> field;  // the button whose action ran
};

class ScriptRuns {
public:
    ScriptRuns() = default;
    ScriptRuns(const ScriptRuns&) = delete;
    ScriptRuns& operator=(const ScriptRuns&) = delete;
    // Waits for the runs still working: each ends within its script's time limit.
    ~ScriptRuns();

    // Starts the run on a worker; `finished` is called there once it is done (the frame's
    // wake-up).
    void start(ScriptRunKind kind, engine::JavaScriptRun run, std::function<void()> finished);
    // The runs done since the last call, in the order they were started; never waits.
    std::vector<FinishedScriptRun> take_finished();
    // Waits until every run is done (tests).
    void wait_for_all();
    bool running() const { return !running_.empty(); }
    // The documents whose tab was told that their scripts are stopped.
    std::vector<engine::DocId> stopped_notice_shown;

private:
    std::vector<std::future<FinishedScriptRun>> running_;
};

}  // namespace zantorel::gui::app

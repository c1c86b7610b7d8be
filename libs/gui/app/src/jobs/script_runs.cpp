#include "zantorel/gui/app/jobs/script_runs.hpp"

#include <chrono>

namespace zantorel::gui::app {

ScriptRuns::~ScriptRuns() { wait_for_all(); }

void ScriptRuns::start(ScriptRunKind kind, engine::JavaScriptRun run, std::function<void()> finished) {
    running_.push_back(std::async(std::launch::async, [kind, run = std::move(run), finished = std::move(finished)] {
        std::optional<std::string> field = run.field;
        FinishedScriptRun done{kind, engine::carry_out_javascript_run(run), std::move(field)};
        if (finished) finished();
        return done;
    }));
}

std::vector<FinishedScriptRun> ScriptRuns::take_finished() {
    std::vector<FinishedScriptRun> out;
    // Taken in order: a run that is still working holds back the ones after it, so that
    // their answers reach the console and the document in the order they were asked.
    std::size_t taken = 0;
    for (; taken < running_.size(); ++taken) {
        if (running_[taken].wait_for(std::chrono::seconds(0)) != std::future_status::ready) break;
        out.push_back(running_[taken].get());
    }
    running_.erase(running_.begin(), running_.begin() + static_cast<std::ptrdiff_t>(taken));
    return out;
}

void ScriptRuns::wait_for_all() {
    for (std::future<FinishedScriptRun>& run : running_) run.wait();
}

}  // namespace zantorel::gui::app

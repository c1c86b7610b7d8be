// One optimisation run of a window: the record the interface shares with the thread
// "zantorel-optimize" (the stage last reported, the result slot, the cancel flag, all
// behind one lock that a crash while held marks broken), the thread's body, and the
// start, poll and cancel the App calls. The thread works on the engine's job, a copy
// of the document, and never touches the interface; the interface never waits for it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/shared_record.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/optimizing.hpp"
#include "zantorel/gui/optimize/choices.hpp"

namespace zantorel::gui::optimize {

using OptimizeResult = std::expected<engine::OptimizeOutcome, engine::EngineError>;

struct OptimizeSharedState {
    engine::OptimizeProgress progress;    // the stage last reported
    std::optional<OptimizeResult> result;  // none while pending
    bool cancel = false;
};
using OptimizeShared = base::SharedRecord<OptimizeSharedState>;

// The run the App keeps while one exists; `details` is set for runs from the dialog.
struct OptimizeRun {
    std::shared_ptr<OptimizeShared> shared;
    engine::DocId document;
    bool details = false;
};

// The notice text of a stage, translated: "Optimizing… image {d} of {t}" with {t} at
// least 1 and {d} = done + 1, at most {t}.
std::string stage_text(const engine::OptimizeProgress& progress);

// The worker's progress callback: the stage stored, then true to go on while nobody
// asked to cancel; a broken record stops the run.
bool report_optimize_progress(OptimizeShared& shared, const engine::OptimizeProgress& progress);

// What the thread runs: the engine's optimiser on the job in the program.
using OptimizeWork = std::function<OptimizeResult(const engine::OptimizeProgressFn& progress)>;
// The work under the crash guard: a crash becomes an error carrying its text, or
// "unknown error" when it carries none.
OptimizeResult run_optimizer_guarded(const OptimizeWork& work, const engine::OptimizeProgressFn& progress);
// The thread's body: the guarded work reporting through the record, then its result
// in the slot (replacing one not taken yet); a broken record drops it. `finished`
// runs on the thread once the result is in (the window's repaint, so that a cancelled
// run's end is seen at once).
void optimize_worker_main(const OptimizeWork& work, const std::shared_ptr<OptimizeShared>& shared,
                          const std::function<void()>& finished = {});

// Starts a named thread nobody waits for; the system's message when it can't.
using ThreadStart = std::function<std::expected<void, std::string>(std::string name, std::function<void()> body)>;
ThreadStart detached_threads();

// The engine's job for the document with copies of the options and the list, and the
// thread started on it. The engine's refusal is returned; a thread that can't start
// leaves its error in the slot, for the first poll to report.
std::expected<OptimizeRun, engine::EngineError> start_optimize_run(const engine::Engine& engine, engine::DocId document,
                                                                   bool details, const OptimizeOptions& options,
                                                                   std::vector<engine::HiddenInfoCategory> discard,
                                                                   const ThreadStart& threads,
                                                                   std::function<void()> finished = {});

// What a poll found: the run still going (its notice), the record broken, the run
// cancelled, or its result (taken out of the slot).
struct OptimizeNotice {
    std::string text;
    float fraction = 0;
    bool cancellable = true;  // until the user has asked to cancel
    friend bool operator==(const OptimizeNotice&, const OptimizeNotice&) = default;
};
struct RunBroken {};
struct RunCancelled {};
using OptimizePoll = std::variant<OptimizeNotice, RunBroken, RunCancelled, OptimizeResult>;
OptimizePoll poll_optimize_run(OptimizeShared& shared);

// Asks the run to stop at the optimiser's next report; a broken record is left alone.
void cancel_optimize_run(OptimizeShared& shared);

// The detail of a dialog run's message: "; 3 images optimized, 1 item discarded", each
// part only when its count is above 0, empty without either.
std::string optimize_summary_detail(const zantorel::optimize::OptimizeReport& report, std::uint64_t items_discarded);

}  // namespace zantorel::gui::optimize

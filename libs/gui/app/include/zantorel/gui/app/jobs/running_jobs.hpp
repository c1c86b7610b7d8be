// jobs/: the work that runs off the frame and what the frame takes of it.
// The interface's side of jobs: what the App keeps of each running job, how its
// result is applied at the start of a frame, the progress notice shown once a job
// has run a while, and the reason the commands on a busy document are unavailable.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "zantorel/engine/jobs.hpp"

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::app {

class App;

// A progress notice shows only for a job still running after this long.
inline constexpr std::chrono::milliseconds kProgressNoticeDelay{300};

// Forwards the job threads' "result posted" to the window's repainter, which the
// frame hands over once it exists; any thread may call.
class JobRepaintRelay {
public:
    void set(std::shared_ptr<Repainter> repainter);
    void request_repaint();
    void request_repaint_after(std::chrono::milliseconds delay);

private:
    std::mutex mutex_;
    std::shared_ptr<Repainter> repainter_;
};

// What the App keeps of a job it started: its result is applied by `done`, in the
// frame that takes it.
struct RunningJob {
    engine::JobId id;
    engine::DocId doc;
    std::string operation;
    std::chrono::steady_clock::time_point started;
    std::function<void(App&, engine::JobResult)> done;
};

// Holds jobs back as they start: the tests of what waits for a job (a field commit held
// open while the frames go on) put one in `App::job_gate`; the program has none.
class JobGate {
public:
    virtual ~JobGate() = default;
    // Sees the order before the runner does, and may wrap its work.
    virtual void starting(engine::JobOrder& order) = 0;
};

// Starts the job; `done` runs in the frame that takes its result. A job the
// runner refuses answers its error and `done` never runs.
std::expected<engine::JobId, engine::EngineError> start_job(App& app, engine::JobOrder order,
                                                            std::function<void(App&, engine::JobResult)> done);

// A job whose work makes a value of its own: `work` runs on the job's thread and its
// value comes back to `done` in the frame that takes the result, the document `doc` busy
// meanwhile (none: of no document). Nothing of the App is touched by `work`. Work that
// throws (or is cancelled) gives no value: `failed` gets the job's error instead.
template <class T>
std::expected<engine::JobId, engine::EngineError> start_value_job(
    App& app, engine::DocId doc, std::string operation, bool cancellable, std::function<T(engine::JobControl&)> work,
    std::function<void(App&, engine::JobResult, T)> done,
    std::function<void(App&, engine::JobResult, const engine::EngineError&)> failed) {
    auto slot = std::make_shared<std::optional<T>>();
    engine::JobOrder order{doc, 0, engine::JobKind::Read, std::move(operation), cancellable, {}};
    order.work = [slot, work = std::move(work)](
                     engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
        *slot = work(control);
        if (control.cancel_requested()) return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
        return engine::ReadFiles{};
    };
    return start_job(app, std::move(order),
                     [slot, done = std::move(done), failed = std::move(failed)](App& a, engine::JobResult result) {
                         if (*slot) {
                             done(a, std::move(result), std::move(**slot));
                             return;
                         }
                         const engine::EngineError error =
                             result.outcome ? engine::EngineError::failed(result.operation + " failed")
                                            : result.outcome.error();
                         failed(a, std::move(result), error);
                     });
}

// Applies the results posted since the last frame, oldest first; never waits.
void take_job_results(App& app);
// Waits for every job and applies the results (tests and the end of the program).
void finish_all_jobs(App& app);

struct JobNotice {
    engine::JobId id;
    std::string operation;      // "Saving “a.pdf”…"
    std::optional<float> done;  // 0 to 1, once the total is known
    bool cancellable = false;   // Cancel is offered
    bool cancel_requested = false;
};
// The notice of the oldest job that has run for at least kProgressNoticeDelay at `now`.
std::optional<JobNotice> job_notice(const App& app, std::chrono::steady_clock::time_point now);

// Whether any document is being saved.
bool saves_running(const App& app);

// "{operation} is still running" while a job works on the document, and until a frame
// has taken its result; also while a save waits for the field commits before it.
std::optional<std::string> busy_reason(const App& app, engine::DocId doc);

}  // namespace zantorel::gui::app

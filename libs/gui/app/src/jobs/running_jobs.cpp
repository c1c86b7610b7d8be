#include "zantorel/gui/app/jobs/running_jobs.hpp"

#include <algorithm>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

void JobRepaintRelay::set(std::shared_ptr<Repainter> repainter) {
    const std::lock_guard lock(mutex_);
    repainter_ = std::move(repainter);
}

void JobRepaintRelay::request_repaint() {
    const std::lock_guard lock(mutex_);
    if (repainter_) repainter_->request_repaint();
}

void JobRepaintRelay::request_repaint_after(std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    if (repainter_) repainter_->request_repaint_after(delay);
}

std::expected<engine::JobId, engine::EngineError> start_job(App& app, engine::JobOrder order,
                                                            std::function<void(App&, engine::JobResult)> done) {
    if (app.job_gate) app.job_gate->starting(order);
    RunningJob job{{}, order.doc, order.operation, std::chrono::steady_clock::now(), std::move(done)};
    auto started = app.jobs.start(std::move(order));
    if (!started) return std::unexpected(started.error());
    job.id = *started;
    app.running_jobs.push_back(std::move(job));
    // The frame that would show the progress notice.
    app.job_repaint->request_repaint_after(kProgressNoticeDelay);
    return *started;
}

void take_job_results(App& app) {
    for (engine::JobResult& result : app.jobs.take_finished()) {
        const auto found = std::ranges::find_if(app.running_jobs, [&](const RunningJob& j) { return j.id == result.id; });
        if (found == app.running_jobs.end()) continue;
        std::function<void(App&, engine::JobResult)> done = std::move(found->done);
        app.running_jobs.erase(found);
        if (done) done(app, std::move(result));
    }
}

void finish_all_jobs(App& app) {
    // A result may start the job that follows it (an insert's files, then the reading
    // of the changed document), so this waits until no job is left.
    do {
        app.jobs.wait_for_all();
        take_job_results(app);
    } while (!app.running_jobs.empty());
}

std::optional<JobNotice> job_notice(const App& app, std::chrono::steady_clock::time_point now) {
    for (const RunningJob& job : app.running_jobs) {
        // A job without an operation (the autosave) works unseen.
        if (job.operation.empty() || now - job.started < kProgressNoticeDelay) continue;
        const std::optional<engine::JobProgress> progress = app.jobs.progress(job.id);
        if (!progress) continue;  // finished: its result comes with the next frame
        JobNotice notice{job.id, job.operation, std::nullopt, progress->cancellable, progress->cancel_requested};
        if (progress->total > 0)
            notice.done = std::min(1.0f, static_cast<float>(progress->done) / static_cast<float>(progress->total));
        return notice;
    }
    return std::nullopt;
}

bool saves_running(const App& app) {
    return std::ranges::any_of(app.running_jobs, [&](const RunningJob& j) { return app.jobs.saving(j.doc); });
}

std::optional<std::string> busy_reason(const App& app, engine::DocId doc) {
    // A job's document stays busy until a frame takes the job's result, not only while
    // the job works: a change made in between would be overtaken by the result. A field
    // commit's job is no reason: what would change the document waits for it, unless a
    // save waits for it, which keeps the document busy.
    const auto queue = app.field_commits.find(doc);
    const FieldCommits* commits = queue == app.field_commits.end() ? nullptr : &queue->second;
    const auto waiting = std::ranges::find_if(app.running_jobs, [&](const RunningJob& job) {
        return job.doc == doc && !(commits && commits->job == job.id);
    });
    std::optional<std::string> operation;
    if (waiting != app.running_jobs.end())
        operation = waiting->operation;
    else if (std::optional<std::string> named = commits ? commits->operation_waiting() : std::nullopt)
        operation = std::move(named);  // a save waiting for the field commits before it
    else if (!(commits && commits->pending()))
        operation = app.jobs.running_on(doc);
    if (!operation) return std::nullopt;
    // The notice's trailing ellipsis does not belong in the middle of a sentence.
    std::string_view shown = *operation;
    if (shown.ends_with("\u2026")) shown.remove_suffix(std::string_view("\u2026").size());
    return i18n::fill_placeholders(i18n::tr("{operation} is still running"), {{"operation", std::string(shown)}});
}

}  // namespace zantorel::gui::app

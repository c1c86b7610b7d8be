#include "zantorel/engine/jobs.hpp"

#include <algorithm>
#include <system_error>

#include "zantorel/base/kept_threads.hpp"

namespace zantorel::engine {

bool JobControl::enter_final_step() noexcept {
    std::lock_guard lock(step_mutex_);
    if (cancel_.load(std::memory_order_relaxed)) return false;
    final_.store(true, std::memory_order_relaxed);
    return true;
}

bool JobControl::request_cancel() noexcept {
    std::lock_guard lock(step_mutex_);
    if (final_.load(std::memory_order_relaxed)) return false;
    cancel_.store(true, std::memory_order_relaxed);
    return true;
}

bool JobControl::cancellable() const noexcept { return !final_.load(std::memory_order_relaxed); }

struct JobRunner::Running {
    JobId id;
    DocId doc;
    std::uint64_t revision = 0;
    JobKind kind = JobKind::Save;
    std::string operation;
    bool cancellable = true;
    JobControl control;
};

JobRunner::JobRunner() = default;

JobRunner::~JobRunner() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& job : running_)
            if (job->cancellable) job->control.request_cancel();
    }
    wait_for_all();
}

std::expected<JobId, EngineError> JobRunner::start(JobOrder order) {
    if (!order.work) return std::unexpected(EngineError::failed("the job has nothing to do"));
    auto job = std::make_shared<Running>();
    {
        std::lock_guard lock(mutex_);
        if (writes_document_file(order.kind))
            for (const auto& other : running_)
                if (other->doc == order.doc && writes_document_file(other->kind))
                    return std::unexpected(EngineError::message_text(still_running_text(other->operation)));
        job->id = JobId{++last_id_};
        job->doc = order.doc;
        job->revision = order.revision;
        job->kind = order.kind;
        job->operation = order.operation;
        job->cancellable = order.cancellable;
        running_.push_back(job);
    }
    auto work = std::move(order.work);
    auto run = [this, job, work = std::move(work)]() mutable {
        JobResult result{job->id, job->doc, job->revision, job->kind, job->operation};
        auto outcome = run_guarded([&] { return work(job->control); });
        if (outcome.crashed())
            result.outcome = std::unexpected(EngineError::failed(job->operation + " failed unexpectedly (" +
                                                                 outcome.crash_message() + ")"));
        else
            result.outcome = std::move(outcome.result());
        // What the job holds goes before the result is posted, so a waiter that sees
        // the job end sees its memory released too.
        work = nullptr;
        finish(job, std::move(result));
    };
    try {
        (void)base::run_on_kept_thread(std::move(run));
    } catch (const std::system_error& e) {
        std::lock_guard lock(mutex_);
        running_.erase(std::find(running_.begin(), running_.end(), job));
        return std::unexpected(EngineError::failed("no thread could be started for " + order.operation + ": " + e.what()));
    }
    return job->id;
}

void JobRunner::finish(const std::shared_ptr<Running>& job, JobResult result) {
    std::function<void()> posted;
    {
        std::lock_guard lock(mutex_);
        finished_.push_back(std::move(result));
        posted = on_posted;
    }
    if (posted) posted();
    // Last: once the job is gone from the list, the runner may be destroyed.
    std::lock_guard lock(mutex_);
    running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
    changed_.notify_all();
}

std::vector<JobResult> JobRunner::take_finished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

std::optional<JobProgress> JobRunner::progress(JobId id) const {
    std::lock_guard lock(mutex_);
    for (const auto& job : running_)
        if (job->id == id)
            return JobProgress{job->control.done(), job->control.total(),
                               job->cancellable && job->control.cancellable(), job->control.cancel_requested()};
    return std::nullopt;
}

bool JobRunner::cancel(JobId id) {
    std::lock_guard lock(mutex_);
    for (const auto& job : running_)
        if (job->id == id) return job->cancellable && job->control.request_cancel();
    return false;
}

std::optional<std::string> JobRunner::running_on(DocId doc) const {
    std::lock_guard lock(mutex_);
    for (const auto& job : running_)
        if (job->doc == doc) return job->operation;
    return std::nullopt;
}

bool JobRunner::saving(DocId doc) const {
    std::lock_guard lock(mutex_);
    return std::any_of(running_.begin(), running_.end(),
                       [&](const auto& job) { return job->doc == doc && writes_document_file(job->kind); });
}

bool JobRunner::idle() const {
    std::lock_guard lock(mutex_);
    return running_.empty();
}

void JobRunner::wait_for_saves() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        return std::none_of(running_.begin(), running_.end(), [](const auto& job) { return writes_document_file(job->kind); });
    });
}

void JobRunner::wait_for_all() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return running_.empty(); });
}

std::string job_operation_text(std::string_view verb, std::string_view name) {
    return std::string(verb) + " \u201c" + std::string(name) + "\u201d\u2026";
}

std::string still_running_text(std::string_view operation) {
    std::string op(operation);
    // The notice's trailing ellipsis does not belong in the middle of a sentence.
    if (op.ends_with("\u2026")) op.resize(op.size() - std::string_view("\u2026").size());
    return op + " is still running";
}

}  // namespace zantorel::engine

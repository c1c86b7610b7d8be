#include "zantorel/gui/app/jobs/compare_jobs.hpp"

#include "zantorel/gui/app/jobs/compare_work.hpp"

#include <system_error>

#include "zantorel/base/kept_threads.hpp"

namespace zantorel::gui::app {
namespace {

CompareOutcome compare_now(CompareWork work, const engine::CompareSnapshot& s) {
    CompareOutcome out;
    auto guarded = engine::run_guarded([&] { return engine::compare_sources(s.old_doc, s.new_doc); });
    if (guarded.crashed()) {
        out.comparison = std::unexpected(engine::EngineError::failed("the documents couldn't be compared"));
        return out;
    }
    out.comparison = std::move(guarded.result());
    if (!out.comparison) return out;
    if (work == CompareWork::Run) {
        auto visual = engine::run_guarded(
            [&] { return engine::compare_sources_visually(s.old_doc, s.new_doc, kVisualCompareDpi); });
        if (!visual.crashed()) out.visual = std::move(visual.result());
    }
    if (work == CompareWork::Report)
        out.report = engine::compare_report_document(*out.comparison, s.old_doc.name, s.new_doc.name, s.options);
    return out;
}

}  // namespace

CompareJob start_compare_job(CompareWork work, engine::CompareSnapshot snapshot, engine::DocId old_doc,
                             engine::DocId new_doc, std::shared_ptr<Repainter> repainter) {
    auto shared = std::make_shared<engine::CompareSnapshot>(std::move(snapshot));
    return start_compare_job(
        work, [work, shared] { return compare_now(work, *shared); }, old_doc, new_doc, std::move(repainter));
}

CompareJob start_compare_job(CompareWork work, std::function<CompareOutcome()> body, engine::DocId old_doc,
                             engine::DocId new_doc, std::shared_ptr<Repainter> repainter) {
    CompareJob job;
    job.work = work;
    job.old_doc = old_doc;
    job.new_doc = new_doc;
    job.started = std::chrono::steady_clock::now();
    // A kept thread's future does not wait for its task when it goes: quitting (or
    // closing the documents) while a comparison runs leaves the run to end on its thread.
    auto promise = std::make_shared<std::promise<CompareOutcome>>();
    job.outcome = promise->get_future();
    try {
        (void)base::run_on_kept_thread([promise, body = std::move(body), repainter = std::move(repainter)] {
            auto guarded = engine::run_guarded(body);
            CompareOutcome out;
            if (guarded.crashed())
                out.comparison = std::unexpected(engine::EngineError::failed(
                    "the documents couldn't be compared (" + guarded.crash_message() + ")"));
            else
                out = std::move(guarded.result());
            promise->set_value(std::move(out));
            if (repainter) repainter->request_repaint();
        });
    } catch (const std::system_error&) {
        CompareOutcome out;
        out.comparison = std::unexpected(engine::EngineError::failed("no thread to compare the documents on"));
        promise->set_value(std::move(out));
    }
    return job;
}

bool compare_job_done(const CompareJob& job) {
    return job.outcome.valid() && job.outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace zantorel::gui::app

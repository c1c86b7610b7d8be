#include "zantorel/gui/app/jobs/compare_jobs.hpp"

#include <algorithm>
#include <system_error>
#include <thread>

#include "zantorel/gui/app/jobs/compare_work.hpp"

namespace zantorel::gui::app {
namespace {

// The pictures of both documents compared, none when that crashed, and the pages that
// could not be drawn.
struct VisualOutcome {
    std::vector<engine::VisualArea> areas;
    engine::UnreadPages unread;
};
VisualOutcome visual_areas(const engine::CompareSnapshot& s) {
    VisualOutcome out;
    auto visual = engine::run_guarded(
        [&] { return engine::compare_sources_visually(s.old_doc, s.new_doc, kVisualCompareDpi, &out.unread); });
    if (!visual.crashed()) out.areas = std::move(visual.result());
    return out;
}

// The pictures are compared on a thread of their own while the text is; none when no
// thread could be started.
std::future<VisualOutcome> visual_areas_alongside(const engine::CompareSnapshot& s) {
    try {
        return std::async(std::launch::async, [&s] { return visual_areas(s); });
    } catch (const std::system_error&) {
        return {};
    }
}

// The pages either reading could not read, each once, in order.
void add_unread(std::vector<std::uint64_t>& to, const std::vector<std::uint64_t>& pages) {
    to.insert(to.end(), pages.begin(), pages.end());
    std::sort(to.begin(), to.end());
    to.erase(std::unique(to.begin(), to.end()), to.end());
}

// A return before the pictures are taken waits for their thread (in the future's
// destructor), so it never outlives `s`.
CompareOutcome compare_now(CompareWork work, const engine::CompareSnapshot& s) {
    CompareOutcome out;
    std::future<VisualOutcome> visual;
    if (work == CompareWork::Run) visual = visual_areas_alongside(s);
    auto guarded = engine::run_guarded([&] { return engine::compare_sources(s.old_doc, s.new_doc, &out.unread); });
    if (guarded.crashed()) {
        out.comparison = std::unexpected(engine::EngineError::failed("the documents couldn't be compared"));
        return out;
    }
    out.comparison = std::move(guarded.result());
    if (!out.comparison) return out;
    if (work == CompareWork::Run) {
        VisualOutcome pictures = visual.valid() ? visual.get() : visual_areas(s);
        out.visual = std::move(pictures.areas);
        add_unread(out.unread.old_pages, pictures.unread.old_pages);
        add_unread(out.unread.new_pages, pictures.unread.new_pages);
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
    auto promise = std::make_shared<std::promise<CompareOutcome>>();
    job.outcome = promise->get_future();
    // A thread of its own, left to end by itself: quitting during a comparison does not
    // wait for it.
    auto work_alone = [promise, body = std::move(body), repainter = std::move(repainter)] {
        auto guarded = engine::run_guarded(body);
        CompareOutcome out;
        if (guarded.crashed())
            out.comparison = std::unexpected(engine::EngineError::failed("the documents couldn't be compared (" +
                                                                         guarded.crash_message() + ")"));
        else
            out = std::move(guarded.result());
        promise->set_value(std::move(out));
        if (repainter) repainter->request_repaint();
    };
    try {
        std::thread(std::move(work_alone)).detach();
    } catch (const std::system_error&) {
        CompareOutcome refused;
        refused.comparison = std::unexpected(engine::EngineError::failed("no thread to compare the documents on"));
        promise->set_value(std::move(refused));
    }
    return job;
}

bool compare_job_done(const CompareJob& job) {
    return job.outcome.valid() && job.outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace zantorel::gui::app

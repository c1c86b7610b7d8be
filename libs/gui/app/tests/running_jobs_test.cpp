#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/control/control_methods.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
using Clock = std::chrono::steady_clock;

// A job that works until the test lets it go, and stops early when cancelled.
struct HeldJob {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    engine::JobOrder order(engine::DocId doc, engine::JobKind kind, std::string operation, bool cancellable) {
        engine::JobOrder s{doc, 0, kind, std::move(operation), cancellable, {}};
        s.work = [gate = released](engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
            control.set_total(4);
            control.advance();
            gate.wait();
            if (control.cancel_requested()) return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
            return engine::WrittenFiles{};
        };
        return s;
    }
};

const engine::Command& command(std::string_view id) { return *engine::find_command(id); }

// While a job works on a document the commands that would change or close it are
// unavailable with the job's name; looking and moving around stay available, and so
// does everything on another document.
TEST_F(EditsTest, ABusyDocumentRefusesChangesWithTheJobsName) {
    const engine::DocId other = open("b.pdf", testing::text_pdf(2));
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    HeldJob held;
    std::optional<engine::JobResult> got;
    ASSERT_TRUE(start_job(app, held.order(id, engine::JobKind::Split, "Splitting \u201ca.pdf\u201d\u2026", true),
                          [&](App&, engine::JobResult r) { got = std::move(r); }));
    EXPECT_EQ(busy_reason(app, id), "Splitting \u201ca.pdf\u201d is still running");
    EXPECT_FALSE(busy_reason(app, other));
    for (std::string_view id_text : {"file.close", "file.save", "file.save_as", "page.rotate", "edit.undo"}) {
        EXPECT_FALSE(command_available(app, command(id_text))) << id_text;
    }
    EXPECT_TRUE(command_available(app, command("view.continuous")));
    EXPECT_FALSE(run_command_row(app, "file.close"));
    EXPECT_EQ(toast(), "Splitting \u201ca.pdf\u201d is still running");
    EXPECT_EQ(app.tabs.size(), 2u);

    held.release.set_value();
    // The job has ended but no frame has taken its result: the document is still busy.
    app.jobs.wait_for_all();
    EXPECT_EQ(busy_reason(app, id), "Splitting \u201ca.pdf\u201d is still running");
    EXPECT_FALSE(command_available(app, command("page.rotate")));
    take_job_results(app);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->outcome);
    EXPECT_FALSE(busy_reason(app, id));
    EXPECT_TRUE(command_available(app, command("file.close")));
}

// The notice shows only once the job has run 300 ms, with its name, share done and
// Cancel; a cancel the job hears ends it as cancelled.
TEST_F(EditsTest, TheProgressNoticeComesAfterADelayAndCancelStopsTheJob) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    HeldJob held;
    std::optional<engine::JobResult> got;
    ASSERT_TRUE(start_job(app, held.order(id, engine::JobKind::Extract, "Extracting \u201ca.pdf\u201d\u2026", true),
                          [&](App&, engine::JobResult r) { got = std::move(r); }));
    const Clock::time_point started = app.running_jobs.front().started;
    EXPECT_FALSE(job_notice(app, started + std::chrono::milliseconds(299)));
    // The job has counted its first step by now only once it started; wait for it.
    while (app.jobs.progress(app.running_jobs.front().id)->done == 0) std::this_thread::yield();
    const std::optional<JobNotice> notice = job_notice(app, started + kProgressNoticeDelay);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->operation, "Extracting \u201ca.pdf\u201d\u2026");
    EXPECT_EQ(notice->done, 0.25f);
    EXPECT_TRUE(notice->cancellable);
    // The control channel's state reports the notice as it is drawn.
    app.running_jobs.front().started -= kProgressNoticeDelay;
    EXPECT_EQ(report_app_state(app)["progress"], (Json{{"fraction", 0.25}, {"label", "Extracting \u201ca.pdf\u201d\u2026"}}));

    EXPECT_TRUE(app.jobs.cancel(notice->id));
    EXPECT_TRUE(job_notice(app, started + kProgressNoticeDelay)->cancel_requested);
    held.release.set_value();
    finish_all_jobs(app);
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->outcome);
    EXPECT_EQ(got->outcome.error().kind(), engine::EngineError::Kind::Cancelled);
    EXPECT_FALSE(job_notice(app, Clock::now()));
}

// A save runs on a job: the document counts as changed until the frame takes the
// result, and a quit meanwhile waits for the save.
TEST_F(EditsTest, ASaveFinishesInTheFrameThatTakesItsResult) {
    const engine::DocId id = open("Report.pdf", testing::text_pdf(2), "Report.pdf");
    const std::string path = dir.file("Report.pdf").string();
    change(id, "Quarterly");
    bool then_ran = false;
    ASSERT_TRUE(save_document_as(app, id, path, [&](App&) { then_ran = true; }));
    EXPECT_TRUE(app.engine.document(id)->modified());
    EXPECT_FALSE(then_ran);
    finish_all_jobs(app);
    EXPECT_TRUE(then_ran);
    EXPECT_FALSE(app.engine.document(id)->modified());
    EXPECT_FALSE(saves_running(app));
    EXPECT_EQ(toast(), "Saved Report.pdf");
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_NE(testing::run_command("pdfinfo '" + path + "'").output.find("Quarterly"), std::string::npos);
}

TEST_F(EditsTest, ARunningSaveHoldsTheQuit) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1));
    HeldJob held;
    ASSERT_TRUE(start_job(app, held.order(id, engine::JobKind::Save, "Saving \u201ca.pdf\u201d\u2026", false), {}));
    EXPECT_TRUE(saves_running(app));
    const std::optional<JobNotice> notice = job_notice(app, Clock::now() + kProgressNoticeDelay);
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->cancellable);
    held.release.set_value();
    finish_all_jobs(app);
    EXPECT_FALSE(saves_running(app));
}

}  // namespace
}  // namespace zantorel::gui::app

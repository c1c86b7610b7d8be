// A comparison job whose work throws: the frame still takes an outcome, which carries
// the failure in words, so the job leaves the list and nothing waits for it. A document
// changed while a job compares it is compared again before anything lands on it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/compare_host.hpp"
#include "zantorel/gui/app/jobs/compare_work.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {
namespace {

TEST(CompareJobs, WorkThatThrowsEndsWithTheComparisonsError) {
    for (const CompareWork work : {CompareWork::Run, CompareWork::MarkAsComments, CompareWork::Report}) {
        CompareJob job = start_compare_job(
            work, []() -> CompareOutcome { throw std::runtime_error("hostile input"); }, engine::DocId{1},
            engine::DocId{2}, nullptr);
        job.outcome.wait();
        ASSERT_TRUE(compare_job_done(job));
        const CompareOutcome outcome = job.outcome.get();
        ASSERT_FALSE(outcome.comparison);
        EXPECT_EQ(outcome.comparison.error().message(), "the documents couldn't be compared (hostile input)");
    }
}

void wait_for_comparisons(App& app) {
    for (CompareJob& job : app.compare_jobs) job.outcome.wait();
    take_compare_jobs(app);
}

// The new document loses its second page while the run reads both: the run's outcome is
// not shown, the documents are compared again, and the marks and the list are of the
// one page left. "Mark as comments" likewise comments on the document as it is.
TEST(CompareJobs, ADocumentChangedWhileComparedIsComparedAgain) {
    App app;
    const engine::DocId old_doc = testing::tab_of_bytes(app, "old.pdf", testing::text_pdf(2, "Old")).doc_id;
    const engine::DocId new_doc = testing::tab_of_bytes(app, "new.pdf", testing::text_pdf(2, "New")).doc_id;
    app.active_tab = 1;
    app.compare_old = old_doc;
    run_compare(app);
    ASSERT_EQ(app.compare_jobs.size(), 1u);
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::DeletePages{{1}}));
    wait_for_comparisons(app);
    EXPECT_FALSE(app.compare) << "the outcome read the pages as they were";
    ASSERT_EQ(app.compare_jobs.size(), 1u) << "compared again";
    wait_for_comparisons(app);
    ASSERT_TRUE(app.compare);
    EXPECT_TRUE(app.compare->unread.empty());
    // "Old page 1 Old page 2" against "New page 1": one word replaced, three deleted.
    ASSERT_EQ(app.compare->comparison.changes.size(), 2u);
    for (const auto& change : app.compare->comparison.changes) EXPECT_EQ(change.new_side.page, 0u);
    for (const auto& mark : app.tabs[1].page_marks) EXPECT_EQ(mark.page, 0u);

    compare_action(app, 1, {dialogs::CompareAction::Kind::MarkAsComments, 0});
    ASSERT_EQ(app.compare_jobs.size(), 1u);
    ASSERT_TRUE(app.engine.apply_edit(old_doc, engine::edits::DeletePages{{1}}));
    wait_for_comparisons(app);
    ASSERT_EQ(app.compare_jobs.size(), 1u) << "the old document changed: compared again";
    EXPECT_TRUE(app.engine.document(new_doc)->summary().comments.empty()) << "marks of the stale outcome were added";
    wait_for_comparisons(app);
    app.jobs.wait_for_all();
    take_job_results(app);
    EXPECT_EQ(app.toast, std::optional<std::string>("Added 1 comment")) << "only the replaced word is left";
    EXPECT_EQ(app.engine.document(new_doc)->summary().comments.size(), 1u);
}

}  // namespace
}  // namespace zantorel::gui::app

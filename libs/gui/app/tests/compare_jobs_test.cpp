// A comparison job whose work throws: the frame still takes an outcome, which carries
// the failure in words, so the job leaves the list and nothing waits for it. A document
// changed while a job compares it is compared again before anything lands on it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/compare_host.hpp"
#include "zantorel/gui/compare/results.hpp"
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

// One page of Helvetica text per entry.
base::SharedBytes pages_pdf(const std::vector<std::string>& texts) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (const std::string& text : texts) {
        const std::size_t page = bodies.size() + 1;
        const std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                         "/Contents " + std::to_string(page + 1) + " 0 R >>");
        bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        kids += std::to_string(page) + " 0 R ";
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(texts.size()) + " >>";
    return engine::testing::make_pdf(bodies);
}

// The pages of the marks, and of the changes the list shows.
std::vector<std::size_t> mark_pages(const App& app, std::size_t tab) {
    std::vector<std::size_t> pages;
    for (const canvas::PageMark& mark : app.tabs[tab].page_marks) pages.push_back(mark.page);
    return pages;
}
std::vector<std::uint32_t> change_pages(const App& app) {
    std::vector<std::uint32_t> pages;
    for (const auto& change : app.compare->comparison.changes) pages.push_back(change.new_side.page);
    return pages;
}

// A page edit after the comparison: the marks and rows move with their page, and go
// with a deleted page; they are never left where the page was.
TEST(CompareJobs, MarksAndRowsFollowThePagesOfTheNewDocument) {
    App app;
    const engine::DocId old_doc =
        testing::tab_of_bytes(app, "old.pdf", pages_pdf({"Alpha one", "Beta two", "Gamma three", "Delta four"})).doc_id;
    const engine::DocId new_doc =
        testing::tab_of_bytes(app, "new.pdf", pages_pdf({"Alpha one", "Beta two", "Gamma trees", "Delta four"})).doc_id;
    app.active_tab = 1;
    app.compare_old = old_doc;
    run_compare(app);
    wait_for_comparisons(app);
    ASSERT_TRUE(app.compare);
    ASSERT_EQ(change_pages(app), std::vector<std::uint32_t>{2});
    const std::vector<canvas::PageMark> marks = app.tabs[1].page_marks;
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(mark_pages(app, 1), std::vector<std::size_t>(marks.size(), 2));
    EXPECT_EQ(gui::compare::change_caption(app.compare->comparison.changes[0]), "Replaced \u00b7 page 3");
    compare_action(app, 1, {dialogs::CompareAction::Kind::GoToDifference, 0});
    EXPECT_EQ(app.compare->selected, std::optional<std::size_t>(0));

    // Page 1 deleted: the word is on page 2 now, and so are its marks, at the same place.
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::DeletePages{{0}}));
    take_compare_jobs(app);
    EXPECT_EQ(change_pages(app), std::vector<std::uint32_t>{1});
    EXPECT_EQ(gui::compare::change_caption(app.compare->comparison.changes[0]), "Replaced \u00b7 page 2");
    ASSERT_EQ(app.tabs[1].page_marks.size(), marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(app.tabs[1].page_marks[i].page, 1u);
        EXPECT_EQ(app.tabs[1].page_marks[i].x0, marks[i].x0);
        EXPECT_EQ(app.tabs[1].page_marks[i].y1, marks[i].y1);
    }
    EXPECT_EQ(app.compare->selected, std::optional<std::size_t>(0)) << "the choice follows its change";

    // Moved to the front, then undone: the marks go along both times.
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::MovePages{{1}, 0}));
    take_compare_jobs(app);
    EXPECT_EQ(change_pages(app), std::vector<std::uint32_t>{0});
    EXPECT_EQ(mark_pages(app, 1), std::vector<std::size_t>(marks.size(), 0));
    ASSERT_TRUE(app.engine.undo(new_doc));
    take_compare_jobs(app);
    EXPECT_EQ(change_pages(app), std::vector<std::uint32_t>{1});

    // A comment added changes no page: nothing moves.
    compare_action(app, 1, {dialogs::CompareAction::Kind::MarkAsComments, 0});
    wait_for_comparisons(app);
    finish_all_jobs(app);
    take_compare_jobs(app);
    EXPECT_EQ(change_pages(app), std::vector<std::uint32_t>{1});
    EXPECT_EQ(mark_pages(app, 1), std::vector<std::size_t>(marks.size(), 1));

    // The page of the change deleted: the row and its marks go with it.
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::DeletePages{{1}}));
    take_compare_jobs(app);
    ASSERT_TRUE(app.compare);
    EXPECT_TRUE(app.compare->comparison.changes.empty());
    EXPECT_TRUE(app.tabs[1].page_marks.empty());
    EXPECT_FALSE(app.compare->selected);
}

// A new document whose pages can't be told apart: a change to it clears the result, and
// says so.
TEST(CompareJobs, AResultThatCantFollowItsPagesIsClearedWithANotice) {
    App app;
    const engine::DocId old_doc = testing::tab_of_bytes(app, "old.pdf", pages_pdf({"Alpha", "Beta"})).doc_id;
    const engine::DocId new_doc = testing::tab_of_bytes(app, "new.pdf", pages_pdf({"Alpha", "Gamma"})).doc_id;
    app.active_tab = 1;
    app.compare_old = old_doc;
    run_compare(app);
    wait_for_comparisons(app);
    ASSERT_TRUE(app.compare);
    ASSERT_FALSE(app.tabs[1].page_marks.empty());
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Compare);
    app.compare->new_pages.clear();
    take_compare_jobs(app);
    EXPECT_TRUE(app.compare) << "an unchanged document keeps its result";
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::DeletePages{{0}}));
    take_compare_jobs(app);
    EXPECT_FALSE(app.compare);
    EXPECT_TRUE(app.tabs[1].page_marks.empty());
    EXPECT_EQ(app.toast, std::optional<std::string>("The document changed, so the comparison was cleared."));
    EXPECT_EQ(app.dock.settings.docking_right, std::nullopt);
}

}  // namespace
}  // namespace zantorel::gui::app

// A comparison job whose work throws: the frame still takes an outcome, which carries
// the failure in words, so the job leaves the list and nothing waits for it. A document
// changed while a job compares it is compared again before anything lands on it.
#include <gtest/gtest.h>

#include <functional>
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

// One page of Helvetica text per entry; the page `picture`, when given, also draws a
// grey picture below its text.
base::SharedBytes pages_pdf(const std::vector<std::string>& texts, std::optional<std::size_t> picture = std::nullopt) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                       "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray "
                                       "/BitsPerComponent 8 /Length 8 >>\nstream\n\x40\x40\x40\x40\x40\x40\x40\x40\nendstream"};
    std::string kids;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t page = bodies.size() + 1;
        std::string content = "BT /F1 24 Tf 72 700 Td (" + texts[i] + ") Tj ET";
        if (picture == i) content += " q 200 0 0 100 72 400 cm /Im0 Do Q";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                         "/XObject << /Im0 4 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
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

    // The page of the change deleted: the result can't say the new version lacks it, so
    // it is cleared with a notice rather than left reading as no difference.
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::DeletePages{{1}}));
    take_compare_jobs(app);
    EXPECT_FALSE(app.compare);
    EXPECT_TRUE(app.tabs[1].page_marks.empty());
    EXPECT_EQ(app.toast, std::optional<std::string>("The document changed, so the comparison was cleared."));
}

// The rows (caption and text) the panel lists.
std::vector<std::string> rows_of(const compare::Comparison& comparison) {
    std::vector<std::string> rows;
    for (const auto& change : comparison.changes)
        rows.push_back(gui::compare::change_caption(change) + " " + gui::compare::change_text(change));
    return rows;
}

// What the panel and the marks show after a change of the compared documents: the rows
// and marks of a fresh comparison of the two documents as they now are, or nothing,
// with the notice.
enum class Shown { Fresh, Cleared };
void expect_shown(App& app, Shown shown, engine::DocId old_doc, engine::DocId new_doc, const char* step) {
    SCOPED_TRACE(step);
    if (shown == Shown::Cleared) {
        EXPECT_FALSE(app.compare);
        EXPECT_TRUE(app.tabs[1].page_marks.empty());
        EXPECT_EQ(app.toast, std::optional<std::string>("The document changed, so the comparison was cleared."));
        return;
    }
    ASSERT_TRUE(app.compare);
    auto fresh = engine::compare_documents(app.engine, old_doc, new_doc);
    auto visual = engine::compare_pages_visually(app.engine, old_doc, new_doc, kVisualCompareDpi);
    ASSERT_TRUE(fresh && visual);
    EXPECT_EQ(rows_of(app.compare->comparison), rows_of(*fresh));
    EXPECT_EQ(app.tabs[1].page_marks, gui::compare::compare_marks(*fresh, *visual));
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Compare);
}

// A four-page pair with one word changed on page 3. Deleting that page, rewriting a
// paragraph of another, moving a picture: each leaves the panel and marks of the
// documents as they now are, never those of the pages as they were; each undo brings
// back the result of the state it returns to, and a redo clears it again.
TEST(CompareJobs, EditsUndoAndRedoLeaveTheResultOfTheDocumentsAsTheyAre) {
    App app;
    const std::vector<std::string> texts = {"Alpha one", "Beta two", "Gamma three", "Delta four"};
    std::vector<std::string> changed = texts;
    changed[2] = "Omega three";
    const engine::DocId old_doc = testing::tab_of_bytes(app, "old.pdf", pages_pdf(texts, 1)).doc_id;
    const engine::DocId new_doc = testing::tab_of_bytes(app, "new.pdf", pages_pdf(changed, 1)).doc_id;
    app.active_tab = 1;
    app.compare_old = old_doc;
    run_compare(app);
    wait_for_comparisons(app);
    ASSERT_TRUE(app.compare);
    ASSERT_EQ(rows_of(app.compare->comparison), std::vector<std::string>{"Replaced \u00b7 page 3 \"Gamma\" \u2192 \"Omega\""});
    expect_shown(app, Shown::Fresh, old_doc, new_doc, "compared");
    const std::vector<canvas::PageMark> compared_marks = app.tabs[1].page_marks;

    engine::ImageOperation move;
    move.kind = engine::ImageOperation::Kind::Move;
    move.rect = {300, 100, 500, 200};
    struct Step {
        const char* name;
        std::function<bool(App&)> apply;
        Shown shown;
    };
    const auto edit = [&](engine::Edit e) { return [&, e](App& a) { return a.engine.apply_edit(new_doc, e).has_value(); }; };
    const auto undo = [&](App& a) { return a.engine.undo(new_doc).has_value(); };
    const auto redo = [&](App& a) { return a.engine.redo(new_doc).has_value(); };
    const Step steps[] = {
        {"page 3 deleted", edit(engine::edits::DeletePages{{2}}), Shown::Cleared},
        {"its delete undone", undo, Shown::Fresh},
        {"redone", redo, Shown::Cleared},
        {"undone again", undo, Shown::Fresh},
        {"a paragraph of page 1 rewritten", edit(engine::edits::EditParagraph{0, 0, "Alpha once", {}}), Shown::Cleared},
        {"the rewrite undone", undo, Shown::Fresh},
        {"the picture of page 2 moved", edit(engine::edits::EditImage{1, 0, move}), Shown::Cleared},
        {"the move undone", undo, Shown::Fresh},
        {"a page of the old version rewritten", [&](App& a) {
             return a.engine.apply_edit(old_doc, engine::edits::EditParagraph{3, 0, "Delta fours", {}}).has_value(); },
         Shown::Cleared},
        {"that undone", [&](App& a) { return a.engine.undo(old_doc).has_value(); }, Shown::Fresh},
    };
    for (const Step& step : steps) {
        app.toast.reset();
        ASSERT_TRUE(step.apply(app)) << step.name;
        take_compare_jobs(app);
        expect_shown(app, step.shown, old_doc, new_doc, step.name);
        EXPECT_TRUE(app.compare_jobs.empty()) << step.name;
    }
    EXPECT_EQ(app.tabs[1].page_marks, compared_marks);

    // Cleared by hand, the result stays away through an edit and its undo.
    compare_action(app, 1, {dialogs::CompareAction::Kind::Clear, 0});
    ASSERT_TRUE(app.engine.apply_edit(new_doc, engine::edits::DeletePages{{0}}));
    take_compare_jobs(app);
    ASSERT_TRUE(app.engine.undo(new_doc));
    take_compare_jobs(app);
    EXPECT_FALSE(app.compare);
    EXPECT_TRUE(app.tabs[1].page_marks.empty());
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

#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

namespace ed = engine::edits;
using testing::EditsTest;

TEST_F(EditsTest, WithoutActiveTabAnEditIsDroppedSilently) {
    EXPECT_FALSE(apply_edit(app, ed::RotatePages{{0}, 90}));
    EXPECT_FALSE(app.toast);
}

// A refusal is shown once, with the translated label (its argument filled in) and the
// engine's own reason.
TEST_F(EditsTest, RefusedEditsShowTheirLabelAndReason) {
    struct Case {
        engine::Edit edit;
        bool document_gone;
        std::string toast;
    };
    const std::vector<Case> cases = {
        {ed::ApplyRedactions{}, false, "Apply redactions failed: there are no redaction marks to apply"},
        {ed::RotatePages{{7}, 90}, false, "Rotate page failed: page 8 does not exist"},
        {ed::DeletePages{{0}}, true, "Delete page failed: no such document"},
        {ed::InsertPagesFrom{.source_name = "report.pdf"}, true,
         "Insert pages from report.pdf failed: no such document"},
        {ed::Batch{"Change document properties", {}}, true, "Change document properties failed: no such document"},
        {ed::MoveObjects{.page = 0, .objects = {{}, {}}}, true,
         "Move objects failed: These objects could not be moved. Select them again and try a smaller move."},
    };
    for (const Case& c : cases) {
        app::App fresh;
        auto doc = engine::prepare_open(fresh.engine.open_context(),
                                        engine::OpenRequest::file_bytes("a.pdf", std::nullopt, testing::text_pdf(2)));
        ASSERT_TRUE(doc);
        const engine::DocId id = fresh.tabs[add_document_tab(fresh, std::move(*doc)).value()].doc_id;
        if (c.document_gone) fresh.engine.close_document(id);
        EXPECT_FALSE(apply_edit(fresh, c.edit)) << c.toast;
        EXPECT_EQ(fresh.toast.value_or(""), c.toast);
        if (!c.document_gone) { EXPECT_FALSE(fresh.engine.document(id)->modified()); }
    }
}

TEST_F(EditsTest, ObjectMoveRefusalsAreReworded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vertical text cannot be moved in a group", "Vertical text cannot be moved with this selection."},
        {"text used as a clipping path cannot be moved in a group",
         "Text used as a clipping path cannot be moved with this selection."},
        {"the page is gone", "These objects could not be moved. Select them again and try a smaller move."},
    };
    for (const auto& [reason, shown] : cases)
        EXPECT_EQ(object_move_error_text(engine::EngineError::from_organize(reason)), shown);
    // The other kind labelled "Move object" keeps the engine's text.
    EXPECT_EQ(edit_failure_text(ed::MoveTag{}, engine::EngineError::from_organize("the tag is gone")),
              "Move object failed: the tag is gone");
}

TEST_F(EditsTest, ASecondFailureReplacesTheFirst) {
    open("a.pdf", testing::text_pdf(2));
    EXPECT_FALSE(apply_edit(app, ed::RotatePages{{7}, 90}));
    app.toast_start = 5;
    EXPECT_FALSE(apply_edit(app, ed::ApplyRedactions{}));
    EXPECT_EQ(toast(), "Apply redactions failed: there are no redaction marks to apply");
    EXPECT_EQ(app.toast_start, 0);  // the timer starts again
}

TEST_F(EditsTest, AnAcceptedEditChangesTheDocumentAndShowsNothing) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    app.tabs[0].selected_pages = {1};
    EXPECT_TRUE(apply_edit(app, ed::SetDocumentInfo{"Title", "New"}));
    EXPECT_FALSE(app.toast);
    EXPECT_TRUE(app.engine.document(id)->modified());
    EXPECT_EQ(app.engine.document(id)->info_text("Title"), "New");
    EXPECT_EQ(app.tabs[0].page_count, 3u);
    EXPECT_EQ(app.tabs[0].selected_pages, std::set<std::size_t>{1});
}

// Rotating one page redraws only that page: the images of the others stay current.
TEST_F(EditsTest, AnEditOfOnePageDropsOnlyThatPagesImage) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    for (std::size_t p : {0, 1, 2}) app.tabs[0].page_rasters.insert_or_assign(p, canvas::CachedRaster{{}, 1});
    ASSERT_TRUE(apply_edit(app, ed::RotatePages{{1}, 90}));
    ASSERT_EQ(app.engine.document(id)->redrawn_pages(), engine::PageList{1});
    EXPECT_EQ(app.tabs[0].page_rasters.find(0)->key, 1u);
    EXPECT_EQ(app.tabs[0].page_rasters.find(1)->key, canvas::kStaleKey);
    EXPECT_EQ(app.tabs[0].page_rasters.find(2)->key, 1u);
    // The rotated page's size is taken again.
    EXPECT_EQ(app.tabs[0].page_heights[1], app::page_geometries(app.engine.document(id)->summary())[1].size[1]);
    // A change of the page list redraws them all.
    ASSERT_TRUE(apply_edit(app, ed::DeletePages{{0}}));
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    EXPECT_EQ(app.tabs[0].page_rasters.find(1)->key, canvas::kStaleKey);
}

// A deletion reads the whole document again, on a job: until the frame takes the result
// the tab shows the pages it showed and the document takes no other edit; then the tab
// has the new page list and the step is in the history.
TEST_F(EditsTest, AnEditThatRereadsTheDocumentFinishesInTheFrameThatTakesItsResult) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    app.tabs[0].selected_pages = {1};
    ASSERT_TRUE(run_command_row(app, "page.delete"));
    ASSERT_EQ(app.running_jobs.size(), 1u);
    EXPECT_EQ(app.tabs[0].page_count, 3u);
    EXPECT_FALSE(apply_edit(app, ed::RotatePages{{0}, 90}));
    EXPECT_EQ(toast(), "Rotate page failed: Delete page is still running");

    finish_all_jobs(app);
    EXPECT_TRUE(app.running_jobs.empty());
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Delete page"));
    EXPECT_TRUE(apply_edit(app, ed::RotatePages{{0}, 90}));
}

// An edit the engine refreshes in place needs no job.
TEST_F(EditsTest, AnEditOfSomePagesIsDoneAtOnce) {
    open("a.pdf", testing::text_pdf(3));
    app.tabs[0].selected_pages = {0};
    ASSERT_TRUE(run_command_row(app, "page.rotate"));
    EXPECT_TRUE(app.running_jobs.empty());
    EXPECT_EQ(app.tabs[0].page_count, 3u);
}

}  // namespace
}  // namespace zantorel::gui::app

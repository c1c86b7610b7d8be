#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/reloading.hpp"
#include "zantorel/gui/app/running_jobs.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;

TEST_F(EditsTest, ReloadReplacesTheDocumentInPlace) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2), "a.pdf");
    reload_changed_document(app, 0, testing::text_pdf(5));
    // Opened on a job: the tab shows the old contents until the frame takes it.
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].doc_id, id);
    EXPECT_EQ(app.tabs[0].page_count, 5u);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 5u);
    EXPECT_FALSE(app.toast);
}

TEST_F(EditsTest, AFailedReloadKeepsTheOldContents) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2), "a.pdf");
    reload_changed_document(app, 0, base::SharedBytes::copy_of(std::string_view("just some text")));
    finish_all_jobs(app);
    EXPECT_TRUE(toast().starts_with("Couldn't reload a.pdf: the file is not a readable PDF")) << toast();
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    reload_changed_document(app, 7, testing::text_pdf(1));  // no such tab: nothing happens
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].page_count, 2u);
}

// A document edited while its file was read again keeps the edit; the reading is dropped.
TEST_F(EditsTest, AReloadOfADocumentThatChangedMeanwhileIsDropped) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2), "a.pdf");
    reload_changed_document(app, 0, testing::text_pdf(5));
    ASSERT_TRUE(apply_edit(app, engine::edits::SetDocumentInfo{"Title", "Kept"}));
    finish_all_jobs(app);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
    EXPECT_EQ(app.engine.document(id)->info_text("Title"), "Kept");
    EXPECT_FALSE(app.toast) << toast();
}

}  // namespace
}  // namespace zantorel::gui::app

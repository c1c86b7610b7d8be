#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/reloading.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;

TEST_F(EditsTest, ReloadReplacesTheDocumentInPlace) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2), "a.pdf");
    reload_changed_document(app, 0, testing::text_pdf(5));
    EXPECT_EQ(app.tabs[0].doc_id, id);
    EXPECT_EQ(app.tabs[0].page_count, 5u);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 5u);
    EXPECT_FALSE(app.toast);
}

TEST_F(EditsTest, AFailedReloadKeepsTheOldContents) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2), "a.pdf");
    reload_changed_document(app, 0, base::SharedBytes::copy_of(std::string_view("just some text")));
    EXPECT_TRUE(toast().starts_with("Couldn't reload a.pdf: the file is not a readable PDF")) << toast();
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    reload_changed_document(app, 7, testing::text_pdf(1));  // no such tab: nothing happens
    EXPECT_EQ(app.tabs[0].page_count, 2u);
}

}  // namespace
}  // namespace zantorel::gui::app

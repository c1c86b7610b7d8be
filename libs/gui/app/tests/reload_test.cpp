#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/documents/reloading.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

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

// The page view has no textures to make in these tests.
class NoTextures final : public canvas::TextureFactory {
public:
    canvas::TextureHandle create(std::string_view, std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override {
        return nullptr;
    }
};

// The buttons of the bars over the pages act once the drawing is over: Reload reads the
// file again, the others open what they name.
TEST_F(EditsTest, TheNoticeBarsButtonsAreCarriedOutAfterTheDrawing) {
    using Kind = canvas::NoticeRequest::Kind;
    const engine::DocId id = open("a.pdf", testing::text_pdf(2), "a.pdf");
    engine::testing::write_file(dir.file("a.pdf").string(), testing::text_pdf(4));
    PageViewHost host(std::make_unique<NoTextures>(), 4096);
    app.tabs[0].file_changed = true;
    host.apply_notice_request(id, {Kind::Reload});
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].page_count, 2u) << "nothing happens while the pages are drawn";
    host.carry_out_requests(app);
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].page_count, 4u);
    EXPECT_FALSE(app.tabs[0].file_changed);

    host.apply_notice_request(id, {Kind::JsConsole});
    host.carry_out_requests(app);
    EXPECT_EQ(app.dialog, settings::Dialog::JsConsole);

    host.apply_notice_request(id, {Kind::HighlightFields, true});
    host.carry_out_requests(app);
    EXPECT_TRUE(app.tabs[0].highlight_fields);
    EXPECT_TRUE(app.default_view.highlight_fields);

    host.apply_notice_request(engine::DocId{9999}, {Kind::HighlightFields, false});  // a closed document
    host.carry_out_requests(app);
    EXPECT_TRUE(app.default_view.highlight_fields);
}

}  // namespace
}  // namespace zantorel::gui::app

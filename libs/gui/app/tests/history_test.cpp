#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;

TEST_F(EditsTest, UndoAndRedoNameTheStep) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1));
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "nothing to undo");
    ASSERT_TRUE(apply_edit(app, engine::edits::SetDocumentInfo{"Title", "New"}));
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "Undid Change Title");
    EXPECT_NE(app.engine.document(id)->info_text("Title"), "New");
    undo_or_redo(app, false);
    EXPECT_EQ(toast(), "Redid Change Title");
    EXPECT_EQ(app.engine.document(id)->info_text("Title"), "New");
    undo_or_redo(app, false);
    EXPECT_EQ(toast(), "nothing to redo");
}

// Undoing a step that changed which pages there are reads the document again on a job:
// the tab and the toast follow once the reading is in.
TEST_F(EditsTest, UndoingADeletionWaitsForItsReading) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    app.tabs[0].current_page = 1;
    ASSERT_TRUE(start_edit(app, engine::edits::DeletePages{{1}}, {}));
    finish_all_jobs(app);
    ASSERT_EQ(app.tabs[0].page_count, 2u);
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(app.engine.document(id)->refresh_pending());
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Undid Delete page");
    EXPECT_EQ(app.tabs[0].page_count, 3u);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 3u);
    undo_or_redo(app, false);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Redid Delete page");
    EXPECT_EQ(app.tabs[0].page_count, 2u);
}

TEST_F(EditsTest, CopyingFillsTheClipboard) {
    const engine::DocId id = open("Source.pdf", testing::text_pdf(3));
    app.tabs[0].current_page = 1;
    copy_or_cut_pages(app, false);
    EXPECT_EQ(toast(), "Copied 1 page");
    ASSERT_TRUE(app.page_clipboard);
    EXPECT_EQ(app.page_clipboard->name, "Source.pdf");
    EXPECT_EQ(app.page_clipboard->pages, engine::PageList{1});
    EXPECT_EQ(app.page_clipboard->source, id);

    app.tabs[0].select_pages(std::vector<std::size_t>{0, 2});
    copy_or_cut_pages(app, false);
    EXPECT_EQ(toast(), "Copied 2 pages");
    EXPECT_EQ(app.page_clipboard->pages, (engine::PageList{0, 2}));
}

TEST_F(EditsTest, CuttingEveryPageIsRefused) {
    open("a.pdf", testing::text_pdf(3));
    app.tabs[0].select_pages(std::vector<std::size_t>{0, 1, 2});
    copy_or_cut_pages(app, true);
    EXPECT_EQ(toast(), "A document needs at least one page: copy instead");
    EXPECT_FALSE(app.page_clipboard);
}

// A cut is a copy plus a deletion: the pages leave the document and stay on the clipboard.
TEST_F(EditsTest, ACutRemovesThePagesAndKeepsTheCopy) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    app.tabs[0].select_pages(std::vector<std::size_t>{0, 1});
    copy_or_cut_pages(app, true);
    // The deletion reads the document again on a job; the toast comes with the reading.
    EXPECT_EQ(toast(), "");
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Cut 2 pages");
    ASSERT_TRUE(app.page_clipboard);
    EXPECT_EQ(app.page_clipboard->pages, (engine::PageList{0, 1}));
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 1u);
    EXPECT_EQ(app.tabs[0].page_count, 1u);
}

TEST_F(EditsTest, PastingNeedsAClipboard) {
    open("a.pdf", testing::text_pdf(2));
    paste_pages(app);
    EXPECT_EQ(toast(), "Copy or cut pages first");
}

// The clipboard keeps the bytes it copied: editing the source afterwards does not change
// what is pasted. The engine's insertion is what answers today.
TEST_F(EditsTest, PastingUsesTheCopiedBytes) {
    const engine::DocId source = open("Source.pdf", testing::text_pdf(3));
    copy_or_cut_pages(app, false);
    const base::SharedBytes copied = app.page_clipboard->bytes;
    change(source);
    EXPECT_EQ(app.page_clipboard->bytes.data(), copied.data());
    open("Target.pdf", testing::text_pdf(6));
    app.tabs[1].select_pages(std::vector<std::size_t>{2, 5});
    const engine::DocId target = app.tabs[1].doc_id;
    app.toast.reset();
    paste_pages(app);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "");
    // The copied page goes after the last selected page and becomes the selection.
    EXPECT_EQ(app.tabs[1].selected_pages, (std::set<std::size_t>{6}));
    EXPECT_EQ(app.engine.document(target)->summary().page_count(), 7u);
}

// Pages of a document opened with a password paste into another document: the
// clipboard holds a copy of the chosen pages that opens without the password (the
// document's own bytes would need it).
TEST_F(EditsTest, PagesOfAPasswordProtectedDocumentPaste) {
    auto locked = engine::testing::qpdf_encrypt(dir, testing::text_pdf(3, "Locked"), "user owner 256");
    ASSERT_TRUE(locked) << "qpdf could not encrypt the source";
    auto source = engine::prepare_open(app.engine.open_context(),
                                       engine::OpenRequest::file_bytes("Locked.pdf", std::nullopt, *locked, "user"));
    ASSERT_TRUE(source);
    ASSERT_TRUE(add_document_tab(app, std::move(*source)));
    app.tabs[0].select_pages(std::vector<std::size_t>{0, 2});
    copy_or_cut_pages(app, false);
    EXPECT_EQ(toast(), "Copied 2 pages");
    ASSERT_TRUE(app.page_clipboard);
    EXPECT_EQ(app.page_clipboard->pages, (engine::PageList{0, 1}));
    EXPECT_EQ(app.page_clipboard->name, "Locked.pdf");

    const engine::DocId target = open("Target.pdf", testing::text_pdf(2, "Target"));
    // The document's own bytes can't be used without the password.
    engine::edits::InsertPagesFrom raw{"Locked.pdf", *locked, engine::PageList{0}, 0, false};
    EXPECT_FALSE(app.engine.apply_edit(target, raw));

    app.toast.reset();
    paste_pages(app);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(app.tabs[1].selected_pages, (std::set<std::size_t>{1, 2}));
    const std::string path = dir.file("Target.pdf").string();
    ASSERT_TRUE(save_document_as(app, target, path));
    finish_all_jobs(app);
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_EQ(testing::qpdf_pages(path), "4\n");
    EXPECT_NE(testing::pdftotext_page(path, 1).find("Target page 1"), std::string::npos);
    EXPECT_NE(testing::pdftotext_page(path, 2).find("Locked page 1"), std::string::npos);
    EXPECT_NE(testing::pdftotext_page(path, 3).find("Locked page 3"), std::string::npos);
    EXPECT_NE(testing::pdftotext_page(path, 4).find("Target page 2"), std::string::npos);
}

// A document whose security settings forbid taking pages out is refused at copying,
// in the engine's words, and the clipboard stays as it was.
TEST_F(EditsTest, CopyingFromAnAssemblyLockedDocumentIsRefused) {
    auto locked = engine::testing::qpdf_encrypt(dir, testing::text_pdf(2), "user owner 256 --modify=none");
    ASSERT_TRUE(locked) << "qpdf could not encrypt the source";
    auto source = engine::prepare_open(app.engine.open_context(),
                                       engine::OpenRequest::file_bytes("Locked.pdf", std::nullopt, *locked, "user"));
    ASSERT_TRUE(source);
    ASSERT_TRUE(add_document_tab(app, std::move(*source)));
    copy_or_cut_pages(app, false);
    EXPECT_FALSE(app.page_clipboard);
    EXPECT_NE(toast().find("extracting pages"), std::string::npos) << toast();
}

}  // namespace
}  // namespace zantorel::gui::app

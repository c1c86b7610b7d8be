#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/edits/history.hpp"

namespace zantorel::gui::edits {
namespace {

using testing::EditsTest;

TEST_F(EditsTest, UndoAndRedoNameTheStep) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1));
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "nothing to undo");
    ASSERT_TRUE(app.apply_edit(engine::edits::SetDocumentInfo{"Title", "New"}));
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "Undid Change Title");
    EXPECT_NE(app.engine.document(id)->info_text("Title"), "New");
    undo_or_redo(app, false);
    EXPECT_EQ(toast(), "Redid Change Title");
    EXPECT_EQ(app.engine.document(id)->info_text("Title"), "New");
    undo_or_redo(app, false);
    EXPECT_EQ(toast(), "nothing to redo");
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
    EXPECT_EQ(toast(), "");
    // The copied page goes after the last selected page and becomes the selection.
    EXPECT_EQ(app.tabs[1].selected_pages, (std::set<std::size_t>{6}));
    EXPECT_EQ(app.engine.document(target)->summary().page_count(), 7u);
}

}  // namespace
}  // namespace zantorel::gui::edits

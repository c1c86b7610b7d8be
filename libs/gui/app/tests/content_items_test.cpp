#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/content/added_items.hpp"

namespace zantorel::gui::app {
namespace {

using testing::EditsTest;

engine::Edit text_item(std::uint64_t page, std::string text, double y) {
    engine::AddedText t;
    t.text = std::move(text);
    t.rect = engine::Rect{72, y, 272, y + 20};
    return engine::edits::AddTextItem{page, engine::AddedItem(t)};
}

// Saving finishes the open text box into its "Add text" first: the saved document holds
// the typed text and the box is gone.
TEST_F(EditsTest, SavingFinishesTheOpenTextBox) {
    const engine::DocId id = open("Boxed.pdf", testing::text_pdf(2), "Boxed.pdf");
    engine::AddedText style;
    app.typed_input[id].added_text = content_ui::new_text_box(1, 100, 500, style);
    app.typed_input[id].added_text->text = "Typed before saving  ";
    EXPECT_TRUE(save_document_as(app, id, dir.file("Boxed.pdf").string()));
    finish_all_jobs(app);
    EXPECT_FALSE(app.typed_input[id].added_text);
    const engine::OpenDocument* doc = app.engine.document(id);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->added_items().items.size(), 1u);
    EXPECT_EQ(doc->added_items().items[0].page, 1u);
    EXPECT_EQ(doc->added_items().items[0].item.text()->text, "Typed before saving");
    EXPECT_FALSE(doc->modified());
}

// An image added to a page that holds two items becomes the third, selected once listed,
// and the window is in the Edit mode.
TEST_F(EditsTest, AnAddedImageIsSelectedInTheEditMode) {
    const engine::DocId id = open("Pictures.pdf", testing::text_pdf(1));
    ASSERT_TRUE(app.engine.apply_edit(id, text_item(0, "One", 600)));
    ASSERT_TRUE(app.engine.apply_edit(id, text_item(0, "Two", 500)));
    add_image_item(app, "grey.bmp", testing::grey_bmp(30, 20));
    finish_all_jobs(app);
    EXPECT_EQ(app.dock.settings.workspace_mode, Mode::Edit);
    edits::AddedSelection& selection = app.typed_input[id].added;
    EXPECT_EQ(selection.pending, (content_ui::AddedItemKey{0, 2}));
    content_ui::validate_added_selection(selection, app.engine.document(id)->added_items().items);
    EXPECT_EQ(selection.selected, (content_ui::AddedItemKey{0, 2}));
    EXPECT_TRUE(app.engine.document(id)->added_items().items[2].item.image());
}

TEST(PageImageFileName, NamesThePageAndTheImageFromOne) {
    EXPECT_EQ(page_image_file_name(2, 1, "jpg"), "Image page 3 #2.jpg");
    EXPECT_EQ(page_image_file_name(0, 1, "png"), "Image page 1 #2.png");
}

}  // namespace
}  // namespace zantorel::gui::app

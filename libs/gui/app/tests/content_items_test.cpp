#include <gtest/gtest.h>

#include <filesystem>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/content/added_items.hpp"

namespace zantorel::gui::app {
namespace {

using testing::DialogsTest;
using testing::EditsTest;
namespace fs = std::filesystem;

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

// One 200 x 100 page drawing a 2 x 1 RGB image (red, blue) at (10, 10)-(60, 60).
base::SharedBytes picture_pdf() {
    const std::string content = "q 50 0 0 50 10 10 cm /Im1 Do Q";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
         "/Resources << /XObject << /Im1 5 0 R >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Length 6 >>"
         "\nstream\n" + std::string("\xff\x00\x00\x00\x00\xff", 6) + "\nendstream"});
}

// "Save Image As…" leaves the frame that asks with a job only: the picture is decoded
// and made a PNG on it, and the folder is asked for once its result lands. The file
// written there holds the picture's pixels.
TEST_F(DialogsTest, SavingAPageImageMakesItsFileOnAJob) {
    open("Pictures.pdf", picture_pdf());
    const fs::path out = dir.file("out");
    fs::create_directory(out);
    save_page_image(app, 0, 0);
    ASSERT_EQ(app.running_jobs.size(), 1u) << toast();
    EXPECT_EQ(app.running_jobs.front().operation, "Save image");
    EXPECT_TRUE(backend->calls().empty()) << "the folder is asked for once the file is made";
    EXPECT_TRUE(fs::is_empty(out));

    finish_all_jobs(app);
    close_dialog(1, {out});
    finish_all_jobs(app);  // the file is written on a job of its own
    EXPECT_EQ(backend->calls().at(0).kind, pickers::DialogKind::PickFolder);
    const fs::path file = out / page_image_file_name(0, 0, "png");
    ASSERT_TRUE(fs::exists(file)) << toast();
    // ImageMagick reads two pixels back, red then blue.
    const std::string pixels = testing::run_command("convert '" + file.string() + "' -depth 8 txt:-").output;
    EXPECT_NE(pixels.find("0,0: (255,0,0"), std::string::npos) << pixels;
    EXPECT_NE(pixels.find("1,0: (0,0,255"), std::string::npos) << pixels;
}

}  // namespace
}  // namespace zantorel::gui::app

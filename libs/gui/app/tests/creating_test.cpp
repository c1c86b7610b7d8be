#include <gtest/gtest.h>

#include <set>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;

struct CreatingTest : testing::DialogsTest {
    fs::path write(const std::string& name, const base::SharedBytes& bytes) {
        engine::testing::write_file(dir.file(name), bytes);
        return dir.file(name);
    }
    // Waits for the workers and opens what they made, as the frame does.
    void finish_creating() {
        ASSERT_TRUE(gui::testing::wait_until([&] { return !creating_documents(app); }));
        take_created_documents(app);
    }
    const engine::OpenDocument* active_document() {
        return app.active_tab ? app.engine.document(app.tabs[*app.active_tab].doc_id) : nullptr;
    }
    // "create.clipboard" over the reader, waited for: the new "Clipboard.pdf", or null.
    const engine::OpenDocument* clipboard_document(const ClipboardReader& clipboard) {
        create_pdf_from_clipboard(app, clipboard);
        finish_creating();
        EXPECT_EQ(toast(), "");
        const engine::OpenDocument* doc = active_document();
        if (!doc || doc->name() != "Clipboard.pdf") return nullptr;
        return doc;
    }
};

TEST_F(CreatingTest, TheStartUpListLoadsTheDialogWithItsChoicesReset) {
    const fs::path a = write("a.bmp", testing::grey_bmp(2, 2));
    const std::string missing = dir.file("missing.png").string();
    EXPECT_EQ(open_images_dialog(app, {a.string(), missing}).value_or(""),
              "Couldn't read " + missing + ": No such file or directory");
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(open_images_dialog(app, {}));
    EXPECT_FALSE(app.dialog) << "no pictures, no dialog";

    EXPECT_FALSE(open_images_dialog(app, {a.string(), a.string(), a.string()}));
    EXPECT_EQ(app.dialog, settings::Dialog::CreateImages);
    ASSERT_TRUE(app.create_images.images);
    EXPECT_EQ(app.create_images.images->size(), 3u);
    apply_images_answer(app, {ImageDpiMode::CustomDpi, 5000, false, false});
    EXPECT_EQ(app.create_images.dpi, 1200) << "the custom value stops at 1200";
    apply_images_answer(app, {ImageDpiMode::Dpi72, 1200, false, false});
    EXPECT_EQ(app.create_images.dpi, 1200) << "another mode keeps the custom value";
    // Cancel drops the pictures; the next list starts from the defaults again.
    apply_images_answer(app, {ImageDpiMode::Dpi72, 1200, false, true});
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(app.create_images.images);
    EXPECT_FALSE(open_images_dialog(app, {a.string()}));
    EXPECT_EQ(app.create_images.mode, ImageDpiMode::FromImage);
    EXPECT_EQ(app.create_images.dpi, 300);
    // Another dialog taking its place discards the list too.
    app.dialog = settings::Dialog::About;
    forget_closed_images_dialog(app);
    EXPECT_FALSE(app.create_images.images);
}

TEST_F(CreatingTest, CreateSizesThePagesByTheChosenResolution) {
    struct Row {
        ImageDpiMode mode;
        double dpi;
        std::size_t pictures;
        std::string name;
        double width, height;
    };
    const fs::path picture = write("scan.page1.bmp", testing::grey_bmp(600, 300));
    for (const Row& row : std::vector<Row>{
             {ImageDpiMode::Dpi72, 300, 1, "scan.page1.pdf", 600, 300},
             {ImageDpiMode::CustomDpi, 300, 1, "scan.page1.pdf", 144, 72},
             {ImageDpiMode::FromImage, 300, 2, "Images.pdf", 600, 300},  // the BMP says 72 DPI
         }) {
        const std::vector<std::string> paths(row.pictures, picture.string());
        ASSERT_FALSE(open_images_dialog(app, paths));
        apply_images_answer(app, {row.mode, row.dpi, true, true});
        EXPECT_FALSE(app.dialog);
        EXPECT_FALSE(app.create_images.images) << "Create takes the pictures";
        finish_creating();
        EXPECT_EQ(toast(), "");
        const engine::OpenDocument* doc = active_document();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->name(), row.name);
        ASSERT_EQ(doc->summary().page_count(), row.pictures);
        EXPECT_NEAR(doc->summary().pages[0].width, row.width, 0.1) << row.name;
        EXPECT_NEAR(doc->summary().pages[0].height, row.height, 0.1) << row.name;
    }
    EXPECT_EQ(app.tabs.size(), 3u);
}

TEST_F(CreatingTest, APictureThatCannotBeDecodedOpensNoTab) {
    const base::SharedBytes bmp = testing::grey_bmp(8, 8);
    const fs::path cut = write("cut.bmp", base::SharedBytes::copy_of(base::as_chars(bmp.view()).substr(0, 40)));
    ASSERT_FALSE(open_images_dialog(app, {cut.string()}));
    apply_images_answer(app, {ImageDpiMode::FromImage, 300, true, true});
    finish_creating();
    EXPECT_TRUE(toast().starts_with("Couldn't create a PDF: cut.bmp: ")) << toast();
    EXPECT_TRUE(app.tabs.empty());
}

// The command asks for pictures first; their list opens the dialog.
TEST_F(CreatingTest, TheCommandChoosesThePictures) {
    const fs::path a = write("a.bmp", testing::grey_bmp(2, 2));
    const fs::path b = write("b.bmp", testing::grey_bmp(3, 3));
    app.run_command("create.images");
    close_dialog(1, {a, dir.file("gone.bmp")});
    EXPECT_EQ(toast(), "Couldn't read " + dir.file("gone.bmp").string() + ": No such file or directory");
    EXPECT_FALSE(app.dialog);
    const pickers::DialogRequest asked{backend->calls().at(0).kind, backend->calls().at(0).description};
    EXPECT_EQ(asked.kind, pickers::DialogKind::OpenFiles);
    EXPECT_EQ(asked.description.title, "Choose images");
    ASSERT_EQ(asked.description.filters.size(), 1u);
    EXPECT_EQ(asked.description.filters[0].name, "Images");

    app.run_command("create.images");
    close_dialog(2, {a, b});
    EXPECT_EQ(app.dialog, settings::Dialog::CreateImages);
    ASSERT_TRUE(app.create_images.images);
    EXPECT_EQ(app.create_images.images->at(1).name, "b.bmp");
}

// One PDF from a PDF, a picture and a text file; the Word file is named as left out.
TEST_F(CreatingTest, SeveralFilesBecomeOneDocumentInThePageOrganiser) {
    const fs::path pdf = write("a.pdf", testing::text_pdf(2));
    const fs::path bmp = write("b.bmp", testing::grey_bmp(20, 10));
    const fs::path txt = write("c.txt", base::SharedBytes::copy_of(std::string_view("hello\n")));
    const fs::path docx = write("a.docx", base::SharedBytes::copy_of(std::string_view("PK\x03\x04 not a PDF")));
    app.run_command("create.multiple");
    close_dialog(1, {pdf, docx, bmp, txt});
    app.jobs.wait_for_all();
    take_job_results(app);  // the chosen files were read on a job; converting and combining them is a job too
    ASSERT_EQ(app.running_jobs.size(), 1u);
    EXPECT_EQ(app.running_jobs.front().operation, "Reading \u201cCombined.pdf\u201d\u2026");
    EXPECT_TRUE(app.tabs.empty()) << "nothing is opened in the frame that took the files";
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Created a PDF from 3 files; left out: a.docx");
    const engine::OpenDocument* doc = active_document();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->name(), "Combined.pdf");
    EXPECT_EQ(doc->summary().page_count(), 4u);
    EXPECT_TRUE(app.tabs[*app.active_tab].organize);

    app.run_command("create.multiple");
    close_dialog(2, {docx});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "None of those files can be made into a PDF; use PDFs, images or .txt files");
    EXPECT_EQ(app.tabs.size(), 1u);
}

// The names the per-file run picks: one per input, never reused whatever the letter
// case, never over a file already in the folder.
TEST_F(CreatingTest, SeparatePdfsTakeTheFirstUnusedName) {
    struct Row {
        std::vector<std::string> inputs;
        std::vector<std::string> already_there;
        std::vector<std::string> written;
    };
    const base::SharedBytes bmp = testing::grey_bmp(4, 2);
    const base::SharedBytes text = base::SharedBytes::copy_of(std::string_view("hello\n"));
    const base::SharedBytes old = base::SharedBytes::copy_of(std::string_view("kept"));
    int run = 0;
    for (const Row& row : std::vector<Row>{
             {{"a.bmp", "a.txt"}, {}, {"a.pdf", "a (2).pdf"}},
             {{"A.bmp", "a.bmp"}, {}, {"A.pdf", "a (2).pdf"}},
             {{"a.bmp"}, {"a.pdf"}, {"a (2).pdf"}},
             {{" .bmp", "scan.page.txt"}, {}, {"document.pdf", "scan.page.pdf"}},
         }) {
        const fs::path in = dir.file("in" + std::to_string(run)), out = dir.file("out" + std::to_string(run));
        ++run;
        fs::create_directories(in);
        fs::create_directories(out);
        std::vector<fs::path> inputs;
        for (const std::string& name : row.inputs) {
            inputs.push_back(in / name);
            engine::testing::write_file(inputs.back(), name.ends_with(".txt") ? text : bmp);
        }
        for (const std::string& name : row.already_there) engine::testing::write_file(out / name, old);
        const SeparateRun done = write_pdf_per_file(inputs, out);
        EXPECT_EQ(done.written, row.written.size()) << row.inputs[0];
        EXPECT_TRUE(done.left_out.empty()) << row.inputs[0];
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(out)) found.insert(entry.path().filename().string());
        std::set<std::string> expected(row.written.begin(), row.written.end());
        expected.insert(row.already_there.begin(), row.already_there.end());
        EXPECT_EQ(found, expected) << "no temporary file stays behind";
        for (const std::string& name : row.written)
            EXPECT_EQ(testing::qpdf_check_file((out / name).string()), 0) << name;
        for (const std::string& name : row.already_there)
            EXPECT_EQ(engine::testing::read_bytes(out / name).size(), 4u) << "the file already there stays";
    }
}

// The command: the files, then the folder; PDFs and what can't be used are named.
TEST_F(CreatingTest, SeparatePdfsNameWhatWasLeftOut) {
    const fs::path out = dir.file("out");
    fs::create_directories(out);
    const fs::path pdf = write("a.pdf", testing::text_pdf(1));
    const fs::path bmp = write("b.bmp", testing::grey_bmp(20, 10));
    const fs::path docx = write("c.docx", base::SharedBytes::copy_of(std::string_view("PK\x03\x04 not a PDF")));
    app.run_command("create.multiple_separate");
    close_dialog(1, {pdf, dir.file("gone.bmp"), bmp, docx});
    ASSERT_TRUE(backend->wait_for_calls(2));
    const pickers::DialogRequest folder{backend->calls().at(1).kind, backend->calls().at(1).description};
    EXPECT_EQ(folder.kind, pickers::DialogKind::PickFolder);
    EXPECT_EQ(folder.description.title, "Choose a folder for the exported files");
    close_dialog(2, {out});
    EXPECT_EQ(toast(), "") << "the files are read, converted and written on a job";
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Left out: a.pdf (already a PDF), gone.bmp (No such file or directory), "
                       "c.docx (couldn't use c.docx: this file type can't be converted; use a PDF, an image or a .txt file)");
    EXPECT_TRUE(fs::exists(out / "b.pdf"));
    EXPECT_TRUE(app.tabs.empty()) << "the files are only written";

    app.toast.reset();
    app.run_command("create.multiple_separate");
    close_dialog(3, {bmp, bmp});
    close_dialog(4, {out});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Wrote 2 files to " + out.string());
    EXPECT_TRUE(fs::exists(out / "b (2).pdf"));
    EXPECT_TRUE(fs::exists(out / "b (3).pdf"));

    app.toast.reset();
    app.run_command("create.multiple_separate");
    close_dialog(5, {bmp});
    close_dialog(6, {});
    EXPECT_EQ(toast(), "") << "no folder, nothing done and nothing said";
    EXPECT_FALSE(fs::exists(out / "b (4).pdf"));
}

// The clipboard's text, unchanged, becomes "Clipboard.pdf"; twice gives two tabs.
TEST_F(CreatingTest, ClipboardTextBecomesADocument) {
    const std::string text = "\n\nFirst line\nsecond line\n\n";
    ClipboardReader clipboard;
    clipboard.text = [&] { return std::optional<std::string>(text); };
    for (int i = 0; i < 2; ++i) {
        const engine::OpenDocument* doc = clipboard_document(clipboard);
        ASSERT_NE(doc, nullptr);
        EXPECT_NEAR(doc->summary().pages[0].width, 612, 0.1);
    }
    EXPECT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(*app.active_tab, 1u) << "the new tab is the current one";
    const fs::path saved = write("clip.pdf", *app.engine.full_save_bytes(app.tabs[1].doc_id));
    EXPECT_NE(testing::pdftotext_page(saved.string(), 1).find("First line\nsecond line"), std::string::npos);

    clipboard.text = [] { return std::optional<std::string>(" \n\t "); };
    create_pdf_from_clipboard(app, clipboard);
    EXPECT_EQ(toast(), "The clipboard has no image or text") << "without a tool that reads pictures";
    clipboard.image = [] { return std::optional<ClipboardImage>(); };
    create_pdf_from_clipboard(app, clipboard);
    finish_creating();
    EXPECT_EQ(toast(), "The clipboard has no image or text");
    EXPECT_EQ(app.tabs.size(), 2u);

    clipboard.text = [] { return std::optional<std::string>("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"); };
    create_pdf_from_clipboard(app, clipboard);
    finish_creating();
    EXPECT_TRUE(toast().starts_with("Couldn't create a PDF: ")) << toast();
    EXPECT_EQ(app.tabs.size(), 2u);
}

// A picture on the clipboard wins over its text and becomes one page, a point a pixel;
// pixels that don't make the picture are refused.
TEST_F(CreatingTest, AClipboardPictureBecomesAOnePageDocument) {
    ClipboardReader clipboard;
    clipboard.text = [] { return std::optional<std::string>("some text as well"); };
    clipboard.image = [] { return std::optional<ClipboardImage>(ClipboardImage{1, 1, {10, 200, 30, 255}}); };
    const engine::OpenDocument* doc = clipboard_document(clipboard);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->summary().pages.size(), 1u);
    EXPECT_NEAR(doc->summary().pages[0].width, 1, 1e-6);
    EXPECT_NEAR(doc->summary().pages[0].height, 1, 1e-6);

    const fs::path saved = write("picture.pdf", *app.engine.full_save_bytes(app.tabs[0].doc_id));
    EXPECT_EQ(testing::qpdf_check_file(saved.string()), 0);
    const std::string listed = testing::run_command("pdfimages -list '" + saved.string() + "'").output;
    EXPECT_NE(listed.find("     1     1  rgb     3   8"), std::string::npos) << listed;

    clipboard.image = [] { return std::optional<ClipboardImage>(ClipboardImage{2, 2, std::vector<std::uint8_t>(15, 9)}); };
    create_pdf_from_clipboard(app, clipboard);
    finish_creating();
    EXPECT_EQ(toast(), "Couldn't create a PDF: the clipboard image is empty or malformed");
    EXPECT_EQ(app.tabs.size(), 1u);
}

TEST(EncodeClipboardPng, RefusesPixelsThatDontMakeThePicture) {
    const std::string malformed = "the clipboard image is empty or malformed";
    EXPECT_EQ(encode_clipboard_png(0, 5, {}).error(), malformed);
    EXPECT_EQ(encode_clipboard_png(5, 0, {}).error(), malformed);
    EXPECT_EQ(encode_clipboard_png(2, 1, std::vector<std::uint8_t>(7)).error(), malformed);
    EXPECT_EQ(encode_clipboard_png(0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<std::uint8_t>(4)).error(), malformed)
        << "a product that overflows is a mismatch";
    auto png = encode_clipboard_png(2, 1, std::vector<std::uint8_t>(8, 7));
    ASSERT_TRUE(png);
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
}

// The dialog drawn headless: without pictures it closes, with them it waits for a button.
TEST_F(CreatingTest, TheDialogBodyClosesOnlyWithoutPictures) {
    CreateImagesState state;
    CreateImagesAnswer answer;
    h.frame([&](Context& ctx) { answer = create_images_dialog(ctx, state); });
    EXPECT_TRUE(answer.close) << "nothing to show";
    state.images = std::vector<NamedFile>(3);
    h.frame([&](Context& ctx) { answer = create_images_dialog(ctx, state); });
    EXPECT_FALSE(answer.close);
    EXPECT_FALSE(answer.create);
    EXPECT_EQ(answer.mode, ImageDpiMode::FromImage);
    EXPECT_EQ(answer.dpi, 300);
}

}  // namespace
}  // namespace zantorel::gui::app

// The exports of the active document: the Export dialog's three jobs (page pictures,
// text, embedded images) with their names, summaries and stops, the start that asks for
// the folder, and the office export through the save dialog.
#include <gtest/gtest.h>

#include "zantorel/engine/export.hpp"

#include <fstream>
#include <iterator>
#include <thread>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/exporting.hpp"
#include "zantorel/gui/app/jobs/outside_work.hpp"
#include "zantorel/gui/app/jobs/page_export.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;

// Four pages of `width` x 200 points, each with its number as text ("Page 1" ...) but
// the third, which is empty; pages 1 and 2 draw the same 2 x 1 RGB image.
base::SharedBytes four_pages(int width = 300) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 " +
                                           std::to_string(width) + " 200] >>"};
    for (int p = 0; p < 4; ++p)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(7 + p) +
                         " 0 R /Resources << /Font << /F1 11 0 R >>" + (p < 2 ? " /XObject << /Im1 12 0 R >>" : "") +
                         " >> >>");
    for (int p = 0; p < 4; ++p) {
        std::string content;
        if (p != 2) content = "BT /F1 12 Tf 20 150 Td (Page " + std::to_string(p + 1) + ") Tj ET\n";
        if (p < 2) content += "q 40 0 0 20 20 20 cm /Im1 Do Q\n";
        bodies.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    bodies.push_back("<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                     "/Length 6 >>\nstream\n" + std::string("\xff\x00\x00\x00\x00\xff", 6) + "\nendstream");
    return engine::testing::make_pdf(bodies);
}

fs::path folder_of(const engine::testing::TempDir& dir) { return dir.file("").parent_path(); }

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PageExportRequest request_of(const base::SharedBytes& bytes, std::vector<std::uint64_t> pages,
                             settings::ExportKind mode, float width = 300) {
    PageExportRequest r;
    r.document.bytes = bytes;
    r.document.page_sizes.assign(4, {width, 200});
    r.pages = std::move(pages);
    r.base_name = "report";
    r.mode = mode;
    return r;
}

std::string run_job(PageExportRequest request, const fs::path& folder,
                    std::shared_ptr<ExportProgress> progress = std::make_shared<ExportProgress>()) {
    return make_page_export_job(std::move(request))->run(folder, progress);
}

// Width, height and format of a picture file as ImageMagick reads it.
std::string identify(const fs::path& file) {
    return engine::testing::run_command("identify -format '%w %h %m' '" + file.string() + "'").output;
}

TEST(PageExportNames, BaseNamesAndFileNames) {
    EXPECT_EQ(page_picture_name("report", 2, dialogs::ImageKind::Png), "report_page_3.png");
    EXPECT_EQ(page_picture_name("report", 0, dialogs::ImageKind::Jpeg), "report_page_1.jpg");
    EXPECT_EQ(page_picture_name("report", 9, dialogs::ImageKind::Tiff), "report_page_10.tif");
    EXPECT_EQ(text_file_name("report"), "report.txt");
    create::PageImage image;
    image.page_index = 1;
    image.image.extension = "jpg";
    EXPECT_EQ(engine::exported_image_name("report", image, 7), "report_Page_2_Image_0007.jpg");
}

TEST(PageExportJob, PagePicturesInEachFormat) {
    ASSERT_EQ(engine::testing::run_command("command -v identify").status, 0) << "ImageMagick's identify";
    engine::testing::TempDir dir;
    const base::SharedBytes pdf = four_pages();
    PageExportRequest png = request_of(pdf, {0, 1, 3}, settings::ExportKind::Image);
    png.dpi = 144;
    auto progress = std::make_shared<ExportProgress>();
    EXPECT_EQ(run_job(png, folder_of(dir), progress), "Exported 3 images");
    EXPECT_EQ(progress->done, 2u);
    EXPECT_EQ(progress->total, 3u);
    EXPECT_EQ(identify(dir.file("report_page_1.png")), "600 400 PNG");
    EXPECT_TRUE(fs::exists(dir.file("report_page_4.png")));
    EXPECT_FALSE(fs::exists(dir.file("report_page_3.png")));

    PageExportRequest jpeg = request_of(pdf, {1}, settings::ExportKind::Image);
    jpeg.dpi = 72;
    jpeg.format = {dialogs::ImageKind::Jpeg, 40};
    EXPECT_EQ(run_job(jpeg, folder_of(dir)), "Exported 1 image");
    EXPECT_EQ(identify(dir.file("report_page_2.jpg")), "300 200 JPEG");

    PageExportRequest tiff = request_of(pdf, {0}, settings::ExportKind::Image);
    tiff.dpi = 72;
    tiff.format = {dialogs::ImageKind::Tiff, 85};
    EXPECT_EQ(run_job(tiff, folder_of(dir)), "Exported 1 image");
    EXPECT_EQ(identify(dir.file("report_page_1.tif")), "300 200 TIFF");
    // The page's text is drawn: the top-left corner stays paper, the image's red shows.
    const auto pixel = [&](int x, int y) {
        return engine::testing::run_command("convert '" + dir.file("report_page_1.tif").string() + "' -format '%[pixel:p{" +
                                            std::to_string(x) + "," + std::to_string(y) + "}]' info:")
            .output;
    };
    EXPECT_EQ(pixel(2, 2), "srgb(255,255,255)");
    EXPECT_EQ(pixel(25, 175), "srgb(255,0,0)");
}

TEST(PageExportJob, PagesTooLargeForTheResolutionAreNamed) {
    engine::testing::TempDir dir;
    // 1000 points at 600 dpi would be 8334 pixels wide: drawn at 8192.
    PageExportRequest wide = request_of(four_pages(1000), {0, 1}, settings::ExportKind::Image, 1000);
    wide.dpi = 600;
    EXPECT_EQ(run_job(wide, folder_of(dir)), "Exported 2 images (2 at 589 dpi, the largest size they can be drawn at)");
}

TEST(PageExportJob, TextOfThePagesWithFormFeeds) {
    engine::testing::TempDir dir;
    EXPECT_EQ(run_job(request_of(four_pages(), {1, 2, 3}, settings::ExportKind::Text), folder_of(dir)),
              "Exported the text of 3 pages");
    EXPECT_EQ(read(dir.file("report.txt")), "Page 2\n\f\n\fPage 4\n");
    EXPECT_EQ(run_job(request_of(four_pages(), {0}, settings::ExportKind::Text), folder_of(dir)),
              "Exported the text of 1 page");
    EXPECT_EQ(read(dir.file("report.txt")), "Page 1\n") << "replaced";
}

TEST(PageExportJob, EmbeddedImagesOnceEachAndStopsNameTheFile) {
    engine::testing::TempDir dir;
    EXPECT_EQ(run_job(request_of(four_pages(), {0, 1, 2, 3}, settings::ExportKind::AllImages), folder_of(dir)),
              "Exported 1 image");
    EXPECT_TRUE(fs::exists(dir.file("report_Page_1_Image_0001.png")));
    PageExportRequest none = request_of(four_pages(), {2, 3}, settings::ExportKind::AllImages);
    EXPECT_EQ(run_job(none, folder_of(dir)), "Exported 0 images");
    PageExportRequest small = request_of(four_pages(), {0}, settings::ExportKind::AllImages);
    small.min_image_size = 16;
    EXPECT_EQ(run_job(small, folder_of(dir)), "Exported 0 images");

    const std::string stopped = run_job(request_of(four_pages(), {0}, settings::ExportKind::Text), dir.file("missing"));
    EXPECT_TRUE(stopped.starts_with("Export stopped: report.txt: ")) << stopped;
}

struct ExportingTest : testing::DialogsTest {
    // Frames until the export's closing message is the toast.
    bool closing_toast(std::string_view start) {
        for (int i = 0; i < 2000; ++i) {
            testing::app_frames(h, app, 1);
            if (app.toast && app.toast->starts_with(start)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(ExportingTest, TheDialogsExportAsksForTheFolderAndRunsOffTheFrame) {
    open("minutes.pdf", four_pages());
    app.tool_dialogs.export_options.pages = {2, 4, PageSubset::All, false};
    start_image_export(app, settings::ExportKind::Text);
    ASSERT_TRUE(backend->wait_for_calls(1));
    const auto call = backend->calls().at(0);
    EXPECT_EQ(call.kind, pickers::DialogKind::PickFolder);
    EXPECT_EQ(call.description.title, "Choose a folder for the exported files");
    close_dialog(1, {folder_of(dir)});
    ASSERT_TRUE(closing_toast("Exported the text of 3 pages to ")) << toast();
    EXPECT_EQ(toast(), "Exported the text of 3 pages to " + folder_of(dir).string());
    EXPECT_EQ(read(dir.file("minutes.txt")), "Page 2\n\f\n\fPage 4\n");
}

TEST_F(ExportingTest, OfficeFilesThroughTheSaveDialog) {
    open("minutes.pdf", four_pages());
    export_office_document(app, engine::ExportFormat::Html);
    ASSERT_TRUE(backend->wait_for_calls(1));
    const auto call = backend->calls().at(0);
    EXPECT_EQ(call.kind, pickers::DialogKind::SaveFile);
    EXPECT_EQ(call.description.file_name, std::optional<std::string>("minutes.html"));
    const fs::path html = dir.file("out.html");
    close_dialog(1, {html});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Exported to " + html.string());
    const std::string page = read(html);
    EXPECT_NE(page.find("<title>minutes</title>"), std::string::npos);
    EXPECT_NE(page.find("Page 4"), std::string::npos);

    export_office_document(app, engine::ExportFormat::Docx);
    const fs::path nowhere = dir.file("missing") / "out.docx";
    close_dialog(2, {nowhere});
    finish_all_jobs(app);
    EXPECT_TRUE(toast().starts_with("Couldn't write " + nowhere.string() + ": ")) << toast();
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(ExportingTest, ACopyProtectedDocumentExportsNothing) {
    const auto locked = engine::testing::qpdf_encrypt(dir, four_pages(), "'' owner 256 --extract=n");
    ASSERT_TRUE(locked);
    open("locked.pdf", *locked);
    start_image_export(app, settings::ExportKind::Image);
    EXPECT_EQ(toast(), "The document's security settings don't allow copying text and images");
    app.toast.reset();
    export_office_document(app, engine::ExportFormat::Docx);
    EXPECT_EQ(toast(), "The document's security settings don't allow copying text and images");
    EXPECT_TRUE(backend->calls().empty()) << "no folder or file was asked for";
    EXPECT_FALSE(app.export_progress);
}

}  // namespace
}  // namespace zantorel::gui::app

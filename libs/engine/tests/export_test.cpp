// Export of page pictures, page text and embedded pictures: the format names, the page
// and resolution limits, the text of several pages, the encoders' pixel rules (read back
// with ImageMagick and tiffinfo) and the names of extracted pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/export.hpp"

namespace zantorel::engine {
namespace {

using testing::run_command;
using testing::TempDir;
using testing::write_file;

// Two pages of Helvetica text and a blank third page.
base::SharedBytes text_pages() {
    const std::string one = "BT /F1 14 Tf 72 700 Td (First page words) Tj ET";
    const std::string two = "BT /F1 14 Tf 72 700 Td (Second page words) Tj ET";
    return testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 6 0 R /Resources << /Font << /F1 8 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 7 0 R /Resources << /Font << /F1 8 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Length " + std::to_string(one.size()) + " >>\nstream\n" + one + "\nendstream",
        "<< /Length " + std::to_string(two.size()) + " >>\nstream\n" + two + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

ExportSource source_of(const base::SharedBytes& bytes) {
    ExportSource source;
    source.bytes = bytes;
    source.page_sizes = {{300, 400}, {300, 400}, {595, 842}};
    source.page_count = 3;
    return source;
}

TEST(Export, FormatNamesAndPictureNames) {
    EXPECT_EQ(image_format_name(ImageFormat::Png), "PNG");
    EXPECT_EQ(image_format_name(ImageFormat::Jpeg), "JPEG");
    EXPECT_EQ(image_format_name(ImageFormat::Tiff), "TIFF");
    EXPECT_EQ(image_format_extension(ImageFormat::Png), "png");
    EXPECT_EQ(image_format_extension(ImageFormat::Jpeg), "jpg");
    EXPECT_EQ(image_format_extension(ImageFormat::Tiff), "tif");
    create::PageImage image;
    image.page_index = 4;
    image.image.extension = "jpg";
    EXPECT_EQ(exported_image_name("report", image, 3), "report_Page_5_Image_0003.jpg");
    EXPECT_EQ(exported_image_name("report", image, 12345), "report_Page_5_Image_12345.jpg");
    // A stem with folders in it names a file in the export's own folder.
    EXPECT_EQ(exported_image_name("../../home/user/report", image, 1), "report_Page_5_Image_0001.jpg");

    struct Case {
        std::string_view name, stem;
    };
    for (const Case& c : {Case{"report.pdf", "report"}, Case{"report.pdf.pdf", "report"}, Case{"Report.PDF", "Report"},
                          Case{"x.PDF.pdf", "x"}, Case{"x.pdf.PDF", "x.pdf"}, Case{"mixed.Pdf", "mixed.Pdf"},
                          Case{".pdf", ""}, Case{"../outside/scan.pdf", "scan"}, Case{"/tmp/a.b/", ""}})
        EXPECT_EQ(export_stem(c.name), c.stem) << c.name;
}

TEST(Export, ResolutionsAreClampedAndLoweredToTheRenderersLimits) {
    const std::vector<std::array<float, 2>> sizes{{612, 792}, {595, 842}};
    EXPECT_DOUBLE_EQ(effective_raster_dpi(sizes, 0, 10), 18);
    // Letter at 5000 dpi: no more than at 1200.
    EXPECT_DOUBLE_EQ(effective_raster_dpi(sizes, 0, 5000), effective_raster_dpi(sizes, 0, 1200));
    EXPECT_LE(effective_raster_dpi(sizes, 0, 5000), 1200);
    // A4 at 1200 dpi: the longer side is held at 8192 pixels.
    EXPECT_NEAR(effective_raster_dpi(sizes, 1, 1200), 8192.0 / 842 * 72, 0.5);
    EXPECT_DOUBLE_EQ(effective_raster_dpi(sizes, 7, 300), 300);
    EXPECT_DOUBLE_EQ(effective_raster_dpi(sizes, 0, std::nan("")), 18);
}

TEST(Export, PageTextInReadingOrderAndItsFailures) {
    ExportRenderer renderer(source_of(text_pages()));
    const auto first = renderer.page_text(0);
    ASSERT_TRUE(first) << first.error();
    EXPECT_NE(first->find("First page words"), std::string::npos);
    const std::uint64_t both[] = {0, 1};
    const auto joined = renderer.pages_text(both);
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_EQ(*joined, *first + "\n\f" + *renderer.page_text(1) + "\n");
    // A blank page has no text layer, and ends a text export of several pages.
    const std::uint64_t with_blank[] = {0, 2, 1};
    EXPECT_EQ(renderer.pages_text(with_blank).error(), "page 3: no text layer");
    EXPECT_EQ(renderer.page_text(3).error(), "page 4 does not exist");
    EXPECT_EQ(renderer.page_image(3, 150, ImageFormat::Png, 85).error(), "page 4 does not exist");

    ExportSource broken = source_of(base::SharedBytes::copy_of(std::string_view("not a pdf")));
    ExportRenderer unreadable(broken);
    const auto failed = unreadable.page_image(0, 72, ImageFormat::Jpeg, 85);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("page 1: ")) << failed.error();
}

// The colour of the top-left pixel as ImageMagick reads the file.
std::string first_pixel(const TempDir& dir, const std::string& name, const base::ByteVec& bytes) {
    write_file(dir.file(name), base::SharedBytes(base::ByteVec(bytes)));
    return run_command("convert '" + dir.file(name).string() + "' -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)],%[fx:int(255*a)]' 'info:'")
        .output;
}

TEST(Export, EncodersUnpremultiplyForPngAndLayOverWhiteForJpegAndTiff) {
    TempDir dir;
    const std::uint32_t w = 16, h = 16;
    const auto filled = [&](std::array<std::uint8_t, 4> p) {
        std::vector<std::uint8_t> px(w * h * 4);
        for (std::size_t i = 0; i < px.size(); i += 4) std::copy(p.begin(), p.end(), px.begin() + std::ptrdiff_t(i));
        return px;
    };
    const auto clear = filled({0, 0, 0, 0});
    const auto half_red = filled({128, 0, 0, 128});
    EXPECT_EQ(first_pixel(dir, "clear.png", *encode_png(w, h, clear)), "0,0,0,0");
    EXPECT_EQ(first_pixel(dir, "half.png", *encode_png(w, h, half_red)), "255,0,0,128");
    EXPECT_EQ(first_pixel(dir, "clear.tif", *encode_tiff(w, h, clear, 150)), "255,255,255,255");
    EXPECT_EQ(first_pixel(dir, "half.tif", *encode_tiff(w, h, half_red, 150)), "255,127,127,255");
    const std::string jpeg = first_pixel(dir, "half.jpg", *encode_jpeg(w, h, half_red, 100));
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(jpeg.c_str(), "%d,%d,%d", &r, &g, &b), 3) << jpeg;
    EXPECT_NEAR(r, 255, 3);
    EXPECT_NEAR(g, 127, 3);
    EXPECT_NEAR(b, 127, 3);
    // The quality byte is held to 1..100.
    const auto quality = [&](std::uint8_t q) {
        write_file(dir.file("q.jpg"), base::SharedBytes(*encode_jpeg(w, h, half_red, q)));
        return run_command("identify -format '%Q' '" + dir.file("q.jpg").string() + "'").output;
    };
    EXPECT_EQ(quality(0), "1");
    EXPECT_EQ(quality(255), "100");
    EXPECT_EQ(quality(60), "60");
    EXPECT_FALSE(encode_png(w, h, std::span(clear).first(10)));

    const auto tiff = encode_tiff(w, h, half_red, 300);
    write_file(dir.file("res.tif"), base::SharedBytes(base::ByteVec(*tiff)));
    const std::string info = run_command("tiffinfo '" + dir.file("res.tif").string() + "'").output;
    EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
}

TEST(Export, PagePicturesAreDrawnAtTheClampedResolution) {
    TempDir dir;
    ExportRenderer renderer(source_of(text_pages()));
    const auto png = renderer.page_image(0, 10, ImageFormat::Png, 85);
    ASSERT_TRUE(png) << png.error();
    write_file(dir.file("p.png"), base::SharedBytes(base::ByteVec(*png)));
    // 300 x 400 points at 18 dpi.
    EXPECT_EQ(run_command("identify -format '%wx%h' '" + dir.file("p.png").string() + "'").output, "75x100");
    const auto tiff = renderer.page_image(1, 144, ImageFormat::Tiff, 85);
    ASSERT_TRUE(tiff) << tiff.error();
    write_file(dir.file("p.tif"), base::SharedBytes(base::ByteVec(*tiff)));
    EXPECT_EQ(run_command("identify -format '%wx%h %x' '" + dir.file("p.tif").string() + "'").output.substr(0, 7),
              "600x800");
}

TEST(Export, EmbeddedPicturesAreFoundOnceOrTheDocumentsMessageGiven) {
    Engine engine;
    TempDir dir;
    // A picture page made by the engine, then that page twice.
    ASSERT_EQ(run_command("convert -size 40x30 xc:red '" + dir.file("red.png").string() + "'").status, 0);
    auto one = engine.image_to_pdf({create::ImageInput{"red.png", testing::read_bytes(dir.file("red.png"))}}, 72);
    ASSERT_TRUE(one);
    ExportSource source;
    source.bytes = *one;
    source.page_count = 1;
    source.page_sizes = {{40, 30}};
    const std::uint64_t pages[] = {0, 0};
    const auto found = extract_document_images(source, pages, 0);
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->images.size(), 1u);
    EXPECT_EQ(exported_image_name("red", found->images[0], 1), "red_Page_1_Image_0001." + found->images[0].image.extension);
    const auto small = extract_document_images(source, pages, 31);
    ASSERT_TRUE(small);
    EXPECT_TRUE(small->images.empty());
    source.bytes = base::SharedBytes::copy_of(std::string_view("garbage"));
    EXPECT_FALSE(extract_document_images(source, pages, 0));
}

}  // namespace
}  // namespace zantorel::engine

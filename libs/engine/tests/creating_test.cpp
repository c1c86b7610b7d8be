// New documents and pictures through the engine: JPEG photos turned upright by their
// EXIF orientation, image and text conversions, blank documents and picture items.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_fixture.hpp"
#include "upright_image.hpp"
#include "zantorel/engine/create_files.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

std::string size_of(const TempDir& dir, const base::SharedBytes& bytes) {
    write_file(dir.file("probe.jpg"), bytes);
    return run_command("identify -format '%wx%h %[colorspace] %x %y' " + dir.file("probe.jpg").string()).output;
}

class UprightTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("convert") || !have_tool("exiftool") || !have_tool("compare")) GTEST_SKIP();
    }
    // A 200 x 150 photo, marked in one corner, with the orientation tag set and the
    // given JFIF density.
    base::SharedBytes photo(int orientation, const std::string& extra = "-units PixelsPerInch -density 300x150") {
        const std::string path = dir.file("photo.jpg").string();
        EXPECT_EQ(run_command("convert -size 200x150 gradient:red-blue -fill white -draw 'rectangle 0,0 49,19' -blur 0x2 " + extra +
                              " -quality 95 " + path).status, 0);
        if (orientation != 0) {
            EXPECT_EQ(run_command("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " " + path)
                          .status, 0);
        }
        return read_bytes(path);
    }
    TempDir dir;
};

TEST_F(UprightTest, TurnedPhotosMatchImageMagicksAutoOrient) {
    for (int orientation = 2; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const base::SharedBytes original = photo(orientation);
        const base::SharedBytes turned = upright_jpeg(original);
        ASSERT_FALSE(turned.same_buffer(original));
        const bool swaps = orientation >= 5;
        EXPECT_EQ(size_of(dir, turned), swaps ? "150x200 sRGB 150 300" : "200x150 sRGB 300 150");
        write_file(dir.file("turned.jpg"), turned);
        run_command("convert " + dir.file("photo.jpg").string() + " -auto-orient " + dir.file("ref.png").string());
        const auto psnr = run_command("compare -metric PSNR " + dir.file("turned.jpg").string() + " " +
                                      dir.file("ref.png").string() + " null:");
        EXPECT_GE(std::stod(psnr.output == "inf" ? "1000" : psnr.output), 35.0) << psnr.output;
    }
}

TEST_F(UprightTest, FilesThatNeedNoTurnPassUnchanged) {
    for (const base::SharedBytes& same :
         {photo(0), photo(1), base::SharedBytes::copy_of(std::string_view("\x89PNG\r\n\x1A\n")),
          base::SharedBytes::copy_of(std::string_view("\xFF\xD8 broken"))}) {
        EXPECT_TRUE(upright_jpeg(same).same_buffer(same));
    }
    // Grey stays one channel; a density in aspect units is not carried over.
    const base::SharedBytes grey = upright_jpeg(photo(8, "-colorspace Gray -units Undefined -density 2x1"));
    EXPECT_TRUE(size_of(dir, grey).starts_with("150x200 Gray")) << size_of(dir, grey);
}

// The turned photo keeps the ICC profile of a grey or RGB source; a CMYK source, which
// comes out as RGB, drops its profile.
TEST_F(UprightTest, TurnedPhotosKeepTheirGreyAndRgbProfiles) {
    const std::string icc = "/usr/share/color/icc/ghostscript/";
    if (!std::filesystem::exists(icc + "srgb.icc")) GTEST_SKIP() << "ghostscript's ICC profiles are not installed";
    const auto profile_of = [&](const std::string& name, const base::SharedBytes& bytes) {
        write_file(dir.file(name + ".jpg"), bytes);
        run_command("convert " + dir.file(name + ".jpg").string() + " " + dir.file(name + ".icc").string() + " 2>/dev/null");
        if (!std::filesystem::exists(dir.file(name + ".icc"))) return base::ByteVec{};
        const base::SharedBytes profile = read_bytes(dir.file(name + ".icc"));
        return base::ByteVec(profile.view().begin(), profile.view().end());
    };
    struct Case {
        const char* source;
        bool kept;
    } cases[] = {{"-profile $ICC/srgb.icc", true},
                 {"-colorspace Gray -profile $ICC/sgray.icc", true},
                 {"-profile $ICC/srgb.icc -profile $ICC/default_cmyk.icc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string extra = c.source;
        for (std::size_t at; (at = extra.find("$ICC/")) != std::string::npos;) extra.replace(at, 5, icc);
        const base::SharedBytes original = photo(6, extra);
        const base::ByteVec wanted = profile_of("original", original);
        ASSERT_FALSE(wanted.empty()) << "the fixture carries a profile";
        const base::SharedBytes turned = upright_jpeg(original);
        ASSERT_FALSE(turned.same_buffer(original));
        const base::ByteVec got = profile_of("turned", turned);
        if (c.kept)
            EXPECT_EQ(got, wanted);
        else
            EXPECT_TRUE(got.empty());
        std::filesystem::remove(dir.file("original.icc"));
        std::filesystem::remove(dir.file("turned.icc"));
    }
}

TEST(CreatingTest, EngineMakesImageTextAndBlankDocuments) {
    const Engine engine;
    TempDir dir;
    const auto blank = engine.new_blank_document(595.28, 841.89, 3);
    ASSERT_TRUE(blank);
    EXPECT_EQ(qpdf_check(dir, *blank).status, 0);
    EXPECT_NE(pdfinfo(dir, *blank).output.find("Pages:           3"), std::string::npos);
    EXPECT_EQ(engine.new_blank_document(2, 10, 1).error().message(), "invalid page size or count");

    const auto text = engine.create_from_text("Clipboard", "hello\fworld");
    ASSERT_TRUE(text);
    const auto info = pdfinfo(dir, *text);
    EXPECT_NE(info.output.find("Title:           Clipboard"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Pages:           2"), std::string::npos);
    EXPECT_NE(engine.create_from_text("c", "\xE4\xB8\xAD").error().message().find("line 1"), std::string::npos);

    ASSERT_TRUE(have_tool("convert"));
    run_command("convert -size 144x72 xc:red -units PixelsPerInch -density 144 " + dir.file("a.png").string());
    run_command("convert -size 30x20 xc:blue " + dir.file("b.jpg").string());
    const std::vector<create::ImageInput> images = {{"a.png", read_bytes(dir.file("a.png"))},
                                                    {"b.jpg", read_bytes(dir.file("b.jpg"))}};
    const auto own = engine.create_from_images(images);
    ASSERT_TRUE(own) << own.error().message();
    EXPECT_EQ(qpdf_check(dir, *own).status, 0);
    const auto sizes = pdfinfo(dir, *own, "-f 1 -l 2").output;
    EXPECT_NE(sizes.find("Page    1 size:  72.00"), std::string::npos) << sizes;
    EXPECT_NE(sizes.find("Page    2 size:  30 x 20 pts"), std::string::npos) << sizes;
    const auto at72 = engine.image_to_pdf(images, 72);
    ASSERT_TRUE(at72);
    EXPECT_NE(pdfinfo(dir, *at72, "-f 1 -l 1").output.find("Page    1 size:  144 x 72 pts"), std::string::npos);
    EXPECT_EQ(engine.image_to_pdf(images, 0.5).error().message(), "image DPI must be finite and between 1 and 1200");
    const auto damaged = engine.create_from_images({images[0], {"c.gif", base::SharedBytes::copy_of(std::string_view("GIF89a"))}});
    ASSERT_FALSE(damaged);
    EXPECT_TRUE(damaged.error().message().starts_with("c.gif: ")) << damaged.error().message();

    // Written straight into a file: the same pages, and a failure leaves no file behind.
    const std::filesystem::path out = dir.file("written.pdf");
    ASSERT_TRUE(write_images_pdf(engine, images, 72, out));
    const auto file_bytes = read_bytes(out);
    EXPECT_EQ(qpdf_check(dir, file_bytes).status, 0);
    EXPECT_NE(pdfinfo(dir, file_bytes, "-f 1 -l 2").output.find("Page    2 size:  30 x 20 pts"), std::string::npos);
    const auto listed = [&](const base::SharedBytes& pdf) {
        write_file(dir.file("listed.pdf"), pdf);
        return run_command("pdfimages -list '" + dir.file("listed.pdf").string() + "'").output;
    };
    EXPECT_EQ(listed(file_bytes), listed(*at72)) << "the same pictures, only written as they are made";
    const auto refused = write_images_pdf(engine, {}, std::nullopt, dir.file("none.pdf"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "no images");
    const auto unwritable = write_images_pdf(engine, images, std::nullopt, dir.file("missing/x.pdf"));
    ASSERT_FALSE(unwritable);
    EXPECT_TRUE(unwritable.error().message().starts_with("cannot write ")) << unwritable.error().message();
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.pdf")));
}

}  // namespace
}  // namespace zantorel::engine

// A page's pictures taken out for the clipboard: the pixels the renderer draws, one a
// sample (soft masks as alpha, Form artwork by the largest image inside), the image
// file (a plain JPEG as it is stored, anything else as PNG), and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/image_hits.hpp"

namespace zantorel::engine {
namespace {

std::string image_object(const std::string& entries, const std::string& data) {
    return "<< /Type /XObject /Subtype /Image " + entries + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
}

std::string content_of(const std::string& operations, const std::string& entries = "") {
    return "<< " + entries + " /Length " + std::to_string(operations.size()) + " >>\nstream\n" + operations +
           "\nendstream";
}

// A JPEG of 4 x 2 grey pixels.
std::string small_jpeg() {
    create::image_codec::Samples grey{4, 2, 1, std::vector<std::uint8_t>(8, 0x60), std::nullopt};
    const auto jpeg = create::image_codec::encode_jpeg(grey, 90, std::nullopt);
    return jpeg ? std::string(jpeg->begin(), jpeg->end()) : std::string();
}

// One page drawing, in this order: 0 a 2 x 2 RGB image (red, green / blue, white),
// 1 the same samples under a soft mask (255, 0 / 128, 255), 2 Form artwork holding a
// 1 x 1 grey image of 0x80, 3 Form artwork without an image, 4 a JPEG, 5 a JPEG 2000
// stream, 6 an image whose Width is 0, 7 an image of 9000 x 9000 pixels.
base::SharedBytes pictures_page(const std::string& jpeg) {
    const std::string rgb("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
    return testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] /Contents 4 0 R /Resources << /XObject << "
         "/A 5 0 R /B 6 0 R /C 8 0 R /D 10 0 R /E 11 0 R /F 12 0 R /G 13 0 R /H 14 0 R >> >> >>",
         content_of("q 40 0 0 40 0 0 cm /A Do Q q 40 0 0 40 50 0 cm /B Do Q q 1 0 0 1 100 0 cm /C Do Q "
                    "q 1 0 0 1 150 0 cm /D Do Q q 40 0 0 20 200 0 cm /E Do Q q 40 0 0 40 250 0 cm /F Do Q "
                    "q 40 0 0 40 300 0 cm /G Do Q q 40 0 0 40 350 0 cm /H Do Q"),
         image_object("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8", rgb),
         image_object("/Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 7 0 R", rgb),
         image_object("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", std::string("\xff\x00\x80\xff", 4)),
         content_of("q 40 0 0 40 0 0 cm /Inner Do Q",
                    "/Type /XObject /Subtype /Form /BBox [0 0 40 40] /Resources << /XObject << /Inner 9 0 R >> >>"),
         image_object("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x80"),
         content_of("0 0 40 40 re f", "/Type /XObject /Subtype /Form /BBox [0 0 40 40]"),
         image_object("/Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode", jpeg),
         image_object("/Width 2 /Height 2 /Filter /JPXDecode", "jp2"),
         image_object("/Width 0 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x01\x02"),
         image_object("/Width 9000 /Height 9000 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x01")});
}

void expect_pixel(const ImagePixels& p, std::size_t index, std::array<int, 4> rgba, const char* what) {
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(p.rgba[index * 4 + c], rgba[c], 2) << what << " pixel " << index << " channel " << c;
}

TEST(CopyImage, PixelsOneASampleWithTheMaskAsAlpha) {
    testing::OpenedEngine o(pictures_page(small_jpeg()));
    const OpenDocument& doc = *o.engine.document(o.id);

    const auto plain = copy_image_pixels(doc, 0, 0);
    ASSERT_TRUE(plain) << plain.error();
    ASSERT_EQ(plain->width, 2u);
    ASSERT_EQ(plain->height, 2u);
    ASSERT_EQ(plain->rgba.size(), 16u);
    expect_pixel(*plain, 0, {255, 0, 0, 255}, "plain");
    expect_pixel(*plain, 1, {0, 255, 0, 255}, "plain");
    expect_pixel(*plain, 2, {0, 0, 255, 255}, "plain");
    expect_pixel(*plain, 3, {255, 255, 255, 255}, "plain");

    // Straight colour under the mask: the colours stay, the mask is the alpha.
    const auto masked = copy_image_pixels(doc, 0, 1);
    ASSERT_TRUE(masked) << masked.error();
    EXPECT_NEAR(masked->rgba[3], 255, 2);
    EXPECT_EQ(masked->rgba[7], 0);
    EXPECT_NEAR(masked->rgba[11], 128, 2);
    expect_pixel(*masked, 2, {0, 0, 255, 128}, "masked");

    // Artwork stands for the largest image inside it.
    const auto artwork = copy_image_pixels(doc, 0, 2);
    ASSERT_TRUE(artwork) << artwork.error();
    ASSERT_EQ(artwork->rgba.size(), 4u);
    expect_pixel(*artwork, 0, {128, 128, 128, 255}, "artwork");

    const auto jpeg = copy_image_pixels(doc, 0, 4);
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_EQ(jpeg->width, 4u);
    EXPECT_EQ(jpeg->height, 2u);
    expect_pixel(*jpeg, 5, {0x60, 0x60, 0x60, 255}, "jpeg");
}

TEST(CopyImage, FilesKeepAPlainJpegAndMakeThePngOfTheRest) {
    const std::string jpeg = small_jpeg();
    ASSERT_FALSE(jpeg.empty());
    testing::OpenedEngine o(pictures_page(jpeg));
    const OpenDocument& doc = *o.engine.document(o.id);

    const auto stored = extract_placed_image(doc, 0, 4);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->extension, "jpg");
    EXPECT_EQ(std::string(stored->bytes.begin(), stored->bytes.end()), jpeg);

    const auto png = extract_placed_image(doc, 0, 1);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->extension, "png");
    const auto decoded = create::image_codec::decode(png->bytes, create::image_codec::Format::Png, {});
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_EQ(decoded->image.width, 2u);
    EXPECT_EQ(decoded->image.pixels[0], 255);  // red
    EXPECT_EQ(decoded->image.pixels[7], 0);    // the green pixel is masked out
    EXPECT_NEAR(decoded->image.pixels[11], 128, 2);
}

TEST(CopyImage, RefusalsNameTheReason) {
    testing::OpenedEngine o(pictures_page(small_jpeg()));
    const OpenDocument& doc = *o.engine.document(o.id);
    struct Case {
        std::uint64_t page;
        std::size_t index;
        bool pixels;
        std::string message;
    };
    for (const Case& c : {
             Case{0, 3, true, "this artwork holds no picture"},
             Case{0, 8, false, "page 1 has no image 9"},
             Case{1, 0, true, "page 2 has no image 1"},
             Case{0, 5, false, "JPEG 2000 images can't be exported yet"},
             Case{0, 6, true, "the image is empty"},
             Case{0, 6, false, "the image has no size"},
             Case{0, 7, true, "the image is too large to copy (9000 \u00d7 9000 pixels); use Save Image As"},
         }) {
        const auto refusal = [](const auto& result) { return result ? std::string("no refusal") : result.error(); };
        const std::string got = c.pixels ? refusal(copy_image_pixels(doc, c.page, c.index))
                                         : refusal(extract_placed_image(doc, c.page, c.index));
        EXPECT_EQ(got, c.message) << c.page << " " << c.index;
    }
}

}  // namespace
}  // namespace zantorel::engine

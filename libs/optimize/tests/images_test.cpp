#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fixture.hpp"
#include "zantorel/optimize/images.hpp"

namespace zantorel::optimize {
namespace {

using testing::PdfText;
using testing::ref;

cos::Dictionary dict_with_filter(cos::Object filter) {
    cos::Dictionary d;
    d.set("Filter", std::move(filter));
    return d;
}

TEST(ImageFilter, ClassesOfFilterValues) {
    auto names = [](std::initializer_list<const char*> list) {
        cos::Array a;
        for (const char* n : list) a.push_back(cos::Object::name(n));
        return cos::Object::array(std::move(a));
    };
    struct Case {
        cos::Object filter;
        ImageFilterClass expected;
    } cases[] = {
        {cos::Object::name("FlateDecode"), ImageFilterClass::Lossless},
        {cos::Object::name("AHx"), ImageFilterClass::Lossless},
        {cos::Object::name("DCT"), ImageFilterClass::Jpeg},
        {names({"DCTDecode"}), ImageFilterClass::Jpeg},
        {names({}), ImageFilterClass::Lossless},
        {names({"ASCII85Decode", "FlateDecode"}), ImageFilterClass::Lossless},
        {names({"FlateDecode", "DCTDecode"}), ImageFilterClass::Unsupported},
        {cos::Object::name("JPXDecode"), ImageFilterClass::Unsupported},
        {cos::Object::name("CCITTFaxDecode"), ImageFilterClass::Unsupported},
        {cos::Object::reference(4, 0), ImageFilterClass::Unsupported},
        {cos::Object::array({cos::Object::from_i32(1)}), ImageFilterClass::Unsupported},
    };
    EXPECT_EQ(classify_image_filter(cos::Dictionary{}), ImageFilterClass::Lossless);
    for (const auto& c : cases) EXPECT_EQ(classify_image_filter(dict_with_filter(c.filter)), c.expected) << c.filter;
}

TEST(ImageResample, KeepsFlatAreasAndLandsOnTheNewSize) {
    const base::ByteVec flat(300 * 200 * 3, base::Byte{137});
    auto smaller = resample_samples(flat, 3, 300, 200, 100, 67);
    ASSERT_TRUE(smaller);
    ASSERT_EQ(smaller->size(), 100u * 67 * 3);
    for (const auto b : *smaller) ASSERT_EQ(b, 137);
    auto larger = resample_samples(flat, 3, 300, 200, 301, 401);
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->size(), 301u * 401 * 3);
    // A left-to-right ramp stays a ramp, and too few samples are refused.
    base::ByteVec ramp;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 256; ++x) ramp.push_back(static_cast<base::Byte>(x));
    auto half = resample_samples(ramp, 1, 256, 10, 128, 5);
    ASSERT_TRUE(half);
    for (int x = 1; x < 128; ++x) EXPECT_LE((*half)[x - 1], (*half)[x]);
    EXPECT_NEAR((*half)[64], 129, 1);
    EXPECT_FALSE(resample_samples(base::ByteView(ramp).first(100), 1, 256, 10, 128, 5));
}

TEST(ImageEncode, KeepsTheDictionaryAndClampsTheQuality) {
    cos::Dictionary old;
    old.set("Type", cos::Object::name("XObject"));
    old.set("Subtype", cos::Object::name("Image"));
    old.set("Width", cos::Object::from_i32(64));
    old.set("Filter", cos::Object::name("FlateDecode"));
    old.set("Decode", cos::Object::array({cos::Object::from_i32(0), cos::Object::from_i32(1)}));
    old.set("Interpolate", cos::Object::boolean(true));
    const auto samples = testing::gray_pattern(64, 64);
    const base::ByteView view = base::as_bytes(samples);
    auto low = encode_image_stream(old, view, 1, 64, 64, ImageCompression::Jpeg, 0, ImageFilterClass::Lossless);
    auto one = encode_image_stream(old, view, 1, 64, 64, ImageCompression::Jpeg, 1, ImageFilterClass::Lossless);
    auto top = encode_image_stream(old, view, 1, 64, 64, ImageCompression::Jpeg, 255, ImageFilterClass::Lossless);
    auto hundred = encode_image_stream(old, view, 1, 64, 64, ImageCompression::Jpeg, 100, ImageFilterClass::Lossless);
    ASSERT_TRUE(low && one && top && hundred);
    EXPECT_TRUE(std::ranges::equal(low->raw_data(), one->raw_data()));
    EXPECT_TRUE(std::ranges::equal(top->raw_data(), hundred->raw_data()));
    EXPECT_EQ(low->dict.get_name("Filter"), "DCTDecode");
    EXPECT_FALSE(low->dict.contains_key("Decode"));
    EXPECT_TRUE(low->dict.contains_key("Interpolate"));
    EXPECT_EQ(low->dict.iter().front().first, "Type");
    EXPECT_EQ(low->dict.get_integer("Height"), 64);
    auto retained = encode_image_stream(old, view, 1, 64, 64, ImageCompression::RetainExisting, 10,
                                        ImageFilterClass::Lossless);
    ASSERT_TRUE(retained);
    EXPECT_EQ(retained->dict.get_name("Filter"), "FlateDecode");
    auto decoded = decode_image_samples(*retained, 1);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(std::ranges::equal(*decoded, view));
}

// A page drawing one gray image of `width` x `height` at `points` x `points`.
struct ImagePage {
    PdfText pdf;
    ImagePage(int width, int height, double points, const std::string& extra = "", const std::string& mask = "") {
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /XObject << /Im 5 0 R >> >> >>");
        const std::string p = std::to_string(points);
        pdf.add(PdfText::stream("", "q " + p + " 0 0 " + p + " 0 0 cm /Im Do Q"));
        std::string smask = mask.empty() ? "" : " /SMask 6 0 R";
        pdf.add(PdfText::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                                    std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8" + smask +
                                    " " + extra,
                                testing::gray_pattern(width, height)));
        if (!mask.empty())
            pdf.add(PdfText::stream("/Type /XObject /Subtype /Image /Width 100 /Height 50 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8 " + mask,
                                    testing::gray_pattern(100, 50)));
    }

    std::pair<OptimizeReport, cos::Document> run(const OptimizeOptions& options = {}) {
        auto doc = pdf.open();
        OptimizeReport report;
        auto done = recompress_images(doc, {cos::ObjectId{3, 0}}, options, report, [](const OptimizeProgress&) { return true; });
        EXPECT_TRUE(done);
        return {report, std::move(doc)};
    }
};

TEST(ImageStage, DownsamplesOnlyAboveTheThreshold) {
    // 225 ppi exactly stays at its size (it is only recompressed); above it the image is downsampled.
    const double at_threshold = 450.0 * 72 / 225;
    auto [kept, kept_doc] = ImagePage(450, 450, at_threshold).run();
    EXPECT_EQ(kept.images_downsampled, 0u);
    EXPECT_EQ(kept.images_recompressed, 1u);
    auto [down, down_doc] = ImagePage(450, 450, 450.0 * 72 / 225.01).run();
    ASSERT_EQ(down.images_downsampled, 1u);
    auto image = down_doc.get_object(5);
    EXPECT_EQ(image->as_stream()->dict.get_integer("Width"), 300);
    EXPECT_LT(down.image_bytes_after, down.image_bytes_before);
}

TEST(ImageStage, SmallOddAndMaskedImagesFollowTheirRules) {
    // 64 x 64 (4,096 pixels) is recompressed; 63 x 64 is left alone.
    EXPECT_EQ(ImagePage(64, 64, 72).run().first.images_recompressed, 1u);
    EXPECT_EQ(ImagePage(63, 64, 72).run().first.images_recompressed, 0u);
    // Decode [0 1] is accepted and dropped, Decode [1 0] and a Mask entry skip the image.
    auto [accepted, doc] = ImagePage(100, 100, 72, "/Decode [0 1]").run();
    EXPECT_EQ(accepted.images_recompressed, 1u);
    EXPECT_FALSE(doc.get_object(5)->as_stream()->dict.contains_key("Decode"));
    EXPECT_EQ(ImagePage(100, 100, 72, "/Decode [1 0]").run().first.images_recompressed, 0u);
    EXPECT_EQ(ImagePage(100, 100, 72, "/Mask [0 10]").run().first.images_recompressed, 0u);
    EXPECT_EQ(ImagePage(100, 100, 72, "/BitsPerComponent 16").run().first.images_examined, 1u);
    // A target of 0 switches downsampling off for the group.
    OptimizeOptions off;
    off.gray_images.target_ppi = 0;
    EXPECT_EQ(ImagePage(600, 600, 72, "").run(off).first.images_downsampled, 0u);
}

TEST(ImageStage, TheSoftMaskIsResizedWithTheImageUnlessItHasAMatte) {
    auto [report, doc] = ImagePage(600, 600, 72, "", " ").run();
    ASSERT_EQ(report.images_downsampled, 1u);
    EXPECT_EQ(report.images_examined, 1u);  // the mask is no candidate of its own
    const auto* mask = doc.get_object(6)->as_stream();
    EXPECT_EQ(mask->dict.get_integer("Width"), 150);
    EXPECT_EQ(mask->dict.get_integer("Height"), 150);
    EXPECT_EQ(mask->dict.get_name("Filter"), "FlateDecode");

    EXPECT_EQ(ImagePage(600, 600, 72, "", "/Matte [0]").run().first.images_downsampled, 0u);
    // Not downsampled, the same image is recompressed and its mask left as it was.
    OptimizeOptions keep_size;
    keep_size.gray_images.downsample = false;
    auto [same, same_doc] = ImagePage(600, 600, 72, "", "/Matte [0]").run(keep_size);
    EXPECT_EQ(same.images_recompressed, 1u);
    EXPECT_EQ(same_doc.get_object(6)->as_stream()->dict.get_integer("Width"), 100);
}

// A JPEG is resized as it is decoded, row by row: the result is the same as decoding
// it whole, resizing the samples and encoding them again; a JPEG cut off inside its
// header, or whose size is not the dictionary's, is left alone.
TEST(ImageStage, AJpegIsResizedAsItIsDecodedToTheSameResult) {
    struct Case {
        int components;
        int width, height;
        std::string header_width;  // the dictionary's Width
        bool cut;  // cut off inside its header
        bool resized;
    };
    const Case cases[] = {
        {1, 601, 433, "601", false, true},
        {3, 517, 301, "517", false, true},
        {3, 517, 301, "518", false, false},
        {1, 601, 433, "601", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.components << " components, " << c.width << " x " << c.height);
        const auto w = static_cast<std::uint32_t>(c.width), h = static_cast<std::uint32_t>(c.height);
        base::ByteVec samples;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < c.components; ++k)
                    samples.push_back(static_cast<base::Byte>((x * (3 + k) + y * 5 + (x * y) % 7) % 256));
        const auto jpeg = encode_image_stream(cos::Dictionary{}, samples, c.components, w, h,
                                              ImageCompression::Jpeg, 90, ImageFilterClass::Lossless);
        ASSERT_TRUE(jpeg);
        std::string data(reinterpret_cast<const char*>(jpeg->raw_data().data()), jpeg->raw_data().size());
        if (c.cut) data.resize(100);
        PdfText pdf;
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                "/Resources << /XObject << /Im 5 0 R >> >> >>");
        // Drawn at 240 ppi: downsampled to 150 ppi, 0.625 of each side.
        pdf.add(PdfText::stream("", "q " + std::to_string(c.width * 0.3) + " 0 0 " + std::to_string(c.height * 0.3) +
                                        " 0 0 cm /Im Do Q"));
        pdf.add(PdfText::stream(std::string("/Type /XObject /Subtype /Image /Width ") + c.header_width +
                                    " /Height " + std::to_string(c.height) + " /ColorSpace " +
                                    (c.components == 1 ? "/DeviceGray" : "/DeviceRGB") +
                                    " /BitsPerComponent 8 /Filter /DCTDecode",
                                data));
        auto doc = pdf.open();
        const auto original = doc.get_object(5);
        OptimizeReport report;
        ASSERT_TRUE(recompress_images(doc, {cos::ObjectId{3, 0}}, {}, report,
                                      [](const OptimizeProgress&) { return true; }));
        EXPECT_EQ(report.images_downsampled, c.resized ? 1u : 0u);
        if (!c.resized) continue;
        const auto new_width = static_cast<std::uint32_t>(std::lround(c.width * 0.625));
        const auto new_height = static_cast<std::uint32_t>(std::lround(c.height * 0.625));
        auto decoded = decode_image_samples(*original->as_stream(), c.components);
        ASSERT_TRUE(decoded);
        auto resized = resample_samples(*decoded, c.components, w, h, new_width, new_height);
        ASSERT_TRUE(resized);
        const auto expected = encode_image_stream(cos::Dictionary{}, *resized, c.components, new_width, new_height,
                                                  ImageCompression::Jpeg, 60, ImageFilterClass::Jpeg);
        ASSERT_TRUE(expected);
        const auto* image = doc.get_object(5)->as_stream();
        EXPECT_EQ(image->dict.get_integer("Width"), new_width);
        EXPECT_EQ(image->dict.get_integer("Height"), new_height);
        EXPECT_TRUE(std::ranges::equal(image->raw_data(), expected->raw_data()));
    }
}

TEST(ImageStage, RetainExistingTouchesOnlyDownsampledImages) {
    OptimizeOptions retain;
    retain.gray_images.compression = ImageCompression::RetainExisting;
    auto [small, small_doc] = ImagePage(300, 300, 216).run(retain);
    EXPECT_EQ(small.images_recompressed + small.images_downsampled, 0u);
    auto [big, big_doc] = ImagePage(600, 600, 72).run(retain);
    ASSERT_EQ(big.images_downsampled, 1u);
    EXPECT_EQ(big_doc.get_object(5)->as_stream()->dict.get_name("Filter"), "FlateDecode");
}

TEST(ImageStage, CancellingStopsBeforeTheNextImage) {
    auto doc = ImagePage(600, 600, 72).pdf.open();
    OptimizeReport report;
    auto done = recompress_images(doc, {cos::ObjectId{3, 0}}, {}, report, [](const OptimizeProgress&) { return false; });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), "the optimization was cancelled");
    EXPECT_EQ(report.images_examined, 0u);
}

}  // namespace
}  // namespace zantorel::optimize

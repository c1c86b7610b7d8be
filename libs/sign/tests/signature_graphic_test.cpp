// The graphic of a visible signature: limits, fitting, the operators written, and the
// image objects stored for a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/sign/signature_graphic.hpp"

namespace zantorel::sign {
namespace {

cos::Document empty_document() { return cos::Document::create(); }

std::string error_of(const SignResult<GraphicContent>& result) { return result ? "" : result.error().message(); }

SignatureImage image(std::uint32_t width, std::uint32_t height, std::uint8_t alpha = 255) {
    base::ByteVec rgba(std::size_t{width} * height * 4, 0x80);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    if (!rgba.empty()) rgba[3] = alpha;
    return {width, height, std::make_shared<const base::ByteVec>(std::move(rgba))};
}

TEST(SignatureGraphic, LimitsAreCheckedBeforeAnythingIsBuilt) {
    const GraphicPath many(300'000, {1, 2});
    GraphicPath one_more = many;
    one_more.push_back({3, 4});
    SignatureImage short_buffer = image(4, 4);
    short_buffer.rgba = std::make_shared<const base::ByteVec>(63, 0);
    const GraphicPath nan_x = {{0, 0}, {std::nan(""), 1}}, inf_y = {{0, 0}, {1, -std::numeric_limits<double>::infinity()}};
    const GraphicPath huge = {{-1.7e308, 0}, {1.7e308, 1}, {0, 0}};
    const std::pair<SignatureGraphic, std::string> cases[] = {
        {SignatureStrokes{{many}}, ""},
        {SignatureStrokes{{one_more}}, "the signature graphic has 300001 points; at most 300000"},
        {SignatureStrokes{{{{0, 0}}, one_more}}, "the signature graphic has 300002 points; at most 300000"},
        {SignatureStrokes{}, "the signature graphic is empty"},
        {SignatureStrokes{{{}, {}}}, "the signature graphic is empty"},
        {SignatureStrokes{{nan_x}}, "the signature graphic has a point that isn't a number"},
        {SignatureStrokes{{inf_y}}, "the signature graphic has a point that isn't a number"},
        {SignatureOutlines{{huge}}, "the signature graphic is too large"},
        // A stroke's control points overflow first.
        {SignatureStrokes{{huge}}, "the signature graphic has a point that isn't a number"},
        {SignatureOutlines{{{{0, 0}, {1, 1}}, {{5, 5}}}}, "the signature graphic has no outline that encloses anything"},
        {SignatureOutlines{{{{0, 0}, {1, 0}, {0, 1}}, one_more}},
         "the signature graphic has 300004 points; at most 300000"},
        {image(8192, 2048), ""},
        {image(8193, 1), "the signature graphic image is 8193 x 1 pixels; at most 8192 per side and 16 megapixels"},
        {image(4097, 4097), "the signature graphic image is 4097 x 4097 pixels; at most 8192 per side and 16 megapixels"},
        {SignatureImage{0, 10, std::make_shared<const base::ByteVec>()},
         "the signature graphic image is 0 x 10 pixels; at most 8192 per side and 16 megapixels"},
        {short_buffer, "the signature graphic image's pixels don't match its size"},
    };
    for (const auto& [graphic, expected] : cases) {
        cos::Document document = empty_document();
        const std::uint64_t before = document.next_object_number();
        const auto result = signature_graphic_content(document, graphic, {0, 0, 100, 50});
        EXPECT_EQ(error_of(result), expected);
        if (!result) { EXPECT_EQ(document.next_object_number(), before) << expected; }
    }
}

TEST(SignatureGraphic, StrokesAreSmoothedAndFittedInsideTheLineWidth) {
    cos::Document document = empty_document();
    // One dot and a two-point stroke: a 100 x 20 extent in a 200 x 40 box, so the
    // natural scale is 2 and the line 0.3 points (the floor of 2 × 0.01).
    const SignatureStrokes strokes{{{{50, 10}}, {{0, 0}, {100, 20}}, {}}};
    const auto result = signature_graphic_content(document, strokes, {10, 20, 200, 40});
    ASSERT_TRUE(result) << error_of(result);
    EXPECT_FALSE(result->image);
    // Scale min(199.7 / 100, 39.7 / 20) = 1.985, centred in the area inset by half the
    // line: the dot lands in the middle of the box, and the two-point stroke is one c
    // segment whose control points lie a sixth of the way along from each end.
    EXPECT_EQ(result->content,
              "q 0 G 0.3 w 1 J 1 j\n"
              "110 40 m\n110 40 l\nS\n"
              "10.75 20.15 m\n43.83 26.77 176.17 53.23 209.25 59.85 c\nS\n"
              "Q\n");
}

TEST(SignatureGraphic, OutlinesFillWithTheEvenOddRule) {
    cos::Document document = empty_document();
    // A horizontal run of points has no height: it is scaled by the width alone and
    // centred vertically; the two-point outline counts but is not drawn.
    const SignatureOutlines outlines{{{{0, 0}, {10, 0}, {20, 0}}, {{0, 0}, {1, 1}}}};
    const auto flat = signature_graphic_content(document, outlines, {0, 0, 40, 10});
    ASSERT_TRUE(flat) << error_of(flat);
    EXPECT_EQ(flat->content, "q 0 g\n0 5 m\n20 5 l\n40 5 l\nh\nf*\nQ\n");
    // A box of width 0 puts every point in one place; -0.001 keeps its sign.
    const auto squashed =
        signature_graphic_content(document, SignatureOutlines{{{{0, 0}, {1, 0}, {0, 1}}}}, {-0.001, 2.499, 0, 4});
    ASSERT_TRUE(squashed) << error_of(squashed);
    EXPECT_EQ(squashed->content, "q 0 g\n-0 4.5 m\n-0 4.5 l\n-0 4.5 l\nh\nf*\nQ\n");
}

TEST(SignatureGraphic, PicturesBecomeImagesWithAMaskOnlyWhenNeeded) {
    {
        cos::Document document = empty_document();
        const std::uint64_t first = document.next_object_number();
        const auto opaque = signature_graphic_content(document, image(4, 2), {10, 10, 20, 20});
        ASSERT_TRUE(opaque) << error_of(opaque);
        ASSERT_TRUE(opaque->image);
        EXPECT_EQ(opaque->image->number, first);
        // Scale min(20 / 4, 20 / 2) = 5: 20 x 10, centred.
        EXPECT_EQ(opaque->content, "q 20 0 0 10 10 15 cm /Im1 Do Q\n");
        const cos::ObjectRef stored = document.get_object(opaque->image->number);
        const cos::Stream* stream = stored->as_stream();
        ASSERT_TRUE(stream);
        EXPECT_FALSE(stream->dict.contains_key("SMask"));
        EXPECT_EQ(stream->dict.get_name("ColorSpace"), "DeviceRGB");
        auto data = stream->decoded_data();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->size(), 4u * 2 * 3);
    }
    cos::Document document = empty_document();
    const std::uint64_t first = document.next_object_number();
    const auto masked = signature_graphic_content(document, image(3, 3, 254), {0, 0, 30, 30});
    ASSERT_TRUE(masked) << error_of(masked);
    // The mask is stored first, then the picture that names it.
    ASSERT_TRUE(masked->image);
    EXPECT_EQ(masked->image->number, first + 1);
    const cos::ObjectRef picture = document.get_object(masked->image->number);
    EXPECT_EQ(picture->as_stream()->dict.get_reference("SMask"), (cos::ObjectId{static_cast<std::uint32_t>(first), 0}));
    const cos::ObjectRef mask = document.get_object(static_cast<std::uint32_t>(first));
    EXPECT_EQ(mask->as_stream()->dict.get_name("ColorSpace"), "DeviceGray");
    auto alpha = mask->as_stream()->decoded_data();
    ASSERT_TRUE(alpha);
    EXPECT_EQ(*alpha, (base::ByteVec{254, 255, 255, 255, 255, 255, 255, 255, 255}));
    const cos::Dictionary expected = [] {
        cos::Dictionary d;
        d.set("Type", cos::Object::name("XObject"));
        d.set("Subtype", cos::Object::name("Image"));
        d.set("Width", cos::Object::from_i64(3));
        d.set("Height", cos::Object::from_i64(3));
        d.set("ColorSpace", cos::Object::name("DeviceGray"));
        d.set("BitsPerComponent", cos::Object::from_i64(8));
        return d;
    }();
    EXPECT_EQ(image_xobject_dictionary(3, 3, "DeviceGray"), expected);
}

}  // namespace
}  // namespace zantorel::sign

#include <gtest/gtest.h>

#include <cmath>

#include "compiled_fonts.hpp"
#include "sfnt_builder.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/outlines.hpp"

namespace zf = zantorel::fonts;
using namespace zt_test;

namespace {

std::size_t point_count(const std::vector<zf::OutlineContour>& paths) {
    std::size_t n = 0;
    for (auto& p : paths) n += p.size();
    return n;
}

zf::BuiltinFont builtin_of(const Bytes& bytes) {
    return zf::BuiltinFont{"Zt Mini", "Regular", {"Latn"}, {zantorel::base::SharedBytes(bytes)}};
}

}  // namespace

TEST(FlatteningPen, TransformBudgetAndContours) {
    zf::FlatteningPen pen;
    pen.scale = 0.5;
    pen.slant = 0.25;
    pen.x_offset = 10;
    pen.point_budget = 100;
    pen.move(0, 0);
    pen.line(4, 0);  // a two-point contour is dropped at the next move
    pen.move(0, 0);
    pen.line(4, 0);
    pen.quad(4, 4, 0, 4);
    ASSERT_EQ(pen.current.size(), 10u);
    EXPECT_EQ(pen.current.back(), (zf::OutlinePoint{10 + 0.25 * 2, 2}));  // end point, slanted
    EXPECT_EQ(pen.current[1], (zf::OutlinePoint{12, 0}));
    pen.close();
    ASSERT_EQ(pen.contours.size(), 1u);
    EXPECT_TRUE(pen.current.empty());
    EXPECT_EQ(pen.points_used, 12u);

    // A cubic from an empty contour starts at (x_offset, 0) and adds 8 points.
    pen.cubic(0, 2, 2, 2, 2, 0);
    EXPECT_EQ(pen.current.size(), 8u);
    EXPECT_EQ(pen.current.back(), (zf::OutlinePoint{11, 0}));

    zf::FlatteningPen small;
    small.point_budget = 3;
    small.move(0, 0);
    small.line(1, 0);
    small.line(1, 1);
    EXPECT_FALSE(small.overflowed);
    small.line(0, 1);
    EXPECT_TRUE(small.overflowed);
    EXPECT_EQ(small.points_used, 3u);
}

TEST(GlyphOutline, LimitsAndBoxes) {
    Bytes ttf = read_fixture("mini.ttf");
    Bytes otf = read_fixture("mini.otf");
    for (const Bytes* font : {&ttf, &otf}) {
        // square: two closed contours of 4 corners from 50,0 to 650,600.
        auto square = zf::glyph_outline(*font, 7, 0.7);
        ASSERT_TRUE(square);
        EXPECT_EQ(square->paths.size(), 2u);
        EXPECT_DOUBLE_EQ(square->min_x, 0.05);
        EXPECT_DOUBLE_EQ(square->max_x, 0.65);
        EXPECT_DOUBLE_EQ(square->min_y, 0);
        EXPECT_DOUBLE_EQ(square->max_y, 0.6);
        EXPECT_DOUBLE_EQ(square->advance, 0.7);

        auto space = zf::glyph_outline(*font, 1, 0.25);
        ASSERT_TRUE(space);
        EXPECT_TRUE(space->paths.empty());
        EXPECT_EQ(std::vector<double>({space->min_x, space->min_y, space->max_x, space->max_y}),
                  std::vector<double>({0, 0, 0.25, 0}));

        EXPECT_EQ(zf::glyph_outline(*font, 999, 1).error(), zf::OutlineFailure::NoGlyph);
    }
    EXPECT_EQ(zf::glyph_outline(ttf, 8, 1).error(), zf::OutlineFailure::TooComplex);   // 4,097 points
    EXPECT_EQ(point_count(zf::glyph_outline(ttf, 9, 1)->paths), 4096u);
    EXPECT_EQ(zf::glyph_outline(ttf, 10, 1).error(), zf::OutlineFailure::TooComplex);  // 257 contours
    EXPECT_EQ(zf::glyph_outline(ttf, 11, 1)->paths.size(), 256u);
    EXPECT_EQ(zf::glyph_outline(ascii("garbage"), 1, 1).error(), zf::OutlineFailure::NoGlyph);

    // A quadratic segment of B flattens to 8 points ending on its end point.
    auto b = zf::glyph_outline(ttf, 3, 0.6);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->paths.size(), 1u);
    EXPECT_EQ(b->paths[0].size(), 2u + 8u + 1u + 1u);
    EXPECT_DOUBLE_EQ(b->paths[0][9].x, 0.55);
    EXPECT_DOUBLE_EQ(b->paths[0][9].y, 0.35);
}

TEST(GlyphOutline, BuiltinCharacterAdvanceBounds) {
    Bytes font = read_fixture("mini.ttf");
    auto a = zf::builtin_char_outline(builtin_of(font), U'A');
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->advance, 0.6);
    EXPECT_EQ(zf::builtin_char_outline(builtin_of(font), U'Z').error(), zf::OutlineFailure::NoGlyph);

    for (std::uint16_t advance : {std::uint16_t(0), std::uint16_t(2001), std::uint16_t(2000)}) {
        auto f = SfntFile::parse(font);
        set16(*f.get("hmtx"), 4 * 2, advance);  // glyph A
        auto r = zf::builtin_char_outline(builtin_of(f.build()), U'A');
        EXPECT_EQ(r.has_value(), advance == 2000) << advance;
    }
}

TEST(OutlineText, SignatureLayout) {
    auto empty = zf::outline_text("");
    EXPECT_TRUE(empty.paths.empty());
    EXPECT_EQ(empty.advance, 0);
    EXPECT_GT(empty.ascent, 0);
    EXPECT_LT(empty.descent, 0);
    auto eb = empty.bounds();
    EXPECT_EQ(std::vector<double>({eb.x0, eb.y0, eb.x1, eb.y1}),
              std::vector<double>({0, empty.descent, 0, empty.ascent}));

    auto space = zf::outline_text(" ");
    EXPECT_TRUE(space.paths.empty());
    EXPECT_GT(space.advance, 0);
    EXPECT_DOUBLE_EQ(space.bounds().x1, space.advance);

    auto word = zf::outline_text("Anna");
    EXPECT_FALSE(word.paths.empty());
    EXPECT_GT(word.advance, space.advance);

    // 256 characters are drawn; 257 give the empty result.
    EXPECT_FALSE(zf::outline_text(std::string(256, 'a')).paths.empty());
    auto too_long = zf::outline_text(std::string(257, 'a'));
    EXPECT_TRUE(too_long.paths.empty());
    EXPECT_EQ(too_long.advance, 0);
    auto tb = too_long.bounds();
    EXPECT_EQ(std::vector<double>({tb.x0, tb.y0, tb.x1, tb.y1}), std::vector<double>({0, 0, 0, 0}));
    // Characters count, not bytes: 256 two-byte characters are still drawn.
    std::string e_acute;
    for (int i = 0; i < 256; ++i) e_acute += "\xC3\xA9";
    EXPECT_FALSE(zf::outline_text(e_acute).paths.empty());

    // A character neither font maps moves nothing.
    const std::string unmapped = "\xF4\x8F\xBF\xBD";  // U+10FFFD
    ASSERT_FALSE(zf::font_covers(zantorel::fonts::detail::signature_font_bytes(), unmapped));
    ASSERT_FALSE(zf::font_covers(zantorel::fonts::detail::fallback_font_bytes(), unmapped));
    auto with_unmapped = zf::outline_text("a" + unmapped + "a");
    auto plain = zf::outline_text("aa");
    EXPECT_EQ(with_unmapped.paths, plain.paths);
    EXPECT_DOUBLE_EQ(with_unmapped.advance, plain.advance);
}

TEST(OutlineText, FallbackFontIsSlantedAndScaled) {
    auto sig = zantorel::fonts::detail::signature_font_bytes();
    auto fallback = zantorel::fonts::detail::fallback_font_bytes();
    ASSERT_TRUE(zf::validate_embeddable_font(sig));
    ASSERT_TRUE(zf::validate_embeddable_font(fallback));
    const std::string zhe = "\xD0\x96";  // U+0416: in the fallback font only
    ASSERT_FALSE(zf::font_covers(sig, zhe));
    ASSERT_TRUE(zf::font_covers(fallback, zhe));
    auto drawn = zf::outline_text(zhe);
    ASSERT_FALSE(drawn.paths.empty());
    // The slant shows: the top of the glyph is shifted right against its foot, and
    // the height follows the signature font's cap height rather than the fallback's.
    double min_y = 1e9, max_y = -1e9;
    for (auto& c : drawn.paths)
        for (auto& p : c) min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
    auto upright = zf::builtin_char_outline(zf::BuiltinFont{"Inter", "Regular", {}, {zantorel::base::SharedBytes::copy_of(fallback)}}, U'\u0416');
    ASSERT_TRUE(upright);
    double ratio = (max_y - min_y) / (upright->max_y - upright->min_y);
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 2.0);
    auto box = drawn.bounds();
    EXPECT_GT(box.x1, upright->max_x * ratio);
}

// The text device and the page pipeline over captured glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "text/text_device.hpp"
#include "text/text_extract.hpp"

using namespace zantorel::render;

namespace {

constexpr double kPageH = 800;
const TextMatrix kFlip{1, 0, 0, -1, 0, kPageH};  // PDF user space to display space

GlyphInfo info(std::string text, double advance = 500) {
    GlyphInfo i;
    i.unicode = std::move(text);
    i.advance = advance;
    return i;
}

// Draws `word` from PDF point (x, y) at `size` along `angle` degrees
// (counter-clockwise in PDF space), each glyph half an em wide.
void draw_word(TextDevice& d, std::string_view word, double x, double y, double size = 10, double angle = 0) {
    double c = std::cos(angle * std::numbers::pi / 180), s = std::sin(angle * std::numbers::pi / 180);
    double k = size / 1000;
    for (char ch : word) {
        d.draw_glyph(info(std::string(1, ch)), kFlip, {k * c, k * s, -k * s, k * c, x, y});
        x += 0.5 * size * c;
        y += 0.5 * size * s;
    }
}

PageText finish(TextDevice&& d, float w = 600, float h = static_cast<float>(kPageH)) {
    d.finish_span();
    return build_page_text(std::move(d), w, h);
}

}  // namespace

TEST(TextDevice, CapturesGlyphCellsAndDirections) {
    TextDevice d;
    d.draw_glyph(info("A", 600), {1, 0, 0, 1, 0, 0}, {0.01, 0, 0, 0.01, 0, 0});
    ASSERT_EQ(d.glyphs.size(), 1u);
    const auto& g = d.glyphs[0];
    EXPECT_EQ(g.glyph.box(), (std::array<float, 4>{0, -2, 6, 8}));
    EXPECT_EQ(g.glyph.quad, (std::array<float, 8>{0, -2, 6, -2, 6, 8, 0, 8}));
    EXPECT_EQ(g.orientation, 0u);

    // Orientation classes in display space (y down).
    struct Case {
        double dx, dy;
        std::uint64_t cls;
    } cases[] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {-1, 0, 2}, {-1, 1, 2}, {0, -1, 3}, {0, 0, 0}, {NAN, 0, 2}, {0, NAN, 3}};
    for (const auto& c : cases) EXPECT_EQ(orientation_class(c.dx, c.dy), c.cls) << c.dx << "," << c.dy;

    // A vertical font writes downward: direction (-M.c, -M.d).
    TextDevice v;
    GlyphInfo vi = info("V");
    vi.vertical = true;
    v.draw_glyph(vi, kFlip, {0.01, 0, 0, 0.01, 100, 700});
    ASSERT_EQ(v.glyphs.size(), 1u);
    EXPECT_EQ(v.glyphs[0].orientation, 1u);
    EXPECT_FLOAT_EQ(v.glyphs[0].glyph.sin, 1.0f);

    // Width fallbacks: no advance uses the outline width, at least 500; Type3 uses 600.
    TextDevice w;
    GlyphInfo o = info("o");
    o.advance.reset();
    o.outline_box = std::array<double, 4>{0, 0, 300, 700};
    w.draw_glyph(o, {1, 0, 0, 1, 0, 0}, {0.01, 0, 0, 0.01, 0, 0});
    GlyphInfo t3 = info("t");
    t3.type3 = true;
    t3.advance.reset();
    w.draw_glyph(t3, {1, 0, 0, 1, 0, 0}, {0.01, 0, 0, 0.01, 0, 0});
    ASSERT_EQ(w.glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(w.glyphs[0].glyph.box()[2], 5.0f);
    EXPECT_FLOAT_EQ(w.glyphs[1].glyph.box()[2], 6.0f);
}

TEST(TextDevice, DropsUnusableGlyphs) {
    TextDevice d;
    for (const char* ctl : {"\t", "\n", "\u0085"}) d.draw_glyph(info(ctl), kFlip, {0.01, 0, 0, 0.01, 0, 0});
    GlyphInfo none;
    none.advance = 500;
    d.draw_glyph(none, kFlip, {0.01, 0, 0, 0.01, 0, 0});
    d.draw_glyph(info("W", 20000), {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0});  // 20000 units wide
    d.draw_glyph(info("N"), {1, 0, 0, 1, 0, 0}, {NAN, 0, 0, 1, 0, 0});
    EXPECT_TRUE(d.glyphs.empty());

    // Inside a span the same glyphs are kept with their texts.
    d.begin_marked_content(std::string_view("x"));
    d.draw_glyph(info("\t"), kFlip, {0.01, 0, 0, 0.01, 0, 700});
    d.draw_glyph(none, kFlip, {0.01, 0, 0, 0.01, 5, 700});
    ASSERT_TRUE(d.open_span);
    EXPECT_EQ(d.open_span->glyphs.size(), 2u);
    EXPECT_EQ(d.open_span->glyphs[1].glyph.text, "");
}

TEST(TextDevice, DebugLinesGoToStandardError) {
    ::setenv("ZANTOREL_TEXT_DEBUG", "", 1);
    testing::internal::CaptureStderr();
    TextDevice d;
    GlyphInfo none;
    none.type3 = true;
    d.draw_glyph(none, {1, 0, 0, 1, 0, 0}, {0.5, 0, 0, 0.5, 3, 4});
    d.draw_glyph(info("A"), {1, 0, 0, -1, 0, 10}, {0.012, 0, 0, 0.012, 1.5, 2});
    std::string err = testing::internal::GetCapturedStderr();
    ::unsetenv("ZANTOREL_TEXT_DEBUG");
    EXPECT_EQ(err,
              "NOUNICODE t3 [0.5, 0, 0, 0.5, 3, 4]\n"
              "ol A transform=[1, 0, 0, -1, 0, 10] glyph_transform=[0.012, 0, 0, 0.012, 1.5, 2]\n");
    testing::internal::CaptureStderr();
    d.draw_glyph(info("B"), {1, 0, 0, 1, 0, 0}, {0.01, 0, 0, 0.01, 0, 0});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TextDevice, ActualTextSpans) {
    // "fi" over the glyphs f and i on one baseline: one glyph covering both.
    TextDevice d;
    d.begin_marked_content(std::string_view("fi"));
    draw_word(d, "f", 100, 700);
    draw_word(d, "i", 105, 700);
    d.end_marked_content();
    ASSERT_EQ(d.glyphs.size(), 1u);
    EXPECT_EQ(d.glyphs[0].glyph.text, "fi");
    EXPECT_FLOAT_EQ(d.glyphs[0].glyph.box()[0], 100);
    EXPECT_FLOAT_EQ(d.glyphs[0].glyph.box()[2], 110);
    // The replacement keeps the glyphs' sense: bottom corners below the top ones.
    EXPECT_GT(d.glyphs[0].glyph.quad[1], d.glyphs[0].glyph.quad[7]);
    ASSERT_EQ(d.spans.size(), 1u);
    EXPECT_TRUE(d.spans[0].replaced);
    EXPECT_EQ(d.spans[0].covered.size(), 2u);

    // A UTF-16 ActualText is decoded; an empty one hides its glyphs.
    TextDevice e;
    e.begin_marked_content(std::string_view("\xFE\xFF\x00\x51", 4));
    draw_word(e, "ab", 0, 700);
    e.end_marked_content();
    e.begin_marked_content(std::string_view(""));
    draw_word(e, "hidden", 0, 600);
    e.end_marked_content();
    ASSERT_EQ(e.glyphs.size(), 1u);
    EXPECT_EQ(e.glyphs[0].glyph.text, "Q");
    EXPECT_EQ(e.spans.size(), 2u);
    EXPECT_FALSE(e.spans[1].replaced);

    // Glyphs in two directions keep their own texts.
    TextDevice r;
    r.begin_marked_content(std::string_view("xy"));
    draw_word(r, "a", 0, 700);
    draw_word(r, "b", 10, 700, 10, 90);
    r.end_marked_content();
    ASSERT_EQ(r.glyphs.size(), 2u);
    EXPECT_EQ(r.glyphs[0].glyph.text, "a");
    EXPECT_TRUE(r.spans.empty());

    // Nested spans: the inner ActualText is ignored, the outer EMC ends the span.
    TextDevice n;
    n.begin_marked_content(std::string_view("outer"));
    n.begin_marked_content(std::string_view("inner"));
    draw_word(n, "ab", 0, 700);
    n.end_marked_content();
    EXPECT_TRUE(n.open_span);
    n.begin_marked_content();
    n.end_marked_content();
    draw_word(n, "c", 10, 700);
    n.end_marked_content();
    EXPECT_FALSE(n.open_span);
    ASSERT_EQ(n.glyphs.size(), 1u);
    EXPECT_EQ(n.glyphs[0].glyph.text, "outer");

    // Unbalanced EMCs leave the depth at 0.
    TextDevice u;
    u.end_marked_content();
    u.end_marked_content();
    EXPECT_EQ(u.depth, 0u);
    u.begin_marked_content();
    EXPECT_EQ(u.depth, 1u);
}

TEST(TextPipeline, SpanDrawnAgainPlainlyAppearsOnce) {
    TextDevice d;
    draw_word(d, "Xa", 90, 700);
    d.begin_marked_content(std::string_view("fi"));
    draw_word(d, "f", 100, 700);
    draw_word(d, "i", 105, 700);
    d.end_marked_content();
    draw_word(d, "f", 100, 700);  // a second pass over the same text
    draw_word(d, "i", 105, 700);
    draw_word(d, "fi", 300, 500);  // the same letters elsewhere stay as they are
    PageText t = finish(std::move(d));
    EXPECT_EQ(t.full_text(), "Xafi\nfi");
    ASSERT_EQ(t.glyphs.size(), 5u);
    EXPECT_EQ(t.glyphs[2].text, "fi");
    EXPECT_EQ(t.glyphs[3].text, "f");
}

TEST(TextPipeline, DirectionsAndOrientations) {
    // Vertical lettering in the left margin next to body text, and a slanted caption.
    TextDevice d;
    draw_word(d, "Body", 100, 700);
    draw_word(d, "text", 130, 700);
    draw_word(d, "second", 100, 686);
    draw_word(d, "MARGIN", 30, 500, 10, 90);  // bottom to top, lower on the page
    draw_word(d, "slanted", 100, 300, 10, 30);
    PageText t = finish(std::move(d));
    EXPECT_EQ(t.full_text(), "Body text\nsecond\nslanted\nMARGIN");
    // Lines never decrease and every glyph is there once.
    EXPECT_EQ(t.glyphs.size(), 4u + 4 + 6 + 6 + 7);
    for (std::size_t i = 1; i < t.lines.size(); ++i) EXPECT_LE(t.lines[i - 1], t.lines[i]);

    // A word set along a circle reads as one line, placed by its position.
    TextDevice c;
    draw_word(c, "above", 100, 700);
    const std::string word = "CIRCLE";
    for (std::size_t i = 0; i < word.size(); ++i) {
        double a = 150.0 - 12.0 * static_cast<double>(i);  // degrees around (300, 400), radius 60
        double rad = a * std::numbers::pi / 180;
        double x = 300 + 60 * std::cos(rad), y = 400 + 60 * std::sin(rad);
        double dir = a - 90;  // tangent, clockwise
        double k = 0.01, cs = std::cos(dir * std::numbers::pi / 180), sn = std::sin(dir * std::numbers::pi / 180);
        c.draw_glyph(info(std::string(1, word[i])), kFlip, {k * cs, k * sn, -k * sn, k * cs, x, y});
    }
    draw_word(c, "below", 100, 200);
    PageText ct = finish(std::move(c));
    EXPECT_EQ(ct.full_text(), "above\nCIRCLE\nbelow");

    // A page rotated by 90 degrees: all text in one orientation class, same order.
    TextDevice r;
    const TextMatrix rot{0, 1, 1, 0, 0, 0};  // PDF (x, y) -> display (y, x): text runs downward
    double k = 0.01;
    std::string lines[] = {"first", "second"};
    for (int l = 0; l < 2; ++l) {
        double x = 100;
        for (char ch : lines[l]) {
            r.draw_glyph(info(std::string(1, ch)), rot, {k, 0, 0, k, x, 500.0 - 14 * l});
            x += 5;
        }
    }
    EXPECT_EQ(finish(std::move(r), 800, 600).full_text(), "first\nsecond");
}

TEST(TextPipeline, EmptyPageAndEmptySpanAtTheEnd) {
    TextDevice d;
    EXPECT_TRUE(finish(std::move(d)).glyphs.empty());
    TextDevice o;
    o.begin_marked_content(std::string_view("left open"));
    draw_word(o, "ab", 0, 700);
    PageText t = finish(std::move(o));
    EXPECT_EQ(t.full_text(), "left open");
}

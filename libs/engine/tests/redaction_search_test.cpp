// The page text as the redaction searches read it, and the glyphs a pattern matches.
#include <gtest/gtest.h>

#include "zantorel/engine/redaction_search.hpp"

namespace zantorel::engine {
namespace {

render::PageText page_of(std::vector<std::string> glyphs, std::vector<std::uint32_t> lines,
                         std::vector<std::uint8_t> space_before) {
    render::PageText text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        render::TextGlyph g;
        g.text = glyphs[i];
        g.quad = render::quad_of_box({float(10 * i), 0, float(10 * i + 8), 10});
        text.glyphs.push_back(g);
    }
    text.lines = std::move(lines);
    text.space_before = std::move(space_before);
    return text;
}

TEST(RedactionSearch, TheSequenceAndThePatternsGlyphs) {
    using redact::SearchPattern;
    struct Case {
        const char* what;
        render::PageText text;
        std::u32string sequence;
        std::vector<render::GlyphMatch> cards;
    };
    const Case cases[] = {
        {"a word break is a space", page_of({"4111", "1111", "1111", "1111"}, {0, 0, 0, 0}, {0, 1, 1, 1}),
         U"4111 1111 1111 1111", {{0, 4}}},
        {"a line break after a glyph's own space adds none",
         page_of({"4111 1111", " ", "1111 1111"}, {0, 0, 1}, {0, 0, 0}), U"4111 1111 1111 1111", {{0, 3}}},
        {"a tab inside a glyph is a space", page_of({"4111\t1111 1111 1111"}, {0}, {0}), U"4111 1111 1111 1111",
         {{0, 1}}},
        {"a glyph without a line is on another line than one with",
         page_of({"ab", "cd"}, {0}, {}), U"ab cd", {}},
        {"two glyphs without lines share one", page_of({"ab", "cd"}, {}, {}), U"abcd", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page_text_sequence(c.text).chars, c.sequence) << c.what;
        EXPECT_EQ(pattern_glyph_ranges(c.text, SearchPattern::CreditCards), c.cards) << c.what;
    }
    const render::PageText ssn = page_of({"SSN", "123-45-6789"}, {0, 0}, {0, 1});
    EXPECT_EQ(pattern_glyph_ranges(ssn, SearchPattern::SocialSecurityNumbers),
              (std::vector<render::GlyphMatch>{{1, 2}}));
}

TEST(RedactionSearch, QuadsUndoThePagesRotation) {
    // A US Letter page turned by 90 degrees shows 792 wide and 612 high.
    const PageRecord turned{{0, 0, 612, 792}, 792, 612, 90};
    // The displayed top-left corner is the page's lower-left: its x from the displayed y.
    const MatchQuad q = view_rect_to_quad(turned, {0, 0, 100, 20});
    double x0 = q[0], x1 = q[0], y0 = q[1], y1 = q[1];
    for (int i = 0; i < 4; ++i) {
        x0 = std::min(x0, q[2 * i]), x1 = std::max(x1, q[2 * i]);
        y0 = std::min(y0, q[2 * i + 1]), y1 = std::max(y1, q[2 * i + 1]);
    }
    EXPECT_NEAR(x0, 0, 1e-9);
    EXPECT_NEAR(x1, 20, 1e-9);
    EXPECT_NEAR(y0, 0, 1e-9);
    EXPECT_NEAR(y1, 100, 1e-9);
    const PageRecord upright{{0, 0, 612, 792}, 612, 792, 0};
    EXPECT_EQ(view_rect_to_quad(upright, {10, 20, 30, 40}), (MatchQuad{10, 772, 30, 772, 10, 752, 30, 752}));
}

}  // namespace
}  // namespace zantorel::engine

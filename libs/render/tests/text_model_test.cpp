// Page text queries and search folding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/render/page_text.hpp"
#include "zantorel/render/search_fold.hpp"
#include "zantorel/render/search_text.hpp"

using namespace zantorel::render;

namespace {

// Builds a page from "words": each entry is (text, x, y, line, space_before);
// every glyph is 10 wide and 10 high.
struct G {
    std::string text;
    float x, y;
    std::uint32_t line;
    bool space = false;
};

PageText page(std::initializer_list<G> gs) {
    PageText t;
    for (const auto& g : gs) {
        TextGlyph tg;
        tg.text = g.text;
        tg.quad = quad_of_box({g.x, g.y, g.x + 10, g.y + 10});
        t.glyphs.push_back(tg);
        t.lines.push_back(g.line);
        t.space_before.push_back(g.space ? 1 : 0);
    }
    return t;
}

// One glyph per character of each line's text; a space in the text becomes a
// word break before the next glyph.
PageText lines_of(std::initializer_list<std::string> rows) {
    PageText t;
    std::uint32_t line = 0;
    for (const auto& row : rows) {
        float x = 0;
        bool sp = false;
        for (char c : row) {
            if (c == ' ') {
                sp = true;
                x += 10;
                continue;
            }
            TextGlyph g;
            g.text = std::string(1, c);
            g.quad = quad_of_box({x, line * 20.0f, x + 10, line * 20.0f + 10});
            t.glyphs.push_back(g);
            t.lines.push_back(line);
            t.space_before.push_back(sp);
            sp = false;
            x += 10;
        }
        ++line;
    }
    return t;
}

}  // namespace

TEST(GlyphRecord, TextKeepsEveryByteInlineAndOutOfLine) {
    const std::string nul("a\0b", 3);
    const std::string fifteen(15, 'x'), sixteen(16, 'y'), long_text(300, 'z');
    for (const std::string& text : {std::string(), std::string("a"), std::string("\xEF\xAC\x83"), nul, fifteen,
                                    sixteen, long_text}) {
        SCOPED_TRACE(text.size());
        const GlyphText held(text);
        EXPECT_EQ(held.view(), text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());
        EXPECT_EQ(held.str(), text);
        GlyphText copy(held);
        EXPECT_EQ(copy, held);
        GlyphText moved(std::move(copy));
        EXPECT_EQ(moved.view(), text);
        // Reassignment across the inline limit, from itself and from its own bytes.
        for (const std::string& other : {std::string("q"), long_text}) {
            GlyphText t(text);
            t = other;
            EXPECT_EQ(t.view(), other);
            const GlyphText& itself = t;
            t = itself;
            EXPECT_EQ(t.view(), other);
            t = t.view().substr(1);
            EXPECT_EQ(t.view(), std::string_view(other).substr(1));
            t = std::move(moved);
            EXPECT_EQ(t.view(), text);
            moved = t;
        }
    }
    EXPECT_EQ(sizeof(TextGlyph), 56u);
}

TEST(GlyphRecord, BoxIsTheBoundsOfTheQuad) {
    TextGlyph upright;
    upright.quad = quad_of_box({1, 2, 3, 4});
    EXPECT_EQ(upright.box(), (TextRect{1, 2, 3, 4}));
    EXPECT_EQ(upright.quad, (std::array<float, 8>{1, 4, 3, 4, 3, 2, 1, 2}));
    TextGlyph turned;  // a quarter turn: the start lies at the top right
    turned.quad = {5, -1, 5, 7, -2, 7, -2, -1};
    EXPECT_EQ(turned.box(), (TextRect{-2, -1, 5, 7}));
}

TEST(SearchFold, FoldsCharacterByCharacter) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"\u0130stanbul", "istanbul"},
        {"\u0131stanbul", "istanbul"},
        {"ISTANBUL", "istanbul"},
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C3"},
        {"\u03BF\u03B4\u03BF\u03C2", "\u03BF\u03B4\u03BF\u03C3"},
        {"stra\u00DFe", "stra\u00DFe"},
        {"\u1E9E", "\u00DF"},
        {"123 \u4E2D\uFB01", "123 \u4E2D\uFB01"},
        {"\u212A", "k"},
        {"\u023A", "\u2C65"},
        {"E\u0301", "e\u0301"},
        {"A\xFF", "a\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(search_fold(c.in), c.out) << c.in;
    // Folding a concatenation equals concatenating the folded parts.
    EXPECT_EQ(search_fold("\u0130\u03A3K"), search_fold("\u0130") + search_fold("\u03A3") + search_fold("K"));
}

TEST(PageTextQueries, EmptyPageAnswersNothing) {
    PageText t;
    EXPECT_TRUE(t.range_rects(0, 10).empty());
    EXPECT_FALSE(t.glyph_near(1, 1));
    EXPECT_FALSE(t.line_at(0));
    EXPECT_FALSE(t.word_at(0));
    EXPECT_EQ(t.full_text(), "");
    EXPECT_TRUE(t.find_all("a", false, false).empty());
    EXPECT_TRUE(t.glyphs_in_rect({-1e9f, -1e9f, 1e9f, 1e9f}).empty());
    EXPECT_EQ(t.selection_text(std::vector<std::size_t>{0, 1}), "");
}

TEST(PageTextQueries, RectanglesFollowLinesAndConsecutiveIndices) {
    PageText t = page({{"a", 0, 0, 0}, {"b", 10, 0, 0}, {"c", 20, 0, 0}, {"d", 30, 0, 0}, {"e", 40, 0, 0},
                       {"f", 50, 0, 0}, {"g", 0, 20, 1}, {"h", 10, 20, 1}, {"i", 20, 20, 1}});
    auto r = t.range_rects(3, 9);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], (TextRect{30, 0, 60, 10}));
    EXPECT_EQ(r[1], (TextRect{0, 20, 30, 30}));
    EXPECT_TRUE(t.range_rects(5, 5).empty());
    EXPECT_EQ(t.range_rects(7, 100).size(), 1u);

    std::vector<std::size_t> idx{2, 3, 5};
    EXPECT_EQ(t.rects_for_glyphs(idx).size(), 2u);
    std::vector<std::size_t> cut{2, 100, 3};
    auto one = t.rects_for_glyphs(cut);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], (TextRect{20, 0, 30, 10}));

    // A NaN coordinate of a glyph does not spoil the run's rectangle.
    t.glyphs[4].quad[1] = t.glyphs[4].quad[3] = std::numeric_limits<float>::quiet_NaN();  // its bottom
    EXPECT_EQ(t.range_rects(3, 6)[0], (TextRect{30, 0, 60, 10}));
}

TEST(PageTextQueries, NearestGlyphWeighsVerticalDistance) {
    PageText t = page({{"a", 0, 0, 0}, {"b", 100, 100, 1}});
    EXPECT_EQ(t.glyph_near(5, 5), 0u);
    EXPECT_EQ(t.glyph_near(105, 105), 1u);
    // 1 above glyph a scores 3; 2 beside glyph b scores 2.
    PageText u = page({{"a", 0, 10, 0}, {"b", 22, 0, 0}});
    EXPECT_EQ(u.glyph_near(5, 9), 0u);  // inside-x, 1 above a: 3; 17 left of b and inside-y: 17
    EXPECT_EQ(u.glyph_near(34, 9), 1u);  // 2 right of b: 2; 24 right of a and inside: 24
    PageText v = page({{"a", 0, 10, 0}, {"b", 12, 0, 0}});
    // Point (5, 9): a scores 3 (1 above); b: 7 left, inside y: 7.
    EXPECT_EQ(v.glyph_near(5, 9), 0u);
    PageText w = page({{"a", 0, 10, 0}, {"b", 7, 0, 0}});
    // Point (5, 9): a 3; b: 2 left, inside y: 2 -> b wins.
    EXPECT_EQ(w.glyph_near(5, 9), 1u);
    // Equal scores: the earlier glyph wins.
    PageText same = page({{"a", 0, 0, 0}, {"b", 0, 0, 0}});
    EXPECT_EQ(same.glyph_near(50, 50), 0u);
}

TEST(PageTextQueries, LinesAndWords) {
    PageText t = lines_of({"ab cd", "ef"});
    EXPECT_EQ(t.line_at(1), (GlyphSpan{0, 3}));
    EXPECT_EQ(t.line_at(5), (GlyphSpan{4, 5}));
    EXPECT_FALSE(t.line_at(6));
    EXPECT_EQ(t.word_at(0), (GlyphSpan{0, 1}));
    EXPECT_EQ(t.word_at(3), (GlyphSpan{2, 3}));
    // The first glyph of a line starts its word although the glyph above is not blank.
    EXPECT_EQ(t.word_at(4), (GlyphSpan{4, 5}));
    EXPECT_FALSE(t.word_at(6));
    // A blank glyph ends a word but belongs to its own when asked for.
    PageText b = page({{"a", 0, 0, 0}, {" ", 10, 0, 0}, {"b", 20, 0, 0}});
    EXPECT_EQ(b.word_at(2), (GlyphSpan{2, 2}));
    EXPECT_EQ(b.word_at(1), (GlyphSpan{0, 1}));
}

TEST(PageTextQueries, TextBetweenUsesSpacesAndSingleLineFeeds) {
    PageText t = page({{"a", 0, 0, 0, true}, {"b", 10, 0, 0}, {"c", 30, 0, 0, true}, {"d", 0, 20, 7}});
    EXPECT_EQ(t.full_text(), "ab c\nd");
    EXPECT_EQ(t.text_between(2, 4), "c\nd");
    EXPECT_EQ(t.text_between(3, 1), "");
    EXPECT_EQ(t.text_between(0, 100), "ab c\nd");
}

TEST(PageTextQueries, FindMatchesAcrossBreaksAndWholeWords) {
    PageText t = lines_of({"a b", "c"});
    auto m = t.find_all("a  b", false, false);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], (GlyphMatch{0, 2}));
    EXPECT_EQ(t.find_all("b c", false, false), (std::vector<GlyphMatch>{{1, 3}}));
    // White space inside glyph texts counts as one space.
    PageText ws = page({{"a", 0, 0, 0}, {" \t ", 10, 0, 0}, {"b", 20, 0, 0}});
    EXPECT_EQ(ws.find_all(" A B ", false, false), (std::vector<GlyphMatch>{{0, 3}}));
    EXPECT_TRUE(ws.find_all(" A B ", true, false).empty());
    EXPECT_TRUE(ws.find_all(" \t", false, false).empty());
    EXPECT_TRUE(ws.find_all("", false, false).empty());

    PageText w = lines_of({"this is. (is) isle"});
    auto whole = w.find_all("is", false, true);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(w.text_between(whole[0].first, whole[0].second), "is");
    EXPECT_EQ(whole[0].first, 4u);
    EXPECT_EQ(w.find_all("is", false, false).size(), 4u);
    EXPECT_EQ(w.find("is", false, false, 1).size(), 1u);
    EXPECT_TRUE(w.find("is", false, false, 0).empty());

    // Matches do not overlap; a match inside a ligature glyph covers the glyph.
    PageText o = lines_of({"aaaa"});
    EXPECT_EQ(o.find_all("aa", false, false), (std::vector<GlyphMatch>{{0, 2}, {2, 4}}));
    PageText lig = page({{"o", 0, 0, 0}, {"\uFB01", 10, 0, 0}, {"n", 20, 0, 0}});
    lig.glyphs[1].text = "fi";
    EXPECT_EQ(lig.find_all("if", false, false).size(), 0u);
    EXPECT_EQ(lig.find_all("of", false, false), (std::vector<GlyphMatch>{{0, 2}}));
    // Folding: Turkish dotted capital I and final sigma.
    PageText tr = page({{"\u0130", 0, 0, 0}, {"\u03C2", 10, 0, 0}});
    EXPECT_EQ(tr.find_all("i\u03A3", false, false).size(), 1u);
}

TEST(PageTextQueries, TheSmallSearchTextFindsWhatThePageTextFinds) {
    PageText ws = page({{"a", 0, 0, 0}, {" \t ", 10, 0, 0}, {"B", 20, 0, 0}, {"", 30, 0, 0}, {"c", 40, 5, 1}});
    PageText lig = page({{"O", 0, 0, 0}, {"fi", 10, 0, 0}, {"n", 20, 0, 0, true}, {"\u0130", 30, 0, 0}, {"\u03C2", 40, 0, 0}});
    PageText accents = page({{"\u00C9", 0, 0, 0}, {"cole", 10, 0, 0}, {"Stra\u00DFe", 0, 30, 2, true}, {"\u05D0", 0, 60, 3}});
    const std::vector<PageText> pages{lines_of({"This is. (Is) isle", "AaAa bB", "end"}), ws, lig, accents, PageText{}};
    const std::vector<std::string> queries{"is", "IS", "a  b", "aa", "b c", " A B ", "of", "on", "i\u03A3",
                                           "\u00E9cole", "\u00C9COLE", "stra\u00DFe", "e s", "\u05D0", "", " "};
    for (const PageText& t : pages) {
        const SearchText small = search_text_of(t);
        for (const std::string& q : queries)
            for (bool case_sensitive : {false, true})
                for (bool whole : {false, true})
                    EXPECT_EQ(small.find_all(q, case_sensitive, whole), t.find_all(q, case_sensitive, whole))
                        << "query \"" << q << "\" of \"" << t.full_text() << "\", case " << case_sensitive << ", whole "
                        << whole;
    }
    // A hit's line top: the least top of its line's glyphs.
    const PageText two = page({{"a", 0, 4, 0}, {"b", 10, 2, 0}, {"c", 0, 30, 1}});
    const SearchText small = search_text_of(two);
    EXPECT_EQ(small.top_of(0), 2);
    EXPECT_EQ(small.top_of(1), 2);
    EXPECT_EQ(small.top_of(2), 30);
    EXPECT_EQ(search_text_of(PageText{}).top_of(0), 0);
    // Far smaller than the page text it came from.
    const PageText long_page = lines_of({std::string(2000, 'x'), std::string(2000, 'y')});
    EXPECT_LT(search_text_of(long_page).bytes() * 8, long_page.glyphs.size() * sizeof(TextGlyph));
}

TEST(PageTextQueries, GlyphsInRectangleTakeCentresOnTheEdge) {
    PageText t = page({{"a", 45, 75, 0}, {"b", 60, 100, 0}, {"c", 200, 200, 1}});
    auto a = t.glyphs_in_rect({100, 200, 50, 80});
    auto b = t.glyphs_in_rect({50, 80, 100, 200});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, (std::vector<std::size_t>{0, 1}));  // glyph a's centre (50, 80) is on the corner
}

TEST(PageTextQueries, SelectionTextMakesRowsAndColumns) {
    // A two-by-two table, selected column by column.
    PageText t = page({{"a", 0, 0, 0}, {"b", 100, 0, 1}, {"c", 0, 20, 2}, {"d", 100, 20, 3}});
    std::vector<std::size_t> sel{1, 3, 0, 2};
    EXPECT_EQ(t.selection_text(sel), "a\tb\nc\td");
    // Non-consecutive indices on one line are joined with a space.
    PageText l = lines_of({"abcd"});
    std::vector<std::size_t> gap{0, 1, 3};
    EXPECT_EQ(l.selection_text(gap), "ab d");
    // Hebrew words in one row read right to left.
    PageText h = page({{"\u05D0", 0, 0, 0}, {"\u05D1", 100, 0, 1}});
    std::vector<std::size_t> both{0, 1};
    EXPECT_EQ(h.selection_text(both), "\u05D1\t\u05D0");
    // Rotated text: one line per group in selection order.
    PageText r = page({{"x", 0, 0, 0}, {"y", 0, 100, 1}});
    r.glyphs[0].sin = 1.0f;
    std::vector<std::size_t> rsel{1, 0};
    EXPECT_EQ(r.selection_text(rsel), "y\nx");
}

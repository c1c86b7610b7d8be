// Assembly of glyph groups into lines and reading order.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/text_assembly.hpp"
#include "text/text_unicode.hpp"

using namespace zantorel::render;

namespace {

struct Page {
    std::vector<std::string> texts;  // owns the item texts
    std::vector<std::array<float, 4>> boxes;

    // Glyphs of a word, one per UTF-8 character, `w` wide and `h` high.
    void word(std::string_view s, float x, float y, float w = 6, float h = 10) {
        std::size_t pos = 0;
        while (pos < s.size()) {
            std::size_t start = pos;
            textu::next_char(s, pos);
            glyph(std::string(s.substr(start, pos - start)), x, y, w, h);
            x += w;
        }
    }
    void glyph(std::string t, float x, float y, float w = 6, float h = 10) {
        texts.push_back(std::move(t));
        boxes.push_back({x, y, x + w, y + h});
    }
    std::vector<TextItem> items() const {
        std::vector<TextItem> out;
        for (std::size_t i = 0; i < texts.size(); ++i) out.push_back(TextItem{texts[i], boxes[i]});
        return out;
    }
    // The assembled text: lines separated by line feeds, word breaks by spaces.
    std::string text() const {
        auto its = items();
        TextOrder o = assemble_text(its);
        EXPECT_EQ(o.order.size(), o.line_of.size());
        EXPECT_EQ(o.order.size(), o.space_before.size());
        std::string s;
        for (std::size_t j = 0; j < o.order.size(); ++j) {
            if (j > 0) {
                if (o.line_of[j] != o.line_of[j - 1]) s += "\n";
                else if (o.space_before[j]) s += " ";
            }
            if (j == 0 || o.line_of[j] != o.line_of[j - 1]) {
                EXPECT_FALSE(o.space_before[j]) << "a line starts with a word break";
            }
            s += texts[o.order[j]];
        }
        return s;
    }
};

}  // namespace

TEST(TextAssembly, EmptyAndSingleItem) {
    Page p;
    EXPECT_TRUE(assemble_text(p.items()).order.empty());
    auto b = build_text_lines(p.items());
    EXPECT_TRUE(b.kept.empty() && b.lines.empty());
    p.glyph("a", 0, 0);
    b = build_text_lines(p.items());
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_EQ(b.lines[0].end - b.lines[0].first, 1u);
    EXPECT_EQ(p.text(), "a");
}

TEST(TextAssembly, OverprintsKeepTheFirstDrawing) {
    Page p;
    p.word("ab", 0, 0);
    p.glyph("b", 6.5f, 0.3f);  // simulated bold of b: dropped
    p.glyph("x", 6.2f, 0.1f);  // another text at the same place: stays
    auto b = build_text_lines(p.items());
    EXPECT_EQ(b.kept, (std::vector<std::size_t>{0, 1, 3}));

    // A thin glyph gets 0.2 h as horizontal tolerance; a normal one the smaller
    // of half its width and 0.2 h.
    Page t;
    t.glyph("|", 0, 0, 0.2f);
    t.glyph("|", 1.9f, 0, 0.2f);  // within 2: dropped
    t.glyph("m", 20, 0, 2);
    t.glyph("m", 21.1f, 0, 2);  // half width is 1: kept
    EXPECT_EQ(build_text_lines(t.items()).kept, (std::vector<std::size_t>{0, 2, 3}));

    // A copy five drawings later is out of reach of the look-back.
    Page f;
    f.word("abcde", 0, 0);
    f.glyph("a", 0, 0);
    EXPECT_EQ(build_text_lines(f.items()).kept.size(), 6u);
}

TEST(TextAssembly, RepeatedDrawingOfAWordIsDropped) {
    Page p;
    p.word("hello", 0, 0);
    p.word("hello", 0.5f, 0.2f);
    auto b = build_text_lines(p.items());
    EXPECT_EQ(b.lines.size(), 1u);
    EXPECT_EQ(p.text(), "hello");

    // The copy lies across a grid-cell border from the original: still found.
    Page q;
    q.word("world", 1.99f, 0);
    q.word("world", 2.01f, 0);
    EXPECT_EQ(q.text(), "world");
}

TEST(TextAssembly, FragmentsOfOneLineMerge) {
    Page p;
    p.word("left", 0, 0);
    p.word("below", 0, 30);
    p.word("right", 30, 0.5f);  // drawn last, belongs to the first line
    auto b = build_text_lines(p.items());
    ASSERT_EQ(b.lines.size(), 2u);
    ASSERT_TRUE(b.lines[0].merged);
    EXPECT_EQ(b.lines[0].merged->size(), 1u);
    EXPECT_EQ(p.text(), "left right\nbelow");

    // A much larger size on the same baseline stays a line of its own (the
    // ratio test is made in both list orders, so only a ratio of more than
    // 1 / 0.65 keeps the two apart).
    Page s;
    s.word("small", 0, 10);
    s.word("other", 0, 100);
    s.word("BIG", 32, 4, 8, 16);
    EXPECT_EQ(build_text_lines(s.items()).lines.size(), 3u);
    Page t;
    t.word("small", 0, 10);
    t.word("other", 0, 100);
    t.word("BIG", 32, 6.5f, 8, 13.5f);
    EXPECT_EQ(build_text_lines(t.items()).lines.size(), 2u);
}

// The plain restarting scan, for comparison with the indexed one.
static std::vector<TextLine> naive_merge(std::vector<TextLine> lines) {
    auto centre = [](const TextLine& l) { return (l.box[1] + l.box[3]) * 0.5f; };
    for (;;) {
        bool merged = false;
        for (std::size_t a = 0; a < lines.size() && !merged; ++a) {
            for (std::size_t b = 0; b < lines.size() && !merged; ++b) {
                if (a == b) continue;
                float m = std::min(lines[a].tallest, lines[b].tallest);
                if (!(std::fabs(centre(lines[a]) - centre(lines[b])) < 0.3f * m)) continue;
                if (!(std::fabs(lines[a].tallest / lines[b].tallest - 1.0f) < 0.35f)) continue;
                float gap = std::max(lines[b].box[0] - lines[a].box[2], lines[a].box[0] - lines[b].box[2]);
                if (!(gap < 1.2f * m)) continue;
                TextLine lb = lines[b];
                TextLine& la = lines[a];
                la.box = {std::min(la.box[0], lb.box[0]), std::min(la.box[1], lb.box[1]),
                          std::max(la.box[2], lb.box[2]), std::max(la.box[3], lb.box[3])};
                la.tallest = std::max(la.tallest, lb.tallest);
                if (!la.merged) la.merged.emplace();
                la.merged->emplace_back(lb.first, lb.end);
                if (lb.merged) la.merged->insert(la.merged->end(), lb.merged->begin(), lb.merged->end());
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(b));
                merged = true;
            }
        }
        if (!merged) return lines;
    }
}

TEST(TextAssembly, IndexedFragmentMergeMatchesThePlainScan) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // Short words scattered over a few baselines in random drawing order,
        // with random sizes: many fragments, chains of merges.
        Page p;
        int words = 5 + static_cast<int>(rng() % 40);
        std::uniform_real_distribution<float> xs(0, 300), jitter(-1.5f, 1.5f), size(8, 14);
        for (int w = 0; w < words; ++w) {
            float h = size(rng);
            float y = static_cast<float>(rng() % 4) * 12.0f + jitter(rng);
            p.word(std::string(1 + rng() % 3, static_cast<char>('a' + rng() % 26)), xs(rng), y, h * 0.6f, h);
        }
        auto items = p.items();
        auto built = build_text_lines(items);
        // The lines before merging are the spans of the result (own and merged),
        // in the order of their first kept position.
        std::vector<TextLine> fragments;
        for (const auto& l : built.lines) {
            std::vector<std::pair<std::size_t, std::size_t>> spans{{l.first, l.end}};
            if (l.merged) spans.insert(spans.end(), l.merged->begin(), l.merged->end());
            for (auto [f, e] : spans) {
                TextLine t;
                t.first = f;
                t.end = e;
                t.box = items[built.kept[f]].box;
                t.tallest = 0;
                for (std::size_t q = f; q < e; ++q) {
                    const auto& bx = items[built.kept[q]].box;
                    t.box = {std::min(t.box[0], bx[0]), std::min(t.box[1], bx[1]), std::max(t.box[2], bx[2]),
                             std::max(t.box[3], bx[3])};
                    t.tallest = std::max(t.tallest, std::max(bx[3] - bx[1], 0.1f));
                }
                fragments.push_back(t);
            }
        }
        std::sort(fragments.begin(), fragments.end(), [](const TextLine& a, const TextLine& b) { return a.first < b.first; });
        auto expected = naive_merge(fragments);
        ASSERT_EQ(expected.size(), built.lines.size()) << "round " << round;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].first, built.lines[i].first) << "round " << round;
            EXPECT_EQ(expected[i].merged.has_value(), built.lines[i].merged.has_value());
            if (expected[i].merged && built.lines[i].merged) {
                EXPECT_EQ(*expected[i].merged, *built.lines[i].merged);
            }
            EXPECT_EQ(expected[i].box, built.lines[i].box);
        }
    }
}

TEST(TextAssembly, ColumnsAndHeadings) {
    Page p;
    p.word("Title", 0, 0);
    // Right column starts higher than the left one.
    for (int i = 0; i < 4; ++i) p.word("right" + std::to_string(i), 200, 20 + 12.0f * i);
    for (int i = 0; i < 4; ++i) p.word("left" + std::to_string(i), 0, 26 + 12.0f * i);
    EXPECT_EQ(p.text(), "Title\nleft0\nleft1\nleft2\nleft3\nright0\nright1\nright2\nright3");
}

TEST(TextAssembly, SpacesFromTheGapDistribution) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, float>> glyphs;  // text and x; width 6, height 10
        std::string expected;
    } cases[] = {
        {"words", {{"a", 0}, {"b", 6}, {"c", 12}, {"d", 20}, {"e", 26}, {"f", 32}, {"g", 40}}, "abc def g"},
        {"even letters", {{"a", 0}, {"b", 10}, {"c", 20}, {"d", 30}}, "abcd"},
        {"single", {{"a", 0}}, "a"},
        {"blank glyph", {{"a", 0}, {"b", 6}, {" ", 12}, {"c", 20}, {"d", 26}}, "ab cd"},
        {"cjk close", {{"\u4E2D", 0}, {"\u6587", 6}, {"\u5B57", 16}, {"\u5B57", 26}}, "\u4E2D\u6587\u5B57\u5B57"},
        {"cjk far", {{"\u4E2D", 0}, {"\u6587", 6}, {"\u5B57", 12}, {"\u5B57", 24}}, "\u4E2D\u6587\u5B57 \u5B57"},
        {"thai", {{"\u0E01", 0}, {"\u0E02", 6}, {"\u0E03", 12}, {"\u0E04", 17.5f}, {"x", 23.5f}}, "\u0E01\u0E02\u0E03\u0E04x"},
        // The equal gaps of a dot leader would set the threshold above the word gap.
        {"leader",
         {{"a", 0}, {"b", 6}, {"c", 14}, {"d", 20}, {".", 30}, {".", 40}, {".", 50}, {".", 60}, {".", 70}, {".", 80},
          {".", 90}, {"1", 100}, {"7", 106}},
         "ab cd . . . . . . . 17"},
        // Three dots are no leader: the line keeps the plain rule.
        {"three dots", {{"a", 0}, {"b", 6}, {"c", 14}, {"d", 20}, {".", 30}, {".", 40}, {".", 50}}, "abcd . . ."},
        // A leader never raises the threshold: touching underscores keep their gaps in the statistic.
        {"touching leader",
         {{"2", 0}, {"4", 6}, {"%", 18}, {"_", 30}, {"_", 36}, {"_", 42}, {"_", 48}, {"_", 54}},
         "24 % _____"},
        {"leader alone", {{".", 0}, {".", 10}, {".", 20}, {".", 30}, {".", 40}}, "....."},
    };
    for (const auto& c : cases) {
        Page p;
        for (const auto& [t, x] : c.glyphs) p.glyph(t, x, 0);
        EXPECT_EQ(p.text(), c.expected) << c.name;
    }
}

// Words 10 high placed 0.2 of their height apart beside a glyph twice as tall on the
// same baseline (the cells reach a fifth of their height below it): the tall glyph does
// not raise the gap that breaks the small words.
TEST(TextAssembly, SmallWordsBesideATallGlyphKeepTheirGaps) {
    Page p;
    p.glyph("T", 0, -6, 12, 20);
    for (const auto& [t, x] : std::vector<std::pair<std::string, float>>{
             {"a", 14}, {"b", 20}, {"c", 28}, {"d", 34}, {"e", 42}})
        p.glyph(t, x, 2);
    EXPECT_EQ(p.text(), "T ab cd e");
}

TEST(TextAssembly, RightToLeftRunsComeOutInLogicalOrder) {
    Page p;
    // Visual order on the page: a b c, then the second Hebrew word, a blank,
    // the first Hebrew word (each word drawn left to right as seen).
    p.word("abc", 0, 0);
    p.glyph("\u05D3", 30, 0);  // second word, visually left: dalet gimel
    p.glyph("\u05D2", 36, 0);
    p.glyph(" ", 42, 0);
    p.glyph("\u05D1", 48, 0);  // first word: bet alef
    p.glyph("\u05D0", 54, 0);
    EXPECT_EQ(p.text(), "abc \u05D0\u05D1 \u05D2\u05D3");

    // A Latin glyph between two Hebrew words ends the run.
    Page q;
    q.glyph("\u05D1", 0, 0);
    q.glyph("\u05D0", 6, 0);
    q.glyph("x", 12, 0);
    q.glyph("\u05D3", 18, 0);
    q.glyph("\u05D2", 24, 0);
    EXPECT_EQ(q.text(), "\u05D0\u05D1x\u05D2\u05D3");
}

TEST(TextAssembly, OverlappingCopiesStayApartAndMarksFollowTheirBase) {
    // A line drawn twice, the copy offset by more than the copy tolerances.
    Page p;
    p.word("abcd", 0, 0);
    p.word("wxyz", 60, 30);  // another line in between in drawing order
    p.word("abcd", 3, 0.5f);
    EXPECT_EQ(p.text(), "abcd abcd\nwxyz");

    // A fragment of zero-width marks merges in by x0 after its base glyph.
    Page m;
    m.word("ea", 0, 0);
    m.word("zz", 0, 40);
    m.glyph("\u0301", 3, 0, 0.0f);
    EXPECT_EQ(m.text(), "e\u0301a\nzz");
}

TEST(TextAssembly, ThousandsOfFragmentsOnOneBaseline) {
    // Glyphs drawn in a scattered order: each one jumps far from the previous
    // one and starts a line of its own; fragment merging must join all of them
    // back into one line in left-to-right order.
    Page p;
    const std::size_t n = 3000;
    std::vector<std::size_t> drawn_at(n);  // drawing index of the glyph at slot x
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t slot = (k * 1009) % n;
        drawn_at[slot] = k;
        p.glyph(std::string(1, static_cast<char>('a' + slot % 26)), 6.0f * static_cast<float>(slot), 0);
    }
    auto items = p.items();
    auto built = build_text_lines(items);
    ASSERT_EQ(built.lines.size(), 1u);
    TextOrder o = assemble_text(items);
    ASSERT_EQ(o.order.size(), n);
    for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(o.order[j], drawn_at[j]) << j;
}

TEST(TextAssembly, BadGeometryNeverBreaksTheResult) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Page p;
    p.word("ok", 0, 0);
    p.glyph("n", nan, 0);
    p.glyph("m", 0, nan);
    p.glyph("i", inf, -inf);
    p.glyph("j", -inf, inf);
    p.word("fine", 0, 20);
    p.glyph("z", nan, nan, nan, nan);
    auto items = p.items();
    TextOrder o = assemble_text(items);
    // Every item is kept exactly once and line numbers never decrease.
    std::vector<std::size_t> sorted = o.order;
    std::sort(sorted.begin(), sorted.end());
    auto built = build_text_lines(items);
    EXPECT_EQ(sorted, built.kept);
    for (std::size_t j = 1; j < o.line_of.size(); ++j) EXPECT_LE(o.line_of[j - 1], o.line_of[j]);
}

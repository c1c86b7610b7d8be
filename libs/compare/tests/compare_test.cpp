#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <fstream>
#include <random>
#include <sstream>

#include "zantorel/testing/run_tool.hpp"
#include "zantorel/compare/compare.hpp"

namespace zantorel::compare {
namespace {

using ::testing::Test;

// Words laid out on one line each 10 units wide with a gap of 2, 10 units high; a "/"
// in the text starts the next line.
std::vector<CompareWord> words(std::string_view text, std::uint32_t page = 0) {
    std::vector<CompareWord> out;
    double x = 0, y = 700;
    std::istringstream in{std::string(text)};
    for (std::string w; in >> w;) {
        if (w == "/") {
            x = 0, y -= 14;
            continue;
        }
        out.push_back({w, page, x, y, x + 10, y + 10});
        x += 12;
    }
    return out;
}

std::string texts(const Comparison& c) {
    std::string out;
    for (const Change& ch : c.changes)
        out += "[" + std::string(kind_name(ch.kind)) + " '" + ch.old_side.text + "'>'" + ch.new_side.text + "' p" +
               std::to_string(ch.old_side.page) + "/" + std::to_string(ch.new_side.page) + "]";
    return out;
}

std::vector<DiffOp> script_of(const std::vector<Token>& a, const std::vector<Token>& b) {
    std::vector<DiffOp> out;
    diff_sequences(a, b, out, 0);
    return out;
}

// Replaying a script consumes every token of both sequences once, and equal steps
// pair equal tokens.
void expect_consistent(const std::vector<Token>& a, const std::vector<Token>& b, const std::vector<DiffOp>& s) {
    std::size_t i = 0, j = 0;
    for (DiffOp op : s) {
        if (op == DiffOp::Equal) {
            ASSERT_LT(i, a.size());
            ASSERT_LT(j, b.size());
            ASSERT_EQ(a[i++], b[j++]);
        } else if (op == DiffOp::Delete) {
            ASSERT_LT(i++, a.size());
        } else {
            ASSERT_LT(j++, b.size());
        }
    }
    EXPECT_EQ(i, a.size());
    EXPECT_EQ(j, b.size());
}

std::size_t edits(const std::vector<DiffOp>& s) {
    return static_cast<std::size_t>(std::ranges::count_if(s, [](DiffOp op) { return op != DiffOp::Equal; }));
}

TEST(CompareTexts, ChangesByKindAndText) {
    struct Case {
        std::string_view old_text, new_text, expected;
    };
    const Case cases[] = {
        {"a b c", "a b c", ""},
        {"a b c", "a B c", "[Replaced 'b'>'B' p0/0]"},
        {"a b c", "a x c y", "[Replaced 'b'>'x' p0/0][Inserted ''>'y' p0/0]"},
        {"a b c d", "a c", "[Deleted 'b'>'' p0/0][Deleted 'd'>'' p0/0]"},
        {"a b c d", "a x y d", "[Replaced 'b c'>'x y' p0/0]"},
        {"one two three", "one two", "[Deleted 'three'>'' p0/0]"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const auto o = words(c.old_text), n = words(c.new_text);
        const Comparison r = compare_texts(o, n);
        EXPECT_EQ(texts(r), c.expected) << c.old_text << " / " << c.new_text;
        EXPECT_EQ(r.old_word_count, o.size());
        EXPECT_EQ(r.new_word_count, n.size());
    }
}

TEST(CompareTexts, AnchorsMarkWhereASideHasNoWords) {
    // Into an empty old document: no anchor, page 0.
    const auto added = words("x y", 3);
    Comparison r = compare_texts({}, added);
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].kind, ChangeKind::Inserted);
    EXPECT_EQ(r.changes[0].new_side.text, "x y");
    EXPECT_EQ(r.changes[0].new_side.page, 3u);
    EXPECT_FALSE(r.changes[0].old_side.anchor);
    EXPECT_EQ(r.changes[0].old_side.page, 0u);
    EXPECT_FALSE(r.changes[0].new_side.anchor);

    // Between two words: the old side's anchor is the word after the insertion point.
    auto old_words = words("a c");
    old_words[1].page = 2;
    r = compare_texts(old_words, words("a b c"));
    ASSERT_EQ(r.changes.size(), 1u);
    ASSERT_TRUE(r.changes[0].old_side.anchor);
    EXPECT_EQ(*r.changes[0].old_side.anchor, (Box{12, 700, 22, 710}));
    EXPECT_EQ(r.changes[0].old_side.page, 2u);
    EXPECT_TRUE(r.changes[0].old_side.areas.empty());
    EXPECT_EQ(r.changes[0].new_side.areas, (std::vector<Box>{{12, 700, 22, 710}}));

    // After the last word: the last old word.
    r = compare_texts(words("a b"), words("a b c"));
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(*r.changes[0].old_side.anchor, (Box{12, 700, 22, 710}));
}

TEST(CompareTexts, AreasFollowLinePieces) {
    struct Case {
        std::vector<CompareWord> run;
        std::vector<Box> expected;
    };
    const Case cases[] = {
        // One line with small gaps: one area.
        {words("p q r"), {{0, 700, 34, 710}}},
        // A word on the next line starts a new area.
        {words("p q / r"), {{0, 700, 22, 710}, {0, 686, 10, 696}}},
        // Starting left of the area by more than 1.
        {{{"p", 0, 10, 0, 20, 10}, {"q", 0, 8.5, 0, 12, 10}}, {{10, 0, 20, 10}, {8.5, 0, 12, 10}}},
        // By 1 exactly still joins.
        {{{"p", 0, 10, 0, 20, 10}, {"q", 0, 9, 0, 12, 10}}, {{9, 0, 20, 10}}},
        // Twice the height away (at least 8 units for short words) starts a new area.
        {{{"p", 0, 0, 0, 10, 2}, {"q", 0, 18, 0, 20, 2}}, {{0, 0, 10, 2}, {18, 0, 20, 2}}},
        {{{"p", 0, 0, 0, 10, 2}, {"q", 0, 17.9, 0, 20, 2}}, {{0, 0, 20, 2}}},
    };
    for (const Case& c : cases) {
        const Comparison r = compare_texts({}, c.run);
        ASSERT_EQ(r.changes.size(), 1u);
        EXPECT_EQ(r.changes[0].new_side.areas, c.expected);
    }
}

TEST(DiffSequences, LongMiddlesAreCutOrReplacedWhole) {
    // Over 3000 tokens with no token unique to both middles: one replacement.
    std::vector<Token> a(1600), b(1600);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = i % 2, b[i] = 2 + i % 2;
    std::vector<DiffOp> s = script_of(a, b);
    EXPECT_EQ(s, [&] {
        std::vector<DiffOp> whole(1600, DiffOp::Delete);
        whole.insert(whole.end(), 1600, DiffOp::Insert);
        return whole;
    }());
    std::vector<CompareWord> ow, nw;
    for (Token t : a) ow.push_back({std::to_string(t)});
    for (Token t : b) nw.push_back({std::to_string(t)});
    const Comparison r = compare_texts(ow, nw);
    ASSERT_EQ(r.changes.size(), 1u);
    EXPECT_EQ(r.changes[0].kind, ChangeKind::Replaced);

    // A long middle with unique tokens is cut at them, and one edit stays one edit.
    std::vector<Token> c(5000), d;
    std::iota(c.begin(), c.end(), 0);
    d = c;
    d[10] = 99999;
    d[4990] = 99998;
    s = script_of(c, d);
    expect_consistent(c, d, s);
    EXPECT_EQ(edits(s), 4u);
}

TEST(DiffSequences, TiesTakeTheDeletionFirst) {
    EXPECT_EQ(script_of({1}, {2}), (std::vector<DiffOp>{DiffOp::Delete, DiffOp::Insert}));
    EXPECT_EQ(script_of({1, 2}, {2, 1}), (std::vector<DiffOp>{DiffOp::Delete, DiffOp::Equal, DiffOp::Insert}));
    EXPECT_EQ(script_of({}, {}), std::vector<DiffOp>{});
}

// The scripts are minimal: on middles the search covers, their edits are as many as
// GNU diff's --minimal output of the same tokens one to a line.
TEST(DiffSequences, AsManyEditsAsGnuDiffMinimal) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(testing::have_tool("diff"));
    const fs::path dir = fs::temp_directory_path() / ("zt-compare-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        std::vector<Token> a(40 + rng() % 1200);
        for (Token& t : a) t = rng() % (round % 2 ? 6 : 400);
        std::vector<Token> b;
        for (Token t : a) {
            const unsigned roll = rng() % 100;
            if (roll < 5) continue;
            if (roll < 10) b.push_back(rng() % 400);
            b.push_back(t);
        }
        const std::vector<DiffOp> s = script_of(a, b);
        expect_consistent(a, b, s);
        const auto write = [&](const fs::path& p, const std::vector<Token>& v) {
            std::ofstream out(p);
            for (Token t : v) out << t << '\n';
        };
        write(dir / "a", a);
        write(dir / "b", b);
        const testing::RunResult diff = testing::run_tool(
            "diff --minimal " + (dir / "a").string() + " " + (dir / "b").string() + " | grep -c '^[<>]'");
        EXPECT_EQ(std::stoul(diff.output), edits(s)) << "round " << round;
    }
    fs::remove_all(dir);
}

TEST(CompareReport, WordForWord) {
    Comparison none;
    EXPECT_EQ(none.report_text("old.pdf", "new.pdf"),
              "Compare Report\n\nOld file: old.pdf\nNew file: new.pdf\n\n0 changes: 0 replaced, 0 inserted, 0 "
              "deleted.\n\nThe documents' text is identical.\n");

    const Comparison one = compare_texts({}, words("hello"));
    EXPECT_EQ(one.report_text("a b", "Ünïcode"),
              "Compare Report\n\nOld file: a b\nNew file: Ünïcode\n\n1 changes: 0 replaced, 1 inserted, 0 "
              "deleted.\n\n1. Inserted (old page 1, new page 1)\n   New: hello\n");

    const Comparison three = compare_texts(words("a b c d e", 1), words("a x c e", 4));
    EXPECT_EQ(three.report_text("o", "n"),
              "Compare Report\n\nOld file: o\nNew file: n\n\n2 changes: 1 replaced, 0 inserted, 1 deleted.\n"
              "\n1. Replaced (old page 2, new page 5)\n   Old: b\n   New: x\n"
              "\n2. Deleted (old page 2, new page 5)\n   Old: d\n");
    EXPECT_EQ(three.count_of(ChangeKind::Replaced), 1u);
    EXPECT_EQ(three.count_of(ChangeKind::Inserted), 0u);
}

TEST(ChangeKinds, NamesAndColours) {
    EXPECT_EQ(kind_name(ChangeKind::Inserted), "Inserted");
    EXPECT_EQ(kind_name(ChangeKind::Deleted), "Deleted");
    EXPECT_EQ(kind_name(ChangeKind::Replaced), "Replaced");
    EXPECT_EQ(kind_color_bytes(ChangeKind::Inserted), (Rgb8{51, 191, 76}));
    EXPECT_EQ(kind_color_bytes(ChangeKind::Deleted), (Rgb8{229, 63, 63}));
    EXPECT_EQ(kind_color_bytes(ChangeKind::Replaced), (Rgb8{51, 114, 242}));
}

struct Image {
    std::uint32_t width, height;
    std::vector<std::uint8_t> pixels;
    Image(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(std::size_t{w} * h * 4, 200) {}
    std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return pixels.data() + (std::size_t{y} * width + x) * 4; }
    ImageView view() const { return {pixels, width, height}; }
};

TEST(CompareRasters, BoxesOfChangedCells) {
    struct Case {
        std::string_view name;
        std::uint32_t width;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> changed;
        std::vector<PixelBox> expected;
    };
    const Case cases[] = {
        {"identical", 40, {}, {}},
        {"one pixel", 40, {{13, 5}}, {{8, 0, 16, 8}}},
        {"cells two apart", 40, {{0, 0}, {16, 0}}, {{0, 0, 24, 8}}},
        {"cells three apart", 40, {{0, 0}, {24, 0}}, {{0, 0, 8, 8}, {24, 0, 32, 8}}},
        {"diagonal", 40, {{0, 0}, {16, 16}}, {{0, 0, 24, 24}}},
        {"narrow last column", 20, {{19, 0}}, {{16, 0, 20, 8}}},
    };
    for (const Case& c : cases) {
        Image first(c.width, 24), second(c.width, 24);
        for (auto [x, y] : c.changed) first.at(x, y)[1] = 0;
        EXPECT_EQ(compare_page_rasters(first.view(), second.view(), 24), c.expected) << c.name;
    }
}

TEST(CompareRasters, ToleranceChannelsAndSizes) {
    Image first(16, 16), second(16, 16);
    for (int ch = 0; ch < 3; ++ch) first.at(3, 3)[ch] = 200 + 24;
    first.at(3, 3)[3] = 0;  // the fourth byte never counts
    EXPECT_TRUE(compare_page_rasters(first.view(), second.view(), 24).empty());
    first.at(3, 3)[2] = 200 + 25;
    EXPECT_EQ(compare_page_rasters(first.view(), second.view(), 24), (std::vector<PixelBox>{{0, 0, 8, 8}}));

    EXPECT_TRUE(compare_page_rasters({{}, 0, 16}, second.view(), 24).empty());
    EXPECT_TRUE(compare_page_rasters(first.view(), {{}, 16, 0}, 24).empty());

    // A short buffer: the missing pixels count as equal.
    const ImageView cut{std::span(second.pixels).first(16 * 4 * 2), 16, 16};
    EXPECT_EQ(compare_page_rasters(first.view(), cut, 24), (std::vector<PixelBox>{}));

    // The first image twice as wide: pixel 21 of it meets pixel 10 of the second.
    Image wide(32, 8), narrow(16, 8);
    narrow.at(10, 2)[0] = 0;
    EXPECT_EQ(compare_page_rasters(wide.view(), narrow.view(), 24), (std::vector<PixelBox>{{16, 0, 24, 8}}));

    // Sides that are not whole cells: a change in the last, narrow cell of the last row
    // counts, a change beside an equal cell of the same row too, a fourth byte not.
    Image odd(61, 37), odd_changed(61, 37);
    odd_changed.at(60, 36)[1] = 100;
    odd_changed.at(20, 5)[0] = 100;
    odd_changed.at(0, 0)[3] = 7;
    EXPECT_EQ(compare_page_rasters(odd.view(), odd_changed.view(), 24),
              (std::vector<PixelBox>{{16, 0, 24, 8}, {56, 32, 61, 37}}));
}

}  // namespace
}  // namespace zantorel::compare

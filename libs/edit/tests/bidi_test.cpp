// Bidirectional text order: the classes and segments, the run finders, the base
// direction and both conversions between logical and visual order.
#include <gtest/gtest.h>

#include "zantorel/edit/bidi.hpp"

namespace zantorel::edit {
namespace {

// Segments from class letters: R a Hebrew letter, L a Latin one, D a digit, N a space.
std::vector<BidiSegment> segments_of(std::string_view classes) {
    std::vector<BidiSegment> out;
    for (char c : classes) {
        switch (c) {
            case 'R': out.push_back({"\u05D0", BidiClass::RightToLeft}); break;
            case 'L': out.push_back({"a", BidiClass::LeftToRight}); break;
            case 'D': out.push_back({"1", BidiClass::Digit}); break;
            default: out.push_back({" ", BidiClass::Neutral}); break;
        }
    }
    return out;
}

using Ranges = std::vector<SegmentRange>;

TEST(BidiClasses, DigitsComeFirstAndMarksJoinTheirBase) {
    EXPECT_EQ(bidi_class_of(U'\u0663'), BidiClass::Digit);  // Arabic-Indic three
    EXPECT_EQ(bidi_class_of(U'\u06F5'), BidiClass::Digit);
    EXPECT_EQ(bidi_class_of(U'\u05D0'), BidiClass::RightToLeft);
    EXPECT_EQ(bidi_class_of(U'\u0628'), BidiClass::RightToLeft);
    EXPECT_EQ(bidi_class_of(U'é'), BidiClass::LeftToRight);
    EXPECT_EQ(bidi_class_of(U'\u3042'), BidiClass::LeftToRight);  // hiragana a is alphabetic
    EXPECT_EQ(bidi_class_of(U'-'), BidiClass::Neutral);
    EXPECT_FALSE(is_rtl_char(U'\u0660'));

    // Bet with a dagesh and a qamats: one segment; a mark at the start stands alone.
    const auto segments = bidi_segments("\u05D1\u05BC\u05B8x");
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (BidiSegment{"\u05D1\u05BC\u05B8", BidiClass::RightToLeft}));
    const auto leading = bidi_segments("\u05B0\u05D0");
    ASSERT_EQ(leading.size(), 2u);
    EXPECT_EQ(leading[0].kind, BidiClass::RightToLeft);
}

TEST(BidiFinders, RunsOfEachKind) {
    struct Case {
        const char* classes;
        bool attach;
        Ranges rtl, ltr;
    };
    const Case cases[] = {
        {"RNRNL", false, {{0, 3}}, {{4, 5}}},
        {"RDR", true, {{0, 3}}, {{1, 2}}},
        {"RDR", false, {{0, 1}, {2, 3}}, {{1, 2}}},
        {"NN", false, {}, {}},
        {"", true, {}, {}},
        {"LND", true, {}, {{0, 3}}},
        {"LND", false, {}, {{0, 1}, {2, 3}}},
        {"LNL", false, {}, {{0, 3}}},
        {"DND", false, {}, {{0, 3}}},
        {"LN", true, {}, {{0, 1}}},
        {"NLNRNL", false, {{3, 4}}, {{1, 2}, {5, 6}}},
    };
    for (const Case& c : cases) {
        const auto segments = segments_of(c.classes);
        EXPECT_EQ(rtl_runs(segments, c.attach), c.rtl) << c.classes;
        EXPECT_EQ(ltr_runs(segments, c.attach), c.ltr) << c.classes;
    }

    const std::pair<const char*, Ranges> numbers[] = {
        {"12.5", {{0, 4}}}, {"12..5", {{0, 2}, {4, 5}}}, {"1,000", {{0, 5}}},
        {"-5", {{1, 2}}},   {"3 / 4", {{0, 1}, {4, 5}}}, {"7:", {{0, 1}}},
    };
    for (const auto& [text, ranges] : numbers) EXPECT_EQ(number_runs(bidi_segments(text)), ranges) << text;
}

TEST(BidiOrder, BaseDirectionCountsLetters) {
    EXPECT_FALSE(text_base_direction(""));
    EXPECT_FALSE(text_base_direction("\u05D0a"));  // equal counts
    EXPECT_TRUE(text_base_direction("\u05D0\u05D1a"));
    EXPECT_FALSE(text_base_direction("\u0661\u0662\u0663"));  // digits only
    EXPECT_FALSE(text_base_direction("\u05B0"));  // a point alone is not counted
}

TEST(BidiOrder, VisualAndLogicalOrder) {
    // Text without right-to-left letters is left as it is both ways.
    for (const char* plain : {"", "Hello, world (3.5) [x]", "12 < 13"}) {
        EXPECT_EQ(visual_order_text(plain), plain);
        EXPECT_EQ(logical_order_from_visual(plain), plain);
    }
    // The worked example: ( alef bet ) reads ( bet alef ) on the page.
    const std::string logical = "(\u05D0\u05D1)";
    EXPECT_EQ(visual_order_text(logical), "(\u05D1\u05D0)");
    EXPECT_EQ(logical_order_from_visual("(\u05D1\u05D0)"), logical);

    // Hebrew words with a number and a Latin word keep their digit order.
    const std::string cases[] = {
        "\u05E9\u05DC\u05D5\u05DD 2024 \u05E2\u05D5\u05DC\u05DD",
        "abc \u05D0\u05D1\u05D2 def",
        "\u05D0\u05D1\u05D2 PDF \u05D3\u05D4",
        "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD",  // with points: marks stay behind their letter
        "\u0645\u0631\u062D\u0628\u0627 \u0661\u0662\u0663",
    };
    for (const std::string& text : cases) {
        const std::string visual = visual_order_text(text);
        EXPECT_NE(visual, text);
        EXPECT_EQ(logical_order_from_visual(visual), text) << text;
    }
    // Marks travel with their base character when a run is reversed.
    EXPECT_EQ(visual_order_text("\u05D0\u05B8\u05D1"), "\u05D1\u05D0\u05B8");
    // A point alone still goes through the algorithm; its base stays left to right.
    EXPECT_EQ(visual_order_text("a\u05B0"), "a\u05B0");
}

TEST(BidiOrder, BracketsAndReversal) {
    EXPECT_TRUE(brackets_balanced("(a[b]{c})"));
    EXPECT_FALSE(brackets_balanced(")("));
    EXPECT_FALSE(brackets_balanced("(]"));
    EXPECT_TRUE(brackets_balanced("<<"));  // angle brackets are not paired
    EXPECT_EQ(mirror_brackets("(a) <b> «c»"), ")a( >b< »c«");

    std::vector<BidiSegment> segments = bidi_segments("(\u05D0]");
    const std::vector<BidiSegment> before = segments;
    reverse_segments(segments, {0, 3});
    EXPECT_EQ(segments[0].text, "[");
    EXPECT_EQ(segments[2].text, ")");
    reverse_segments(segments, {0, 3});
    EXPECT_EQ(segments, before);
}

}  // namespace
}  // namespace zantorel::edit

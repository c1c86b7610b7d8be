#include <gtest/gtest.h>

#include <string>

#include "zantorel/fonts/bidi.hpp"

namespace zantorel::fonts {
namespace {

const std::string kAlef = "\u0627";
const std::string kBeh = "\u0628";

std::string pieces(const BidiText& bidi, std::size_t paragraph) {
    const BidiText::Paragraph p = bidi.paragraph(paragraph);
    std::string out;
    for (const BidiText::Run& run : bidi.visual_runs(paragraph, p.start, p.end)) {
        out += run.right_to_left ? "R[" : "L[";
        out += bidi.text().substr(run.start, run.end - run.start);
        out += "]";
    }
    return out;
}

TEST(BidiText, ParagraphLevelsComeFromTheFirstStrongCharacterOutsideIsolates) {
    const BidiText bidi = BidiText::analyse(kAlef + " abc\nabc " + kAlef + "\n\u2067abc\u2069 " + kBeh + "\n123");
    ASSERT_EQ(bidi.paragraph_count(), 4u);
    EXPECT_EQ(bidi.paragraph(0).level, 1);
    EXPECT_EQ(bidi.paragraph(1).level, 0);
    EXPECT_EQ(bidi.paragraph(2).level, 1);  // the isolate is passed over
    EXPECT_EQ(bidi.paragraph(3).level, 0);  // no strong character
    EXPECT_EQ(BidiText::analyse("abc", std::uint8_t{1}).paragraph(0).level, 1);
}

TEST(BidiText, VisualRunsOfMixedLines) {
    EXPECT_EQ(pieces(BidiText::analyse("ab " + kAlef + kBeh + " cd"), 0), "L[ab ]R[" + kAlef + kBeh + "]L[ cd]");
    // In a right-to-left paragraph the Latin word stands at the left, digits keep their order.
    EXPECT_EQ(pieces(BidiText::analyse(kAlef + " ab", std::uint8_t{1}), 0), "L[ab]R[" + kAlef + " ]");
    EXPECT_EQ(pieces(BidiText::analyse(kAlef + " 12"), 0), "L[12]R[" + kAlef + " ]");
    const BidiText empty = BidiText::analyse("");
    EXPECT_EQ(empty.paragraph_count(), 0u);
    EXPECT_TRUE(empty.visual_runs(0, 0, 0).empty());
    // Faulty UTF-8 is analysed as its repaired copy.
    EXPECT_EQ(BidiText::analyse("a\xFF").text(), "a\uFFFD");
}

TEST(BidiText, MirrorPairsAndRightToLeftLetters) {
    for (auto [c, m] : {std::pair<char32_t, char32_t>{'(', ')'}, {']', '['}, {'<', '>'}, {'}', '{'}, {0xAB, 0xBB},
                        {0xBB, 0xAB}, {'a', 'a'}, {0x2039, 0x2039}})
        EXPECT_EQ(mirrored_char(c), m) << std::uint32_t(c);
    EXPECT_TRUE(is_rtl_letter(0x05D0));
    EXPECT_TRUE(is_rtl_letter(0x1E900));
    EXPECT_FALSE(is_rtl_letter(0xFEFF));
    EXPECT_FALSE(is_rtl_letter('a'));
}

}  // namespace
}  // namespace zantorel::fonts

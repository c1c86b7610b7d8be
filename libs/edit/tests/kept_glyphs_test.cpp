// A paragraph rewrite judged glyph by glyph against the rest of its page: the page
// after the rewrite read against the glyphs of other text read before it.
#include <gtest/gtest.h>

#include "text_fixture.hpp"
#include "zantorel/edit/kept_glyphs.hpp"

namespace zantorel::edit {
namespace {

using namespace testing;

constexpr const char* kOther = "BT /F1 12 Tf 72 600 Td (Other words) Tj ET";

cos::Document page_of(const std::string& content) { return open_pdf(text_page({content})); }

TEST(KeptGlyphs, EveryGlyphOfOtherTextStaysWhereItWasOnceAndUncovered) {
    const cos::Document before = page_of("/P << >> BDC BT /F1 12 Tf 72 700 Td (Hello) Tj ET EMC " + std::string(kOther));
    auto glyphs = paragraph_glyphs(before, 0, 0);
    ASSERT_TRUE(glyphs);
    EXPECT_EQ(glyphs->own.size(), 5u);
    EXPECT_EQ(glyphs->others.size(), 11u);
    EXPECT_NEAR(glyphs->others.front().origin.x, 72, 1e-9);
    EXPECT_NEAR(glyphs->others.front().size, 12, 1e-9);

    struct Case {
        const char* name;
        std::string after;
        const char* refusal;  // empty: kept
        bool covered;
    };
    const std::string rewritten = "BT /F1 12 Tf 72 700 Td (Changed words) Tj ET ";
    const std::vector<Case> cases{
        {"kept", rewritten + kOther, "", false},
        {"moved", rewritten + "BT /F1 12 Tf 73 600 Td (Other words) Tj ET",
         "the rewrite would move \u201CO\u201D of other text at (72.0, 600.0) on page 1", false},
        {"lost", rewritten + "BT /F1 12 Tf 72 600 Td (Other wods) Tj ET",
         "the rewrite would remove \u201Cr\u201D of other text at (120.7, 600.0) on page 1", false},
        {"drawn twice", rewritten + kOther + " " + kOther,
         "the rewrite would draw \u201CO\u201D of other text at (72.0, 600.0) twice on page 1", false},
        {"covered", "BT /F1 12 Tf 74 602 Td (Changed words) Tj ET " + std::string(kOther), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto checked = check_other_glyphs(*glyphs, page_of(c.after));
        if (*c.refusal) {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().message(), c.refusal);
            continue;
        }
        ASSERT_TRUE(checked) << checked.error().message();
        EXPECT_EQ(checked->has_value(), c.covered);
        if (*checked) {
            EXPECT_TRUE(covered_glyph_reason(**checked).starts_with("the paragraph would run over the text below it: "))
                << covered_glyph_reason(**checked);
        }
    }
}

// A copy of the paragraph's letters drawn over them (a second print for bold) goes
// with the paragraph, so a rewrite that drops it loses nothing of other text.
TEST(KeptGlyphs, ACopyDrawnOverTheParagraphIsItsOwn) {
    const cos::Document before = page_of("/P << >> BDC BT /F1 12 Tf 72 700 Td (Bold) Tj ET EMC "
                                         "/P << >> BDC BT /F1 12 Tf 72.4 700 Td (Bold) Tj ET EMC " +
                                         std::string(kOther));
    auto glyphs = paragraph_glyphs(before, 0, 0);
    ASSERT_TRUE(glyphs);
    EXPECT_EQ(glyphs->own.size(), 8u);
    auto checked = check_other_glyphs(*glyphs, page_of("BT /F1 12 Tf 72 700 Td (Bolder) Tj ET " + std::string(kOther)));
    ASSERT_TRUE(checked) << checked.error().message();
    EXPECT_FALSE(checked->has_value());
}

}  // namespace
}  // namespace zantorel::edit

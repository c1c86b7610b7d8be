#include <gtest/gtest.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::i18n {
namespace {

// Words of right-to-left letters; in display order each keeps its typing order.
const std::string R1 = "مرحبا";
const std::string R2 = "عالم";
const std::string R3 = "كتاب";
const std::string R4 = "شمس";
const std::string kRlm = "\u200F";
const std::string kLrm = "\u200E";

std::string shown(std::string_view text) {
    std::string storage;
    return std::string(display_rtl(text, storage));
}

TEST(RtlLetters, WhichCharactersCount) {
    EXPECT_TRUE(contains_rtl("a \u05D0"));         // Hebrew
    EXPECT_TRUE(contains_rtl("\U0001E900"));       // Adlam
    EXPECT_TRUE(contains_rtl("x \U00010900"));     // Phoenician
    EXPECT_FALSE(contains_rtl("\uFEFF"));
    EXPECT_FALSE(contains_rtl("plain text (with brackets)\n"));
    EXPECT_FALSE(contains_rtl("\xD7"));            // a cut-off sequence is no letter
}

TEST(RtlRuns, ReversedWithMirrorsAndWithoutMarks) {
    struct Case {
        std::string run, expected;
    };
    for (const Case& c : std::initializer_list<Case>{{"", ""},
                                                    {"a(b)", "(b)a"},
                                                    {"<[{x}]>", "<[{x}]>"},
                                                    {"«a»", "«a»"},
                                                    {"a" + kRlm + "b\u202Bc\u2066d\u061C", "dcba"},
                                                    {"\"a'", "'a\""},
                                                    {"x\U00010900y", "y\U00010900x"}}) {
        std::string out = "<";
        append_rtl_run_reversed(c.run, out);
        EXPECT_EQ(out, "<" + c.expected) << c.run;
    }
}

TEST(DisplayRtl, TextsWithoutRightToLeftLettersAreNotTouched) {
    for (std::string_view text : {"Latin only", "with (brackets) and <angles>", "two\r\nlines\n", "  spaces  ", ""}) {
        std::string storage = "untouched";
        const std::string_view out = display_rtl(text, storage);
        EXPECT_EQ(out.data(), text.data());
        EXPECT_EQ(storage, "untouched");
    }
}

TEST(DisplayRtl, Lines) {
    struct Case {
        std::string text, expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {R1 + " " + R2, R2 + " " + R1},
             {R1 + " (" + R2 + ")", "(" + R2 + ") " + R1},
             {R1 + " «" + R2 + "»", "«" + R2 + "» " + R1},
             {R1 + kRlm + " " + R2, R2 + " " + R1},
             {R1 + " PDF " + R2, R2 + " PDF " + R1},
             {R1 + " abc" + kLrm + "def", "abc" + kLrm + "def " + R1},
             {"  " + R1 + " " + R2 + " ", R2 + " " + R1},
             {R1 + "\r\n" + R2, R1 + "\n" + R2},
             {R1 + " " + R2 + "\nabc (x)", R2 + " " + R1 + "\nabc (x)"},
             {R1 + "\n\n" + R2, R1 + "\n\n" + R2},
             {"\U00010900\U00010901 \U00010902", "\U00010902 \U00010900\U00010901"},
             {R1 + " 123 " + R2, R2 + " 123 " + R1},
         }) {
        EXPECT_EQ(shown(c.text), c.expected) << c.text;
    }
}

TEST(DisplayRtl, FaultyUtf8IsRepairedNotCarried) {
    const std::string out = shown(R1 + " \xFF " + R2);
    EXPECT_TRUE(base::is_valid_utf8(out));
    EXPECT_NE(out.find(R1), std::string::npos);
}

TEST(DisplayRtlEntry, CatalogueEntries) {
    struct Case {
        std::string text, expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Latin 123 (x) {name}:", "Latin 123 (x) {name}:"},
             {R1 + " " + R2, R2 + " " + R1},
             {R1 + " {name} " + R2, R2 + " {name} " + R1},
             {R1 + " {name}:", "{name} " + R1 + ":"},
             {R1 + " " + R2 + " " + R3 + " " + R4 + ":", ":" + R4 + " " + R3 + " " + R2 + " " + R1},
             {"  " + R1 + " " + R2 + " ", "  " + R2 + " " + R1 + " "},
             {R1 + " ⌘⇧S " + R2, R2 + " ⌘⇧S " + R1},
             {R1 + " Ctrl+⇧+S " + R2, R2 + " Ctrl+⇧+S " + R1},
             {R1 + " (⌘S)", "(⌘S) " + R1},
             {R1 + " {⌘}", "{⌘} " + R1},
             {R1 + " {a}⌘", "{a}⌘ " + R1},
             {R1 + " {a " + R2, R2 + " a} " + R1},
             {R1 + " abc" + kLrm + "def " + R2, R2 + " abcdef " + R1},
             {R1 + "\n\n" + R2 + "\n", R1 + "\n\n" + R2 + "\n"},
             {R1 + " \uE000 (x)", "\uE000 (x) " + R1},
         }) {
        EXPECT_EQ(display_rtl_entry(c.text), c.expected) << c.text;
    }
}

TEST(DisplayRtlEntry, AtMostSixtyFourProtectedUnits) {
    // Placeholders holding a right-to-left word show whether they were protected:
    // protected ones come back as written, others are reordered like text.
    std::string text = R1 + " {b" + R3 + "}";
    for (int i = 1; i < 64; ++i) text += " {p" + std::to_string(i) + "}";
    text += " {a" + R2 + "}";
    const std::string out = display_rtl_entry(text);
    EXPECT_NE(out.find("{b" + R3 + "}"), std::string::npos) << out;
    for (int i = 1; i < 64; ++i) EXPECT_NE(out.find("{p" + std::to_string(i) + "}"), std::string::npos) << i;
    EXPECT_EQ(out.find("{a" + R2 + "}"), std::string::npos) << out;
    EXPECT_NE(out.find("{" + R2 + "a}"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(R1));
}

TEST(DisplayRtlEntry, ArabicCatalogueLoadsInDisplayOrder) {
    const std::string text = "\tOpen {name}\t" + R1 + " {name}\n" + "key\tHome\t" + R1 + " " + R2 + "\n" +
                             "@id\tfile.open\t" + R2 + " " + R1 + "…\n" + "@plural\t{n} page|{n} pages\t" + R1 +
                             " {n}|" + R2 + " {n}|" + R3 + " {n}|" + R4 + " {n}|" + R1 + " " + R2 + " {n}|{n} " + R3 +
                             "\n" + "\tFile:\t" + R1 + ":\n";
    const Language arabic("ar", "العربية", text, plural_ar, true);
    const Catalog& catalog = arabic.catalog();
    EXPECT_EQ(catalog.lookup("Open {name}"), "{name} " + R1);
    EXPECT_EQ(catalog.lookup_ctx("key", "Home"), R2 + " " + R1);
    EXPECT_EQ(catalog.lookup_id("file.open"), "…" + R1 + " " + R2);
    EXPECT_EQ(catalog.plural_form("{n} page", "{n} pages", 0), "{n} " + R1);
    EXPECT_EQ(catalog.plural_form("{n} page", "{n} pages", 4), "{n} " + R2 + " " + R1);
    EXPECT_EQ(catalog.plural_form("{n} page", "{n} pages", 5), R3 + " {n}");
    EXPECT_EQ(catalog.lookup("File:"), R1 + ":");

    set_current_language(arabic);
    EXPECT_EQ(tr_plural(arabic, 100, "{n} page", "{n} pages"), R3 + " 100");
    EXPECT_EQ(fill_placeholders(tr("Open {name}"), {{"name", "a.pdf"}}), "a.pdf " + R1);
    set_current_language(english());
}

}  // namespace
}  // namespace zantorel::gui::i18n

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <unistd.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui::i18n {
namespace {

// Hebrew words (no letter joins), each with its spelling from the last letter to the first,
// the order in which a line drawn from left to right shows it.
const std::string H1 = "שלום", H1v = "םולש";
const std::string H2 = "עולם", H2v = "םלוע";
const std::string H3 = "ספר", H3v = "רפס";
const std::string H4 = "דף", H4v = "ףד";
const std::string kRlm = "\u200F";
const std::string kLrm = "\u200E";

std::string shown(std::string_view text) {
    std::string storage;
    return std::string(display_rtl(text, storage));
}

// FriBidi forms the lam-alef ligature only when nothing stands between the two letters; the
// ligature is obligatory, also with a vowel mark on the lam between them ("أولًا"), and the
// interface forms it then too. In the visual line: final alef, initial or medial lam, marks.
std::u32string with_lam_alef_over_marks(const std::u32string& visual) {
    auto ligature = [](char32_t alef, char32_t lam) -> char32_t {
        const char32_t isolated = alef == 0xFE82 ? 0xFEF5 : alef == 0xFE84 ? 0xFEF7 : alef == 0xFE88 ? 0xFEF9 : 0xFEFB;
        return lam == 0xFEDF ? isolated : isolated + 1;
    };
    auto is_mark = [](char32_t c) { return c >= 0x064B && c <= 0x0652; };
    std::u32string out;
    for (std::size_t i = 0; i < visual.size(); ++i) {
        const char32_t c = visual[i];
        const bool alef = c == 0xFE82 || c == 0xFE84 || c == 0xFE88 || c == 0xFE8E;
        if (alef && i + 2 < visual.size() && (visual[i + 1] == 0xFEDF || visual[i + 1] == 0xFEE0) && is_mark(visual[i + 2])) {
            out.push_back(ligature(c, visual[i + 1]));
            ++i;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// GNU FriBidi's visual form of each line of a text, lines joined by line feeds: Arabic
// shaped, marks after their letters. `entry`: a right-to-left paragraph with the direction
// marks removed, as catalogue entries are shown. FriBidi keeps a zero-width U+FEFF where a
// lam-alef ligature took two letters' places; the interface leaves the place out.
std::string fribidi(const std::string& text, bool entry) {
    char name[] = "/tmp/zt-fribidi-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    const std::string input = text + "\n";
    EXPECT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    const std::string command =
        std::string("fribidi --nopad --nobreak --reordernsm") + (entry ? " --rtl --clean" : "") + " < " + name;
    const zantorel::testing::RunResult ran = zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart);
    EXPECT_EQ(ran.status, 0) << command;
    std::string out = ran.output;
    std::remove(name);
    if (out.ends_with('\n')) out.pop_back();
    std::u32string visual;
    base::for_each_utf8_char(base::as_bytes(out), [&](char32_t c) {
        if (c != 0xFEFF) visual.push_back(c);
    });
    std::string result;
    for (char32_t c : with_lam_alef_over_marks(visual)) base::append_utf8(result, c);
    return result;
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
                                                    {"x\U00010900y", "y\U00010900x"},
                                                    {"\u05D0\u05D1\u05BC(\u05B8", ")\u05B8\u05D1\u05BC\u05D0"}}) {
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
             {H1 + " " + H2, H2v + " " + H1v},
             {H1 + " (" + H2 + ")", "(" + H2v + ") " + H1v},
             {H1 + " «" + H2 + "»", "«" + H2v + "» " + H1v},
             {H1 + kRlm + " " + H2, H2v + " " + H1v},
             {H1 + " PDF " + H2, H2v + " PDF " + H1v},
             {H1 + " abc" + kLrm + "def", "abc" + kLrm + "def " + H1v},
             {"  " + H1 + " " + H2 + " ", H2v + " " + H1v},
             {H1 + "\r\n" + H2, H1v + "\n" + H2v},
             {H1 + " " + H2 + "\nabc (x)", H2v + " " + H1v + "\nabc (x)"},
             {H1 + "\n\n" + H2, H1v + "\n\n" + H2v},
             {"\U00010900\U00010901 \U00010902", "\U00010902 \U00010901\U00010900"},
             {H1 + " 123 " + H2, H2v + " 123 " + H1v},
             {"\u05D1\u05BC\u05D0", "\u05D0\u05D1\u05BC"},  // the dagesh stays after its letter
         }) {
        EXPECT_EQ(shown(c.text), c.expected) << c.text;
    }
}

// Arabic phrases of our own: joined letters, the lam-alef ligature, brackets, a Latin word,
// digits, a vowel mark, two lines; each shown as GNU FriBidi shows it.
const std::string kArabicPhrases[] = {
    "مرحبا بالعالم",
    "لا توجد صفحات",
    "إغلاق الملف (بدون حفظ)",
    "تصدير إلى PDF",
    "الصفحة 12 من 340",
    "حفظ باسم «تقرير» في المجلد",
    "محدّد",
    "تعليقات [3] على الصفحة",
    "السطر الأول\nالسطر الثاني مع PDF/A",
    "افتح المستند ثم اختر الأداة.",
    "احفظ المستند أولًا",
};

TEST(DisplayRtl, ArabicIsShapedAndOrderedAsFribidiShowsIt) {
    for (const std::string& phrase : kArabicPhrases) {
        EXPECT_EQ(shown(phrase), fribidi(phrase, false)) << phrase;
        EXPECT_EQ(display_rtl_entry(phrase), fribidi(phrase, true)) << phrase;
    }
    // Back to typing order, for searching what is shown.
    for (const std::string phrase : {"مرحبا بالعالم", "لا توجد صفحات", "تصدير إلى PDF", "الصفحة 12 من 340", "محدّد",
                                     "السطر الأول PDF/A"})
        EXPECT_EQ(typing_order(display_rtl_entry(phrase)), phrase) << phrase;
    EXPECT_EQ(typing_order("plain (text)"), "plain (text)");
    // The oracle's forms are the joined ones: alef-lam-meem of "الملف" do not show isolated.
    EXPECT_EQ(shown("لا"), "\uFEFB");
    EXPECT_EQ(shape_arabic("لا"), "\uFEFB");
    EXPECT_EQ(shape_arabic(H1 + " abc"), H1 + " abc");
}

TEST(DisplayRtl, FaultyUtf8IsRepairedNotCarried) {
    const std::string out = shown(H1 + " \xFF " + H2);
    EXPECT_TRUE(base::is_valid_utf8(out));
    EXPECT_NE(out.find(H1v), std::string::npos);
}

TEST(DisplayRtlEntry, CatalogueEntries) {
    struct Case {
        std::string text, expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Latin 123 (x) {name}:", "Latin 123 (x) {name}:"},
             {H1 + " " + H2, H2v + " " + H1v},
             {H1 + " {name} " + H2, H2v + " {name} " + H1v},
             {H1 + " {name}:", "{name} " + H1v + ":"},
             {H1 + " " + H2 + " " + H3 + " " + H4 + ":", ":" + H4v + " " + H3v + " " + H2v + " " + H1v},
             {"  " + H1 + " " + H2 + " ", "  " + H2v + " " + H1v + " "},
             {H1 + " ⌘⇧S " + H2, H2v + " ⌘⇧S " + H1v},
             {H1 + " Ctrl+⇧+S " + H2, H2v + " Ctrl+⇧+S " + H1v},
             {H1 + " (⌘S)", "(⌘S) " + H1v},
             {H1 + " {⌘}", "{⌘} " + H1v},
             {H1 + " {a}⌘", "{a}⌘ " + H1v},
             {H1 + " {a " + H2, H2v + " a} " + H1v},
             {H1 + " abc" + kLrm + "def " + H2, H2v + " abcdef " + H1v},
             {H1 + "\n\n" + H2 + "\n", H1v + "\n\n" + H2v + "\n"},
             {H1 + " \uE000 (x)", "\uE000 (x) " + H1v},
             // A placeholder moves unchanged and the Arabic beside it is shaped as beside a space.
             {"ملف {name}", "{name} " + fribidi("ملف", true)},
             {"حذف {n} صفحة:", fribidi("صفحة", true) + " {n} " + fribidi("حذف", true) + ":"},
         }) {
        EXPECT_EQ(display_rtl_entry(c.text), c.expected) << c.text;
    }
}

TEST(DisplayRtlEntry, AtMostSixtyFourProtectedUnits) {
    // Placeholders holding a right-to-left word show whether they were protected:
    // protected ones come back as written, others are reordered like text.
    std::string text = H1 + " {b" + H3 + "}";
    for (int i = 1; i < 64; ++i) text += " {p" + std::to_string(i) + "}";
    text += " {a" + H2 + "}";
    const std::string out = display_rtl_entry(text);
    EXPECT_NE(out.find("{b" + H3 + "}"), std::string::npos) << out;
    for (int i = 1; i < 64; ++i) EXPECT_NE(out.find("{p" + std::to_string(i) + "}"), std::string::npos) << i;
    EXPECT_EQ(out.find("{a" + H2 + "}"), std::string::npos) << out;
    EXPECT_NE(out.find("{" + H2v + "a}"), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with(H1v));
}

TEST(DisplayRtlEntry, ArabicCatalogueLoadsInDisplayOrder) {
    const std::string text = "\tOpen {name}\t" + H1 + " {name}\n" + "key\tHome\t" + H1 + " " + H2 + "\n" +
                             "@id\tfile.open\t" + H2 + " " + H1 + "…\n" + "@plural\t{n} page|{n} pages\t" + H1 +
                             " {n}|" + H2 + " {n}|" + H3 + " {n}|" + H4 + " {n}|" + H1 + " " + H2 + " {n}|{n} " + H3 +
                             "\n" + "\tFile:\t" + H1 + ":\n" + "\tClose\tإغلاق\n";
    const Language arabic("ar", "العربية", text, plural_ar, true);
    const Catalog& catalog = arabic.catalog();
    EXPECT_EQ(catalog.lookup("Open {name}"), "{name} " + H1v);
    EXPECT_EQ(catalog.lookup_ctx("key", "Home"), H2v + " " + H1v);
    EXPECT_EQ(catalog.lookup_id("file.open"), "…" + H1v + " " + H2v);
    EXPECT_EQ(catalog.plural_form("{n} page", "{n} pages", 0), "{n} " + H1v);
    EXPECT_EQ(catalog.plural_form("{n} page", "{n} pages", 4), "{n} " + H2v + " " + H1v);
    EXPECT_EQ(catalog.plural_form("{n} page", "{n} pages", 5), H3v + " {n}");
    EXPECT_EQ(catalog.lookup("File:"), H1v + ":");
    EXPECT_EQ(catalog.lookup("Close"), fribidi("إغلاق", true));

    set_current_language(arabic);
    EXPECT_EQ(tr_plural(arabic, 100, "{n} page", "{n} pages"), H3v + " 100");
    EXPECT_EQ(fill_placeholders(tr("Open {name}"), {{"name", "a.pdf"}}), "a.pdf " + H1v);
    set_current_language(english());
}

// Each Arabic entry of the compiled-in Arabic catalogue that is a plain text (no placeholder,
// no white space at its ends, no final colon) shows as GNU FriBidi shows it. An entry
// without right-to-left letters ("PDF/A…", a page range "1, 12, 16-18") stays as typed.
TEST(DisplayRtlEntry, TheArabicCatalogueShowsAsFribidiShowsIt) {
    const Language* arabic = Language::from_code("ar");
    ASSERT_NE(arabic, nullptr);
    const ParsedCatalog typed = parse_catalog(arabic->catalogue_text(), 6);
    EXPECT_TRUE(typed.errors.empty());
    const Catalog& shown_catalog = arabic->catalog();
    auto plain_text = [](std::string_view t) {
        if (!contains_rtl(t) || !placeholders(t).empty() || t.ends_with(':') || t.ends_with("：")) return false;
        const char first = t.front(), last = t.back();
        return first != ' ' && first != '\n' && last != ' ' && last != '\n';
    };
    for (const auto& [source, translation] : typed.catalog.plain) {
        if (!plain_text(translation)) continue;
        EXPECT_EQ(shown_catalog.lookup(source), fribidi(translation, true)) << source;
    }
    for (const auto& [context, entries] : typed.catalog.contexts)
        for (const auto& [source, translation] : entries) {
            if (!plain_text(translation)) continue;
            EXPECT_EQ(shown_catalog.lookup_ctx(context, source), fribidi(translation, true)) << context << " " << source;
            }
    for (const auto& [id, label] : typed.catalog.ids) {
        if (!plain_text(label)) continue;
        EXPECT_EQ(shown_catalog.lookup_id(id), fribidi(label, true)) << id;
    }
}

}  // namespace
}  // namespace zantorel::gui::i18n

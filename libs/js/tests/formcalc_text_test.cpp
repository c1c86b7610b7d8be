// The text built-ins and number words, through whole runs on the fake host.
#include <gtest/gtest.h>

#include <unicode/ucasemap.h>

#include <random>
#include <set>
#include <string>

#include "formcalc/text.hpp"
#include "formcalc_support.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

using namespace zantorel::js;
namespace base = zantorel::base;
using zantorel::js::test::expect_outcomes;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using zantorel::js::test::RunCase;
using zantorel::js::test::RunSetup;
namespace fake = zantorel::js::testing;

namespace {

// A form whose field Big holds `text`.
RunSetup with_big(std::string text) {
    RunSetup setup;
    setup.form = fake::subform("form1", {fake::field("Big", std::move(text))});
    fake::number_soms(setup.form);
    return setup;
}

}  // namespace

TEST(FormCalcText, PositionsAndSlices) {
    const RunCase cases[] = {
        {"at(\"abcabc\", \"c\")", "= 3"},
        {"at(\"abc\", \"\")", "= 0"},
        {"at(\"abc\")", "= 0"},
        {"at(\"abc\", \"x\")", "= 0"},
        {"at(\"äbc\", \"c\")", "= 3"},
        {"at(\"a😀b\", \"b\")", "= 3"},
        {"at(\"ABC\", \"b\")", "= 0"},
        {"at(12345, 34)", "= 3"},
        {"left(\"abc\", -1)", "= "},
        {"left(\"abc\", 10)", "= abc"},
        {"left(\"äöü\", 2)", "= äö"},
        {"left(\"abc\", nan)", "= "},
        {"left(\"abc\", 1.9)", "= a"},
        {"right(\"abc\", 2)", "= bc"},
        {"right(\"abc\", 5)", "= abc"},
        {"right(\"äöü\", 1)", "= ü"},
        {"right(\"abc\")", "= "},
        {"len(\"äb\")", "= 2"},
        {"len(\"\")", "= 0"},
        {"len(null)", "= 0"},
        {"len(1.5)", "= 3"},
        {"len(Table.Row[*].Amount)", "= 1"},
        {"substr(\"abcdef\", 0, 2)", "= ab"},
        {"substr(\"abcdef\", 3)", "= "},
        {"substr(\"abcdef\", 5, 10)", "= ef"},
        {"substr(\"abcdef\", 2, 3)", "= bcd"},
        {"substr(\"abcdef\", nan, 1)", "= a"},
        {"substr(\"abcdef\", 1e30, 1)", "= "},
        {"substr(\"äöüß\", 2, 2)", "= öü"},
        {"stuff(\"abcdef\", 2, 3, \"XY\")", "= aXYef"},
        {"stuff(\"abc\", 10, 1, \"Z\")", "= abcZ"},
        {"stuff(\"abc\", 1, 0)", "= abc"},
        {"stuff(\"abc\", 2, 1e300)", "= a"},
        {"stuff(\"äöü\", 2, 1, \"-\")", "= ä-ü"},
        {"stuff(\"abc\", 0, 1, \"Z\")", "= Zbc"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, ReplaceConcatAndSpace) {
    const RunCase cases[] = {
        {"replace(\"aaa\", \"aa\", \"b\")", "= ba"},
        {"replace(\"abc\", \"\", \"x\")", "= abc"},
        {"replace(\"abcb\", \"b\")", "= ac"},
        {"replace(\"a.b.c\", \".\", \"..\")", "= a..b..c"},
        {"replace(\"äöä\", \"ä\", \"ae\")", "= aeöae"},
        {"replace(\"abc\", \"x\", \"y\")", "= abc"},
        {"concat(\"a\", null, 1.5)", "= a1.5"},
        {"concat()", "= "},
        {"concat(Name, \"-\", Total)", "= abc-10"},
        {"space(3)", "=    "},
        {"space(-1)", "= "},
        {"space(\"x\")", "= "},
        {"space(2.9)", "=   "},
        {"ltrim(\"  a b  \")", "= a b  "},
        {"rtrim(\"  a b  \")", "=   a b"},
        // White_Space beyond ASCII: no-break space, ideographic space, line separator.
        {"ltrim(\"\u00A0\u3000\u2028x\")", "= x"},
        {"rtrim(\"x\u00A0\u3000\u2028\")", "= x"},
        {"ltrim(\"\u200Bx\")", "= \u200Bx"},  // zero width space is no White_Space
        {"rtrim(\"   \")", "= "},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, TextSizeBounds) {
    // 2^20 bytes is the largest text; one byte more is too long, whichever bound strikes.
    const RunCase cases[] = {
        {"len(space(1048576))", "= 1048576"},
        {"len(space(1048577))", "= 1048576"},
        {"len(concat(space(1048576), \"\"))", "= 1048576"},
        {"concat(space(1048576), \"x\")", "! a string is too long"},
        // The arguments after the one that passes the bound are never evaluated.
        {"concat(space(1048576), \"x\", f())", "! a string is too long"},
        {"concat(space(1048576), f())", "! unknown function f"},
        {"len(stuff(space(1048575), 1, 0, \"x\"))", "= 1048576"},
        {"stuff(space(1048576), 1, 0, \"x\")", "! a string is too long"},
        {"len(stuff(space(1048576), 1, 1, \"x\"))", "= 1048576"},
        // replace bounds before replacing, counting the removed occurrences as if they stayed.
        {"replace(space(1048576), \" \", \"a\")", "! a string is too long"},
        {"len(replace(space(1048576), \" \", \"\"))", "= 0"},
        {"len(replace(space(524288), \" \", \"\"))", "= 0"},
        {"len(replace(space(1024), \" \", space(1023)))", "= 1047552"},
        {"replace(space(1024), \" \", space(1024))", "! a string is too long"},
        // Results that grow on their own meet the call step's bound.
        {"encode(space(400000))", "! a string is too long"},
        // U+0390 takes two bytes and its capital form six.
        {"len(upper(replace(space(174762), \" \", \"ΐ\")))", "= 524286"},
        {"upper(replace(space(200000), \" \", \"ΐ\"))", "! a string is too long"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, CaseMapping) {
    const RunCase cases[] = {
        {"upper(\"straße\")", "= STRASSE"},
        {"upper(\"ﬁx ŉ\")", "= FIX ʼN"},
        {"lower(\"ΟΔΟΣ ΣΑΣ.\")", "= οδος σας."},
        {"lower(\"Σ\")", "= σ"},
        {"lower(\"AΣb\")", "= aσb"},
        {"lower(\"İ\")", "= i\u0307"},
        {"upper(\"abc\")", "= ABC"},
        {"lower(\"ÄÖÜ ABC\")", "= äöü abc"},
        {"upper(\"ǆ\")", "= Ǆ"},
        {"upper(Name)", "= ABC"},
        {"lower(12)", "= 12"},
        {"upper()", "= "},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, NumbersAsText) {
    const RunCase cases[] = {
        {"str(3.14159)", "=          3"},
        {"str(3.14159, 6, 2)", "=   3.14"},
        {"str(123456, 3)", "= ***"},
        {"str(-0.4)", "=         -0"},
        {"str(1, 0)", "= "},
        {"str(2.5)", "=          2"},
        {"str(3.5)", "=          4"},
        {"str(0.125, 10, 2)", "=       0.12"},
        {"str(0.375, 10, 2)", "=       0.38"},
        {"str(1.005, 10, 2)", "=       1.00"},
        {"str(nan)", "=        NaN"},
        {"str(infinity)", "=        inf"},
        {"str(-infinity)", "=       -inf"},
        {"str(1, 2000)", std::string("= ") + std::string(999, ' ') + "1"},
        {"ltrim(str(1, 25, 50))", "= 1.00000000000000000000"},
        {"str(1, 5, 50)", "= *****"},
        {"str(1, 5, -3)", "=     1"},
        {"str(1, nan)", "= "},
        {"str(7, 3, nan)", "=   7"},
        {"str()", "=          0"},
        {"len(ltrim(str(1e300, 1000)))", "= 301"},
        {"str(1e300, 300)", "= " + std::string(300, '*')},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, Encodings) {
    const RunCase cases[] = {
        {"encode(\"a b&c\")", "= a%20b%26c"},
        {"encode(\"é~-._\")", "= %C3%A9~-._"},
        {"encode(\"<a>\", \"HTML\")", "= &lt;a&gt;"},
        {"encode(\"&<>\"\"'\", \"xml\")", "= &amp;&lt;&gt;&quot;'"},
        {"encode(\"&lt;\", \"xml\")", "= &amp;lt;"},
        {"encode(\"a b\", \"url\")", "= a%20b"},
        {"encode(\"a b\", \"other\")", "= a%20b"},
        {"decode(\"%41%4a%2\")", "= AJ%2"},
        {"decode(\"%4a%4A%zz%\")", "= JJ%zz%"},
        {"decode(\"%+9x\")", "= \tx"},
        {"decode(\"a+b\")", "= a+b"},
        {"decode(\"%C3%A9\")", "= é"},
        {"decode(\"%FF\")", "= \uFFFD"},
        {"decode(\"%E2%82\")", "= \uFFFD"},
        {"decode(\"&amp;lt;\", \"xml\")", "= &lt;"},
        {"decode(\"&lt;a&gt; &quot;&#65;&apos;\", \"Html\")", "= <a> \"&#65;&apos;"},
        {"decode(encode(\"ä & <b>\", \"xml\"), \"xml\")", "= ä & <b>"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, NumberWords) {
    const RunCase cases[] = {
        {"wordnum(0)", "= Zero"},
        {"wordnum(1000000)", "= One Million"},
        {"wordnum(21.7)", "= Twenty-One"},
        {"wordnum(-1)", "= "},
        {"wordnum(1e12)", "= "},
        {"wordnum(nan)", "= "},
        {"wordnum(100)", "= One Hundred"},
        {"wordnum(101)", "= One Hundred One"},
        {"wordnum(999)", "= Nine Hundred Ninety-Nine"},
        {"wordnum(40)", "= Forty"},
        {"wordnum(1000001)", "= One Million One"},
        {"wordnum(12000000)", "= Twelve Million"},
        {"wordnum(999999999999)",
         "= Nine Hundred Ninety-Nine Billion Nine Hundred Ninety-Nine Million Nine Hundred Ninety-Nine Thousand Nine "
         "Hundred Ninety-Nine"},
        {"wordnum(2.01, 2)", "= Two Dollars And 01 Cent"},
        {"wordnum(1, 1)", "= One"},
        {"wordnum(1.05, 2)", "= One Dollar And 05 Cents"},
        {"wordnum(1234.5, 2)", "= One Thousand Two Hundred Thirty-Four Dollars And 50 Cents"},
        {"wordnum(0.999, 2)", "= One Dollar And 00 Cents"},
        {"wordnum(0.999)", "= Zero"},
        {"wordnum(0.005, 2)", "= Zero Dollars And 01 Cent"},
        {"wordnum(5, \"2\")", "= Five Dollars And 00 Cents"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, UuidsAreRandom) {
    // Two in one run and the same script in two runs: all different, each 32 digits.
    test::RunSetup setup;
    setup.same_on_both_hosts = false;
    const XfaReply first = run_formcalc("concat(uuid(), \" \", uuid())", setup);
    const XfaReply second = run_formcalc("concat(uuid(), \" \", uuid())", setup);
    ASSERT_TRUE(first.result && second.result) << outcome_text(first);
    std::set<std::string> seen;
    for (const std::string& pair : {*first.result, *second.result}) {
        ASSERT_EQ(pair.size(), 65u) << pair;
        for (const std::string& one : {pair.substr(0, 32), pair.substr(33)}) {
            EXPECT_EQ(one.find_first_not_of("0123456789abcdef"), std::string::npos) << one;
            seen.insert(one);
        }
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(FormCalcText, ArgumentsAreReadLazilyInOrder) {
    // The function reads only its own arguments; a failing one stops the call.
    const RunCase cases[] = {
        {"len(\"ab\", f())", "= 2"},
        {"upper(\"a\", f())", "= A"},
        {"left(f(), 1)", "! unknown function f"},
        {"replace(\"a\", f(), g())", "! unknown function f"},
        {"stuff(\"abc\", 1, 1, \"x\", f())", "= xbc"},
        {"space(1, f())", "=  "},
        {"wordnum(1, 2, f())", "= One Dollar And 00 Cents"},
        {"uuid(f()) <> \"\"", "= 1"},
        {"str(1, 2, 0, f())", "=  1"},
        {"encode(\"a\", \"url\", f())", "= a"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcText, HostileSearchesStayLinear) {
    // A 512 KiB needle that almost matches at every position of a 1 MiB text: a naive
    // search does 2^38 comparisons, a linear one a few million. The step budget is the
    // only limit the run has, so a quadratic search would run for minutes.
    const std::string text = std::string((std::size_t{1} << 20) - 1, 'a') + "b";
    const RunCase cases[] = {
        {"var n = concat(replace(space(524287), \" \", \"a\"), \"b\") at(Big, n)", "= 524289"},
        {"var n = concat(replace(space(524287), \" \", \"a\"), \"ba\") at(Big, n)", "= 0"},
        {"var n = concat(replace(space(524287), \" \", \"a\"), \"c\") len(replace(Big, n, \"x\"))", "= 1048576"},
        {"var n = concat(replace(space(524287), \" \", \"a\"), \"b\") len(replace(Big, n, \"\"))", "= 524288"},
        {"at(Big, \"ab\")", "= 1048575"},
    };
    expect_outcomes(cases, with_big(text));
}

TEST(FormCalcText, CharacterHelpers) {
    // Invalid bytes count as one character per maximal part, as everywhere in the program.
    const std::string text = "a\xC3\xA4\xF0\x9F\x98\x80" "b\xE2\x82" "c\xFF" "0123456789";
    EXPECT_EQ(formcalc_char_count(text), 17u);
    EXPECT_EQ(formcalc_char_offset(text, 3), 7u);
    EXPECT_EQ(formcalc_char_offset(text, 5), 10u);
    EXPECT_EQ(formcalc_char_offset(text, 100), text.size());
    EXPECT_EQ(formcalc_char_count(std::string(1000, 'x') + "é"), 1001u);
    EXPECT_EQ(formcalc_find("abcabc", "ca"), 2u);
    EXPECT_EQ(formcalc_find("abcabc", "c", 3), 5u);
    EXPECT_EQ(formcalc_find("abc", "abcd"), std::string_view::npos);
    EXPECT_EQ(formcalc_find("abc", "c", 3), std::string_view::npos);
    EXPECT_EQ(formcalc_find("aaab", "aab"), 1u);
    EXPECT_EQ(formcalc_find("abcdefgh-abcdefgh", "abcdefgh", 1), 9u);
    EXPECT_EQ(formcalc_find("abcdefg-abcdefgh", "abcdefgh"), 8u);
    EXPECT_EQ(formcalc_count_occurrences("abababab", "abab"), 2u);
    EXPECT_EQ(formcalc_replace_all("a-b-c", "-", "+-+"), "a+-+b+-+c");
    EXPECT_EQ(formcalc_count_occurrences("aaaaa", "aa"), 2u);
    EXPECT_EQ(formcalc_replace_all("aaaaa", "aa", "b"), "bba");
    EXPECT_EQ(formcalc_trim_end("x \xFF "), "x \xFF");
}

TEST(FormCalcText, CaseTablesMapAsIcuMapsWholeTexts) {
    // Our per-character tables against ICU's mapping of the whole text in the root
    // locale: characters from every plane, the sigma among cased, case-ignorable and
    // uncased neighbours, and invalid bytes, which both leave as they are.
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", 0, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    auto icu = [&](const std::string& text, FormCalcCase to) {
        std::string out(text.size() * 3 + 16, '\0');
        UErrorCode s = U_ZERO_ERROR;
        const auto n = to == FormCalcCase::Upper
                           ? ucasemap_utf8ToUpper(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                                  static_cast<std::int32_t>(text.size()), &s)
                           : ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                                  static_cast<std::int32_t>(text.size()), &s);
        EXPECT_TRUE(U_SUCCESS(s));
        out.resize(static_cast<std::size_t>(n));
        return out;
    };
    std::mt19937 random(71);
    const std::vector<std::string> neighbours = {"\u03A3", "\u03A3", "A", "a", " ", "'", ".", ":", "\u0301", "\u00AD",
                                                 "\u0345", "\u02B0", "1", "\xFF", "\xC3", "\xE2\x82", "\u0130", "\u00DF"};
    std::uniform_int_distribution<std::uint32_t> any(0x80, 0x10FFFF);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(1, 12)(random);
        for (int i = 0; i < length; ++i) {
            if (kind(random) == 0) {
                std::uint32_t c = any(random);
                if (c >= 0xD800 && c <= 0xDFFF) c = 0x3A3;
                base::append_utf8(text, c);
            } else {
                text += neighbours[std::uniform_int_distribution<std::size_t>(0, neighbours.size() - 1)(random)];
            }
        }
        for (const FormCalcCase to : {FormCalcCase::Upper, FormCalcCase::Lower}) {
            const std::optional<std::string> ours = formcalc_unicode_change_case(text, to);
            ASSERT_TRUE(ours);
            ASSERT_EQ(*ours, icu(text, to)) << base::debug_string(text) << (to == FormCalcCase::Upper ? " upper" : " lower");
        }
    }
    // Every character of the BMP alone, with a cased letter before it (the sigma's context).
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string text = "A";
        base::append_utf8(text, c);
        for (const FormCalcCase to : {FormCalcCase::Upper, FormCalcCase::Lower})
            ASSERT_EQ(*formcalc_unicode_change_case(text, to), icu(text, to)) << std::hex << static_cast<std::uint32_t>(c);
    }
    ucasemap_close(map);
}

TEST(FormCalcText, SearchesFindWhatAPlainSearchFinds) {
    // Small alphabets make partial matches everywhere: the short needles' scan, the long
    // needles' last-byte search and its hand-over to memmem all meet them.
    std::mt19937 random(71);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 4000; ++round) {
        const int letters = pick(1, 3);
        std::string haystack(static_cast<std::size_t>(pick(0, 3000)), 'a');
        for (char& c : haystack) c = static_cast<char>('a' + pick(0, letters - 1));
        std::string needle;
        if (!haystack.empty() && pick(0, 1)) {
            const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(haystack.size()) - 1));
            needle = haystack.substr(at, static_cast<std::size_t>(pick(1, 200)));
        } else {
            needle.assign(static_cast<std::size_t>(pick(1, 40)), 'a');
            for (char& c : needle) c = static_cast<char>('a' + pick(0, letters));
        }
        const auto from = static_cast<std::size_t>(pick(0, static_cast<int>(haystack.size())));
        ASSERT_EQ(formcalc_find(haystack, needle, from), std::string_view(haystack).find(needle, from))
            << haystack << " / " << needle << " from " << from;
        std::uint64_t count = 0;
        std::string replaced;
        std::size_t last = 0;
        for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, last)) {
            ++count;
            replaced += haystack.substr(last, at - last) + "<>";
            last = at + needle.size();
        }
        replaced += haystack.substr(last);
        ASSERT_EQ(formcalc_count_occurrences(haystack, needle), count) << haystack << " / " << needle;
        ASSERT_EQ(formcalc_replace_all(haystack, needle, "<>"), replaced) << haystack << " / " << needle;
    }
}

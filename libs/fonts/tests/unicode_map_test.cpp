#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "zantorel/fonts/cmap.hpp"
#include "zantorel/fonts/encoding.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::fonts {
namespace {

std::optional<std::u32string> lookup_in(std::string_view cmap, std::uint32_t code) {
    UnicodeMap map;
    read_to_unicode_cmap(base::as_bytes(cmap), map);
    map.build_index();
    return map.lookup(code);
}

TEST(GlyphNames, NamesAndTheirText) {
    struct Case {
        const char* name;
        std::optional<std::u32string> text;
    };
    const Case cases[] = {
        {"A", U"A"},
        {"nbspace", U"\u00A0"},
        {"sfthyphen", U"\u00AD"},
        {"minus", U"\u2212"},
        {"mu", U"\u00B5"},
        {"Euro", U"\u20AC"},
        {"fi", U"\uFB01"},
        {"fl", U"\uFB02"},
        {"zero", U"0"},
        {"quotesingle", U"'"},
        {"uni00410042", U"AB"},
        {"uni00e9", U"\u00E9"},
        {"u1F600", U"\U0001F600"},
        {"u0041", U"A"},
        {"u10FFFF", U"\U0010FFFF"},
        {"A_B", U"AB"},
        {"f_f", U"ff"},
        {"a.sc", U"a"},
        {"Aring.alt", U"\u00C5"},
        {"uni0041_u00E9.ss01", U"A\u00E9"},
        {"uniD83D", std::nullopt},
        {"uniD83DDE00", std::nullopt},
        {"u110000", std::nullopt},
        {"uD800", std::nullopt},
        {"u004", std::nullopt},
        {"u0041424", std::nullopt},
        {"uni004", std::nullopt},
        {"uni", std::nullopt},
        {"a__b", std::nullopt},
        {"_a", std::nullopt},
        {".notdef", std::nullopt},
        {".null", std::nullopt},
        {"", std::nullopt},
        {"alpha", U"\u03B1"},
        {"ff", U"\uFB00"},
        {"ffi", U"\uFB03"},
        {"ffl", U"\uFB04"},
        {"Omega", U"\u2126"},
        {"dotlessj", U"\uF6BE"},
        {"dalethatafpatah", U"\u05D3\u05B2"},  // one name, two characters
        {"f_f_i", U"ffi"},
        {"f_uni0069.liga", U"fi"},
        {"circlecopyrt", U"\u20DD"},  // a name of TeX's fonts
        {"producttext", U"\u220F"},    // TeX's math extension font, in its two sizes
        {"productdisplay", U"\u220F"},
        {"circlemultiplytext", U"\u2A02"},
        {"summationdisplay", U"\u2211"},
        {"integraltext", U"\u222B"},
        {"unionsqdisplay", U"\u2A06"},
        {"producttexts", std::nullopt},
        {"suppress", std::nullopt},  // in neither list
        {"Fi", std::nullopt},     // case matters
        {"g123", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(glyph_name_to_unicode(c.name), c.text) << c.name;
}

TEST(GlyphNames, LigaturesAsLetters) {
    EXPECT_EQ(ligatures_as_letters(U"\uFB00\uFB01\uFB02\uFB03\uFB04\uFB05\uFB06"), U"fffiflffifflstst");
    EXPECT_EQ(ligatures_as_letters(U"di\uFB00erent \uFB1D\u00E9"), U"different \uFB1D\u00E9");
    EXPECT_EQ(ligature_letters(U'f'), std::nullopt);
    EXPECT_TRUE(is_ligature_letters(U"ffl"));
    EXPECT_FALSE(is_ligature_letters(U"fff"));
}

// TeX sets an accent as a glyph of its own over the letter; read together they are
// the accented letter, whichever form of the accent a reader gives.
TEST(GlyphNames, AccentsOverLetters) {
    struct Case {
        char32_t letter, accent;
        std::optional<char32_t> accented;
    };
    const Case cases[] = {
        {U'u', U'\u00A8', U'\u00FC'},   // diaeresis: ü
        {U'u', U'\u0308', U'\u00FC'},   // its combining mark, as pdftotext writes it
        {U'e', U'\u00B4', U'\u00E9'},   // é
        {U'n', U'\u00B4', U'\u0144'},   // ń
        {U'c', U'\u02C7', U'\u010D'},   // č
        {U'a', U'\u02DA', U'\u00E5'},   // å
        {U'A', U'\u02DA', U'\u00C5'},   // Å
        {U'\u0131', U'\u00B4', U'\u00ED'},  // the dotless i takes the accent as i
        {U'c', U'\u00B8', U'\u00E7'},   // ç
        {U'o', U'\u02DD', U'\u0151'},   // ő
        {U'r', U'\u02D9', U'\u1E59'},   // ṙ, of Latin Extended Additional
        {U'\u00EA', U'\u00B4', U'\u1EBF'},  // the acute over ê: ế
        {U'\u00FC', U'\u02C7', U'\u01DA'},  // the caron over ü: ǚ
        {U'\u00CA', U'`', U'\u1EC0'},       // the grave over Ê: Ề
        {U'\u00E9', U'\u00B4', std::nullopt}, // no e with two acutes
        {U'q', U'\u00A8', std::nullopt}, // no such letter
        {U'u', U'"', std::nullopt},       // not an accent
        {U'1', U'\u00B4', std::nullopt}, // not a letter
    };
    for (const Case& c : cases)
        EXPECT_EQ(accented_letter(c.letter, c.accent), c.accented) << std::uint32_t(c.letter) << " " << std::uint32_t(c.accent);
    // And back, for the writer of a font that has the letter and the accent only.
    for (const Case& c : cases) {
        if (!c.accented || c.letter < U'a' || c.letter > U'z' || c.accent >= U'\u0300') continue;
        const auto parts = letter_and_accent(*c.accented);
        ASSERT_TRUE(parts) << std::uint32_t(*c.accented);
        EXPECT_EQ(parts->letter, c.letter);
        EXPECT_EQ(parts->accent, c.accent);
    }
    EXPECT_FALSE(letter_and_accent(U'\u00C5'));  // capitals are not written so
    EXPECT_FALSE(letter_and_accent(U'u'));
    // Capitals, whose writer raises the accent, are taken apart on their own.
    for (const auto& [accented, letter, accent] : {std::tuple{U'\u00C5', U'A', U'\u02DA'}, {U'\u00DC', U'U', U'\u00A8'},
                                                   {U'\u017D', U'Z', U'\u02C7'}, {U'\u00C9', U'E', U'\u00B4'}}) {
        const auto parts = capital_and_accent(accented);
        ASSERT_TRUE(parts) << std::uint32_t(accented);
        EXPECT_EQ(parts->letter, letter);
        EXPECT_EQ(parts->accent, accent);
    }
    EXPECT_FALSE(capital_and_accent(U'\u00FC'));
    EXPECT_FALSE(capital_and_accent(U'A'));
}

// Drawn one after the other, an accent and a letter make the accented letter only
// when one sits over the other, in either order; a letter the accent makes no single
// character with reads as the letter followed by the accent's combining mark.
TEST(GlyphNames, AccentsPlacedOverLetters) {
    struct Case {
        const char* name;
        PlacedChar first, second;
        std::optional<char32_t> accented;
        bool letter_first = false;
        char32_t mark = 0;
    };
    const Case cases[] = {
        {"accent first, centred over the letter", {U'\u00A8', 0.028, 0.528}, {U'u', 0, 0.556}, U'\u00FC'},
        {"letter first, accent drawn back over it", {U'e', 0, 0.444}, {U'\u00B4', 0, 0.5}, U'\u00E9', true},
        {"half the accent over the letter", {U'\u02C7', 0.25, 0.75}, {U'c', 0.5, 0.944}, U'\u010D'},
        {"a third of the accent over the letter", {U'\u00B4', 0, 0.5}, {U'e', 0.333, 0.777}, std::nullopt},
        {"accent beside the letter", {U'\u00A8', 0, 0.5}, {U'u', 0.5, 1.056}, std::nullopt},
        {"two letters over each other", {U'u', 0, 0.556}, {U'v', 0, 0.528}, std::nullopt},
        {"double acute over an a", {U'\u02DD', 0.02, 0.53}, {U'a', 0, 0.5}, U'a', false, U'\u030B'},
        {"letter first, breve drawn back over a dotless i", {U'\u0131', 0, 0.28}, {U'\u02D8', 0, 0.5}, U'\u012D', true},
        {"dot over a q", {U'q', 0, 0.556}, {U'\u02D9', 0.14, 0.42}, U'q', true, U'\u0307'},
        {"combining mark over a letter, already read after it", {U'\u030B', 0, 0.5}, {U'a', 0, 0.5}, std::nullopt},
        {"acute drawn back over ê", {U'\u00EA', 0, 0.444}, {U'\u00B4', 0.111, 0.444}, U'\u1EBF', true},
        {"acute over an accented letter without both", {U'\u00B4', 0, 0.444}, {U'\u00E9', 0, 0.444}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = accent_over_letter(c.first, c.second);
        EXPECT_EQ(got ? std::optional(got->accented) : std::nullopt, c.accented) << c.name;
        if (got) {
            EXPECT_EQ(got->letter_first, c.letter_first) << c.name;
            EXPECT_EQ(got->mark, c.mark) << c.name;
        }
    }
}

TEST(BaseEncodings, TellingRows) {
    const auto& std_enc = standard_encoding_table();
    const auto& win = win_ansi_encoding_table();
    const auto& mac = mac_roman_encoding_table();
    struct Row {
        const EncodingTable& table;
        int code;
        char32_t ch;
    };
    const Row rows[] = {
        {std_enc, 0x27, 0x2019}, {std_enc, 0x60, 0x2018}, {std_enc, 0xA4, 0x2044}, {std_enc, 0xAE, 0xFB01},
        {std_enc, 0xAF, 0xFB02}, {std_enc, 0xC1, 0x0060}, {std_enc, 0xC2, 0x00B4}, {std_enc, 0xC3, 0x02C6},
        {std_enc, 0xC4, 0x02DC}, {std_enc, 0xF5, 0x0131}, {std_enc, 0x41, 'A'},    {std_enc, 0x80, 0},
        {win, 0x80, 0x20AC},     {win, 0x81, 0},          {win, 0x8D, 0},          {win, 0x8F, 0},
        {win, 0x90, 0},          {win, 0x9D, 0},          {win, 0xA0, 0x00A0},     {win, 0xAD, 0x00AD},
        {win, 0x27, '\''},       {win, 0x96, 0x2013},     {win, 0xFF, 0x00FF},     {mac, 0xDB, 0x20AC},
        {mac, 0xF0, 0xF8FF},     {mac, 0xCA, 0x00A0},     {mac, 0xBD, 0x03A9},     {mac, 0xC6, 0x2206},
        {mac, 0xD7, 0x25CA},     {mac, 0x80, 0x00C4},
    };
    for (const auto& r : rows) EXPECT_EQ(r.table[r.code], r.ch) << std::hex << r.code;
    for (const auto* t : {&std_enc, &win, &mac}) {
        for (int c = 0; c < 0x20; ++c) EXPECT_EQ((*t)[c], 0u);
        EXPECT_EQ((*t)[0x7F], 0u);
    }
    EXPECT_EQ(base_encoding_table("WinAnsiEncoding"), &win);
    EXPECT_EQ(base_encoding_table("MacRomanEncoding"), &mac);
    EXPECT_EQ(base_encoding_table("StandardEncoding"), &std_enc);
    EXPECT_EQ(base_encoding_table("MacExpertEncoding"), nullptr);
    EXPECT_EQ(base_encoding_table("winansiencoding"), nullptr);
}

TEST(BaseEncodings, WinAnsiAgreesWithCodePage1252ForEveryPrintableCode) {
    // Spot-check the Latin-1 half against the identity it must have.
    const auto& win = win_ansi_encoding_table();
    for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(win[c], char32_t(c));
    for (int c = 0xA0; c <= 0xFF; ++c) EXPECT_EQ(win[c], char32_t(c));
    int mapped = 0;
    for (int c = 0x80; c < 0xA0; ++c) mapped += win[c] != 0;
    EXPECT_EQ(mapped, 27);
}

TEST(Differences, ReplaceRemoveAndClamp) {
    UnicodeMap map;
    apply_base_encoding(map, standard_encoding_table());
    using E = DifferencesElement;
    const E elements[] = {E(std::int64_t(65)), E(std::string_view("A")), E(std::string_view(".notdef")),
                          E(std::string_view("C")), E(DifferencesOther{}), E(std::string_view("uni03B1")),
                          E(std::int64_t(-7)), E(std::string_view("zero")),
                          E(std::int64_t(99999999999)), E(std::string_view("one")), E(std::string_view("two"))};
    apply_differences(map, elements);
    map.build_index();
    EXPECT_EQ(map.lookup(65), U"A");
    EXPECT_EQ(map.lookup(66), std::nullopt);  // removed from the base table
    EXPECT_EQ(map.lookup(67), U"C");
    EXPECT_EQ(map.lookup(68), U"\u03B1");    // the other element did not take a code
    EXPECT_EQ(map.lookup(0), U"0");
    EXPECT_EQ(map.lookup(4294967295u), U"2");  // stays at the top code
    EXPECT_EQ(map.lookup(0x27), U"\u2019");
}

TEST(UnicodeMapLookup, LastDefinitionWins) {
    // A bfrange then a bfchar inside it: the bfchar wins for its code only.
    auto range_then_char = "beginbfrange <0000> <00FF> <0041> endbfrange beginbfchar <0010> <0062> endbfchar";
    EXPECT_EQ(lookup_in(range_then_char, 0x10), U"b");
    EXPECT_EQ(lookup_in(range_then_char, 0x11), U"R");
    // The other way round, the range wins.
    auto char_then_range = "beginbfchar <0010> <0062> endbfchar beginbfrange <0000> <00FF> <0041> endbfrange";
    EXPECT_EQ(lookup_in(char_then_range, 0x10), U"Q");
    // Overlapping runs: the later one wins in the overlap only.
    auto overlap = "beginbfrange <0010> <0020> <0061> <0018> <0030> <0041> endbfrange";
    EXPECT_EQ(lookup_in(overlap, 0x17), U"h");
    EXPECT_EQ(lookup_in(overlap, 0x18), U"A");
    EXPECT_EQ(lookup_in(overlap, 0x20), U"I");
    EXPECT_EQ(lookup_in(overlap, 0x31), std::nullopt);
    // An earlier wide run under a later narrow one resumes after it.
    auto nested = "beginbfrange <0000> <0100> <0041> <0010> <0011> <0061> endbfrange";
    EXPECT_EQ(lookup_in(nested, 0x11), U"b");
    EXPECT_EQ(lookup_in(nested, 0x12), U"S");
}

TEST(UnicodeMapLookup, RunTexts) {
    auto wrap = "beginbfrange <0000> <0002> <FFFF> endbfrange";
    EXPECT_EQ(lookup_in(wrap, 0), U"\uFFFF");
    EXPECT_EQ(lookup_in(wrap, 1), std::u32string(1, U'\0'));
    auto pair = "beginbfrange <0005> <0006> <D83DDE00> endbfrange";
    EXPECT_EQ(lookup_in(pair, 5), U"\U0001F600");
    EXPECT_EQ(lookup_in(pair, 6), U"\U0001F601");
    auto ligature = "beginbfrange <0001> <0002> <00660066> endbfrange";
    EXPECT_EQ(lookup_in(ligature, 2), U"fg");
    BfRangeRun run{{0x0041}, 10, 20, 1};
    EXPECT_EQ(run.text_of(3), U"A");  // below the first code: offset 0
}

TEST(UnicodeMapLookup, CodesAboveTheTableAndEncodingFallback) {
    UnicodeMap map;
    map.by_encoding[0x41] = U"Z";
    map.by_encoding[0x50000] = U"E";
    ASSERT_TRUE(map.push_run({0x0061}, 0x1FFF0, 0x2000F));
    ASSERT_TRUE(map.push_run({0x0030}, 0xFFFFFFF0u, 0xFFFFFFFFu));
    ASSERT_TRUE(map.insert_single(0x1FFF5, U"S"));
    ASSERT_TRUE(map.insert_single(0x12345678, U"T"));
    ASSERT_TRUE(map.push_run({0x0041}, 0xFFF0, 0x1000F));
    map.build_index();
    EXPECT_EQ(map.lookup(0x1FFF1), U"b");
    EXPECT_EQ(map.lookup(0x1FFF5), U"S");
    EXPECT_EQ(map.lookup(0x20010), std::nullopt);
    EXPECT_EQ(map.lookup(0xFFFFFFFFu), U"?");
    EXPECT_EQ(map.lookup(0x12345678), U"T");
    EXPECT_EQ(map.lookup(0xFFFF), U"P");    // from the low table
    EXPECT_EQ(map.lookup(0x10000), U"Q");   // from the intervals
    EXPECT_EQ(map.lookup(0x41), U"Z");
    EXPECT_EQ(map.lookup(0x50000), U"E");
    EXPECT_EQ(map.lookup(0x42), std::nullopt);
    EXPECT_LE(map.low_index.size(), 65536u);
}

TEST(UnicodeMapLookup, AgreesWithANaiveScanOnRandomOverlaps) {
    // A deterministic pseudo-random mix of runs and singles, checked against the rule
    // "the entry defined last that covers the code wins".
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFF; };
    UnicodeMap map;
    for (int i = 0; i < 300; ++i) {
        std::uint32_t base = next() % 70000 + (i % 3 == 0 ? 0 : 60000);
        if (i % 4 == 0) {
            ASSERT_TRUE(map.insert_single(base, std::u32string(1, char32_t(0x100 + i))));
        } else {
            ASSERT_TRUE(map.push_run({std::uint16_t(0x1000 + i * 16)}, base, base + next() % 500));
        }
    }
    map.build_index();
    for (std::uint32_t code = 59000; code < 131000; code += 7) {
        std::optional<std::u32string> expected;
        std::uint32_t best = 0;
        for (const auto& run : map.runs)
            if (run.first_code <= code && code <= run.last_code && run.order > best)
                best = run.order, expected = run.text_of(code);
        auto it = map.singles.find(code);
        if (it != map.singles.end() && it->second.order > best) expected = it->second.text;
        ASSERT_EQ(map.lookup(code), expected) << code;
    }
}

TEST(TextConversions, Utf8AndUtf16) {
    EXPECT_EQ(utf32_to_utf8(U"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(utf32_to_utf8(std::u32string(1, char32_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8_to_utf32("A\xC3\xA9\xF0\x9F\x98\x80"), U"A\u00E9\U0001F600");
    EXPECT_EQ(utf8_to_utf32("a\xFF" "b\xC3"), U"a\uFFFDb\uFFFD");
    EXPECT_EQ(utf8_to_utf32("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(utf8_to_utf32("\xC0\x80"), U"\uFFFD\uFFFD");            // overlong
    const std::uint8_t odd[] = {0x00, 0x41, 0x00};
    EXPECT_EQ(utf16be_to_text(odd), std::u32string(U"A") + U'\0');
    const std::uint8_t lone[] = {0xD8, 0x3D};
    EXPECT_EQ(utf16be_to_text(lone), U"\uFFFD");
    const std::uint8_t reversed[] = {0xDE, 0x00, 0xD8, 0x3D, 0x00, 0x41};
    EXPECT_EQ(utf16be_to_text(reversed), U"\uFFFD\uFFFDA");
}

}  // namespace
}  // namespace zantorel::fonts

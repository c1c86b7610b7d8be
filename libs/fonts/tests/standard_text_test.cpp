#include <gtest/gtest.h>

#include "zantorel/fonts/standard_text.hpp"

namespace zf = zantorel::fonts;
using zf::StandardFont;

namespace {
std::string hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}
}  // namespace

TEST(WinAnsi, EncodingAndUndrawableCharacters) {
    EXPECT_EQ(hex(zf::encode_win_ansi("Caf\xC3\xA9 \xE2\x80\x93 5 \xE2\x82\xAC")), "43 61 66 E9 20 96 20 35 20 80");
    EXPECT_EQ(hex(zf::encode_win_ansi("a\tb\nc\r\xD0\x96")), "61 20 62 3F 63 3F 3F");
    // All 27 characters of 0x80..0x9F, and the five codes without one.
    std::u32string high = U"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
                          U"\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178";
    std::vector<int> codes;
    for (char32_t c : high) codes.push_back(zf::win_ansi_code(c).value_or(0));
    EXPECT_EQ(codes, (std::vector<int>{0x80, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8E,
                                       0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9E,
                                       0x9F}));
    for (char32_t c : {char32_t(0x81), char32_t(0x8D), char32_t(0x1F), char32_t(0x7F), char32_t(0x100)})
        EXPECT_FALSE(zf::win_ansi_code(c)) << int(c);
    EXPECT_TRUE(zf::is_win_ansi_char(U'\t'));
    EXPECT_FALSE(zf::is_win_ansi_char(U'\n'));

    EXPECT_EQ(zf::first_non_win_ansi_char("a\nb"), std::nullopt);
    EXPECT_EQ(zf::first_non_win_ansi_char_in_line("a\nb"), U'\n');
    EXPECT_EQ(zf::first_non_win_ansi_char("a\tb\xD0\x96x\xE4\xB8\xAD"), U'\u0416');
    EXPECT_EQ(zf::first_non_win_ansi_char_in_line("a\tb"), std::nullopt);
}

TEST(WinAnsi, RefusalMessageEscapesTheCharacter) {
    const std::string tail = "; only Western European characters can be written there for now";
    struct Case {
        char32_t c;
        std::string shown;
        std::string code;
    };
    std::vector<Case> cases = {
        {U'\u0416', "\xD0\x96", "0416"},   {U'\u0007', "\\u{7}", "0007"},   {U'\t', "\\t", "0009"},
        {U'"', "\\\"", "0022"},            {U'\\', "\\\\", "005C"},        {U'\'', "\\'", "0027"},
        {U'\0', "\\0", "0000"},            {U'\u0301', "\\u{301}", "0301"}, {U'\uE000', "\\u{e000}", "E000"},
        {U'\U0001F600', "\xF0\x9F\x98\x80", "1F600"},
    };
    for (auto& c : cases)
        EXPECT_EQ(zf::standard_font_char_error("Helvetica", c.c),
                  "the standard fonts can't draw \"" + c.shown + "\" (U+" + c.code + ") in Helvetica" + tail);
}

TEST(StandardWidths, TellingRowsOfTheTable) {
    const std::vector<StandardFont> fonts = {StandardFont::Helvetica, StandardFont::HelveticaBold,
                                             StandardFont::TimesRoman, StandardFont::Courier,
                                             StandardFont::Symbol,     StandardFont::ZapfDingbats};
    const std::vector<std::pair<int, std::vector<int>>> rows = {
        {0x20, {278, 278, 250, 600, 250, 278}}, {0x30, {556, 556, 500, 600, 500, 911}},
        {0x41, {667, 722, 722, 600, 722, 692}}, {0x57, {944, 944, 944, 600, 768, 776}},
        {0x61, {556, 556, 444, 600, 631, 789}}, {0x80, {556, 556, 500, 600, 0, 390}},
        {0x95, {350, 350, 350, 600, 0, 0}},     {0xE9, {556, 556, 444, 600, 384, 836}},
    };
    for (auto& [code, widths] : rows) {
        std::vector<int> got;
        for (auto f : fonts) got.push_back(zf::standard_font_code_width(f, std::uint8_t(code)));
        EXPECT_EQ(got, widths) << std::hex << code;
    }
    for (int f = 0; f < 12; ++f) {
        auto font = static_cast<StandardFont>(f);
        EXPECT_EQ(zf::standard_font_code_width(font, 0xA0), zf::standard_font_code_width(font, 0x20));
        EXPECT_EQ(zf::standard_font_code_width(font, 0xAD), zf::standard_font_code_width(font, '-'));
        for (int code : {0x00, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
            EXPECT_EQ(zf::standard_font_code_width(font, std::uint8_t(code)), 0) << f << " " << code;
    }
    for (int code = 0; code < 256; ++code) {
        auto c = std::uint8_t(code);
        EXPECT_EQ(zf::standard_font_code_width(StandardFont::HelveticaOblique, c),
                  zf::standard_font_code_width(StandardFont::Helvetica, c));
        EXPECT_EQ(zf::standard_font_code_width(StandardFont::CourierBoldOblique, c),
                  zf::standard_font_code_width(StandardFont::CourierBold, c));
    }
}

TEST(StandardWidths, Measuring) {
    EXPECT_NEAR(zf::helvetica_text_width("AW", 10), 16.11, 1e-9);
    EXPECT_NEAR(zf::helvetica_text_width("\xD0\x96", 10), 5.56, 1e-9);  // measured as '?'
    EXPECT_EQ(zf::helvetica_text_width("", 10), 0);
    EXPECT_NEAR(zf::standard_font_text_width(StandardFont::Courier, "abc", 10), 18, 1e-9);
    EXPECT_NEAR(zf::standard_font_text_width(StandardFont::TimesRoman, "A a", 12), 12 * (722 + 250 + 444) / 1000.0,
                1e-9);
    // Wide CJK at the full size, half-width katakana at half, others in Helvetica.
    EXPECT_NEAR(zf::estimated_text_width("\xE4\xB8\xAD\xEF\xBD\xB1" "A", 10), 10 + 5 + 6.67, 1e-9);
    EXPECT_NEAR(zf::estimated_text_width("\xF0\xA0\x80\x80", 10), 10, 1e-9);  // U+20000
}

TEST(StandardWidths, Wrapping) {
    using L = std::vector<std::string>;
    double aaa = zf::helvetica_text_width("aaa", 10);
    double aaa_bbb = zf::helvetica_text_width("aaa bbb", 10);
    EXPECT_EQ(zf::wrap_standard_font_text("aaa bbb", 10, aaa), (L{"aaa", "bbb"}));
    EXPECT_EQ(zf::wrap_standard_font_text("aaa bbb", 10, aaa_bbb), (L{"aaa bbb"}));
    EXPECT_EQ(zf::wrap_standard_font_text("ab", 10, 1), (L{"a", "b"}));
    EXPECT_EQ(zf::wrap_standard_font_text("a\n\nb", 10, 100), (L{"a", "", "b"}));
    EXPECT_EQ(zf::wrap_standard_font_text("a\r\nb", 10, 100), (L{"a", "", "b"}));
    EXPECT_EQ(zf::wrap_standard_font_text("a\n", 10, 100), (L{"a", ""}));
    EXPECT_EQ(zf::wrap_standard_font_text("", 10, 100), (L{""}));
    EXPECT_EQ(zf::wrap_standard_font_text("  x", 10, 100), (L{"x"}));  // spaces at the start of a line segment vanish
    EXPECT_EQ(zf::wrap_standard_font_text("a  b", 10, 100), (L{"a  b"}));
    // A long word after a short one moves down and breaks between characters.
    EXPECT_EQ(zf::wrap_standard_font_text("a bbbbb", 10, zf::helvetica_text_width("bbb", 10)),
              (L{"a", "bbb", "bb"}));
    // Multi-byte characters are never split.
    EXPECT_EQ(zf::wrap_standard_font_text("\xC3\xA9\xC3\xA9", 10, 1), (L{"\xC3\xA9", "\xC3\xA9"}));
}

TEST(UndrawnRecord, SetReadAndRemove) {
    zantorel::cos::Dictionary dict;
    EXPECT_EQ(zf::recorded_undrawn_char(dict), std::nullopt);
    zf::record_undrawn_char(dict, U'\u0416');
    EXPECT_EQ(zf::recorded_undrawn_char(dict), U'\u0416');
    zf::record_undrawn_char(dict, U'x');
    EXPECT_EQ(zf::recorded_undrawn_char(dict), U'x');
    EXPECT_EQ(dict.size(), 1u);
    zf::record_undrawn_char(dict, std::nullopt);
    EXPECT_EQ(zf::recorded_undrawn_char(dict), std::nullopt);
    EXPECT_FALSE(dict.contains_key("ZTUndrawn"));
    dict.set("ZTUndrawn", zantorel::cos::Object::name("x"));
    EXPECT_EQ(zf::recorded_undrawn_char(dict), std::nullopt);
    dict.set("ZTUndrawn", zantorel::cos::Object::string(zantorel::cos::PdfString::literal(std::string_view(""))));
    EXPECT_EQ(zf::recorded_undrawn_char(dict), std::nullopt);
}

TEST(CodeForms, EncodeOutsideTheBasicPlane) {
    const std::string grin = "\xF0\x9F\x98\x80";
    EXPECT_EQ(hex(zf::encode_code_units(zf::CodeForm::Ucs2, grin)), "00 3F");
    EXPECT_EQ(hex(zf::encode_code_units(zf::CodeForm::Utf16Be, grin)), "D8 3D DE 00");
    EXPECT_EQ(hex(zf::encode_code_units(zf::CodeForm::Utf8, grin)), "F0 9F 98 80");
    EXPECT_EQ(hex(zf::encode_code_units(zf::CodeForm::Ucs4, grin)), "00 01 F6 00");
    EXPECT_EQ(hex(zf::encode_code_units(zf::CodeForm::Ucs2, "a\t\xD0\x96")), "00 61 00 20 04 16");
    EXPECT_EQ(zf::first_char_outside_bmp(zf::CodeForm::Ucs2, "a" + grin), U'\U0001F600');
    EXPECT_EQ(zf::first_char_outside_bmp(zf::CodeForm::Utf16Be, grin), std::nullopt);
    EXPECT_EQ(zf::first_char_outside_bmp(zf::CodeForm::Ucs2, "abc"), std::nullopt);
}

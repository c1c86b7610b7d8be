// The text faces of text fields, combo boxes and list boxes, and line wrapping.
#include "forms_fixture.hpp"

#include "zantorel/forms/appearance.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

TextAppearance appearance(const OneField& f, const std::vector<std::string>& values, bool apply_format = true) {
    return build_text_appearance(f.doc, f.field, f.field.widgets.at(0), values, apply_format);
}

std::string face(const OneField& f, const std::vector<std::string>& values, bool apply_format = true) {
    return stream_text(cos::Object::stream(appearance(f, values, apply_format).stream));
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const std::string kTextField = "<< /FT /Tx /T (a) /Subtype /Widget /Rect [0 0 100 20] ";

TEST(TextAppearance, OneLineIsWrittenExactly) {
    const OneField f = one_field(kTextField + "/DA (/Helv 0 Tf 0 g) >>");
    const TextAppearance built = appearance(f, {"Hi"});
    EXPECT_EQ(stream_text(cos::Object::stream(built.stream)),
              "/Tx BMC\nq\n0 0 100 20 re W n\nBT\n/Helv 12 Tf\n0 g\n1 0 0 1 2 6.934 Tm (Hi) Tj\nET\nQ\nEMC\n");
    EXPECT_EQ(built.undrawn_char, std::nullopt);
    EXPECT_EQ(cos::serialize_object_text(cos::Object::from_dictionary(built.stream.dict)),
              "<</Type /XObject/Subtype /Form/BBox [0 0 100 20]/Resources <</Font <</Helv <</Type /Font/Subtype "
              "/Type1/BaseFont /Helvetica/Encoding /WinAnsiEncoding>>>>>>/Filter /FlateDecode>>");
}

TEST(TextAppearance, SizesAndPlacesOneLine) {
    const struct {
        std::string entries;
        std::string value;
        std::string expected;
    } cases[] = {
        // A text wider than the line shrinks the automatic size in proportion.
        {"/DA (/Helv 0 Tf 0 g)", "WWWWWWWWWWWW", "/Helv 8.475 Tf"},
        {"/DA (/Helv 0 Tf 0 g)", std::string(60, 'W'), "/Helv 4 Tf"},
        {"/DA (/Helv 9 Tf 1 0 0 rg)", "Hi", "/Helv 9 Tf\n1 0 0 rg\n"},
        // Centred and right-aligned, from the widget's own Q.
        {"/Q 1", "Hi", "1 0 0 1 44.336 6.934 Tm (Hi) Tj"},
        {"/Q 2", "Hi", "1 0 0 1 86.672 6.934 Tm (Hi) Tj"},
        // A border keeps the text and the clip clear of it.
        {"/MK << /BC [0] >> /BS << /W 2 >>", "Hi", "2 2 96 16 re W n"},
        // Line breaks in a one-line field become spaces.
        {"", "a\r\nb", "(a  b) Tj"},
        // Comb cells of W/5; the sixth character is not drawn and the size is not shrunk.
        {"/Ff 16777216 /MaxLen 5", "123456",
         "1 0 0 1 6.664 6.934 Tm (1) Tj\n1 0 0 1 26.664 6.934 Tm (2) Tj\n1 0 0 1 46.664 6.934 Tm (3) Tj\n"
         "1 0 0 1 66.664 6.934 Tm (4) Tj\n1 0 0 1 86.664 6.934 Tm (5) Tj\nET"},
        // Comb together with Password: one line of asterisks.
        {"/Ff 16785408 /MaxLen 5", "123", "1 0 0 1 2 6.934 Tm (***) Tj"},
        // Five characters, one outside ASCII: five asterisks.
        {"/Ff 8192", "ab\xE2\x82\xAC" "de", "(*****) Tj"},
        // A DA font that is not in DR, and one that would end its name token.
        {"/DA (/F1 10 Tf 0 g)", "x", "/Helv 10 Tf"},
        {"/DA (/F1\\)Tj\\( 10 Tf 0 g)", "x", "BT\n/Helv 10 Tf"},
    };
    for (const auto& c : cases) {
        const OneField f = one_field(kTextField + c.entries + " >>");
        const std::string content = face(f, {c.value});
        EXPECT_NE(content.find(c.expected), std::string::npos) << c.entries << "\n" << content;
    }
}

TEST(TextAppearance, MultipleLines) {
    // Far too much text: the size goes down to 4 and lines below -4 are left out.
    std::string long_text;
    for (int i = 0; i < 200; ++i) long_text += "word ";
    const std::string multiline = kTextField + "/Ff 4096 /DA (/Helv 0 Tf 0 g) >>";
    const std::string small = face(one_field(multiline), {long_text});
    EXPECT_NE(small.find("/Helv 4 Tf"), std::string::npos);
    EXPECT_EQ(count_of(small, " Tj\n"), 5u) << small;  // baselines 14.6, 10, 5.4, 0.8, -3.8
    EXPECT_NE(small.find("1 0 0 1 2 -3.8 Tm"), std::string::npos);

    // CR LF gives an empty line between the two words.
    const std::string broken = face(one_field(kTextField + "/Ff 4096 /Rect [0 0 100 100] >>"), {"a\r\nb"});
    EXPECT_NE(broken.find("/Helv 12 Tf\n0 g\n1 0 0 1 2 87.8 Tm (a) Tj\n1 0 0 1 2 74 Tm () Tj\n1 0 0 1 2 60.2 Tm (b) Tj\n"),
              std::string::npos)
        << broken;
}

TEST(TextAppearance, ListsAndComboBoxes) {
    const OneField list = one_field(
        "<< /FT /Ch /T (l) /Subtype /Widget /Rect [0 0 100 60] /TI 2 /Opt [(a) (b) (c)] /V (c) >>");
    const std::string rows = face(list, list.field.value);
    EXPECT_NE(rows.find("0.6 0.75 0.86 rg\n0 44.2 100 13.8 re f\n/Tx BMC"), std::string::npos) << rows;
    EXPECT_NE(rows.find("1 0 0 1 2 47.2 Tm (c) Tj\nET"), std::string::npos) << rows;
    EXPECT_EQ(count_of(rows, " Tj\n"), 1u);

    const OneField combo = one_field(
        "<< /FT /Ch /Ff 131072 /T (c) /Subtype /Widget /Rect [0 0 100 20] /Opt [[(1) (One)] [(2) (Two)]] >>");
    EXPECT_NE(face(combo, {"1", "2"}).find("(One, Two) Tj"), std::string::npos);
    EXPECT_NE(face(combo, {"3"}).find("(3) Tj"), std::string::npos);
}

TEST(TextAppearance, FormatsAndUndrawnCharacters) {
    const OneField number = one_field(kTextField +
                                      "/AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> >> >>");
    EXPECT_NE(face(number, {"1234.5"}).find("(1,234.50) Tj"), std::string::npos);
    EXPECT_NE(face(number, {"1234.5"}, false).find("(1234.5) Tj"), std::string::npos);

    const OneField plain = one_field(kTextField + ">>");
    const TextAppearance cyrillic = appearance(plain, {"\xD0\x96x"});
    EXPECT_EQ(cyrillic.undrawn_char, U'\u0416');
    EXPECT_NE(stream_text(cos::Object::stream(cyrillic.stream)).find("(?x) Tj"), std::string::npos);

    // A widget turned by 90 degrees: a face 20 wide and 100 high.
    const OneField turned = one_field(kTextField + "/MK << /R 90 >> >>");
    const cos::Stream stream = appearance(turned, {"x"}).stream;
    EXPECT_EQ(cos::serialize_object_text(*stream.dict.get("BBox")), "[0 0 20 100]");
    EXPECT_EQ(cos::serialize_object_text(*stream.dict.get("Matrix")), "[0 1 -1 0 100 0]");
    EXPECT_NE(stream_text(cos::Object::stream(stream)).find("0 0 20 100 re W n"), std::string::npos);
}

TEST(TextAppearance, TheFormsOwnFontsWhenTheyCanDrawTheText) {
    const std::string dr = "/DR << /Font << /F1 5 0 R /U 6 0 R /Z 7 0 R >> >>";
    const std::vector<std::string> fonts = {
        "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Song /Encoding /UniGB-UCS2-H >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"};
    const auto with_da = [&](const std::string& da) {
        return one_field(kTextField + "/DA (" + da + ") >>", dr, fonts);
    };
    const OneField simple = with_da("/F1 10 Tf 0 g");
    const TextAppearance abc = appearance(simple, {"abc"});
    EXPECT_NE(stream_text(cos::Object::stream(abc.stream)).find("/F1 10 Tf"), std::string::npos);
    EXPECT_EQ(cos::serialize_object_text(*abc.stream.dict.get("Resources")), "<</Font <</F1 5 0 R>>>>");
    // The TrueType font has no code for Ж: Helvetica instead.
    EXPECT_NE(face(simple, {"\xD0\x96" "abc"}).find("/Helv 10 Tf"), std::string::npos);

    const OneField unicode = with_da("/U 10 Tf 0 g");
    const TextAppearance chinese = appearance(unicode, {"\xE4\xB8\xAD"});
    EXPECT_NE(stream_text(cos::Object::stream(chinese.stream)).find("/U 10 Tf\n0 g\n1 0 0 1 2 "), std::string::npos);
    EXPECT_NE(stream_text(cos::Object::stream(chinese.stream)).find(std::string("(N-) Tj")), std::string::npos);
    EXPECT_EQ(appearance(unicode, {"\xF0\x9F\x98\x80"}).undrawn_char, U'\U0001F600');
    EXPECT_NE(face(with_da("/Z 10 Tf 0 g"), {"x"}).find("/Helv 10 Tf"), std::string::npos);
}

TEST(TextAppearance, WrappingLines) {
    const struct {
        std::string text;
        double max_width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 100, {""}},
        {"a b", 100, {"a b"}},
        {"a\r\nb", 100, {"a", "", "b"}},
        {"  a", 100, {"a"}},
        {"abcdefgh", 12, {"ab", "cd", "ef", "gh"}},
        {"aaaa bb", 25, {"aaaa", "bb"}},
        {"WW", 5, {"W", "W"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap_text_lines(c.text, 10, c.max_width, LineMetrics::Helvetica), c.lines) << c.text;
    // East Asian characters count one size each.
    EXPECT_EQ(wrap_text_lines("\xE4\xB8\xAD\xE4\xB8\xAD\xE4\xB8\xAD", 10, 25, LineMetrics::UnicodeEstimate),
              (std::vector<std::string>{"\xE4\xB8\xAD\xE4\xB8\xAD", "\xE4\xB8\xAD"}));
}

}  // namespace
}  // namespace zt_forms_test

// The shared vocabulary: escaping, numbers, colours, the nesting check, flat element
// names and the cell rules.
#include <gtest/gtest.h>

#include <vector>

#include "zantorel/xfdf/formats.hpp"

using namespace zantorel::xfdf;

TEST(Formats, NumbersHaveFourCorrectlyRoundedDecimalsAtMost) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},        {100, "100"},           {1.0 / 3, "0.3333"}, {-0.00001, "0"},
        {0, "0"},              {-0.0, "0"},            {123456.78905, "123456.7891"},
        {0.00005, "0.0001"},   {0.000049999, "0"},     {-2.25, "-2.25"},
        {1e20, "100000000000000000000"}, {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"}, {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        // 0.00015 is just below .00015 as a double: correctly rounded it gives 0.0001.
        {0.00015, "0.0001"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_xfdf_number(c.value), c.text) << c.value;
}

TEST(Formats, ColoursFromGrayRgbAndCmyk) {
    const struct {
        std::vector<double> components;
        std::optional<std::string> color;
    } cases[] = {
        {{0.5}, "#808080"},         {{1, 0, 0}, "#FF0000"},     {{1, 0, 0, 0}, "#00FFFF"},
        {{0, 0, 0, 1}, "#000000"},  {{2, -1, 0.5}, "#FF0080"},  {{0.1, 0.2}, std::nullopt},
        {{}, std::nullopt},         {{std::numeric_limits<double>::quiet_NaN(), 1, 1}, "#00FFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(xfdf_color(c.components), c.color) << c.components.size();
}

TEST(Formats, EscapingKeepsTheTextWellFormed) {
    EXPECT_EQ(escape_xml_text("a\"b<>&\r\n\x01'"), "a&quot;b&lt;&gt;&amp;&#13;\n'");
    EXPECT_EQ(escape_xml_text("tab\there"), "tab\there");
    // Characters XML cannot hold are dropped; invalid UTF-8 stands as U+FFFD.
    EXPECT_EQ(escape_xml_text("x\xEF\xBF\xBEy\xEF\xBF\xBFz"), "xyz");
    EXPECT_EQ(escape_xml_text("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(escape_xml_text("Gr\xC3\xB6\xC3\x9F" "e"), "Gr\xC3\xB6\xC3\x9F" "e");
}

TEST(Formats, NestingIsCountedWithoutParsing) {
    const auto nested = [](std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text += "<a>";
        for (std::size_t i = 0; i < n; ++i) text += "</a>";
        return text;
    };
    EXPECT_TRUE(check_xml_depth(nested(1024)));
    const auto deep = check_xml_depth(nested(1025));
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().message(),
              "the file can't be read: the file nests XML elements 1025 deep, past the 1024 the reader accepts");
    const auto deepest = [](std::string_view text) -> std::string {
        const auto result = check_xml_depth(text);
        return result ? "ok" : result.error().text;
    };
    // An empty element counts for the deepest level: a > b reaches 2.
    std::string two_deep = "<r>" + std::string(1022, ' ');
    for (int i = 0; i < 1022; ++i) two_deep += "<a>";
    EXPECT_EQ(deepest(two_deep + "<b/>"), "ok");
    EXPECT_NE(deepest(two_deep + "<c><b/>"), "ok");
    // Markup inside quoted values, comments, CDATA and processing instructions adds nothing.
    std::string inside;
    for (int i = 0; i < 1024; ++i) inside += "<a x='>'>";
    inside += "<!-- <b> --><![CDATA[<b>]]><?pi <b>?><!DOCTYPE <b>";
    EXPECT_EQ(deepest(inside), "ok");
    // An end tag at depth 0 leaves the depth at 0.
    EXPECT_EQ(deepest("</x></x>" + nested(1024)), "ok");
    // An unclosed start tag at the end ends the scan.
    EXPECT_EQ(deepest(nested(1024) + "<a"), "ok");
}

TEST(Formats, FlatElementNamesAreXmlNames) {
    const struct {
        const char* field;
        const char* element;
    } cases[] = {
        {"Name", "Name"},
        {"1st name", "_1st_name"},
        {"a.b-c_d", "a.b-c_d"},
        {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"", "_"},
        {"a:b", "a_b"},
        // Superscript two, the ordinal indicator and vulgar fractions are no XML name
        // characters although they are letters or numbers.
        {"x\xC2\xB2", "x_"},
        {"\xC2\xAA" "b", "_b"},
        {"\xC2\xBD", "_"},
        {"\xD9\xA3x", "_\xD9\xA3x"},
    };
    for (const auto& c : cases) EXPECT_EQ(flat_element_name(c.field), c.element) << c.field;
}

TEST(Formats, CellsAndExtensions) {
    EXPECT_EQ(csv_cell("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(csv_cell("x,y"), "\"x,y\"");
    EXPECT_EQ(csv_cell("a\rb"), "a\rb");
    EXPECT_EQ(csv_cell("=1+1"), "=1+1");
    EXPECT_EQ(merge_cell("a\rb"), "\"a\rb\"");
    EXPECT_EQ(merge_cell("1,5"), "\"1,5\"");
    for (const char* formula : {"=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", " =1"})
        EXPECT_EQ(merge_cell(formula).substr(0, 2), "\"'") << formula;
    EXPECT_EQ(tab_cell("a\tb\nc\rd"), "a b c d");
    EXPECT_EQ(format_from_extension("XFDF"), FormDataFormat::Xfdf);
    EXPECT_EQ(format_from_extension("Tsv"), FormDataFormat::Txt);
    EXPECT_EQ(format_from_extension("tab"), FormDataFormat::Txt);
    EXPECT_EQ(format_from_extension("xdp"), FormDataFormat::Xdp);
    EXPECT_EQ(format_from_extension("pdf"), std::nullopt);
    EXPECT_EQ(pdf_subtype_of("FreeText"), "FreeText");
    EXPECT_EQ(pdf_subtype_of("popup"), std::nullopt);
    EXPECT_EQ(FormDataError::not_form_data().message(), "this file isn't XFDF, FDF, XML or text form data");
    EXPECT_EQ(FormDataError::nothing_matches().message(), "nothing in the file matches this document");
}

// Standard families from typefaces, the twelve font resources and the number text.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "zantorel/xfa/standard_fonts.hpp"

using namespace zantorel;
using namespace zantorel::xfa;

TEST(StandardFamily, TypefacesFallToTheirFamily) {
    const std::pair<const char*, StandardFamily> cases[] = {
        {"Courier New", StandardFamily::Courier},
        {"Consolas Mono", StandardFamily::Courier},
        {"DejaVu Sans Mono", StandardFamily::Courier},
        {"COURIER", StandardFamily::Courier},
        {"Minion Pro", StandardFamily::Times},
        {"Liberation Serif", StandardFamily::Times},
        {"Noto Serif", StandardFamily::Times},
        {"Georgia", StandardFamily::Times},
        {"Adobe Garamond", StandardFamily::Times},
        {"Times New Roman", StandardFamily::Times},
        {"PT Sans Serif", StandardFamily::Helvetica},
        {"Microsoft Sans Serif", StandardFamily::Helvetica},
        {"Arial", StandardFamily::Helvetica},
        {"", StandardFamily::Helvetica},
        {"\xC3\x89MONO", StandardFamily::Courier},
    };
    for (const auto& [typeface, family] : cases) EXPECT_EQ(standard_family(typeface), family) << typeface;
}

TEST(StandardFamily, TwelveResourcesByStyle) {
    EXPECT_EQ(standard_font_resource(StandardFamily::Helvetica, false, false).resource, "Helv");
    EXPECT_EQ(standard_font_resource(StandardFamily::Helvetica, false, true).base_font, "Helvetica-Oblique");
    EXPECT_EQ(standard_font_resource(StandardFamily::Helvetica, true, true).resource, "HeBO");
    EXPECT_EQ(standard_font_resource(StandardFamily::Courier, true, false).base_font, "Courier-Bold");
    EXPECT_EQ(standard_font_resource(StandardFamily::Times, false, false).base_font, "Times-Roman");
    EXPECT_EQ(standard_font_resource(StandardFamily::Times, false, true).resource, "TiIt");
    EXPECT_EQ(standard_font_resource(StandardFamily::Times, true, true).base_font, "Times-BoldItalic");
    std::set<std::string_view> names;
    for (const StandardFontResource& font : standard_font_resources()) names.insert(font.resource);
    EXPECT_EQ(names.size(), standard_font_resources().size());

    const cos::Object dict = standard_font_dictionary("Courier-Oblique");
    ASSERT_TRUE(dict.as_dictionary());
    std::vector<std::string> keys;
    for (const auto& [key, value] : dict.as_dictionary()->iter()) keys.emplace_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Subtype", "BaseFont", "Encoding"}));
    EXPECT_EQ(dict.as_dictionary()->get_name("BaseFont"), "Courier-Oblique");
    EXPECT_EQ(dict.as_dictionary()->get_name("Encoding"), "WinAnsiEncoding");
}

TEST(StandardFamily, StyleFromFontClampsTheSize) {
    XfaFont font;
    font.typeface = "Arial";
    font.size = 500;
    font.bold = true;
    font.color = {0.2, 0.4, 0.6};
    const TextStyle style = TextStyle::from_font(font);
    EXPECT_EQ(style.size, 300);
    EXPECT_EQ(style.family, StandardFamily::Helvetica);
    EXPECT_TRUE(style.bold);
    EXPECT_EQ(style.g, 0.4);
    font.size = 0.2;
    EXPECT_EQ(TextStyle::from_font(font).size, 1);
    font.size = std::nan("");
    EXPECT_EQ(TextStyle::from_font(font).size, 1);
}

TEST(FormatNumber, ThreeDecimalsWithoutNegativeZero) {
    const std::pair<double, const char*> cases[] = {
        {612, "612"},      {0.5, "0.5"},       {1.23456, "1.235"},  {-0.0004, "0"},
        {0.0004, "0"},     {-0.0001, "0"},     {10.1, "10.1"},      {-2.5, "-2.5"},
        {std::nan(""), "0"}, {INFINITY, "0"},  {-INFINITY, "0"},    {1e6, "1000000"},
        {-0.0006, "-0.001"}, {99.9996, "100"}, {0.1 + 0.2, "0.3"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(format_number(x), text) << x;
    EXPECT_EQ(format_rgb(1, 0.5, 0.0001), "1 0.5 0");
}

#include <algorithm>
#include <gtest/gtest.h>

#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/substitution.hpp"

using namespace zantorel::fonts;

TEST(StandardFontIndex, NamesAndHints) {
    struct Case {
        const char* name;
        std::optional<StandardFont> font;
        StandardFontMatch match;
    };
    const Case cases[] = {
        {"ABCDEF+Arial-BoldItalic", StandardFont::HelveticaBoldOblique, StandardFontMatch::exact},
        {"DejaVuSansMono", StandardFont::Courier, StandardFontMatch::hint},
        {"NotoSerif-Bold", StandardFont::TimesBold, StandardFontMatch::hint},
        {"Times New Roman", StandardFont::TimesRoman, StandardFontMatch::exact},
        {"Symbol,Bold", StandardFont::Symbol, StandardFontMatch::exact},
        {"ZapfDingbats", StandardFont::ZapfDingbats, StandardFontMatch::exact},
        {"Courier-Oblique", StandardFont::CourierOblique, StandardFontMatch::exact},
        {"Calibri", std::nullopt, StandardFontMatch::exact},
    };
    for (const auto& c : cases) {
        auto got = standard_font_index(c.name);
        ASSERT_EQ(got.has_value(), c.font.has_value()) << c.name;
        if (got) {
            EXPECT_EQ(got->font, *c.font) << c.name;
            EXPECT_EQ(got->match, c.match) << c.name;
        }
    }
}

TEST(ChooseFontSubstitute, DecisionOrderAndCodes) {
    struct Case {
        const char* name;
        std::optional<std::string_view> ordering;
        std::uint32_t flags;
        bool embedded;
        std::uint8_t code;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"Helvetica", std::nullopt, 0, true, 0, std::nullopt},
        {"Arial,Bold", std::nullopt, 0, false, 1, "Helvetica-Bold"},
        {"MyRoman", std::nullopt, 0, false, 2, "Times-Roman"},
        {"MS-Mincho", "Japan1", 0, false, 5, std::nullopt},
        {"Batang", "Korea1", 0, false, 5, std::nullopt},
        {"Calibri", std::nullopt, kFlagSerif | kFlagItalic, false, 6, "Times-Italic"},
        {"Calibri", std::nullopt, kFlagFixedPitch | kFlagSerif | kFlagForceBold, false, 6, "Courier-Bold"},
        {"Calibri", std::nullopt, kFlagForceBold | kFlagItalic, false, 6, "Helvetica-BoldOblique"},
        {"Calibri", "Identity", 0, false, 6, "Helvetica"},
    };
    for (const auto& c : cases) {
        auto choice = choose_font_substitute(c.name, c.ordering, c.flags, c.embedded);
        EXPECT_EQ(choice.code, c.code) << c.name;
        EXPECT_EQ(substitute_display_name(choice), c.shown) << c.name;
        EXPECT_EQ(substitution_reason_text(choice.code).empty(), c.code == 0) << c.name;
    }
    EXPECT_EQ(substitution_reason_text(6),
              "not embedded and not a known family, so the nearest standard-14 face was chosen by its descriptor "
              "flags");
    EXPECT_EQ(substitution_reason_text(4), "");
}

TEST(BuiltinFonts, EmptyTableAnswersNothing) {
    std::span<const BuiltinFont> none;
    EXPECT_TRUE(table::japanese(none).empty());
    EXPECT_FALSE(table::first(none).has_value());
    EXPECT_TRUE(table::matching(none, "BIZ UDPGothic").empty());
    EXPECT_TRUE(table::distinct(none).empty());
}

TEST(BuiltinFonts, CompiledInSetAgreesWithItsQueries) {
    // The build may or may not have compiled fonts in; the queries must agree with the table either way.
    auto fonts = builtin_font_table();
    EXPECT_EQ(first_builtin_face().has_value(), !fonts.empty());
    for (const auto& face : japanese_font_faces())
        EXPECT_NE(std::find(face.scripts.begin(), face.scripts.end(), "Jpan"), face.scripts.end()) << face.family;
    for (const auto& font : fonts) EXPECT_FALSE(font.face.bytes.empty()) << font.family;
}

TEST(BuiltinFonts, QueriesOverAFilledTable) {
    auto bytes = [](const char* s) { return FontFace{zantorel::base::SharedBytes::copy_of(std::string_view(s))}; };
    std::vector<BuiltinFont> fonts = {
        {"Noto Sans", "Regular", {"Latn"}, bytes("a")},
        {"BIZ UDMincho", "Regular", {"Jpan"}, bytes("b")},
        {"BIZ UDPGothic", "Regular", {"Jpan"}, bytes("c")},
        {"BIZ UDPGothic", "Bold", {"Jpan"}, bytes("d")},
    };
    fonts.push_back(fonts[0]);  // the same face reached twice

    auto jp = table::japanese(fonts);
    ASSERT_EQ(jp.size(), 3u);
    EXPECT_EQ(join_font_name(jp[0].family, jp[0].style), "BIZ UDPGothic Regular");
    EXPECT_EQ(join_font_name(jp[1].family, jp[1].style), "BIZ UDPGothic Bold");
    EXPECT_EQ(jp[2].family, "BIZ UDMincho");

    EXPECT_EQ(table::distinct(fonts).size(), 4u);
    EXPECT_EQ(table::first(fonts)->family, "Noto Sans");

    EXPECT_EQ(font_name_key("ABCDEF+Noto Sans-Bold"), "notosansbold");
    auto m = table::matching(fonts, "XYZABC+BIZUDPGothic-Bold");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].style, "Bold");
    EXPECT_EQ(table::matching(fonts, "bizudpgothic").size(), 2u);
}

#include <algorithm>
#include <gtest/gtest.h>

#include "zantorel/base/util.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/fonts/system_fonts.hpp"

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

TEST(ComputerModernFaces, TexFontsMapToTheirStyleAtTheNearestOpticalSize) {
    struct Case {
        const char* name;
        std::optional<TexFontShape> shape;
        std::vector<std::string> faces;  // the first few, nearest first
    };
    using enum FaceKind;
    const Case cases[] = {
        {"CDTTXY+CMR12", TexFontShape{serif, false, false, 12}, {"LMRoman12-Regular", "LMRoman10-Regular"}},
        {"CMR17", TexFontShape{serif, false, false, 17}, {"LMRoman17-Regular", "LMRoman12-Regular"}},
        {"cmr11", TexFontShape{serif, false, false, 11}, {"LMRoman10-Regular", "LMRoman12-Regular"}},
        {"CMBX9", TexFontShape{serif, true, false, 9}, {"LMRoman9-Bold", "LMRoman8-Bold", "LMRoman10-Bold"}},
        {"CMTI7", TexFontShape{serif, false, true, 7}, {"LMRoman7-Italic", "LMRoman8-Italic"}},
        {"CMSL10", TexFontShape{serif, false, true, 10}, {"LMRomanSlant10-Regular", "LMRomanSlant9-Regular"}},
        {"CMBXTI10", TexFontShape{serif, true, true, 10}, {"LMRoman10-BoldItalic"}},
        {"CMCSC10", TexFontShape{serif, false, false, 10}, {"LMRomanCaps10-Regular"}},
        {"CMSS17", TexFontShape{sans, false, false, 17}, {"LMSans17-Regular", "LMSans12-Regular"}},
        {"CMSSBX10", TexFontShape{sans, true, false, 10}, {"LMSans10-Bold"}},
        {"CMSSI8", TexFontShape{sans, false, true, 8}, {"LMSans8-Oblique", "LMSans9-Oblique"}},
        {"CMTT8", TexFontShape{mono, false, false, 8}, {"LMMono8-Regular", "LMMono9-Regular"}},
        {"CMSLTT10", TexFontShape{mono, false, true, 10}, {"LMMonoSlant10-Regular"}},
        {"RNPWJP+SFRM1000", TexFontShape{serif, false, false, 10}, {"LMRoman10-Regular", "LMRoman9-Regular"}},
        {"ECRM1095", TexFontShape{serif, false, false, 10.95}, {"LMRoman10-Regular", "LMRoman12-Regular"}},
        {"SFBX1200", TexFontShape{serif, true, false, 12}, {"LMRoman12-Bold", "LMRoman10-Bold"}},
        {"ECTT1440", TexFontShape{mono, false, false, 14.4}, {"LMMono12-Regular", "LMMono10-Regular"}},
        // Not Computer Modern letters: symbols, no design size, other families.
        {"CMSY10", std::nullopt, {}},
        {"CMR", std::nullopt, {}},
        {"LMRoman10-Regular", std::nullopt, {}},
        {"NotoSerif-Regular", std::nullopt, {}},
        {"Times-Roman", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tex_font_shape(c.name), c.shape) << c.name;
        const std::vector<std::string> faces = computer_modern_faces_for(c.name);
        EXPECT_EQ(faces.empty(), c.faces.empty()) << c.name;
        if (faces.size() >= c.faces.size())
            EXPECT_EQ(std::vector<std::string>(faces.begin(), faces.begin() + std::ssize(c.faces)), c.faces) << c.name;
        else
            ADD_FAILURE() << c.name << " gives " << faces.size() << " faces";
    }
    // Every optical size of the roman, nearest 12 first, then the one of Computer Modern Unicode.
    EXPECT_EQ(computer_modern_faces_for("CMR12"),
              (std::vector<std::string>{"LMRoman12-Regular", "LMRoman10-Regular", "LMRoman9-Regular",
                                        "LMRoman8-Regular", "LMRoman7-Regular", "LMRoman17-Regular",
                                        "LMRoman6-Regular", "LMRoman5-Regular", "CMUSerif-Roman"}));
    EXPECT_EQ(computer_modern_faces_for("CMCSC10"), std::vector<std::string>{"LMRomanCaps10-Regular"});
}

// A TeX text face's interword space and how far a justified line stretches and shrinks it,
// as its TFM gives them in units of its size, whatever name the PDF draws it by; none for
// math and other faces.
TEST(ComputerModernFaces, TexFacesGiveTheirSpaceWithItsStretchAndShrink) {
    struct Case {
        const char* name;
        std::optional<TexWordGlue> glue;
    };
    const Case cases[] = {
        {"CMR10", TexWordGlue{0.333334, 0.166667, 0.111112}},
        {"ABCDEF+CMBX12", TexWordGlue{0.375, 0.1875, 0.125}},
        {"WYHANU+SFBX1440", TexWordGlue{0.36658, 0.18329, 0.122193}},
        {"LMRoman12-Bold", TexWordGlue{0.375, 0.1875, 0.125}},
        {"ec-lmri10", TexWordGlue{0.357776, 0.153333, 0.102221}},
        {"CMTT10", TexWordGlue{0.524996, 0, 0}},  // a typewriter's space neither stretches nor shrinks
        {"CMSY10", std::nullopt},
        {"Times-Roman", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<TexWordGlue> glue = tex_word_glue(c.name);
        ASSERT_EQ(glue.has_value(), c.glue.has_value()) << c.name;
        EXPECT_EQ(tex_word_space(c.name).has_value(), c.glue.has_value()) << c.name;
        if (!glue) continue;
        EXPECT_NEAR(glue->space, c.glue->space, 1e-5) << c.name;
        EXPECT_NEAR(glue->stretch, c.glue->stretch, 1e-5) << c.name;
        EXPECT_NEAR(glue->shrink, c.glue->shrink, 1e-5) << c.name;
        EXPECT_DOUBLE_EQ(*tex_word_space(c.name), glue->space) << c.name;
    }
}

// The system's faces (Debian's fonts-lmodern and fonts-cmu) are found by their names, the
// Latin Modern one of the nearest size first; the first that may be embedded is the
// Computer Modern Unicode face of the style, as Latin Modern's files set the
// preview-and-print bit of their embedding permissions. A name no face has finds nothing.
TEST(ComputerModernFaces, TheSystemFacesAreFoundByNameAndTheFirstEmbeddableIsOfTheStyle) {
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"CMR12", {"lmroman12-regular.otf", "CMUSerif-Roman"}},
        {"CMBX10", {"lmroman10-bold.otf", "CMUSerif-Bold"}},
        {"CMTI10", {"lmroman10-italic.otf", "CMUSerif-Italic"}},
        {"CMSS17", {"lmsans17-regular.otf", "CMUSansSerif"}},
        {"CMTT10", {"lmmono10-regular.otf", "CMUTypewriter-Regular"}},
    };
    for (const auto& [name, wanted] : cases) {
        const std::vector<SystemFace> faces = faces_named(computer_modern_faces_for(name), U'N');
        ASSERT_FALSE(faces.empty()) << name;
        EXPECT_EQ(faces.front().path.filename(), wanted.first) << name;
        std::optional<std::string> embeddable;
        for (const SystemFace& face : faces) {
            auto bytes = zantorel::base::read_file(face.path);
            ASSERT_TRUE(bytes) << face.path;
            const auto names = load_embeddable_font(*bytes);
            if (!names) continue;
            EXPECT_TRUE(font_covers(zantorel::base::ByteView(*bytes), "November m")) << face.path;
            embeddable = names->postscript_name;
            break;
        }
        EXPECT_EQ(embeddable, wanted.second) << name;
    }
    EXPECT_TRUE(faces_named(std::vector<std::string>{"LMRoman12-Regular"}, U'\u4E2D').empty());
    EXPECT_TRUE(faces_named(std::vector<std::string>{"NoSuchFace12-Regular"}, U'N').empty());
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

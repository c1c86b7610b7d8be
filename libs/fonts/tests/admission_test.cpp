#include <gtest/gtest.h>

#include <functional>

#include "sfnt_builder.hpp"
#include "zantorel/fonts/admission.hpp"

namespace zf = zantorel::fonts;
using namespace zt_test;

namespace {

const std::string kSize = "the selected font exceeds 16 MiB";
const std::string kSfnt = "select a standalone TrueType/OpenType font (not a font collection)";
const std::string kVariable = "select a static instance of this variable font before embedding";
const std::string kOutlines = "the selected font has no usable TrueType/CFF outlines and metrics";
const std::string kPermissions = "this font's embedding permissions prohibit editable outline embedding";
const std::string kUnicode = "the selected font has no Unicode mapping or valid units per em";
const std::string kTooMany = "the selected font has too many Unicode mappings for one PDF font";
const std::string kOutside = "the selected font maps Unicode to a glyph outside its program";
const std::string kNoFamily = "the font has no family name";
const std::string kExcluded = "this font family is excluded by the project's asset policy";
const std::string kAdobe = "Adobe-authored font assets are excluded by the project's asset policy";
const std::string kLicence =
    "select an openly licensed font whose name table declares its licence (OFL, Apache, Ubuntu, Bitstream Vera or "
    "MIT)";
const std::string kOfl = "Licensed under the SIL Open Font License, Version 1.1";

std::string admit(const Bytes& font) {
    auto r = zf::admit_user_font(font);
    return r ? std::string() : r.error();
}

Bytes edited(const std::string& fixture, const std::function<void(SfntFile&)>& edit) {
    auto f = SfntFile::parse(read_fixture(fixture));
    edit(f);
    return f.build();
}

std::function<void(SfntFile&)> names(std::vector<NameEntry> entries) {
    return [entries](SfntFile& f) { f.set("name", name_table(entries)); };
}

std::function<void(SfntFile&)> fs_type(std::uint16_t bits) {
    return [bits](SfntFile& f) { set16(*f.get("OS/2"), 8, bits); };
}

struct AdmissionCase {
    const char* what;
    std::string fixture;
    std::function<void(SfntFile&)> edit;
    std::string message;  // empty: admitted
};

}  // namespace

TEST(FontAdmission, TestsRunInOrderAndGiveTheirMessages) {
    auto nothing = [](SfntFile&) {};
    std::vector<AdmissionCase> cases = {
        {"TrueType fixture", "mini.ttf", nothing, ""},
        {"CFF fixture", "mini.otf", nothing, ""},
        {"variable font", "mini-var.ttf", nothing, kVariable},
        {"short fvar is not variable", "mini-var.ttf", [](SfntFile& f) { f.get("fvar")->resize(15); }, ""},
        {"no outlines", "mini.ttf", [](SfntFile& f) { f.drop("glyf"); }, kOutlines},
        {"CFF2 does not count", "mini.otf",
         [](SfntFile& f) {
             auto cff = *f.get("CFF ");
             f.drop("CFF ");
             f.set("CFF2", cff);
         },
         kOutlines},
        {"unreadable CFF header", "mini.otf", [](SfntFile& f) { f.get("CFF ")->resize(5); }, kOutlines},
        {"short head", "mini.ttf", [](SfntFile& f) { f.get("head")->resize(53); }, kOutlines},
        {"short hhea", "mini.ttf", [](SfntFile& f) { f.get("hhea")->resize(35); }, kOutlines},
        {"no hmtx", "mini.ttf", [](SfntFile& f) { f.drop("hmtx"); }, kOutlines},
        {"variable before outlines", "mini-var.ttf", [](SfntFile& f) { f.drop("glyf"); }, kVariable},
        {"fsType restricted", "mini.ttf", fs_type(0x0002), kPermissions},
        {"fsType preview and print", "mini.ttf", fs_type(0x0004), kPermissions},
        {"fsType bitmap only", "mini.ttf", fs_type(0x0200), kPermissions},
        {"fsType editable", "mini.ttf", fs_type(0x0008), ""},
        {"fsType no subsetting", "mini.ttf", fs_type(0x0100), ""},
        {"short OS/2 passes", "mini.ttf",
         [](SfntFile& f) {
             set16(*f.get("OS/2"), 8, 0x0002);
             f.get("OS/2")->resize(77);
         },
         ""},
        {"permissions before mappings", "mini.ttf",
         [](SfntFile& f) {
             set16(*f.get("OS/2"), 8, 0x0004);
             f.set("cmap", cmap12({}));
         },
         kPermissions},
        {"units per em 0", "mini.ttf", [](SfntFile& f) { set16(*f.get("head"), 18, 0); }, kUnicode},
        {"no mapping", "mini.ttf", [](SfntFile& f) { f.set("cmap", cmap12({})); }, kUnicode},
        {"only glyph 0 mapped", "mini.ttf", [](SfntFile& f) { f.set("cmap", cmap12({{0x41, 0x41, 0}})); }, kUnicode},
        {"65,534 mappings pass the count", "mini.ttf",
         [](SfntFile& f) { f.set("cmap", cmap12({{0x10000, 0x10000 + 65533, 1}})); }, kOutside},
        {"65,535 mappings", "mini.ttf",
         [](SfntFile& f) { f.set("cmap", cmap12({{0x10000, 0x10000 + 65534, 1}})); }, kTooMany},
        {"maxp missing", "mini.ttf", [](SfntFile& f) { f.drop("maxp"); }, kOutside},
        {"glyph beyond maxp", "mini.ttf", [](SfntFile& f) { set16(*f.get("maxp"), 4, 7); }, kOutside},
        {"no family", "mini.ttf", names({{6, "ZtMini"}, {13, kOfl}}), kNoFamily},
        {"family of 129 bytes", "mini.ttf", names({{1, std::string(129, 'a')}, {13, kOfl}}), kNoFamily},
        {"family of 128 bytes", "mini.ttf", names({{1, std::string(128, 'a')}, {13, kOfl}}), ""},
        {"subset-tagged excluded family", "mini.ttf", names({{1, "AAAAAA+Source Han Sans JP"}, {13, kOfl}}),
         kExcluded},
        {"excluded CJK family", "mini.ttf", names({{1, "Noto Serif CJK JP"}, {13, kOfl}}), kExcluded},
        {"similar family not excluded", "mini.ttf", names({{1, "Source Code Pro"}, {13, kOfl}}), ""},
        {"maker in notice", "mini.ttf", names({{0, "(c) ADOBE Systems"}, {1, "Zt"}, {13, kOfl}}), kAdobe},
        {"maker in manufacturer", "mini.ttf", names({{1, "Zt"}, {8, "Adobe"}, {13, kOfl}}), kAdobe},
        {"maker split across notice and manufacturer", "mini.ttf",
         names({{0, "ad"}, {1, "Zt"}, {8, "obe"}, {13, kOfl}}), kAdobe},
        {"maker only in licence", "mini.ttf", names({{1, "Zt"}, {13, kOfl + " (Adobe)"}}), ""},
        {"licence lower case", "mini.ttf", names({{1, "Zt"}, {13, "licensed under the sil open font license"}}),
         kLicence},
        {"licence missing", "mini.ttf", names({{1, "Zt"}}), kLicence},
        {"licence split over records", "mini.ttf", names({{1, "Zt"}, {13, "Apache Lic"}, {13, "ense 2.0"}}), ""},
        {"MIT licence on a Mac record", "mini.ttf",
         names({{1, "Zt"}, {13, "MIT License", 1, 0}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(admit(edited(c.fixture, c.edit)), c.message);
    }
}

TEST(FontAdmission, SizeLimitAndUnreadableFiles) {
    Bytes font = read_fixture("mini.ttf");
    ASSERT_FALSE(font.empty());
    Bytes exact = font;
    exact.resize(16777216, 0);
    EXPECT_EQ(admit(exact), "");
    exact.push_back(0);
    EXPECT_EQ(admit(exact), kSize);

    EXPECT_EQ(admit(read_fixture("mini.ttc")), kSfnt);
    EXPECT_EQ(admit(ascii("%PDF-1.7 not a font at all")), kSfnt);
    EXPECT_EQ(admit({}), kSfnt);
    Bytes truncated(font.begin(), font.begin() + 40);
    EXPECT_EQ(admit(truncated), kSfnt);
    Bytes bad_offset = font;
    set16(bad_offset, 12 + 8, 0x7FFF);  // first table's offset far past the end
    EXPECT_EQ(admit(bad_offset), kSfnt);
}

TEST(FontAdmission, NamesToShowAndEmbedUnder) {
    auto loaded = zf::load_embeddable_font(edited("mini.ttf", names({{1, "Open Sans"}})));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->family, "Open Sans");
    EXPECT_EQ(loaded->postscript_name, "OpenSans");

    loaded = zf::load_embeddable_font(read_fixture("mini.ttf"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->family, "Zt Mini");
    EXPECT_EQ(loaded->postscript_name, "ZtMini-Regular");

    // An English record wins over an earlier one in another language; without
    // one, the first decodable record answers.
    auto font = edited("mini.ttf", names({{1, "Deutsch", 3, 0x0407}, {1, "English", 3, 0x0409}}));
    EXPECT_EQ(zf::font_name_string(font, 1), "English");
    font = edited("mini.ttf", names({{1, "Deutsch", 3, 0x0407}, {1, "Francais", 3, 0x040C}}));
    EXPECT_EQ(zf::font_name_string(font, 1), "Deutsch");
    font = edited("mini.ttf", names({{1, "Caf\xC3\xA9 \xE2\x80\x93 Sans"}}));
    EXPECT_EQ(zf::font_name_string(font, 1), "Caf\xC3\xA9 \xE2\x80\x93 Sans");
    EXPECT_EQ(zf::font_name_string(font, 6), std::nullopt);

    auto refused = zf::load_embeddable_font(edited("mini.ttf", fs_type(0x0004)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kPermissions);
}

TEST(FontAdmission, Coverage) {
    Bytes font = read_fixture("mini.ttf");
    EXPECT_TRUE(zf::font_covers(font, "AB"));
    EXPECT_TRUE(zf::font_covers(font, "A\r\nB"));
    EXPECT_TRUE(zf::font_covers(font, ""));
    EXPECT_TRUE(zf::font_covers(font, "\xE2\x96\xA1"));  // U+25A1
    EXPECT_FALSE(zf::font_covers(font, "ABC"));
    EXPECT_FALSE(zf::font_covers(font, "A\tB"));
    EXPECT_FALSE(zf::font_covers(ascii("not a font"), ""));
    EXPECT_TRUE(zf::font_covers(read_fixture("mini.otf"), "fi"));
}

TEST(FontAdmission, ScriptQueriesOverATable) {
    auto font = [](std::string family, std::vector<std::string> scripts) {
        return zf::BuiltinFont{std::move(family), "Regular", std::move(scripts), {}};
    };
    std::vector<zf::BuiltinFont> fonts = {
        font("Noto Sans SC", {"Hans"}),         font("BIZ UDMincho", {"Jpan"}),
        font("Noto Sans Arabic", {"Arab"}),     font("BIZ UDPGothic", {"Jpan"}),
        font("Both", {"Hans", "Jpan"}),         font("Noto Sans Thai", {"Thai"}),
    };
    auto families = [](const std::vector<zf::BuiltinFont>& list) {
        std::vector<std::string> out;
        for (auto& f : list) out.push_back(f.family);
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(families(zf::table::cjk(fonts, false)), (V{"BIZ UDPGothic", "BIZ UDMincho", "Both", "Noto Sans SC"}));
    EXPECT_EQ(families(zf::table::cjk(fonts, true)), (V{"Noto Sans SC", "Both", "BIZ UDPGothic", "BIZ UDMincho"}));
    EXPECT_EQ(families(zf::table::with_script(fonts, "Arab")), (V{"Noto Sans Arabic"}));
    EXPECT_EQ(families(zf::table::with_script(fonts, "Telu")), V{});
}

TEST(FontAdmission, FontsFromDebianPackages) {
    // Expected results checked against the files' fsType and name tables with fontTools.
    struct Case {
        std::string path;
        std::string message;
    };
    std::vector<Case> cases = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", ""},
        {"/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf", kPermissions},  // fsType 0x000C
        {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", ""},
        {"/usr/share/fonts/truetype/noto/NotoSansHanifiRohingya-Regular.ttf", kLicence},  // no name ID 13
        {"/usr/share/fonts/truetype/bizud-gothic/BIZUDPGothic-Regular.ttf", ""},
        {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", ""},
        {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", kPermissions},  // fsType 0x0004
        {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", ""},
        {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", kSfnt},
    };
    int checked = 0;
    for (auto& c : cases) {
        auto bytes = zantorel::base::read_file(c.path);
        if (!bytes) continue;
        ++checked;
        EXPECT_EQ(admit(*bytes), c.message) << c.path;
    }
    if (checked == 0) GTEST_SKIP() << "no Debian font packages installed";
}

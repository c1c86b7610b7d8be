#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "sfnt_builder.hpp"
#include "sfnt.hpp"
#include "shaping_face.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zf = zantorel::fonts;
namespace cos = zantorel::cos;
using namespace zt_test;

namespace {

const std::string kNoto = "/usr/share/fonts/truetype/noto/";

Bytes system_font(const std::string& path) {
    auto r = zantorel::base::read_file(path);
    return r ? *r : Bytes{};
}

struct HbGlyph {
    std::uint32_t glyph;
    unsigned cluster;
    double x;  // pen + x offset, font units
    double y;
};

// Runs hb-shape on the text and reads its glyph run.
std::optional<std::vector<HbGlyph>> hb_shape(const std::string& font, const std::string& text) {
    std::string cmd = "hb-shape --no-glyph-names '" + font + "' '" + text + "' 2>/dev/null";
    const std::string out = zantorel::testing::run_tool(cmd, zantorel::testing::StandardError::Apart).output;
    if (out.empty()) return std::nullopt;
    // Items "gid=cluster[@dx,dy]+advance" between '[' and ']', separated by '|'.
    std::vector<HbGlyph> glyphs;
    double pen = 0;
    std::size_t begin = out.find('['), end = out.rfind(']');
    if (begin == std::string::npos || end == std::string::npos || end < begin) return std::nullopt;
    std::string list = out.substr(begin + 1, end - begin - 1);
    for (std::size_t at = 0; at <= list.size();) {
        std::size_t bar = list.find('|', at);
        std::string item = list.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        unsigned long gid = 0, cluster = 0;
        long dx = 0, dy = 0, advance = 0;
        if (item.find('@') != std::string::npos) {
            if (std::sscanf(item.c_str(), "%lu=%lu@%ld,%ld+%ld", &gid, &cluster, &dx, &dy, &advance) != 5)
                return std::nullopt;
        } else if (std::sscanf(item.c_str(), "%lu=%lu+%ld", &gid, &cluster, &advance) != 3) {
            return std::nullopt;
        }
        glyphs.push_back({static_cast<std::uint32_t>(gid), static_cast<unsigned>(cluster), pen + dx, double(dy)});
        pen += advance;
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return glyphs;
}

std::vector<std::string> texts_of(const zf::ShapedRow& row) {
    std::vector<std::string> out;
    for (auto& g : row.glyphs) out.push_back(g.text);
    return out;
}

}  // namespace

TEST(Shaping, WhenTextNeedsTheShaper) {
    struct Case {
        std::string text;
        std::optional<char32_t> first;
    };
    std::vector<Case> cases = {
        {"abc", std::nullopt},          {"a\xCC\x81", U'\u0301'},        {"x\xE2\x80\x8D", U'\u200D'},
        {"\xD7\x90", U'\u05D0'},        {"caf\xC3\xA9", std::nullopt},    {"\xE1\x9E\x80", U'\u1780'},
        {"a\xE2\x81\xA6", U'\u2066'},   {"\xE2\x80\xAE", U'\u202E'},      {"\xE0\xBF\xBF", U'\u0FFF'},
        {"\xE1\x80\x80", std::nullopt},  // U+1000 Myanmar lies outside the ranges
    };
    for (auto& c : cases) EXPECT_EQ(zf::first_char_needing_shaping(c.text), c.first) << c.text;
}

TEST(Shaping, RowLimitsAndMessages) {
    Bytes mini = read_fixture("mini.ttf");
    auto empty = zf::shape_text_row(ascii("not a font"), "");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->glyphs.empty());
    EXPECT_EQ(empty->width, 0);

    for (std::string text : {"a\nb", "a\rb", "\n"}) {
        auto r = zf::shape_text_row(mini, text);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "shape one bounded text row at a time");
    }
    EXPECT_EQ(zf::shape_text_row(mini, std::string(262145, 'A')).error(), "shape one bounded text row at a time");
    EXPECT_FALSE(zf::shape_text_row(ascii("not a font"), "A").has_value());

    auto no_gsub = SfntFile::parse(mini);
    no_gsub.drop("GSUB");
    auto latin = zf::shape_text_row(no_gsub.build(), "AB");
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->glyphs.size(), 2u);
    EXPECT_EQ(zf::shape_text_row(no_gsub.build(), "A\xD8\xA8").error(),
              "the source subset has no contextual substitution tables; select its full font");
    // Bytes that are not UTF-8 read as U+FFFD, which this font lacks.
    EXPECT_EQ(zf::shape_text_row(mini, "A\xFF\xC3").error(),
              "the full font lacks a required contextual glyph; choose the complete source face");
    EXPECT_EQ(zf::shape_text_row(mini, "AC").error(),
              "the full font lacks a required contextual glyph; choose the complete source face");
}

TEST(Shaping, LigatureAndPositions) {
    for (const char* fixture : {"mini.ttf", "mini.otf"}) {
        auto row = zf::shape_text_row(read_fixture(fixture), "Afi B");
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(texts_of(*row), (std::vector<std::string>{"A", "fi", " ", "B"}));
        ASSERT_EQ(row->glyphs.size(), 4u);
        EXPECT_EQ(row->glyphs[1].glyph, 6u);  // f_i
        EXPECT_DOUBLE_EQ(row->glyphs[1].x, 0.6);
        EXPECT_DOUBLE_EQ(row->glyphs[2].x, 1.15);
        EXPECT_DOUBLE_EQ(row->glyphs[3].x, 1.4);
        EXPECT_DOUBLE_EQ(row->width, 2.0);
    }
}

TEST(Shaping, RightToLeftAndMixedRows) {
    Bytes hebrew = system_font(kNoto + "NotoSansHebrew-Regular.ttf");
    Bytes thai = system_font(kNoto + "NotoSansThai-Regular.ttf");
    if (hebrew.empty() || thai.empty()) GTEST_SKIP() << "fonts-noto-core is not installed";
    // Alef bet: visual order puts the last logical character first.
    auto rtl = zf::shape_text_row(hebrew, "\xD7\x90\xD7\x91");
    ASSERT_TRUE(rtl);
    EXPECT_EQ(texts_of(*rtl), (std::vector<std::string>{"\xD7\x91", "\xD7\x90"}));
    Bytes dejavu = system_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (dejavu.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    // A left-to-right paragraph with a Hebrew run at its end.
    auto mixed = zf::shape_text_row(dejavu, "ab \xD7\x90\xD7\x91");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(texts_of(*mixed), (std::vector<std::string>{"a", "b", " ", "\xD7\x91", "\xD7\x90"}));
    // A right-to-left paragraph (first strong character Hebrew) with Latin inside.
    auto mixed_rtl = zf::shape_text_row(dejavu, "\xD7\x90 ab");
    ASSERT_TRUE(mixed_rtl);
    EXPECT_EQ(texts_of(*mixed_rtl), (std::vector<std::string>{"a", "b", " ", "\xD7\x90"}));
    // An isolate does not decide the paragraph direction: the Hebrew inside it is
    // skipped and the first strong character outside, a, makes the row left to right.
    auto isolated = zf::shape_text_row(dejavu, "\xE2\x81\xA7\xD7\x90\xE2\x81\xA9" "a");
    ASSERT_TRUE(isolated);
    ASSERT_FALSE(isolated->glyphs.empty());
    EXPECT_EQ(isolated->glyphs.back().text, "a");
    // Thai sara am shapes to more glyphs than characters: the first holds the cluster.
    auto am = zf::shape_text_row(thai, "\xE0\xB8\x81\xE0\xB8\xB3");
    ASSERT_TRUE(am);
    ASSERT_GE(am->glyphs.size(), 3u);
    EXPECT_EQ(am->glyphs[0].text, "\xE0\xB8\x81\xE0\xB8\xB3");
    for (std::size_t i = 1; i < am->glyphs.size(); ++i) EXPECT_EQ(am->glyphs[i].text, "");
}

TEST(Shaping, GlyphRunsAgreeWithHbShape) {
    struct Case {
        const char* font;
        std::string text;
    };
    std::vector<Case> cases = {
        {"NotoSansArabic-Regular.ttf", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85"},
        {"NotoNaskhArabic-Regular.ttf", "\xD9\x84\xD8\xA7 \xD8\xA5\xD9\x84\xD9\x87"},
        {"NotoSansHebrew-Regular.ttf", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D"},
        {"NotoSansThai-Regular.ttf", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5\xE0\xB8\x84\xE0\xB8\xA3\xE0\xB8\xB1\xE0\xB8\x9A"},
        {"NotoSansDevanagari-Regular.ttf", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xA4\xA6\xE0\xA5\x81\xE0\xA4\xA8\xE0\xA4\xBF\xE0\xA4\xAF\xE0\xA4\xBE"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.font);
        std::string path = kNoto + c.font;
        Bytes font = system_font(path);
        if (font.empty()) GTEST_SKIP() << path << " missing";
        auto expected = hb_shape(path, c.text);
        if (!expected) GTEST_SKIP() << "hb-shape is not available";
        auto row = zf::shape_text_row(font, c.text);
        ASSERT_TRUE(row) << row.error();
        ASSERT_EQ(row->glyphs.size(), expected->size());
        double upem = zantorel::fonts::detail::Sfnt::open(font)->units_per_em();
        for (std::size_t i = 0; i < expected->size(); ++i) {
            EXPECT_EQ(row->glyphs[i].glyph, (*expected)[i].glyph) << i;
            EXPECT_NEAR(row->glyphs[i].x * upem, (*expected)[i].x, 1e-6) << i;
            EXPECT_NEAR(row->glyphs[i].y * upem, (*expected)[i].y, 1e-6) << i;
        }
    }
}

TEST(ShapingFaces, ProcessWideFacesFollowTheBuiltinSet) {
    bool arabic = zf::first_builtin_arabic_font().has_value();
    bool thai = zf::first_builtin_thai_font().has_value();
    EXPECT_EQ(zf::shaping_face_has_char(U'\u0628'), arabic);
    EXPECT_EQ(zf::second_shaping_face_has_char(U'\u0E01'), thai);
    EXPECT_FALSE(zf::shaping_face_has_char(U'\U0010FFFD'));
    EXPECT_EQ(zf::shape_thai_run("\xE0\xB8\x81").has_value(), thai);
    EXPECT_EQ(zf::shape_arabic_run("\xD8\xA8", true).has_value(), arabic);
    if (!thai) {
        EXPECT_EQ(zf::shaping_face_glyph_outline(zf::ShapingFace::Thai, 1).error(),
                  zf::ShapingFaceOutlineError::FaceAbsent);
    } else {
        EXPECT_TRUE(zf::shaping_face_glyph_outline(zf::ShapingFace::Thai, 1).has_value());
        EXPECT_EQ(zf::shaping_face_glyph_outline(zf::ShapingFace::Thai, 0xFFFFFF).error(),
                  zf::ShapingFaceOutlineError::BadGlyph);
    }
}

TEST(ShapingFaces, ClustersOfAShapingFace) {
    Bytes thai = system_font(kNoto + "NotoSansThai-Regular.ttf");
    Bytes arabic = system_font(kNoto + "NotoSansArabic-Regular.ttf");
    if (thai.empty() || arabic.empty()) GTEST_SKIP() << "fonts-noto-core is not installed";
    auto face = zantorel::fonts::detail::LoadedShapingFace::load(zantorel::base::SharedBytes(thai));
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->has_char(U'\u0E01'));
    EXPECT_FALSE(face->has_char(U'\u0628'));
    // ko kai + sara am, then ko kai: two clusters, the first of three glyphs.
    auto clusters = zantorel::fonts::detail::shape_run_with(*face, zf::ShapingFace::Thai,
                                                           "\xE0\xB8\x81\xE0\xB8\xB3\xE0\xB8\x81", false);
    ASSERT_TRUE(clusters);
    ASSERT_EQ(clusters->size(), 2u);
    EXPECT_EQ((*clusters)[0].start, 0u);
    EXPECT_EQ((*clusters)[0].text, "\xE0\xB8\x81\xE0\xB8\xB3");
    EXPECT_EQ((*clusters)[0].glyphs.size(), 3u);
    EXPECT_EQ((*clusters)[1].start, 6u);
    EXPECT_EQ((*clusters)[1].text, "\xE0\xB8\x81");
    EXPECT_DOUBLE_EQ((*clusters)[0].glyphs[0].x, 0);
    EXPECT_GT((*clusters)[0].advance, 0);
    // A character the face lacks gives none.
    EXPECT_FALSE(zantorel::fonts::detail::shape_run_with(*face, zf::ShapingFace::Thai, "\xD8\xA8", false));

    auto arabic_face = zantorel::fonts::detail::LoadedShapingFace::load(zantorel::base::SharedBytes(arabic));
    ASSERT_TRUE(arabic_face);
    auto rtl = zantorel::fonts::detail::shape_run_with(*arabic_face, zf::ShapingFace::Arabic,
                                                      "\xD8\xA8\xD8\xAA", true);
    ASSERT_TRUE(rtl);
    ASSERT_EQ(rtl->size(), 2u);
    EXPECT_EQ((*rtl)[0].start, 2u);  // visual order: the second character first
    EXPECT_EQ((*rtl)[0].face, zf::ShapingFace::Arabic);

    auto outline = zantorel::fonts::detail::outline_with(&*face, 1);
    EXPECT_TRUE(outline);
    EXPECT_EQ(zantorel::fonts::detail::outline_with(&*face, 1u << 20).error(), zf::ShapingFaceOutlineError::BadGlyph);
    EXPECT_EQ(zantorel::fonts::detail::outline_with(nullptr, 1).error(), zf::ShapingFaceOutlineError::FaceAbsent);
}

TEST(FullFontReuse, FindsTheMarkedStreamWithTheSameBytes) {
    auto doc = cos::Document::create();
    Bytes font = read_fixture("mini.ttf");
    auto marked = [&](Bytes data) {
        cos::Dictionary d;
        d.set("ZTFullFont", cos::Object::boolean(true));
        return cos::Object::stream(cos::Stream::make(std::move(d), data));
    };
    Bytes off_by_one = font;
    off_by_one.back() ^= 1;
    doc.add_object(marked(off_by_one));
    doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary{}, font)));  // not marked
    EXPECT_EQ(zf::find_embedded_full_font(doc, font), std::nullopt);
    auto id = doc.add_object(marked(font));
    ASSERT_TRUE(id);
    auto found = zf::find_embedded_full_font(doc, font);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, id->number);
    // Objects 1 to 4 come first: a limit of 4 stops before the stream (object 5).
    EXPECT_EQ(zf::find_embedded_full_font(doc, font, id->number - 1), std::nullopt);
    EXPECT_TRUE(zf::find_embedded_full_font(doc, font, id->number));
}

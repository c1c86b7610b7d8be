// Right-to-left wrapped labels: breaking, display order against fribidi, single-line
// cuts and the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>

#include "window.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/bidi.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/testing/drawn_triangles.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/fonts.hpp"
#include "zantorel/gui/widgets/rtl_label.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;
using testwin::in_window;

// Every character is one point wide.
const LineMeasure one_per_char = [](std::string_view s) { return static_cast<float>(char_count(s)); };

const std::string alef = "\xD7\x90", bet = "\xD7\x91", gimel = "\xD7\x92", dalet = "\xD7\x93";

std::vector<std::string> texts(const std::vector<WrappedLine>& lines) {
    std::vector<std::string> out;
    for (const WrappedLine& l : lines) out.push_back(l.text);
    return out;
}

TEST(RtlWrap, LineBreaksAndParagraphs) {
    // Words "אב" and "גד": a right-to-left line is drawn from its last letter to its first.
    const std::string ab = alef + bet, gd = gimel + dalet, ba = bet + alef, dg = dalet + gimel;
    auto lines = wrap_rtl_text(ab + " " + gd, 100, false, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, dg + " " + ba);
    EXPECT_TRUE(lines[0].right_to_left);

    // "\r\n" ends one line; "\n\n" leaves an empty line between two paragraphs.
    EXPECT_EQ(wrap_rtl_text(ab + "\r\n" + gd, 100, false, one_per_char).size(), 2u);
    lines = wrap_rtl_text(ab + "\n\n" + gd, 100, false, one_per_char);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "");

    // A right-to-left paragraph's lines are right to left even when a line holds digits
    // or Latin only; a left-to-right paragraph of the same text stays left to right.
    lines = wrap_rtl_text(ab + " 12345 PDF\nhello " + ab, 6, false, one_per_char);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{ba, "12345", "PDF", "hello", ba}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].right_to_left) << i;
    for (std::size_t i = 3; i < 5; ++i) EXPECT_FALSE(lines[i].right_to_left) << i;
}

TEST(RtlWrap, WordsTooWideAreSplitBetweenCharacters) {
    std::string word;
    for (int i = 0; i < 4; ++i) word += alef + bet;  // 8 letters
    auto lines = wrap_rtl_text(word, 3, false, one_per_char);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(char_count(lines[0].text), 3u);
    EXPECT_EQ(char_count(lines[2].text), 2u);
    // A width of 0 or NaN wraps at 1 point: each character on its own line, and a
    // character wider than the label still gets a line and ends the loop.
    for (float w : {0.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(wrap_rtl_text(word, w, false, one_per_char).size(), 8u);
    const LineMeasure wide = [](std::string_view s) { return 10.0f * static_cast<float>(char_count(s)); };
    EXPECT_EQ(wrap_rtl_text(alef + bet, 5, false, wide).size(), 2u);
}

TEST(RtlWrap, SingleLineMode) {
    const std::string ab = alef + bet, gd = gimel + dalet, ba = bet + alef, dg = dalet + gimel;
    // A text that fits is unchanged, without "…".
    auto lines = wrap_rtl_text(ab + " " + gd, 100, true, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, dg + " " + ba);
    // A longer one shows its first line with "…" at its left end.
    lines = wrap_rtl_text(ab + " " + gd, 4, true, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string(ellipsis) + ba);
    // 2,000 characters are wrapped from their first 1,024 only, ending in "…".
    std::string long_text;
    for (int i = 0; i < 1000; ++i) long_text += ab;
    lines = wrap_rtl_text(long_text, 1e6f, true, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(char_count(lines[0].text), 1025u);
    EXPECT_TRUE(lines[0].text.starts_with(ellipsis));
}

// GNU FriBidi's visual line: Arabic shaped, marks after their letters, brackets mirrored.
// It keeps a zero-width U+FEFF where a lam-alef ligature took two letters' places; the
// interface leaves the place out.
std::string run_fribidi(const std::string& line) {
    char name[] = "/tmp/zt-bidi-XXXXXX";
    const int fd = mkstemp(name);
    FILE* f = fdopen(fd, "w");
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
    std::string out =
        zantorel::testing::run_tool(std::string("fribidi --nopad --nobreak --reordernsm < ") + name, zantorel::testing::StandardError::Apart).output;
    std::remove(name);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    std::string without_fillers;
    base::for_each_utf8_char(base::as_bytes(out), [&](char32_t c) {
        if (c != 0xFEFF) base::append_utf8(without_fillers, c);
    });
    return without_fillers;
}

TEST(RtlWrap, DisplayOrderAgreesWithFribidi) {
    const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const std::string kitab = "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8";
    const std::string lines[] = {
        shalom + " " + olam,
        shalom + " PDF 123 " + olam,
        "abc " + shalom + " (def) " + olam,
        shalom + " (x) " + olam,
        kitab + " [1] " + kitab + " 2024",
        "Report " + kitab + " page 3",
        kitab + " \xC2\xAB" + shalom + "\xC2\xBB " + kitab,
        "\xD9\x84\xD8\xA7 \xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9",  // "لا صفحة": a lam-alef ligature
    };
    for (const std::string& line : lines) {
        const std::vector<WrappedLine> wrapped = wrap_rtl_text(line, 1e6f, false, one_per_char);
        ASSERT_EQ(wrapped.size(), 1u) << line;
        EXPECT_EQ(wrapped[0].text, run_fribidi(line)) << line;
    }
}

TEST(RtlLabel, OnlyRightToLeftTextsAreCachedAndTheCacheEmptiesAtItsLimit) {
    Harness h;
    const FontId font{13, "proportional"};
    h.frame(in_window([&](Context& ctx) { rtl_wrapped_label(ctx, "plain text", font, Color32::rgb(0, 0, 0), false); }));
    EXPECT_EQ(rtl_wrap_cache_size(h.ui()), 0u);
    h.frame(in_window([&](Context& ctx) {
        for (int i = 0; i < 256; ++i)
            rtl_wrapped_label(ctx, alef + std::to_string(i), font, Color32::rgb(0, 0, 0), false);
    }));
    EXPECT_EQ(rtl_wrap_cache_size(h.ui()), 256u);
    // Drawing them again hits the cache.
    h.frame(in_window([&](Context& ctx) {
        for (int i = 0; i < 256; ++i)
            rtl_wrapped_label(ctx, alef + std::to_string(i), font, Color32::rgb(0, 0, 0), false);
    }));
    EXPECT_EQ(rtl_wrap_cache_size(h.ui()), 256u);
    h.frame(in_window([&](Context& ctx) { rtl_wrapped_label(ctx, alef + "new", font, Color32::rgb(0, 0, 0), false); }));
    EXPECT_EQ(rtl_wrap_cache_size(h.ui()), 1u);
}

TEST(RtlLabel, TheKeyChangesWithEveryInput) {
    const FontId font{13, "proportional"};
    const std::uint64_t base = rtl_wrap_key("t", font, 100, 1, false);
    EXPECT_NE(base, rtl_wrap_key("u", font, 100, 1, false));
    EXPECT_NE(base, rtl_wrap_key("t", {14, "proportional"}, 100, 1, false));
    EXPECT_NE(base, rtl_wrap_key("t", {13, "monospace"}, 100, 1, false));
    EXPECT_NE(base, rtl_wrap_key("t", {13, "semibold"}, 100, 1, false));
    EXPECT_NE(base, rtl_wrap_key("t", font, 101, 1, false));
    EXPECT_NE(base, rtl_wrap_key("t", font, 100, 2, false));
    EXPECT_NE(base, rtl_wrap_key("t", font, 100, 1, true));
    EXPECT_EQ(rtl_wrap_key("t", {0.0f, "medium"}, 100, 1, false), rtl_wrap_key("t", {-0.0f, "medium"}, 100, 1, false));
}

// A comment in Arabic or Hebrew wrapped while the first atlas lacked its letters (measured
// as the replacement glyph) is wrapped again once the system faces bring them: every line
// stays within the label, as many lines as its letters need.
TEST(RtlLabel, TheLinesAreWrappedAgainWhenTheFontsChange) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"Arabic", "مستشفى الشمس الصغير في وسط المدينة يستقبل المرضى من جميع أنحاء البلاد بشكل مستمر ومنتظم"},
        {"Hebrew", "ללא ספק זהו טקסט ארוך בעברית שצריך לשבור לשורות אחדות בתוך התווית הצרה"},
    };
    const Color32 ink = Color32::rgb(0x20, 0x30, 0x40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        InterfaceFonts fonts;
        const std::function<FontSet()> make = [] { return add_system_fallback_fonts(InterfaceFontKind::General); };
        auto update = [&](Context& ctx) { fonts.update_with(ctx, InterfaceFontKind::General, "en", make); };
        // As the window starts: the fonts made ahead are put in place before the first frame.
        fonts.take_early(std::make_unique<EarlyFonts>(InterfaceFontKind::General, first_font_bake("en"), make));
        update(h.ui());
        Rect placed;
        // The label starts 150 points into a wider window, so that a line too wide for it
        // is drawn past its left edge rather than cut at the window's.
        auto draw = [&](Context& ctx) {
            update(ctx);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 600));
            ImGui::Begin("comment", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration);
            ImGui::SetCursorPosX(150);
            placed = rtl_wrapped_label(ctx, c.text, FontId{13}, ink, false).rect;
            ImGui::End();
        };
        h.frame(draw);
        ASSERT_FALSE(glyphs_missing(h.ui()).empty()) << "the first atlas has none of the letters";
        for (int i = 0; i < 60000 && (fonts.set_coming() || fonts.atlas_coming() || !glyphs_missing(h.ui()).empty());
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            h.frame(draw);
        }
        ASSERT_TRUE(glyphs_missing(h.ui()).empty()) << "the letters are baked";
        h.frame(draw);
        float left = INFINITY, right = -INFINITY;
        for (const testing::Corner& corner :
             testing::drawn_triangles(h, [](std::string_view w) { return w == "comment"; }).corners)
            if (corner.colour == to_toolkit(ink)) {
                left = std::min(left, corner.x);
                right = std::max(right, corner.x);
            }
        ASSERT_TRUE(std::isfinite(left));
        EXPECT_GE(left, placed.min.x - 0.5f) << "a line reaches past the label's left edge";
        EXPECT_LE(right, placed.max.x + 0.5f);
        const auto width = [&](std::string_view s) { return measure(h.ui(), FontId{13}, s).x; };
        const std::size_t lines = wrap_rtl_text(c.text, placed.width(), false, width).size();
        EXPECT_FLOAT_EQ(placed.height(), static_cast<float>(lines) * line_height(h.ui(), FontId{13}));
    }
}

}  // namespace
}  // namespace zantorel::gui

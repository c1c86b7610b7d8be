// Right-to-left wrapped labels: breaking, display order against fribidi, single-line
// cuts and the cache.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "window.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/bidi.hpp"
#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/rtl_label.hpp"
#include "zantorel/gui/widgets/text.hpp"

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
    // Words "אב" and "גד": two words in a right-to-left line come out second word first.
    const std::string ab = alef + bet, gd = gimel + dalet;
    auto lines = wrap_rtl_text(ab + " " + gd, 100, false, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, gd + " " + ab);
    EXPECT_TRUE(lines[0].right_to_left);

    // "\r\n" ends one line; "\n\n" leaves an empty line between two paragraphs.
    EXPECT_EQ(wrap_rtl_text(ab + "\r\n" + gd, 100, false, one_per_char).size(), 2u);
    lines = wrap_rtl_text(ab + "\n\n" + gd, 100, false, one_per_char);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "");

    // A right-to-left paragraph's lines are right to left even when a line holds digits
    // or Latin only; a left-to-right paragraph of the same text stays left to right.
    lines = wrap_rtl_text(ab + " 12345 PDF\nhello " + ab, 6, false, one_per_char);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{ab, "12345", "PDF", "hello", ab}));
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
    const std::string ab = alef + bet, gd = gimel + dalet;
    // A text that fits is unchanged, without "…".
    auto lines = wrap_rtl_text(ab + " " + gd, 100, true, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, gd + " " + ab);
    // A longer one shows its first line with "…" at its left end.
    lines = wrap_rtl_text(ab + " " + gd, 4, true, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string(ellipsis) + ab);
    // 2,000 characters are wrapped from their first 1,024 only, ending in "…".
    std::string long_text;
    for (int i = 0; i < 1000; ++i) long_text += ab;
    lines = wrap_rtl_text(long_text, 1e6f, true, one_per_char);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(char_count(lines[0].text), 1025u);
    EXPECT_TRUE(lines[0].text.starts_with(ellipsis));
}

std::string run_fribidi(const std::string& line) {
    char name[] = "/tmp/zt-bidi-XXXXXX";
    const int fd = mkstemp(name);
    FILE* f = fdopen(fd, "w");
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
    std::string out;
    FILE* p = popen((std::string("fribidi --nopad --nobreak < ") + name).c_str(), "r");
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    pclose(p);
    std::remove(name);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// fribidi shapes Arabic into presentation forms; the interface draws the letters.
std::string unshaped(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString out = nfkc->normalize(icu::UnicodeString::fromUTF8(text), status);
    std::string utf8;
    return U_SUCCESS(status) ? out.toUTF8String(utf8) : text;
}

// fribidi writes right-to-left letters backwards; the interface keeps each run of them
// in typing order, so the oracle's runs are turned back before comparing.
std::string letters_in_typing_order(const std::string& visual) {
    const std::u32string chars = base::decode_utf8(unshaped(visual));
    std::string out;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (!fonts::is_rtl_letter(chars[i]) && chars[i] != 0x200C && chars[i] != 0x200D) {
            base::append_utf8(out, chars[i++]);
            continue;
        }
        std::size_t j = i;
        while (j < chars.size() && (fonts::is_rtl_letter(chars[j]) || chars[j] == 0x200C || chars[j] == 0x200D)) ++j;
        for (std::size_t k = j; k-- > i;) base::append_utf8(out, chars[k]);
        i = j;
    }
    return out;
}

TEST(RtlWrap, DisplayOrderAgreesWithFribidi) {
    const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", olam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const std::string kitab = "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8";  // a word without the lam-alef ligature
    const std::string lines[] = {
        shalom + " " + olam,
        shalom + " PDF 123 " + olam,
        "abc " + shalom + " (def) " + olam,
        shalom + " (x) " + olam,
        kitab + " [1] " + kitab + " 2024",
        "Report " + kitab + " page 3",
        kitab + " \xC2\xAB" + shalom + "\xC2\xBB " + kitab,
    };
    for (const std::string& line : lines) {
        const std::vector<WrappedLine> wrapped = wrap_rtl_text(line, 1e6f, false, one_per_char);
        ASSERT_EQ(wrapped.size(), 1u) << line;
        EXPECT_EQ(wrapped[0].text, letters_in_typing_order(run_fribidi(line))) << line;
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

}  // namespace
}  // namespace zantorel::gui

#include <gtest/gtest.h>

#include <algorithm>

#include "builtin_set.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/outlines.hpp"

namespace zf = zantorel::fonts;

TEST(CompiledBuiltinSet, EveryFontIsUsableAndNamedAsItsFile) {
    auto fonts = zantorel::fonts::detail::builtin_set();
    if (fonts.empty()) GTEST_SKIP() << "this build has no built-in fonts";
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.family);
        auto bytes = font.face.bytes.view();
        EXPECT_TRUE(zf::validate_embeddable_font(bytes));
        EXPECT_EQ(zf::font_name_string(bytes, 1), font.family);
        EXPECT_FALSE(font.scripts.empty());
        for (const auto& script : font.scripts) {
            EXPECT_EQ(script.size(), 4u);
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(script[0])));
        }
        // Each font draws a character of its first script.
        char32_t sample = U'A';
        const std::string& s = font.scripts.front();
        if (s == "Jpan") sample = U'\u3042';
        if (s == "Arab") sample = U'\u0628';
        if (s == "Hebr") sample = U'\u05D0';
        if (s == "Thai") sample = U'\u0E01';
        if (s == "Telu") sample = U'\u0C15';
        auto outline = zf::builtin_char_outline(font, sample);
        EXPECT_TRUE(outline.has_value());
    }
    // The bytes are read once and shared by later calls.
    EXPECT_TRUE(fonts.front().face.bytes.same_buffer(zantorel::fonts::detail::builtin_set().front().face.bytes));
}

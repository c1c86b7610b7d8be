#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zantorel::fonts::detail {

// Advance widths in thousandths of the font size, one row per standard font in
// StandardFont order, indexed by the single-byte code.
extern const std::array<std::array<std::uint16_t, 256>, 14> kStandardWidths;
// The glyph names of the Symbol and ZapfDingbats built-in encodings by code (rows in
// that order), empty where the encoding has no glyph.
extern const std::array<std::array<std::string_view, 256>, 2> kSymbolicGlyphNames;
// The Latin glyphs code page 1252 has no code for (fi, dotlessi, Lslash, the accents
// of Latin Extended-A), by name in byte order, and their widths in thousandths of
// the size, one row per Latin standard font (the first 12 in StandardFont order).
inline constexpr std::size_t kNamedGlyphCount = 153;
extern const std::array<std::string_view, kNamedGlyphCount> kNamedGlyphs;
extern const std::array<std::array<std::uint16_t, kNamedGlyphCount>, 12> kNamedGlyphWidths;
// The Latin characters every Latin standard font draws with a glyph of its own, sorted,
// and the tops of those glyphs' boxes in thousandths of the size, one row per font.
inline constexpr std::size_t kToppedCharCount = 347;
extern const std::array<char32_t, kToppedCharCount> kToppedChars;
extern const std::array<std::array<std::int16_t, kToppedCharCount>, 12> kGlyphTops;

}  // namespace zantorel::fonts::detail

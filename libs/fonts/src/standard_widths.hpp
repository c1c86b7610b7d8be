#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zantorel::fonts::detail {

// Advance widths in thousandths of the font size, one row per standard font in
// StandardFont order, indexed by the single-byte code.
extern const std::array<std::array<std::uint16_t, 256>, 14> kStandardWidths;
// The glyph names of the Symbol and ZapfDingbats built-in encodings by code (rows in
// that order), empty where the encoding has no glyph.
extern const std::array<std::array<std::string_view, 256>, 2> kSymbolicGlyphNames;

}  // namespace zantorel::fonts::detail

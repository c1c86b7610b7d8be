// What a Type 3 font's glyph procedures tell about its size: the boxes their d1
// operators declare, and the em those boxes show for a font whose glyph space is
// far from a thousandth of an em (a bitmap font drawn in device pixels).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::fonts {

// The box a Type 3 glyph's procedure declares for its glyph (the llx lly urx ury of its
// leading d1, glyph space); none for a coloured glyph (d0) or a procedure that starts
// with anything else.
std::optional<std::array<double, 4>> declared_glyph_box(base::ByteView procedure);

struct DeclaredGlyph {
    std::array<double, 4> box;  // glyph space, as declared_glyph_box reads it
    char32_t character = 0;     // the one character the glyph reads as; 0 for none or several
};

// The em of a Type 3 font in text space for a font size of 1, measured by the heights its
// glyphs declare for the letters and figures they draw (`matrix_d` is the FontMatrix's
// vertical scale); none when no glyph gives a measure or the em measures within a factor
// of two of 1, where the font's matrix is taken as it is.
std::optional<double> measured_type3_em(std::span<const DeclaredGlyph> glyphs, double matrix_d);

// The character of a Type 3 glyph named after its code as the DVI drivers name the
// glyphs of their bitmap fonts (dvips "a97", decimal, and dvipdfm "x61", hexadecimal,
// for code 97) or as a converter renames them ("CP"), for a code whose name has no
// text: the code read as printable ASCII, or as the accented letter it is in both TeX's
// text encoding and Latin-1, as other readers read such fonts; none for other codes.
std::optional<char32_t> numbered_glyph_char(std::string_view name, std::uint32_t code);

struct NumberedGlyph {
    std::uint32_t code = 0;
    std::string_view name;                     // the name the font's Differences give the code
    std::optional<std::array<double, 4>> box;  // as declared_glyph_box reads its procedure
};

// The characters of a Type 3 font's glyphs named after their codes (see
// numbered_glyph_char), for codes whose names have no text. A font that numbers an
// accented letter from 192 up is set in TeX's 8-bit text encoding, where TeX's 7-bit one
// has no such codes: there the quotes, dashes and ligatures below 32 and the ß, Œ and œ
// at 255, 215 and 247 read as that encoding places them. In a font that shows no such code, an en
// or em dash's code reads as the dash only where its glyph is drawn as one, a flat bar
// under the x-height (the 7-bit encoding puts accents there, drawn above it).
std::vector<std::pair<std::uint32_t, char32_t>> numbered_glyph_chars(std::span<const NumberedGlyph> glyphs);

}  // namespace zantorel::fonts

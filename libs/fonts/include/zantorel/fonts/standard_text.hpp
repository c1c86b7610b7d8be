// Text set in the 14 standard PDF fonts with WinAnsiEncoding: character codes,
// the undrawable-character tests and message, widths, line wrapping, the private
// record of an undrawn character, and the byte forms of the predefined Unicode CMaps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/object.hpp"
#include "zantorel/fonts/substitution.hpp"

namespace zantorel::fonts {

// The WinAnsi bytes of a text: a tab becomes a space, every character without a
// WinAnsi code (LF and CR included) becomes '?'.
std::string encode_win_ansi(std::string_view text);
std::optional<std::uint8_t> win_ansi_code(char32_t c);
// True for a tab and for every character with a WinAnsi code.
bool is_win_ansi_char(char32_t c);
// The first character, other than tab, LF and CR, without a WinAnsi code.
std::optional<char32_t> first_non_win_ansi_char(std::string_view text);
// The same, letting only the tab through (a line break counts as undrawable).
std::optional<char32_t> first_non_win_ansi_char_in_line(std::string_view text);
// A character for a message: between double quotes (control characters, quotes
// and backslash escaped, invisible ones as \u{...}), then " (U+XXXX)".
std::string quoted_char_with_code(char32_t c);
// "the standard fonts can't draw "X" (U+XXXX) in FONT; only Western European ..."
std::string standard_font_char_error(std::string_view font_name, char32_t c);
// The character as those messages show it: \0 \t \n \r \" \' \\ escaped, combining
// marks and characters that are not printable as \u{hex}, everything else itself.
std::string escaped_char(char32_t c);

// The advance width of one code of a standard font, in thousandths of the size.
std::uint16_t standard_font_code_width(StandardFont font, std::uint8_t code);
// The advance width of the glyph of that name, 0 when the font has no such glyph.
std::uint16_t standard_font_glyph_width(StandardFont font, std::string_view glyph);
// The top of the glyph a Latin standard font draws the character with, in thousandths of
// the size (an "\u00CA" reaches over its circumflex); none for a character it has no glyph for.
std::optional<std::int16_t> standard_font_char_top(StandardFont font, char32_t c);
double helvetica_text_width(std::string_view text, double size);
double standard_font_text_width(StandardFont font, std::string_view text, double size);
// Full width for East Asian wide characters, half for half-width forms, the
// Helvetica width for everything else.
double estimated_text_width(std::string_view text, double size);
// The lines of the text broken to fit max_width when set in Helvetica at the size.
std::vector<std::string> wrap_standard_font_text(std::string_view text, double size, double max_width);

// << /Type /Font /Subtype /Type1 /BaseFont /name /Encoding /WinAnsiEncoding >>: a
// standard font as a resource, drawn without a font program.
cos::Object standard_font_dict(std::string_view base_font);

// The private dictionary key holding the first character left undrawn.
inline constexpr std::string_view kUndrawnKey = "ZTUndrawn";
std::optional<char32_t> recorded_undrawn_char(const cos::Dictionary& dict);
// Whether a string stands under the key at all: an empty one is a record without
// a character, and still marks an appearance this program wrote.
bool has_undrawn_record(const cos::Dictionary& dict);
void record_undrawn_char(cos::Dictionary& dict, std::optional<char32_t> c);

// Byte forms of text for the predefined Unicode CMaps.
enum class CodeForm : std::uint8_t { Ucs2, Utf16Be, Utf8, Ucs4 };
// For the two-byte form the first character above U+FFFF; none otherwise.
std::optional<char32_t> first_char_outside_bmp(CodeForm form, std::string_view text);
std::string encode_code_units(CodeForm form, std::string_view text);

}  // namespace zantorel::fonts

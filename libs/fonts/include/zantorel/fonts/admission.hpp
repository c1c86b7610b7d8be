// Whether a user's font file may be listed, embedded and shaped at all, the names
// it is shown and embedded under, its coverage of a text, and the script queries
// over the built-in font set.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/fonts/builtin.hpp"

namespace zantorel::fonts {

inline constexpr std::size_t kMaxFontFileSize = 16777216;   // 16 MiB
inline constexpr std::size_t kMaxUnicodeMappings = 65534;
inline constexpr std::size_t kMaxFontNameBytes = 128;

// The family (name ID 1) and the PostScript name (name ID 6, else the family
// without spaces) of an admitted font.
struct FontNames {
    std::string family;
    std::string postscript_name;
};

// The structural and permission tests; the first refusal as a user-facing message.
std::expected<void, std::string> validate_embeddable_font(base::ByteView font);
std::expected<FontNames, std::string> load_embeddable_font(base::ByteView font);
// The full gate for a font chosen by the user or found among the system fonts.
std::expected<void, std::string> admit_user_font(base::ByteView font);

// The text of name ID `name_id`: the first decodable record tagged "en", else the
// first decodable one; none when missing or not 1 to 128 bytes long.
std::optional<std::string> font_name_string(base::ByteView font, std::uint16_t name_id);

// True when every character of the text (LF and CR skipped) maps to a glyph
// other than 0; false when the bytes are no readable font. An empty text is covered.
bool font_covers(base::ByteView font, std::string_view text);
inline bool font_covers(const FontFace& face, std::string_view text) { return font_covers(face.bytes.view(), text); }

// Script queries over the built-in font set, in table order.
std::vector<BuiltinFont> builtin_cjk_fonts(bool prefer_simplified_chinese);
std::vector<BuiltinFont> builtin_hans_fonts();
std::vector<BuiltinFont> builtin_arabic_fonts();
std::vector<BuiltinFont> builtin_hebrew_fonts();
std::vector<BuiltinFont> builtin_thai_fonts();
std::vector<BuiltinFont> builtin_telugu_fonts();

// The same queries over a given table.
namespace table {
std::vector<BuiltinFont> cjk(std::span<const BuiltinFont> fonts, bool prefer_simplified_chinese);
std::vector<BuiltinFont> with_script(std::span<const BuiltinFont> fonts, std::string_view script);
}  // namespace table

}  // namespace zantorel::fonts

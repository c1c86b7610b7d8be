// Writing a whole font file into a document as a composite (Type0) font with the
// private CMaps ZTGlyphs and ZTUnicode, and the byte forms of the predefined
// Unicode CMaps.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::fonts {

inline constexpr std::size_t kMaxGlyphMappings = 65534;
inline constexpr std::size_t kMaxMappingTextBytes = 4096;
inline constexpr std::size_t kCmapBlockEntries = 100;

// One glyph that new text needs, with the characters it stands for. The glyph at
// position i of a list is shown with the two-byte code i + 1.
struct GlyphMapping {
    std::string text;
    std::uint32_t glyph = 0;
};

// Writes the Type0 font (the font file itself only when no earlier ZTFullFont
// stream holds the same bytes) and registers it in `font_resources` under the
// first free name ZTFull0, ZTFull1, ...; returns that name. A refusal leaves the
// document and the dictionary unchanged.
std::expected<std::string, std::string> embed_type0_font(cos::Document& doc, cos::Dictionary& font_resources,
                                                         base::ByteView font, std::string_view family,
                                                         std::span<const GlyphMapping> glyphs);

// embed_type0_font with one mapping per entry of the font's Unicode map.
std::expected<std::string, std::string> embed_full_font(cos::Document& doc, cos::Dictionary& font_resources,
                                                        base::ByteView font, std::string_view family);

// embed_type0_font of a subset of the font: its file cut down to the glyphs the
// characters take (with the glyphs those are built from), one mapping per character
// its Unicode map has, and the face named with a subset tag (ABCDEF+Family). Refused
// when the font maps none of the characters.
std::expected<std::string, std::string> embed_font_subset(cos::Document& doc, cos::Dictionary& font_resources,
                                                          base::ByteView font, std::string_view family,
                                                          std::u32string_view characters);

// A new font file stream holding the whole file; none when the document has no
// object number left.
std::optional<cos::ObjectId> embed_font_file(cos::Document& doc, base::ByteView font, bool cff);
// A new stream whose dictionary has no entries of its own.
std::optional<cos::ObjectId> add_data_stream(cos::Document& doc, base::ByteView bytes);
cos::Array font_bbox_array(double x_min, double y_min, double x_max, double y_max, double scale);
// The text as UTF-16 code units of four upper-case hexadecimal digits each.
std::string utf16_hex(std::string_view text);
// The byte form of a predefined Unicode CMap name (UniJIS-UCS2-H ...), or none.
std::optional<CodeForm> unicode_cmap_form(std::string_view name);

// One mapping per glyph of a shaped row, in the row's order (glyph i is then
// shown with code i + 1).
std::vector<GlyphMapping> shaped_row_mappings(const ShapedRow& row);
// Content operators that show the row with a font embedded from its mappings:
// a text object placing each glyph at (x, y) plus its position times the size.
std::string shaped_row_content(std::string_view resource_name, const ShapedRow& row, double size, double x,
                               double y);

// The resource name prefix of fonts written here.
inline constexpr std::string_view kFullFontResourcePrefix = "ZTFull";

}  // namespace zantorel::fonts

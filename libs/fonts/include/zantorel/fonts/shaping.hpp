// Complex-script text: when a row needs an OpenType shaper, shaping one bounded row
// with the bidirectional algorithm, the two process-wide shaping faces of the
// built-in font set, and finding a full font program embedded earlier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/outlines.hpp"

namespace zantorel::fonts {

inline constexpr std::size_t kMaxShapedRowBytes = 262144;
inline constexpr std::size_t kMaxShapedGlyphs = 65534;
inline constexpr std::size_t kFullFontSearchLimit = 8192;
// Dictionary key marking a font file stream stored whole, for reuse.
inline constexpr std::string_view kFullFontKey = "ZTFullFont";

// One glyph of a shaped row; positions in em units from the start of the row.
struct ShapedGlyph {
    std::string text;  // the cluster's characters on its first glyph, else empty
    std::uint32_t glyph = 0;
    double x = 0;
    double y = 0;
};

struct ShapedRow {
    std::vector<ShapedGlyph> glyphs;  // visual order
    double width = 0;                 // sum of advances, em units
};

// The first character that needs the shaper, or none.
std::optional<char32_t> first_char_needing_shaping(std::string_view text);

// Shapes one row (no line breaks, at most 262,144 bytes) with a full font program.
std::expected<ShapedRow, std::string> shape_text_row(base::ByteView font, std::string_view text);

enum class ShapingFace : std::uint8_t { Arabic, Thai };

struct ClusterGlyph {
    std::uint32_t glyph = 0;
    double x = 0;  // em units from the cluster's start
    double y = 0;
};

struct ShapedCluster {
    std::size_t start = 0;  // byte offset of the cluster in the text
    std::vector<ClusterGlyph> glyphs;
    std::string text;
    double advance = 0;
    ShapingFace face = ShapingFace::Arabic;
};

std::optional<BuiltinFont> first_builtin_shaping_font(bool thai);
std::optional<BuiltinFont> first_builtin_thai_font();
std::optional<BuiltinFont> first_builtin_arabic_font();
std::optional<BuiltinFont> first_builtin_font();
// The family name of the Arabic or the Thai shaping face; none without the face.
std::optional<std::string> shaping_face_family_name(ShapingFace face);

// Whether the Arabic (first) or Thai (second) shaping face maps the character.
bool shaping_face_has_char(char32_t c);
bool second_shaping_face_has_char(char32_t c);

// The text shaped with the Arabic face (right to left when rtl is set) or the Thai
// face; none when the face is absent or a glyph would be glyph 0.
std::optional<std::vector<ShapedCluster>> shape_arabic_run(std::string_view text, bool rtl);
std::optional<std::vector<ShapedCluster>> shape_thai_run(std::string_view text);

// FaceAbsent: the build has no such face; BadGlyph: the face has no usable glyph of
// that id; TooComplex: the glyph's outline is beyond the point or contour budget.
enum class ShapingFaceOutlineError : std::uint8_t { FaceAbsent, BadGlyph, TooComplex };
std::expected<GlyphOutline, ShapingFaceOutlineError> shaping_face_glyph_outline(ShapingFace face,
                                                                                std::uint32_t glyph);

// The stream an earlier edit stored as a full font program with exactly these bytes
// (marked with ZTFullFont), looking at no more than `limit` objects in
// object-number order.
std::optional<cos::ObjectId> find_embedded_full_font(const cos::Document& doc, base::ByteView font,
                                                     std::size_t limit = kFullFontSearchLimit);

}  // namespace zantorel::fonts

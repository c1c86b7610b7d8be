// The text of added text items: breaking it into the lines of its box, which
// characters can be drawn, Thai and Arabic lines shaped into segments in visual
// order, the Type3 fonts that carry shaped glyphs into the document, and the text
// object that draws shaped lines.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/script_faces.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/fonts/shaping.hpp"

namespace zantorel::edit {

// One line of an added text box, in reading order.
struct AddedLine {
    std::string text;
    bool right_to_left = false;
    friend bool operator==(const AddedLine&, const AddedLine&) = default;
};

// The lines of the item's box (at least one): paragraphs at line feeds, broken
// greedily between words, and a Thai paragraph between any two clusters. A line
// of an Arabic paragraph whose base direction is right to left reads right to left.
std::vector<AddedLine> wrap_added_text(const AddedText& item, const ScriptFaces& faces = builtin_script_faces());

// How wrap_words_to_width measures a line of an edited paragraph.
struct LineMeasure {
    const fonts::PdfFont* font = nullptr;  // the paragraph's font, when loaded
    bool shaping = false;                  // measure with that font
    bool indic = false;                    // the font stores Indic text in visual order
    double size = 0;
    double char_spacing = 0;
    double space_advance = 0.33;
    double word_spacing = 0;
    fonts::StandardFont standard = fonts::StandardFont::Helvetica;
    // The font's own advances per point of size, when known.
    std::optional<std::vector<std::pair<char32_t, double>>> advances;
    double scale = 1;
    double second_scale = 1;
};

// The width of a line as wrap_words_to_width measures it: in the paragraph's font
// (Indic text in visual order) when shaping with it, else by the font's own
// advances when given, else in the standard font; character spacing added per
// character; times both scales.
double measure_line_width(std::string_view line, const LineMeasure& measure);

// The new text of an edited paragraph broken greedily between words (runs of
// characters other than white space; the ideographic space stays inside words) into
// lines no wider than the limit; a word wider than it stands alone. At least one line.
std::vector<std::string> wrap_words_to_width(std::string_view text, double limit, const LineMeasure& measure);

// A piece of a line: text in the item's standard face, or clusters of a shaping face.
using ShapedClusters = std::vector<fonts::ShapedCluster>;
using LineSegment = std::variant<std::string, ShapedClusters>;

struct ShapedLine {
    std::string text;                   // the line's logical text
    std::vector<LineSegment> segments;  // visual order, left to right
    bool right_to_left = false;
    double width = 0;  // points
};

// The width in points of segments: shaped clusters' advances and plain text's
// standard width, at the item's size.
double shaped_line_width(const AddedText& item, std::span<const LineSegment> segments);

// The first character of the item that cannot be drawn, or none.
std::optional<char32_t> first_unsupported_char(const AddedText& item, const ScriptFaces& faces = builtin_script_faces());
// The first character, line feeds excluded, that is not an Arabic-script character
// (U+061C excepted) and that neither the standard fonts nor, for Thai, the Thai
// face can draw.
std::optional<char32_t> first_undrawable_char_skipping_arabic(std::string_view text,
                                                              const ScriptFaces& faces = builtin_script_faces());

// One line split into plain and shaped segments in visual order, or the message of
// the first segment that does not shape.
EditResult<ShapedLine> shape_added_text_line(const AddedText& item, std::string_view line, bool right_to_left,
                                             const ScriptFaces& faces = builtin_script_faces());
// The width wrap_added_text measures a piece with: shaped when the paragraph holds
// Thai or Arabic text (the standard width when shaping fails), else standard.
double added_text_line_width(const AddedText& item, std::string_view line, bool shaping, bool right_to_left,
                             const ScriptFaces& faces = builtin_script_faces());

// Shaping failures: 0 the face is not in this build, 1 it cannot show the text,
// 2 the glyphs are too complex.
enum class ShapingFailure : std::uint8_t { FaceMissing = 0, CannotShow = 1, TooComplex = 2 };
EditError thai_text_error(ShapingFailure kind, std::string_view text);
EditError arabic_text_error(ShapingFailure kind, std::string_view text);

// Glyph outlines by face and glyph id, collected once per write.
using OutlineTable = std::map<std::pair<ShapingFace, std::uint32_t>, fonts::GlyphOutline>;

// Most clusters one Type3 font carries (codes 1 to 240).
inline constexpr std::size_t kMaxClustersPerShapedFont = 240;

// Stores a Type3 font whose code i + 1 draws cluster i (at most 240) from the
// outlines, with a ToUnicode map of the clusters' texts; the font's id.
EditResult<cos::ObjectId> build_shaped_type3_font(cos::Document& document, std::span<const fonts::ShapedCluster> clusters,
                                                  const OutlineTable& outlines,
                                                  const ScriptFaces& faces = builtin_script_faces());

// Appends the text object that draws shaped lines (plain runs in the item's
// standard font, registered by the caller as ZTF{base font}; clusters through new
// Type3 fonts added to `font_dictionary` as ZTAr{number}, avoiding the names of
// `used_font_names` and `font_dictionary`). Nothing is written or created when an
// outline cannot be had.
EditResult<void> write_shaped_added_text(cos::Document& document, const AddedText& item,
                                         std::span<const ShapedLine> lines, const cos::Dictionary& used_font_names,
                                         cos::Dictionary& font_dictionary, std::string& content,
                                         const ScriptFaces& faces = builtin_script_faces());

// The text with every occurrence of the character removed.
std::string remove_char(std::string_view text, char32_t c);

// The resource name of a standard face: ZTF and the base font without hyphens.
std::string standard_font_resource_name(fonts::StandardFont font);

}  // namespace zantorel::edit

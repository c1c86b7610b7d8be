// Rewriting a paragraph of a page with new text and a new style, and the previews of
// the text tools: the page without the paragraph, and where a rewrite would draw.
//
// A rewrite takes one of two writers. The single-style writer writes the whole
// paragraph in one font, size and colour, wrapped into lines of a computed width,
// in the paragraph's own font when it can show the text, else in fallback Type 3
// fonts for characters beyond WinAnsiEncoding, else in a standard Type 1 font. The
// styled writer (style ranges, document fonts, complex scripts, paragraphs of
// several styles) finds a font for every character, from the requested one through
// the page's own to standard and fallback fonts, breaks and places the lines, and
// puts a paragraph that grew in front of the rest of the page. Either way everything is checked before the
// page changes, and the page's Contents and Resources are stored once, at the end;
// font and stream objects made before a refusal stay in the document unreferenced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/splice.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

using Rgb = std::array<double, 3>;

// Formatting of one byte range [start, end) of the replacement text.
struct StyleRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<double> font_size{};
    std::optional<Rgb> colour{};
    std::optional<double> letter_spacing{};
    std::optional<double> horizontal_scaling{};  // percent
    std::optional<std::string> font_resource{};
    std::optional<StandardFace> standard_face{};
    std::optional<bool> underline{};
    friend bool operator==(const StyleRange&, const StyleRange&) = default;
};

// The formatting asked for a whole paragraph; an absent member keeps what the
// paragraph has.
struct ParagraphStyle {
    std::optional<geom::Rect> frame;           // the text frame, user space
    std::optional<double> font_size;           // points
    std::optional<Rgb> colour;                 // of the text
    std::optional<double> line_spacing;        // a multiple of the font size
    std::optional<double> letter_spacing;      // points
    std::optional<double> horizontal_scaling;  // percent
    std::optional<geom::Point> offset;         // a move of the paragraph, user space
    std::optional<double> width;               // of the lines, points
    std::optional<Rgb> cover_colour;           // over the old text of invisible text
    std::vector<StyleRange> ranges;
    std::optional<std::string> font_resource;  // a font of the page for all the text
    std::optional<StandardFace> standard_face;
    std::optional<bool> bold;                  // keeps each run's family and slant
    std::optional<bool> underline;
    std::optional<TextAlign> alignment;

    // Whether nothing is asked.
    bool empty() const noexcept;
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// Rewrites paragraph `paragraph` of page `page` (both from 0) with the text (none:
// the paragraph's own text again) in the style. The note names a font brought in:
// the standard font's PostScript name when no standard face was chosen, or the
// fallback family followed by " Type3"; none otherwise.
EditResult<std::optional<std::string>> rewrite_paragraph(cos::Document& document, std::uint64_t page,
                                                         std::uint64_t paragraph, std::optional<std::string_view> text,
                                                         const ParagraphStyle& style,
                                                         const FallbackFaces& faces = builtin_fallback_faces());

// The styled writer, which rewrite_paragraph hands paragraphs with style ranges, a
// document font, complex scripts or several styles to; its note names the last
// substitute font it brought in (a standard font, or a fallback family with " Type3").
EditResult<std::optional<std::string>> write_styled_paragraph(cos::Document& document, std::uint64_t page,
                                                              const Paragraph& paragraph, std::span<const TextRun> runs,
                                                              std::optional<std::string_view> text,
                                                              const ParagraphStyle& style);

// Where a rewrite would draw: the union of the boxes of the runs it makes, found on
// a scratch copy of the document; the document itself is not changed.
struct RewritePreview {
    bool found = false;  // the rewrite made a run that was not there before
    geom::Rect box;      // of the new runs (meaningless when not found)
    geom::Rect old_box;  // the paragraph's box before
    bool grows = false;  // found, and past the old box by more than half a point
    friend bool operator==(const RewritePreview&, const RewritePreview&) = default;
};
EditResult<RewritePreview> preview_paragraph_rewrite(const cos::Document& document, std::uint64_t page,
                                                     std::uint64_t paragraph, std::optional<std::string_view> text,
                                                     const ParagraphStyle& style,
                                                     const FallbackFaces& faces = builtin_fallback_faces());

// Takes the text of a paragraph, and of any text drawn over it, off the page while
// every later text position stays where it was.
EditResult<void> hide_paragraph_text(cos::Document& document, std::uint64_t page, std::uint64_t paragraph);
// For each text operation of the set, the operations that keep its line move and
// advance and paint nothing.
EditResult<std::map<std::size_t, OperationList>> blank_text_operations(
    const cos::Document& document, std::span<const content::Operation> operations,
    const cos::Dictionary& font_dictionary, const std::unordered_set<std::size_t>& hidden);

// The operations that begin a rewritten invisible-text paragraph: a fill in the
// cover colour over every old run (when a colour is given), and visible text from
// there on. Nothing for a visible paragraph.
EditResult<OperationList> paragraph_cover_operations(const Paragraph& paragraph, std::span<const TextRun> runs,
                                                     const ParagraphStyle& style, const geom::Matrix& ctm);

// The paragraph's new operations wrapped in the marked content that keeps its text
// frame (the style's, else the paragraph's own moved with it), the corners written
// in the space the text is drawn in (matrix `m`); unchanged without a frame.
EditResult<void> write_text_frame(OperationList& operations, const Paragraph& paragraph, const ParagraphStyle& style,
                                  const geom::Matrix& m);

// Whether the text needs the styled writer: it holds a line feed or a character
// that needs shaping, or a built-in face has the paragraph's font name.
bool text_needs_styled_writer(std::optional<std::string_view> text, std::string_view font_name);
// Whether a run of the list has another font resource, size or colour than `first`.
bool runs_differ_in_style(std::span<const TextRun> runs, const TextRun& first);
// Whether text shown in the operations (from a text object's BT up to its first
// rewritten operation, the first at index `first`) stays on the page.
bool kept_text_before(std::span<const content::Operation> operations, const std::unordered_set<std::size_t>& removed,
                      std::size_t first);

}  // namespace zantorel::edit

// Texts of a laid-out form broken into lines and styled runs in the fixed metrics of the
// standard fonts, measured for growable boxes, shrunk to fit their boxes and added to the
// current page as text items and underlines.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/xfa/layout.hpp"

namespace zantorel::xfa {

using TextParagraphs = std::vector<RichParagraph>;

// A styled piece of one line; x, y is the left end of its baseline.
using TextRun = PageItem::Text;

struct LaidOutText {
    std::vector<TextRun> runs;
    double height = 0;
};

// Turns the reference of an embedded value into the text shown in its place.
using TextResolver = std::function<std::string(std::string_view reference)>;

// The width of a text in a style: Helvetica's metrics (bold 1.04 times as wide), Courier's
// fixed 0.6 of the size a character, Times as 0.92 of Helvetica (bold 0.96).
double text_run_width(const TextStyle& style, std::string_view text);

// One paragraph of one plain run per line; CR LF, LF, CR, U+2028 and U+2029 break lines.
TextParagraphs plain_text_paragraphs(std::string_view text);

// The paragraphs broken into lines at the box's width (less the paragraph margins) and
// placed in the box by the vertical and horizontal alignments.
LaidOutText lay_out_text_lines(const TextParagraphs& paragraphs, LayoutRect box, const XfaPara& para,
                               const TextStyle& base, const TextResolver& resolver);
// The height those lines take at a width.
double text_block_height(const TextParagraphs& paragraphs, double width, const XfaPara& para, const TextStyle& base,
                         const TextResolver& resolver);

// A text or rich-text value laid out into a box, shrunk down to 0.7 of its size when it
// does not fit, and added to the page; other values add nothing.
XfaResult<void> place_text(LayoutState& state, const XfaValue& value, LayoutRect box, const XfaFont& font,
                           const XfaPara& para);
// Each run's underline, then the run itself when it is not blank.
XfaResult<void> emit_text_runs(LayoutState& state, const std::vector<TextRun>& runs);

// The current page number or the page-count placeholder for a page-number field's id, the
// template text of the field with that id, else the empty text.
std::string resolve_text_reference(const LayoutState& state, std::string_view reference);
TextResolver text_resolver(const LayoutState& state);

}  // namespace zantorel::xfa

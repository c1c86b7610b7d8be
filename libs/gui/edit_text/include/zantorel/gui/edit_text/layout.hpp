// The edited paragraph laid out in its own style: each piece of text in the font, size
// and colour of the run it came from, spread so that an unchanged run keeps its source
// width, and each row moved onto the source line it stands for. Also the registration
// of the page's font programs as interface fonts, under which those pieces are drawn.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/widgets/rich_text_field.hpp"

namespace zantorel::gui::edit_text {

// Widths of characters in the interface fonts (the toolkit's in the window, a fixed
// table in tests).
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual float advance(const RichTextStyle& style, char32_t c) const = 0;
    // Above the baseline, and from one row to the next, in the style's font.
    virtual float ascent(const RichTextStyle& style) const = 0;
    virtual float line_height(const RichTextStyle& style) const = 0;
};

// A piece of the text [start, end) in bytes, drawn in `style` with `letter_spacing`
// pixels after each character and `word_spacing` more after each space between its words,
// `kern` pixels along the row from the piece before it (a logo's letters set closer).
struct LayoutSection {
    std::size_t start = 0;
    std::size_t end = 0;
    RichTextStyle style;
    float letter_spacing = 0;
    float word_spacing = 0;
    float kern = 0;
};

// Characters [start, end) in bytes drawn `rise` pixels above their row's baseline (below
// when negative) within their section: a lowered or raised letter of a line, its first
// character `kern_before` pixels along the row from where the one before it ends and the
// character after it `kern_after` pixels from where its last ends (the TeX logo's E set
// closer to its T and X).
struct LayoutRise {
    std::size_t start = 0;
    std::size_t end = 0;
    float rise = 0;
    float kern_before = 0;
    float kern_after = 0;
};

struct LayoutJob {
    std::vector<LayoutSection> sections;
    std::vector<LayoutRise> rises;
    std::optional<float> wrap_width;  // none: rows end only at line feeds (and source lines)
    // How far right of the field's left edge each row will stand (a row past the list as
    // far as the last): a row that begins further in wraps that much sooner, so that it
    // ends at the field's right edge.
    std::vector<float> row_indents;
    bool centred = false;
    // Where rows begin when the paragraph is shown as the page has it: its lines.
    std::vector<std::size_t> source_breaks;
    RichTextStyle plain;  // what text outside every section is drawn in
};

// The family a style is drawn in without a document font: monospace for the fixed
// family, "semibold" when bold, else proportional.
std::string interface_family(const engine::AddedText& style);

// The layout description of `text` in the session's style at `zoom` pixels a PDF unit.
LayoutJob layout_job(const edits::ParagraphEdit& session, std::string_view text, float zoom, float wrap_width,
                     const TextMeasure& measure);
// The rows of `job`, from the field's corner, stacked by the fonts' line heights.
RichTextLayout lay_out(const LayoutJob& job, std::string_view text, const TextMeasure& measure);
// The text laid out and its rows moved onto the paragraph's source lines.
RichTextLayout place_rows(const edits::ParagraphEdit& session, std::string_view text, float zoom, float frame_width,
                          const TextMeasure& measure);

// Registers the page's font programs (`fonts`, its list as the text tool read it) with
// the interface fonts as "pdf-source-n" (n the font's place in the list) and answers
// resource name -> family. Only programs the font admission takes and the rasteriser
// opens with a Unicode map and draws without an error are registered, with the
// characters `shown` alone; the others are drawn in the interface's faces.
std::map<std::string, std::string> font_family_choices(Context& ui, std::span<const edit::PageFontEntry> fonts,
                                                       std::u32string_view shown);
// The page's fonts as `font_family_choices` names them, given the checks' answers.
struct PageFontChoice {
    std::string resource;
    std::string font_name;
    bool usable = false;
};
struct FontFamilies {
    std::map<std::string, std::string> by_resource;
    // Each registered family's faces: its own, then those of the same name elsewhere on the page.
    std::vector<std::pair<std::string, std::vector<std::string>>> families;
};
FontFamilies page_font_families(const std::vector<PageFontChoice>& fonts);

}  // namespace zantorel::gui::edit_text

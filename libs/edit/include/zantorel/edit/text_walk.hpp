// Text operations of page content: one walk over a content stream's operations that
// tracks the graphics and text state and turns every text-showing operation (Tj, TJ,
// ' and ", or one ActualText span merged from several) into a TextOperation with its
// decoded text, font, state, box and operation index. The walk never changes the
// document and never fails: what it cannot read it skips.
//
// Also here: the text-state operations that set a recorded state again, entering
// Form XObjects within their limits, the number format of generated content, and
// whether a page font writes vertically.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

// Limits of one walk.
inline constexpr std::size_t kMaxSavedTextStates = 4096;
inline constexpr std::size_t kMaxMarkedContentDepth = 256;
inline constexpr std::size_t kMaxActualTextBytes = 4'000'000;

// The fill-colour operations in force, shared between the states that hold them.
using ColourOperations = std::shared_ptr<const std::vector<content::Operation>>;

// The text state of a run (style only): colour, font resource and size, spacings,
// scaling, leading, rise and render mode.
struct TextState {
    ColourOperations colour;  // never null in states made here
    std::optional<std::string> font;  // the resource name's bytes
    double font_size = 0;
    double char_spacing = 0;    // Tc
    double word_spacing = 0;    // Tw
    double horizontal_scaling = 1;  // Tz / 100
    double leading = 0;         // TL
    double rise = 0;            // Ts
    std::int64_t render_mode = 0;  // Tr; -1 when its operand is not an integer

    std::span<const content::Operation> colour_operations() const noexcept;
};

// How far each code's glyph reaches below and above the baseline, in text space for a
// font size of 1, by code (none where the code draws no glyph), for a simple font whose
// descriptor gives as its descent and ascent the bottom and top of the box of all its
// glyphs (a pdftocairo or Ghostscript copy: CMSY10 -960 where TeX's page says -194): a
// text operation then reaches as far as its own glyphs do, as the rows a TeX page sets
// stand apart by the white its own descriptors leave between them.
struct GlyphReach {
    double foot = 0;
    double top = 0;
};
using GlyphReaches = std::vector<std::optional<GlyphReach>>;

// The state q saves and Q restores.
struct TextWalkState {
    ColourOperations colour = empty_colour();
    std::optional<std::string> font_resource;
    std::shared_ptr<const fonts::PdfFont> font;
    // Set only for the fallback Type 3 fonts this library writes.
    std::shared_ptr<const std::string> fallback_base;
    // Set only for a font whose descriptor copies its glyphs' box (GlyphReaches).
    std::shared_ptr<const GlyphReaches> glyph_reaches;
    // The height of the font's small letters, text space for a font size of 1: its own
    // x-height (PdfFont::x_height), else the top of the "x" its glyphs draw (FontCache::Entry).
    std::optional<double> x_height;
    // How far off that height the glyphs' own measure may be (FontCache::Entry).
    double x_height_slack = 0;
    geom::Matrix ctm;
    double font_size = 0;
    double char_spacing = 0;
    double word_spacing = 0;
    double horizontal_scaling = 1;
    double leading = 0;
    double rise = 0;
    std::int64_t render_mode = 0;

    static const ColourOperations& empty_colour();
};

TextState text_state_snapshot(const TextWalkState& state);

// An open marked-content sequence: the index of the innermost block (P, H, H1-H6, LI,
// TD, TH) it is or lies in; and, when it carries an ActualText honoured by the walk,
// that text with the count of records made before it.
struct MarkedSequence {
    std::optional<std::size_t> block;
    std::optional<std::string> actual_text;
    std::size_t records_before = 0;
    std::size_t operation = 0;
};

// What a walk starts from and hands back, so that a page can be walked stream by
// stream with the state carried along.
struct TextWalkRecord {
    TextWalkState state;
    std::vector<TextWalkState> saved;  // at most kMaxSavedTextStates
    std::uint64_t saves_beyond_limit = 0;  // deeper q operations, only counted
    std::vector<MarkedSequence> marked;    // at most kMaxMarkedContentDepth
    bool place_glyphs = false;             // each operation lists where its glyphs go
};

// One glyph drawn, as a walk that places glyphs lists it: its code, its text (empty
// when the font gives none), its origin on the baseline with the rise, and its width
// along the baseline and its size, in user space; whether it paints (render modes 3
// and 7 paint nothing).
struct PlacedGlyph {
    std::uint32_t code = 0;
    std::u32string text;
    geom::Point origin;
    double width = 0;
    double size = 0;
    bool shown = true;
    friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

// A kern a TJ array sets between two letters of an operation, wider than the letters'
// own kerning and narrower than a word space (the thin kern between the LaTeX logo and
// its "2ε"): the byte of the operation's text it stands before and its width along the
// baseline, in user space.
struct TextKern {
    std::size_t at = 0;
    double width = 0;
};

// White a TJ array sets between two letters of an operation as wide as a table's gutter
// (kGutterGap sizes or more): the byte of the operation's text after it, and where the
// text before it ends and the text after it begins along the baseline, in text space
// from where the operation's first glyph is drawn. A table's row set as one string draws
// several cells with one operation; these are where its cells part.
struct TextGutter {
    std::size_t at = 0;
    double end = 0;
    double start = 0;
};

// One text-showing operation, or one ActualText span merged from several.
struct TextOperation {
    std::optional<std::size_t> block;
    std::vector<std::size_t> extra_operations;  // merged by an ActualText span, in content order
    TextWalkState state;     // at the operation
    TextWalkState bt_state;  // at the BT of its text object
    std::string text;
    std::string font_resource;  // bytes
    std::string font_name;
    std::shared_ptr<const std::string> fallback_base;
    std::size_t operation = 0;
    std::size_t glyph_count = 0;
    double advance = 0;  // text space, horizontal: how far it moves the pen
    double first_glyph_width = 0;  // user space, along the baseline: the width its first glyph draws
    double last_glyph_width = 0;   // and its last
    double gaps = 0;     // user space: the width of the gaps and space glyphs read as spaces
    geom::Matrix text_matrix;  // a b c d, and e f where its first glyph is drawn
    geom::Matrix line_matrix;
    std::size_t bt_operation = 0;
    geom::Rect box;  // user space
    // The box in user space turned so that the operation's baseline points right: its
    // own extent along and across the baseline, whatever the angle it is set at.
    geom::Rect along_box;
    double start_x = 0, start_y = 0;
    double end_x = 0, end_y = 0;  // where the pen stands after it
    std::size_t text_object = 0;  // BT operations met so far, this one's included
    double font_size = 0;         // in user space
    double em = 1;                // the font's em, text space per unit of size
    bool turned_over = false;     // the font's matrix turns its glyphs over (PdfFont::turned_over)
    // The height of the font's small letters, text space per unit of size, where it gives one.
    std::optional<double> x_height;
    bool bold = false;
    bool italic = false;
    bool visual_indic = false;
    bool all_codes_mapped = true;
    bool actual_text_rtl = false;
    bool from_actual_text = false;
    // A piece of a table row's string parted at a gutter where the code set in the rows
    // of its table begins a column, or where cells two other rows read apart begin: it
    // stands apart from the piece before it.
    bool opens_code_column = false;
    // A piece of a table row's string parted at its gutters on a baseline where another
    // row's string is parted too: a cell of one of two tables set side by side, each row
    // a string of its own. It stands apart from such a piece beside it across a gutter's white.
    bool beside_table = false;
    // The BDC operations whose ActualText this record shows, outermost first.
    std::vector<std::size_t> actual_text_markers;
    std::vector<PlacedGlyph> glyphs;  // in drawing order, when the walk places glyphs
    std::vector<TextKern> kerns;      // in text order
    std::vector<TextGutter> gutters;  // in text order
    // Where it drew each accent it read into the letter under it, in text order.
    std::vector<AccentPlace> accent_places;
    // The white between each two words of the operation, as a gutter is given: the byte
    // of its text where the word after it begins, and where the ink before it ends and
    // that word begins along the baseline (its spaces, word spacing or letter spacing
    // between), in text order. A rule drawn across the row through one of them parts
    // two cells a single string draws.
    std::vector<TextGutter> word_whites;
    // A vertical rule of the page runs through the white between two of its words (a
    // table's row of cells drawn in one string across its column rules), parted there or not.
    bool across_rule = false;
};

// Whether a gap between two pieces of text on one line (in the units of the font
// size, like the size) is a word space. TeX's fonts draw no space glyph: the gap is
// the space, and a justified line shrinks it to a fifth of the size, while kerning
// moves glyphs by a few hundredths.
inline constexpr double kWordSpaceGap = 0.15;
inline bool is_word_gap(double gap, double size) noexcept { return gap > kWordSpaceGap * size; }
// The fewest dots, spaced or not, that lead an entry of a table of contents (or of a list
// of figures) from its title to its page number.
inline constexpr std::size_t kFewestLeaderDots = 4;
// A gap inside an operation this wide, in the units of the size, and no word space, is a
// kern set on purpose (TextKern); the fonts' own kerns stay under a tenth of the size.
inline constexpr double kSetKernGap = 0.1;
// White inside an operation this wide, in the units of the size, parts two cells of a
// table's row (twice the space TeX leaves beside a cell, to the rounding of the numbers
// written); the quad after a heading's number stays under it.
inline constexpr double kGutterGap = 1.2;

// Loaded fonts of one reading of a page, keyed by the resources they were found in
// and their resource name: a form's /F1 is not the page's /F1.
class FontCache {
public:
    struct Entry {
        std::shared_ptr<const fonts::PdfFont> font;
        std::shared_ptr<const std::string> fallback_base;
        std::shared_ptr<const GlyphReaches> glyph_reaches;
        // The font's x-height, or where it gives none the top of its "x" as its embedded
        // program or its Type 3 procedure draws the glyph (a bitmap face's, a subset whose
        // descriptor leaves XHeight out); none where it draws no "x". A Type 3 procedure
        // declares its box in whole units of its glyph space, the pixels of a bitmap face:
        // that top may stand one unit off the face's design height (`x_height_slack`).
        std::optional<double> x_height;
        double x_height_slack = 0;
    };
    // The resources the next walks look names up in (0, the page's, by default).
    void set_resources(std::uint64_t key) noexcept { resources_ = key; }
    std::uint64_t resources() const noexcept { return resources_; }
    const Entry* find(std::string_view name) const;
    const Entry& insert(std::string_view name, Entry entry);

private:
    std::uint64_t resources_ = 0;
    std::map<std::uint64_t, std::map<std::string, Entry, std::less<>>> entries_;
};

// A Do operation met by the walk.
struct FormInvocation {
    std::string name;
    std::size_t operation = 0;
    TextWalkState state;
};

// The text operations of the operations in content order; `record` is updated in
// place. The font dictionary is the resolved Font dictionary of the resources in
// force (empty when there is none).
std::vector<TextOperation> walk_text_operations(const cos::Document& document,
                                                std::span<const content::Operation> operations,
                                                const cos::Dictionary& font_dictionary, FontCache& cache,
                                                TextWalkRecord& record, std::vector<FormInvocation>* invocations,
                                                bool honour_actual_text);

// RGB from the last g, k, rg, sc or scn of the list (sc and scn read by their 1, 3
// or 4 operands); black when there is none. Grey and RGB are clamped to 0..1, CMYK
// is not.
std::array<double, 3> last_fill_rgb(std::span<const content::Operation> operations);

// The operations that set a state again: Tf (with a font), Tc, Tw, Tz, TL, Ts, then
// copies of the colour operations.
std::vector<content::Operation> text_state_operations(const TextState& state);

// ---------------------------------------------------------------------------
// Form XObjects

inline constexpr std::size_t kMaxOpenForms = 11;   // open when a new one is entered
inline constexpr std::size_t kMaxEnteredForms = 4095;

struct FormXObjectEntry {
    base::ByteVec content;  // empty when the form does not decode
    cos::Dictionary resources;
    geom::Matrix ctm;
    std::optional<cos::ObjectId> form;
};

// The form that a Do names, when a walk may go into it: its stream (not decoded),
// the resources in force inside it and its matrix; none (and the count unchanged)
// when not. Entering counts it.
struct FormXObjectTarget {
    cos::ObjectRef stream;
    cos::Dictionary resources;
    geom::Matrix ctm;
    std::optional<cos::ObjectId> form;
};
std::optional<FormXObjectTarget> find_form_xobject(const cos::Document& document, const cos::Dictionary& resources,
                                                   std::string_view name, const geom::Matrix& ctm,
                                                   std::span<const cos::ObjectId> open_forms, std::size_t& entered);

// Whether a walk may go into the form that the Do names, and what it brings; none
// (and the count unchanged) when not. The form's content is decoded strictly within
// the document's decode limit.
std::optional<FormXObjectEntry> enter_form_xobject(const cos::Document& document, const cos::Dictionary& resources,
                                                   std::string_view name, const geom::Matrix& ctm,
                                                   std::span<const cos::ObjectId> open_forms, std::size_t& entered);

// A number of generated content: integral values without a point, others with at
// most four decimals (trailing zeros and point removed).
std::string format_edit_number(double x);

// ---------------------------------------------------------------------------
// Writing mode

inline constexpr std::size_t kMaxCMapStreams = 8;
inline constexpr std::uint64_t kMaxCMapBytes = 8'388'608;

// Whether a font writes vertically: only composite fonts can, by the CMap of their
// Encoding and the CMaps it uses. Refuses encodings that are cyclic, nested too
// deeply, too large or malformed.
EditResult<bool> font_is_vertical(const cos::Document& document, const cos::Dictionary& font);

}  // namespace zantorel::edit

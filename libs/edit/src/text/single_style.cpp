// A paragraph laid out in one font, size and colour.
#include "single_style.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <unordered_set>

#include "reading.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit::detail {

namespace {

using content::number_object;
using content::Operation;
using cos::Object;

// Sizes: the white after a glyph wider than this parts two cells of a row.
constexpr double kCellGap = 1;

// The larger of two values; one that is not a number is passed over.
double larger(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

std::size_t spaces_in(std::string_view line) { return static_cast<std::size_t>(std::ranges::count(line, ' ')); }

Operation numbers(std::string_view op, std::initializer_list<double> values) {
    std::vector<Object> operands;
    for (double v : values) operands.push_back(number_object(v));
    return Operation(op, std::move(operands));
}

// A place written to a millionth of a unit: a glyph the page keeps lands where the page's
// own chain of moves put it (89.999958 stays 89.999958; four decimals would make it 90,
// across a pixel edge a renderer snaps the glyph to).
Object place_number(double x) {
    const double scaled = std::round(x * 1e6);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e15) return Object::real(x);
    const double v = scaled / 1e6;
    if (v == std::trunc(v)) return Object::from_i64(static_cast<std::int64_t>(v));
    return Object::real(v);
}

Operation matrix(std::string_view op, const geom::Matrix& m) {
    return Operation(op, {number_object(m.a), number_object(m.b), number_object(m.c), number_object(m.d),
                          place_number(m.e), place_number(m.f)});
}

// g G, k K, rg RG, cs CS, sc SC; every other operator (scn among them) SCN.
Operation stroke_colour_of(const Operation& fill) {
    Operation out = fill;
    out.range = {};
    if (fill.is("g")) out.op = "G";
    else if (fill.is("k")) out.op = "K";
    else if (fill.is("rg")) out.op = "RG";
    else if (fill.is("cs")) out.op = "CS";
    else if (fill.is("sc")) out.op = "SC";
    else out.op = "SCN";
    return out;
}

// Whether Tw widens the spaces the writer shows: the source font's spaces are the
// one-byte code 32; the standard fonts' always are; the fallback fonts' never.
bool spaces_take_word_spacing(const SingleStyleInput& in) {
    if (in.source_used) {
        const auto space = in.source->encode_text(std::string_view(" "));
        return space && space->size() == 1 && (*space)[0] == 32 && in.source->code_length == 1;
    }
    return in.encoder.fallback == nullptr;
}

struct Segment {
    double x0 = 0, x1 = 0, y = 0;
};

}  // namespace

bool section_number(std::string_view word) {
    return !word.empty() && word.front() >= '0' && word.front() <= '9' &&
           std::ranges::all_of(word, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::optional<std::vector<FontPiece>> PieceEncoder::operator()(std::string_view line) const {
    if (fallback) return split_into_fallback_runs(*fallback, line);
    const std::string bytes = fonts::encode_win_ansi(line);
    return std::vector<FontPiece>{{standard_resource, base::ByteVec(bytes.begin(), bytes.end())}};
}

LineMeasure line_measure(const SingleStyleInput& in) {
    LineMeasure m;
    m.font = in.source;
    m.shaping = in.source_used;
    m.indic = in.source_used && in.source->legacy_indic;
    m.size = in.size;
    m.char_spacing = in.style.char_spacing;
    m.space_advance = in.space_advance;
    m.word_spacing = in.style.word_spacing;
    m.standard = static_cast<fonts::StandardFont>(4 * static_cast<int>(in.family) + (in.bold ? 1 : 0) +
                                                  (in.italic ? 2 : 0));
    if (!in.source_used && in.encoder.fallback) m.advances = in.encoder.fallback->advances;
    m.scale = in.style.horizontal_scaling;
    m.second_scale = in.scale;
    return m;
}

namespace {

// How far the paragraph's lines reach along their baseline, user space: its box's
// width for upright text, and for turned text the side of the box its lines run
// along, less the share the height of a line takes of it.
double width_along_baseline(const SingleStyleInput& in) {
    const double w = in.box.x1 - in.box.x0, h = in.box.y1 - in.box.y0;
    const TextRun& first = *in.source_runs.front();
    const geom::Matrix m = geom::Matrix::multiply(first.text_matrix, first.ctm);
    const double length = std::hypot(m.a, m.b);
    if (!(length > 0)) return w;
    const double c = std::fabs(m.a) / length, s = std::fabs(m.b) / length;
    if (s < 0.001) return w;
    const double line = in.points();
    return c >= s ? (w - line * s) / c : (h - line * c) / s;
}

bool turned(const SingleStyleInput& in) {
    const TextRun& first = *in.source_runs.front();
    const geom::Matrix m = geom::Matrix::multiply(first.text_matrix, first.ctm);
    return std::fabs(m.b) > 0.001 * std::hypot(m.a, m.b);
}

bool heads_a_section(const SingleStyleInput& in);

}  // namespace

EditResult<double> paragraph_line_width(const SingleStyleInput& in, bool rtl_single_run) {
    const double least = in.points();
    const double own = in.source_runs.empty() ? in.box.x1 - in.box.x0 : width_along_baseline(in);
    const bool along_x = in.source_runs.empty() || !turned(in);
    double width = 0;
    if (in.params.width) {
        if (!std::isfinite(*in.params.width)) return edit_failure("the paragraph's width must be a number");
        if (!(least <= kMaxFrameSize)) return edit_failure("the paragraph's font size is too large for its line");
        width = std::clamp(*in.params.width, least, kMaxFrameSize);
    } else if (rtl_single_run && along_x) {
        width = larger(larger(own, least), (in.box.x1 + in.move.x) - (in.crop.x0 + 36));
    } else if (along_x && heads_a_section(in)) {
        width = larger(larger(own, least), in.heading_end->x - in.box.x0);
    } else if (in.column_right && along_x) {
        width = larger(larger(own, least), *in.column_right - (in.box.x0 + in.move.x));
    } else if (in.source_runs.size() == 1 && along_x) {
        width = larger(larger(own, least), (in.crop.x1 - 36) - (in.box.x0 + in.move.x));
    } else {
        width = larger(own, least);
    }
    if (!std::isfinite(width)) return edit_failure("the paragraph's width must be a number");
    return width;
}

std::pair<double, double> line_offset(double width, const LineMeasure& measure, double scale,
                                      std::optional<TextAlign> alignment, bool rtl_single_run, double right_edge_width,
                                      bool right_to_left, std::string_view line) {
    const double w = measure_line_width(line, measure);
    const double r = std::max(width - w, 0.0) / scale;
    if (!alignment) return {0, w};
    switch (*alignment) {
        case TextAlign::Left: return {0, w};
        case TextAlign::Centre: return {r * 0.5, w};
        case TextAlign::Right: return {rtl_single_run ? (right_edge_width - w) / scale : r, w};
        case TextAlign::Justify: return {right_to_left ? r : 0, w};
    }
    return {0, w};
}

namespace {

// The first run of the paragraph's second row: the first set more than half a size below
// its first run (a raised or lowered piece of the first row, a logo's letter, stays in it).
const TextRun* second_row_run(std::span<const TextRun* const> runs) {
    for (const TextRun* run : runs)
        if (runs.front()->baseline - run->baseline > 0.5 * runs.front()->size) return run;
    return nullptr;
}

// The text state the paragraph is written in: the first run's, in the font, size and
// colour asked.
TextState written_state(const SingleStyleInput& in) {
    TextState state = in.style;
    state.font = in.starting_font;
    state.font_size = in.size;
    if (in.params.colour) {
        const Rgb& c = *in.params.colour;
        state.colour = std::make_shared<const std::vector<Operation>>(std::vector<Operation>{numbers("rg", {c[0], c[1], c[2]})});
    }
    return state;
}

// What opens the written paragraph: its cover, its move, the text object in its state
// and the first run's text matrix.
OperationList opening_operations(const SingleStyleInput& in, const TextState& state) {
    OperationList out{Operation("q")};
    out.insert(out.end(), in.cover.begin(), in.cover.end());
    if (in.move.x != 0 || in.move.y != 0) out.push_back(numbers("cm", {1, 0, 0, 1, in.translation.x, in.translation.y}));
    out.emplace_back("BT");
    const OperationList state_operations = text_state_operations(state);
    out.insert(out.end(), state_operations.begin(), state_operations.end());
    out.push_back(matrix("Tm", in.source_runs.front()->text_matrix));
    return out;
}

// The row's words and cells, read from where its glyphs stand.
std::vector<CellWord> cell_words(std::span<const CellGlyph> glyphs, double size) {
    std::vector<PlacedGlyph> placed;
    placed.reserve(glyphs.size());
    for (const CellGlyph& g : glyphs) placed.push_back(g.glyph);
    return detail::cell_words(placed, size);
}

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view word : base::split_at_any(text, " \t\n"))
        if (!word.empty()) out.emplace_back(word);
    return out;
}

// The user-space width of the text in the glyph's font, size and spacing.
double drawn_width(const CellGlyph& g, std::string_view text) {
    return text_width(*g.loaded, text, g.font_size, g.space_advance, g.char_spacing, g.word_spacing) *
           std::hypot(g.matrix.a, g.matrix.b) * g.horizontal_scaling;
}

// The letter spacing a show gives after each of its glyphs, its last one's too, along
// the baseline in user space: the pen past the last glyph, beyond where it ends.
double letter_spacing_after(const CellGlyph& f) {
    return f.char_spacing * f.horizontal_scaling * std::hypot(f.matrix.a, f.matrix.b);
}

// The face a cell's new words are written in: the glyph's, but for a word spacing that
// makes a space wider than the white between two cells, which the new words set with the
// font's own spaces, and a letter spacing as wide as that white, which they go without
// (Ghostscript sets a row's cells apart by the word or letter spacing of the one piece
// that draws them: that spacing is the gutter, not a word or letter space).
CellGlyph face_for_new_words(const CellGlyph& g) {
    CellGlyph out = g;
    const double cell_gap = kCellGap * g.font_size * std::hypot(g.matrix.c, g.matrix.d);
    if (drawn_width(g, " ") > cell_gap) out.word_spacing = 0;
    if (g.char_spacing * std::hypot(g.matrix.a, g.matrix.b) * g.horizontal_scaling > cell_gap) out.char_spacing = 0;
    return out;
}

// Whether every code of the font takes the same number of bytes, one or two (a CID font
// of two-byte codes, Identity-H), so a glyph is written again by its own code.
bool one_code_length(const fonts::PdfFont& font) {
    return font.code_space.kind == fonts::CodeSpace::Kind::OneByte || font.code_space.kind == fonts::CodeSpace::Kind::TwoByte;
}

bool same_colour(const ColourOperations& a, const ColourOperations& b) { return a == b || (a && b && *a == *b); }

// Whether two glyphs are drawn in one face, size, spacing and colour on one baseline.
bool same_face(const CellGlyph& a, const CellGlyph& b) {
    constexpr double kSame = 1e-6, kSameBaseline = 0.01;  // points
    const auto near = [](double x, double y) { return std::fabs(x - y) <= kSame * std::max({1.0, std::fabs(x), std::fabs(y)}); };
    return a.font == b.font && near(a.font_size, b.font_size) && near(a.matrix.a, b.matrix.a) &&
           near(a.matrix.b, b.matrix.b) && near(a.matrix.c, b.matrix.c) && near(a.matrix.d, b.matrix.d) &&
           near(a.char_spacing, b.char_spacing) && near(a.word_spacing, b.word_spacing) &&
           near(a.horizontal_scaling, b.horizontal_scaling) && std::fabs(a.glyph.origin.y - b.glyph.origin.y) <= kSameBaseline &&
           same_colour(a.colour, b.colour);
}

// Whether two glyphs of letters are drawn alike but for the word spacing, which widens
// only the spaces between them: Ghostscript may part a word in two pieces of different
// word spacing ("continuation h" and "yphen 255", the second spreading its row's cells).
// A letter spacing that is not its glyph's own (a letter cut alone from a string of the
// cell before, "n" of "nn" set 27.5 apart) is no face either.
bool same_letter_face(const CellGlyph& a, CellGlyph b) {
    b.word_spacing = a.word_spacing;
    if (!a.own_letter_spacing || !b.own_letter_spacing) b.char_spacing = a.char_spacing;
    return same_face(a, b);
}

// The glyph of glyphs [first, end) of the row whose face new words of a cell take: the
// first whose letter spacing is its own, else the first.
const CellGlyph& face_glyph(std::span<const CellGlyph> row, std::size_t first, std::size_t end) {
    for (std::size_t g = first; g < end; ++g)
        if (row[g].own_letter_spacing) return row[g];
    return row[first];
}

// New text of a cell in one face, each accented letter the face lacks but another font of
// the page draws an accent over (accent_from_page_font) drawn apart, as the styled writer
// draws it: the letter in the face, the accent over it in its own font.
struct LettersApart {
    std::string letters;  // the text, each such letter as the letter under its accent
    struct Accent {
        std::size_t at = 0;  // the byte of `letters` its letter starts at
        DrawnAccent drawn;
        std::string mark;  // the accent, UTF-8
        CellGlyph face;    // the accent's font at its size, in the letter's spacing and colour
    };
    std::vector<Accent> accents;
};

// The text to be written in `face`, its accented letters the face lacks drawn apart where
// a font of the page has their accent; those it has none for stay as they are.
LettersApart letters_apart(const SingleStyleInput& in, const CellGlyph& face, std::string_view text) {
    LettersApart out;
    const auto run = std::ranges::find_if(in.source_runs, [&](const TextRun* r) { return r->resource == face.font; });
    std::vector<std::shared_ptr<const fonts::PdfFont>> held;  // the fonts looked at, while they are
    const PageFontLookup font_of = [&](const std::string& resource) -> const fonts::PdfFont* {
        held.push_back(in.page_font(resource));
        return held.back().get();
    };
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char c = base::decode_utf8(text, i);
        const std::string_view one = text.substr(i, std::max<std::size_t>(c.length, 1));
        i += one.size();
        std::optional<DrawnAccent> drawn;
        if (c.valid && in.page_font && run != in.source_runs.end() && face.loaded &&
            !source_font_can_show(*face.loaded, one))
            drawn = accent_from_page_font(c.c, **run, *face.loaded, in.page_runs, font_of);
        std::shared_ptr<const fonts::PdfFont> accent_font = drawn ? in.page_font(drawn->resource) : nullptr;
        if (!accent_font || !face.loaded->encode_text(std::u32string_view(&drawn->letter, 1)) ||
            !accent_font->encode_text(std::u32string_view(&drawn->accent, 1))) {
            out.letters += one;
            continue;
        }
        CellGlyph accent = face;
        accent.font = drawn->resource;
        accent.loaded = std::move(accent_font);
        accent.font_size = drawn->size * face.font_size;
        std::string mark;
        base::append_utf8(mark, drawn->accent);
        out.accents.push_back({out.letters.size(), *drawn, std::move(mark), std::move(accent)});
        base::append_utf8(out.letters, drawn->letter);
    }
    return out;
}

// Draws glyphs of a row of cells at the x asked on their own baselines: one TJ array
// for each stretch of glyphs in one face and on one baseline, kerned to their places,
// each stretch placed by a text matrix of its own.
class CellRowWriter {
public:
    // `colour`: the fill colour the row's text object opens with; `runs`: the row's runs,
    // where the page drew the accents of their faces over their letters.
    CellRowWriter(const geom::Matrix& to_drawn, ColourOperations colour, std::span<const TextRun* const> runs)
        : to_drawn_(to_drawn), colour_(std::move(colour)), runs_(runs) {}

    void draw(const CellGlyph& g, double x) {
        move_to(g, x);
        shown_.push_back(content::literal_string(base::as_chars(g.loaded->code_bytes(g.glyph.code))));
        // The show moves the pen past the glyph by its letter spacing too (Ghostscript parts
        // "a" from "section" so, with no space drawn), and a space by the word spacing.
        const double spacing = g.char_spacing + (g.glyph.code == ' ' ? g.word_spacing : 0);
        pen_ = x + g.glyph.width + spacing * g.horizontal_scaling * std::hypot(g.matrix.a, g.matrix.b);
    }

    // The text in the face of g, from x on its baseline. An accent raised over a capital
    // is shown between the rises around it, the arrays before and after it apart; one over
    // a letter the row's runs drew it over in that face stands where they drew it.
    EditResult<void> write(const CellGlyph& g, double x, std::string_view text) {
        auto shows = encode_in_source_font(*g.loaded, text, g.font_size, g.space_advance, g.char_spacing, g.word_spacing,
                                           0, accent_places_in(runs_, g.font));
        if (!shows) return std::unexpected(shows.error());
        move_to(g, x);
        for (const Operation& op : *shows) {
            if (append_shown(shown_, op)) continue;
            if (!op.is("Ts")) return edit_failure("the new text of the table cell can't be written in its face");
            flush();
            out_.push_back(op);
        }
        pen_ = x + drawn_width(g, text);
        return {};
    }

    // The letters in the face of g from x, each accent drawn apart shown first, in its
    // font over its letter where the page's own accent would stand, as the styled writer
    // draws it: a reader takes it into the letter after it.
    EditResult<void> write(const CellGlyph& g, double x, const LettersApart& text) {
        const std::string_view letters = text.letters;
        std::size_t from = 0;
        for (const LettersApart::Accent& accent : text.accents) {
            const std::string_view before = letters.substr(from, accent.at - from);
            if (!before.empty()) {
                if (auto written = write(g, x, before); !written) return written;
                x += drawn_width(g, before);
            }
            // The accent's offset from the letter's origin, text space to user space.
            const double along = accent.drawn.along * g.font_size, up = accent.drawn.up * g.font_size;
            CellGlyph over = accent.face;
            over.glyph.origin.y = g.glyph.origin.y + g.matrix.b * along + g.matrix.d * up;
            if (auto written = write(over, x + g.matrix.a * along + g.matrix.c * up, accent.mark); !written)
                return written;
            from = accent.at;
        }
        if (from < letters.size()) return write(g, x, letters.substr(from));
        return {};
    }

    OperationList finish() {
        flush();
        return std::move(out_);
    }

private:
    void move_to(const CellGlyph& g, double x) {
        if (face_ && same_face(*face_, g)) {
            const double per_unit = std::hypot(g.matrix.a, g.matrix.b) * g.horizontal_scaling * g.font_size;
            if (std::fabs(x - pen_) > 1e-6) shown_.push_back(number_object(-(x - pen_) * 1000 / per_unit));
            pen_ = x;
            return;
        }
        flush();
        if (!face_ || face_->font != g.font || face_->font_size != g.font_size)
            out_.push_back(Operation("Tf", {Object::name(g.font), number_object(g.font_size)}));
        if (!face_ || face_->char_spacing != g.char_spacing) out_.push_back(numbers("Tc", {g.char_spacing}));
        if (!face_ || face_->word_spacing != g.word_spacing) out_.push_back(numbers("Tw", {g.word_spacing}));
        if (!face_ || face_->horizontal_scaling != g.horizontal_scaling)
            out_.push_back(numbers("Tz", {g.horizontal_scaling * 100}));
        if (g.colour && !same_colour(colour_, g.colour)) {
            out_.insert(out_.end(), g.colour->begin(), g.colour->end());
            colour_ = g.colour;
        }
        const geom::Matrix placed{g.matrix.a, g.matrix.b, g.matrix.c, g.matrix.d, x, g.glyph.origin.y};
        out_.push_back(matrix("Tm", geom::Matrix::multiply(placed, to_drawn_)));
        face_ = g;
        pen_ = x;
    }

    void flush() {
        if (!shown_.empty()) out_.push_back(Operation("TJ", {cos::Object::array(std::move(shown_))}));
        shown_ = {};
    }

    geom::Matrix to_drawn_;
    ColourOperations colour_;
    std::span<const TextRun* const> runs_;
    std::optional<CellGlyph> face_;  // of the stretch drawn last
    double pen_ = 0;                 // user space, along the row
    cos::Array shown_;
    OperationList out_;
};

// How a table's column sets its cells: flush at their left edges, at their right edges,
// or on their centres.
enum class CellAlign { Left, Right, Centre };

// How a table's column sets its cells, and how far they reach across the row.
struct ColumnSetting {
    CellAlign align = CellAlign::Left;
    CellSpan extent;  // from the furthest left of the cells set so to the furthest right
};

// How the column of `cell` sets its cells, by the cells of other rows (`others`) that
// stand in it, between `low` and `high` (where the cells beside it in its row end and
// begin): at the right edges or centres where more of them share its right edge or
// centre than its left edge (TeX's r and c columns), else at the left. Cells of one
// width share all three and tell nothing.
ColumnSetting column_setting(CellSpan cell, double low, double high, std::span<const CellSpan> others) {
    constexpr double kSameEdge = 0.1;  // points: TeX sets a column's edges at one place
    const auto centre = [](const CellSpan& c) { return (c.left + c.right) / 2; };
    const auto widened = [](CellSpan extent, const CellSpan& other) {
        return CellSpan{std::min(extent.left, other.left), std::max(extent.right, other.right)};
    };
    std::size_t lefts = 0, rights = 0, centres = 0;
    // The cells sharing its left edge, its right edge, its centre.
    CellSpan flush_left = cell, flush_right = cell, centred = cell;
    for (const CellSpan& other : others) {
        if (!(other.left > low) || !(other.right < high) || !(other.left < cell.right) || !(other.right > cell.left))
            continue;
        if (std::fabs(other.left - cell.left) < kSameEdge) {
            ++lefts;
            flush_left = widened(flush_left, other);
        }
        if (std::fabs(other.right - cell.right) < kSameEdge) {
            ++rights;
            flush_right = widened(flush_right, other);
        }
        if (std::fabs(centre(other) - centre(cell)) < kSameEdge) {
            ++centres;
            centred = widened(centred, other);
        }
    }
    if (rights > lefts && rights >= centres) return {CellAlign::Right, flush_right};
    if (centres > lefts && centres > rights) return {CellAlign::Centre, centred};
    return {CellAlign::Left, flush_left};
}

// The words a rewrite of a row of cells changes: the old words [first, end), of `cell`,
// become the new words [first, new_end); no cell when the words stay.
struct CellChange {
    std::optional<std::size_t> cell;
    std::size_t first = 0, end = 0, new_end = 0;
};

EditResult<CellChange> changed_words(std::span<const std::string> was, std::span<const std::string> is,
                                     std::span<const CellWord> words) {
    std::size_t head = 0, tail = 0;
    while (head < was.size() && head < is.size() && was[head] == is[head]) ++head;
    while (head + tail < was.size() && head + tail < is.size() && was[was.size() - 1 - tail] == is[is.size() - 1 - tail])
        ++tail;
    CellChange change{std::nullopt, head, was.size() - tail, is.size() - tail};
    if (change.first < change.end) {
        change.cell = words[change.first].cell;
        if (words[change.end - 1].cell != *change.cell)
            return edit_failure("the new text changes more than one cell of the table row; change one cell at a time");
    } else if (was.size() != is.size()) {
        change.cell = words[head > 0 ? head - 1 : 0].cell;  // words only added: to the word before them
    }
    return change;
}

// The change taken to cover the new words a face or size is asked for, written anew
// though their text stays (the words before and after the change are the same in the
// old text and the new, so the old words it covers follow from the new ones).
EditResult<CellChange> with_styled_words(CellChange change, std::span<const CellWordStyle> styles,
                                         std::span<const CellWord> words, std::size_t was, std::size_t is) {
    std::optional<std::size_t> low, high;
    for (std::size_t i = 0; i < styles.size() && i < is; ++i)
        if (styles[i].asked()) {
            if (!low) low = i;
            high = i;
        }
    if (!low) return change;
    if (!change.cell) {
        change.first = *low;
        change.new_end = *high + 1;
    } else {
        change.first = std::min(change.first, *low);
        change.new_end = std::max(change.new_end, *high + 1);
    }
    change.end = was - (is - change.new_end);
    if (change.first < change.end) {
        change.cell = words[change.first].cell;
        if (words[change.end - 1].cell != *change.cell)
            return edit_failure("the new text changes more than one cell of the table row; change one cell at a time");
    } else {
        change.cell = words[change.first > 0 ? change.first - 1 : 0].cell;
    }
    return change;
}

// A piece of the new words of a changed cell written in one face.
struct CellPiece {
    CellGlyph face;
    std::string text;
};

// The new words [first, end) in pieces of one face each: the cell's `face`, or the face
// and size asked for a word (its size in points, the Tf operand in proportion).
std::vector<CellPiece> cell_pieces(const CellGlyph& face, std::span<const std::string> is,
                                   std::span<const CellWordStyle> styles, std::size_t first, std::size_t end) {
    std::vector<CellPiece> pieces;
    for (std::size_t i = first; i < end; ++i) {
        CellGlyph styled = face;
        if (i < styles.size() && styles[i].face) {
            styled.font = styles[i].face->font;
            styled.loaded = styles[i].face->loaded;
            styled.space_advance = styles[i].face->space_advance;
        }
        if (i < styles.size() && styles[i].size && face.glyph.size > 0)
            styled.font_size = face.font_size * *styles[i].size / face.glyph.size;
        if (!pieces.empty() && same_face(pieces.back().face, styled))
            pieces.back().text += " " + is[i];
        else
            pieces.push_back({std::move(styled), is[i]});
    }
    return pieces;
}

// Where the pen stands after a letter of the row: past it by its letter spacing where
// that spacing is its own.
double pen_after(const CellGlyph& g) {
    const double spacing = g.own_letter_spacing ? g.char_spacing : 0;
    return g.glyph.origin.x + g.glyph.width + spacing * g.horizontal_scaling * std::hypot(g.matrix.a, g.matrix.b);
}

// One word of a cell changed letter by letter: the glyphs [word.first, head) kept where
// they are, `middle` written from `start` in `face` in place of the glyphs [head, tail),
// the glyphs [tail, word.end) moved along by `along`; the new word ends at `right`.
struct LetterChange {
    std::size_t head = 0, tail = 0;
    LettersApart middle;
    CellGlyph face;
    double start = 0, along = 0, right = 0;
};

// A word of a cell whose letters mix faces on one baseline ("(b)", its parentheses in a
// roman face and its letter in math italic) changed into the word `to`: its letters
// before and after those that change keep their faces and places, the letters written in
// their place take the face of the letters they replace (of the letter before them where
// they replace none), an accented letter that face lacks drawn apart (letters_apart).
// None where the word's letters stand on more than one baseline (a raised mark), or the
// letters replaced mix faces.
std::optional<LetterChange> letter_change(const SingleStyleInput& in, std::span<const CellGlyph> row, const CellWord& word,
                                          std::string_view to) {
    constexpr double kSameBaseline = 0.01;  // points
    for (std::size_t g = word.first; g < word.end; ++g)
        if (std::fabs(row[g].glyph.origin.y - row[word.first].glyph.origin.y) > kSameBaseline) return std::nullopt;
    const std::u32string wanted = base::decode_utf8(to);
    LetterChange change;
    // The glyphs kept at the head and the tail, and how many letters of the new word they draw.
    std::size_t head = word.first, head_letters = 0;
    while (head < word.end) {
        const std::u32string& t = row[head].glyph.text;
        if (t.empty() || wanted.compare(head_letters, t.size(), t) != 0) break;
        head_letters += t.size();
        ++head;
    }
    std::size_t tail = word.end, tail_letters = 0;
    while (tail > head) {
        const std::u32string& t = row[tail - 1].glyph.text;
        if (t.empty() || head_letters + tail_letters + t.size() > wanted.size() ||
            wanted.compare(wanted.size() - tail_letters - t.size(), t.size(), t) != 0)
            break;
        tail_letters += t.size();
        --tail;
    }
    if (head == tail && head_letters + tail_letters == wanted.size()) return std::nullopt;  // the word stays
    for (std::size_t g = head; g < tail; ++g)
        if (!same_letter_face(row[head], row[g])) return std::nullopt;
    change.head = head;
    change.tail = tail;
    std::string middle;
    for (char32_t c : wanted.substr(head_letters, wanted.size() - head_letters - tail_letters))
        base::append_utf8(middle, c);
    change.face = face_for_new_words(head < tail ? row[head] : head > word.first ? row[head - 1] : row[tail]);
    change.middle = letters_apart(in, change.face, middle);
    change.start = head < word.end ? row[head].glyph.origin.x : pen_after(row[head - 1]);
    const double written = middle.empty() ? 0 : drawn_width(change.face, change.middle.letters);
    const PlacedGlyph& last = row[word.end - 1].glyph;
    if (tail < word.end) {
        change.along = change.start + written - row[tail].glyph.origin.x;
        change.right = last.origin.x + last.width + change.along;
    } else if (!middle.empty()) {
        // The pen past the new letters, less the letter spacing after the last of them.
        change.right = change.start + written - letter_spacing_after(change.face);
    } else {
        change.right = head > word.first ? row[head - 1].glyph.origin.x + row[head - 1].glyph.width : change.start;
    }
    return change;
}

// How many of the words [from, end) of a cell are leader dots that end it, as a contents
// entry's title leads to its page number: none when fewer.
std::size_t trailing_leader_dots(std::span<const CellWord> words, std::size_t from, std::size_t end) {
    std::size_t dots = 0;
    while (end - dots > from && words[end - dots - 1].text == ".") ++dots;
    return dots >= kFewestLeaderDots ? dots : 0;
}

// How many dots end the word where they are leader dots run together without spaces
// ("Contents......", as groff sets them): none when fewer than leaders take.
std::size_t unspaced_leader_dots(std::string_view word) {
    const std::size_t kept = word.find_last_not_of('.');
    const std::size_t dots = kept == std::string_view::npos ? word.size() : word.size() - kept - 1;
    return dots >= kFewestLeaderDots ? dots : 0;
}

// The words with the leader dots run together at their ends each a word of its own, as
// spaced leaders read, so each dot stays on its grid or gives way to the title.
std::vector<std::string> leader_dots_apart(std::span<const std::string> words) {
    std::vector<std::string> out;
    for (const std::string& word : words) {
        const std::size_t dots = unspaced_leader_dots(word);
        if (dots < word.size()) out.push_back(word.substr(0, word.size() - dots));
        out.insert(out.end(), dots, ".");
    }
    return out;
}

// The row's words so, where each of those dots is a glyph of its own.
std::vector<CellWord> leader_dots_apart(std::span<const CellWord> words, std::span<const CellGlyph> row) {
    std::vector<CellWord> out;
    for (const CellWord& word : words) {
        const std::size_t dots = unspaced_leader_dots(word.text);
        const bool glyph_a_dot = dots <= word.end - word.first &&
                                 std::all_of(row.begin() + static_cast<std::ptrdiff_t>(word.end - dots),
                                             row.begin() + static_cast<std::ptrdiff_t>(word.end),
                                             [](const CellGlyph& g) { return g.glyph.text == U"."; });
        if (dots == 0 || !glyph_a_dot) {
            out.push_back(word);
            continue;
        }
        if (dots < word.text.size())
            out.push_back({word.text.substr(0, word.text.size() - dots), word.first, word.end - dots, word.cell});
        for (std::size_t g = word.end - dots; g < word.end; ++g) out.push_back({".", g, g + 1, word.cell});
    }
    return out;
}

// The cells of an entry of a table of contents, its leader dots each a word of its own:
// the dots go with the title they follow (TeX sets them on a grid of their own, so the
// white before the first may be wider than a gutter), the page number is a cell of its
// own (the white before it may be narrower than one).
void contents_entry_cells(std::vector<CellWord>& words, std::string_view text) {
    if (words.size() < 2 || !contents_entry_text(text)) return;
    std::size_t leaders = words.size() - 1;
    while (leaders > 0 && words[leaders - 1].text == ".") --leaders;
    if (leaders == 0 || words.size() - 1 - leaders < kFewestLeaderDots) return;
    for (std::size_t d = leaders; d + 1 < words.size(); ++d) words[d].cell = words[leaders - 1].cell;
    words.back().cell = words[leaders - 1].cell + 1;
}

// The changed cell, its words [cell.first, cell.second): those before the change where
// they were, the new words from where the first changed one began (after the word they
// follow, a space on), those after the change moved along by the difference; the whole
// cell then moved back by its growth where its column keeps right edges, by half of it
// where it keeps centres (`others`: the cells of the page's other rows; `beside`: what
// stands beside the row on its line, which the new words do not reach over). Leader dots
// that end the cell after the change stay where they stood, but for those the new words
// reach to within a space, so the title may grow over them up to the next cell (or the
// `room` given); a title that shrank is led to by more dots on their grid, and keeps its
// start.
EditResult<void> write_changed_cell(const SingleStyleInput& in, CellRowWriter& writer, std::span<const CellGlyph> row,
                                    std::span<const CellWord> words, std::span<const double> walls,
                                    std::optional<double> room, std::span<const CellSpan> others, const BesideRow& beside,
                                    std::pair<std::size_t, std::size_t> cell, const CellChange& change,
                                    std::span<const std::string> is, std::span<const CellWordStyle> styles) {
    const auto [w, end] = cell;
    const auto left = [&](std::size_t word) { return row[words[word].first].glyph.origin.x; };
    const auto right = [&](std::size_t word) {
        const PlacedGlyph& g = row[words[word].end - 1].glyph;
        return g.origin.x + g.width;
    };
    const bool replaced = change.first < change.end;
    // The face of the words changed, else of the word the new ones follow (or the cell's first).
    const std::size_t face_word = replaced ? change.first : change.first > w ? change.first - 1 : w;
    const CellGlyph& shown = face_glyph(row, words[face_word].first, words[replaced ? change.end - 1 : face_word].end);
    const CellGlyph face = face_for_new_words(shown);
    bool one_face = true;
    if (replaced)
        for (std::size_t g = words[change.first].first; g < words[change.end - 1].end; ++g)
            one_face = one_face && same_letter_face(shown, row[g]);
    std::vector<CellPiece> pieces;
    std::optional<LetterChange> letters;  // a word of mixed faces changed letter by letter
    if (one_face) {
        pieces = cell_pieces(face, is, styles, change.first, change.new_end);
    } else {
        // One word changed into another, no style asked for it, may keep its letters' faces.
        const bool one_word = change.end == change.first + 1 && change.new_end == change.first + 1 &&
                              !(change.first < styles.size() && styles[change.first].asked());
        if (one_word) letters = letter_change(in, row, words[change.first], is[change.first]);
        if (!letters)
            return edit_failure(
                "the words changed in the table cell mix faces, sizes or raised marks; change the words beside them");
    }
    const bool text_empty = pieces.empty() && !letters;
    std::vector<LettersApart> drawn;  // of each piece
    for (const CellPiece& piece : pieces) {
        drawn.push_back(letters_apart(in, piece.face, piece.text));
        if (!source_font_can_show(*piece.face.loaded, drawn.back().letters))
            return edit_failure("the face of the table cell has no letters for some of its new words");
    }
    if (letters && !letters->middle.letters.empty() &&
        !source_font_can_show(*letters->face.loaded, letters->middle.letters))
        return edit_failure("the face of the table cell has no letters for some of its new words");

    const double space = drawn_width(face, " ");
    double wide = letters ? letters->right - left(change.first) : 0;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        wide += (i > 0 ? space : 0) + drawn_width(pieces[i].face, drawn[i].letters);
    // The new words end where their last glyph does, short of the letter spacing after
    // it: the words after them keep the white the page gave them.
    if (!pieces.empty()) wide -= letter_spacing_after(pieces.back().face);
    const std::size_t kept_after = replaced ? change.end : change.first;  // the first word moved along
    const std::size_t leaders = end - trailing_leader_dots(words, kept_after, end);  // the first dot kept in place
    double start = 0, along = 0;
    if (replaced) {
        start = left(change.first);
        if (kept_after < leaders)
            along = text_empty ? left(change.first) - left(kept_after) : start + wide - right(change.end - 1);
    } else {
        start = change.first > w ? right(change.first - 1) + space : left(w);
        along = wide + space;
    }
    const double before_change = change.first > w ? right(change.first - 1) : left(w);
    const double reaches = kept_after < leaders ? right(leaders - 1) + along : text_empty ? before_change : start + wide;
    const bool entry = leaders < end;  // a contents entry's title, its leader dots after it
    const double grown = entry ? 0 : reaches - right(end - 1);
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const ColumnSetting column = column_setting({left(w), right(end - 1)}, w > 0 ? right(w - 1) : -kNone,
                                                end < words.size() ? left(end) : kNone, others);
    const CellAlign align = entry ? CellAlign::Left : column.align;
    const double shift = align == CellAlign::Right ? -grown : align == CellAlign::Centre ? -grown / 2 : 0;
    // A cell at either end of the row grows outwards only as its column sets it (a cell
    // flush right to the left, a centred one both ways, one flush left to the right), up
    // to what stands beside the row on its line or the rule that closes its column there,
    // or where neither does, across its column's width (a cell flush left: as wide as the
    // widest cell of its column that starts where it does).
    double rule_after = kNone, rule_before = -kNone;
    for (double wall : walls) {
        if (wall > right(end - 1)) rule_after = std::min(rule_after, wall);
        if (wall < left(w)) rule_before = std::max(rule_before, wall);
    }
    const bool grows_right = align != CellAlign::Right, grows_left = align != CellAlign::Left;
    const double bound_after = std::min(beside.on_line.right, rule_after),
                 bound_before = std::max(beside.on_line.left, rule_before);
    double reach = end < words.size() ? left(end)
                   : room            ? std::max(*room, right(end - 1) + space)
                   : !grows_right     ? right(end - 1) + space
                   : std::isfinite(bound_after) ? bound_after
                                                : std::max(column.extent.right, right(end - 1)) + space;
    double floor = w > 0        ? right(w - 1)
                   : !grows_left ? left(w) - space
                   : std::isfinite(bound_before) ? bound_before
                                                 : std::min(column.extent.left, left(w)) - space;
    for (double wall : walls) {
        if (wall > left(w) && wall < reach) reach = wall;
        if (wall < right(end - 1) && wall > floor) floor = wall;
    }
    const double over = std::max({reaches + shift - (reach - space), shift < 0 ? floor + space - (left(w) + shift) : 0.0,
                                  reaches + shift - beside.reaching.right, beside.reaching.left - (left(w) + shift)});
    if (over > kCellSlack)
        return edit_failure("the new text of the table cell is " + base::shortest_decimal(std::ceil(over * 10) / 10) +
                            " pt wider than the cell has room for");

    const std::size_t before_end = change.first < end ? words[change.first].first : words[end - 1].end;
    for (std::size_t g = words[w].first; g < before_end; ++g) writer.draw(row[g], row[g].glyph.origin.x + shift);
    double x = start + shift;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (auto written = writer.write(pieces[i].face, x, drawn[i]); !written) return written;
        x += drawn_width(pieces[i].face, drawn[i].letters) + space;
    }
    if (letters) {
        const CellWord& word = words[change.first];
        for (std::size_t g = word.first; g < letters->head; ++g) writer.draw(row[g], row[g].glyph.origin.x + shift);
        if (!letters->middle.letters.empty())
            if (auto written = writer.write(letters->face, letters->start + shift, letters->middle); !written)
                return written;
        for (std::size_t g = letters->tail; g < word.end; ++g)
            writer.draw(row[g], row[g].glyph.origin.x + letters->along + shift);
    }
    if (kept_after < leaders)
        for (std::size_t g = words[kept_after].first; g < words[leaders - 1].end; ++g)
            writer.draw(row[g], row[g].glyph.origin.x + along + shift);
    // The white that parts a title from the dots leading on from it: the font's own space,
    // whatever word spacing the title's show gives its spaces (Ghostscript's).
    CellGlyph plain = face;
    plain.word_spacing = 0;
    const double parted = drawn_width(plain, " ");
    if (end - leaders >= 2) {
        // Where the title shrank, more dots lead to it on the grid of those there, as TeX
        // sets leaders.
        const double pitch = left(leaders + 1) - left(leaders);
        std::vector<double> more;
        for (double x = left(leaders) - pitch; pitch > 0 && x >= reaches + parted; x -= pitch) more.push_back(x);
        for (auto x = more.rbegin(); x != more.rend(); ++x)
            for (std::size_t g = words[leaders].first; g < words[leaders].end; ++g)
                writer.draw(row[g], row[g].glyph.origin.x - left(leaders) + *x);
    }
    for (std::size_t dot = leaders; dot < end; ++dot)
        if (left(dot) >= reaches + parted)
            for (std::size_t g = words[dot].first; g < words[dot].end; ++g) writer.draw(row[g], row[g].glyph.origin.x);
    return {};
}

// The row's words parted as the paragraph's text (`was`, its words) parts them, where the
// white between two words is narrower than a word gap: Ghostscript narrows a row's
// spaces by a negative word spacing, or places a string's next word by a move as narrow
// (man-db's "[ Non-standard ]", 1.67 pt apart at 10 pt). Each word read from the glyphs
// is parted only into words of the text whose letters spell it, in its cell; the words
// as they were where the glyphs spell other letters.
std::vector<CellWord> words_as_read(std::vector<CellWord> words, std::span<const CellGlyph> row,
                                    std::span<const std::string> was) {
    if (words.size() >= was.size()) return words;
    std::vector<CellWord> out;
    std::size_t k = 0;
    for (const CellWord& word : words) {
        std::size_t g = word.first;
        std::u32string spelt;
        const std::u32string whole = fonts::utf8_to_utf32(word.text);
        while (spelt.size() < whole.size()) {
            if (k >= was.size()) return words;
            const std::u32string letters = fonts::utf8_to_utf32(was[k]);
            const std::size_t first = g;
            std::u32string part;
            while (part.size() < letters.size() && g < word.end)
                for (char32_t c : row[g++].glyph.text) part += c;
            if (part != letters) return words;
            out.push_back({was[k++], first, g, word.cell});
            spelt += part;
        }
        if (g != word.end) return words;
    }
    return out;
}

// The blanks, left to right, that stand from `from` up to `to` along the row.
std::span<const CellGlyph> blanks_between(std::span<const CellGlyph> blanks, double from, double to) {
    const auto x = [](const CellGlyph& g) { return g.glyph.origin.x; };
    const auto first = std::ranges::lower_bound(blanks, from, {}, x), last = std::ranges::lower_bound(blanks, to, {}, x);
    return {first, last};
}

// A cell the rewrite leaves as it is: its glyphs drawn again where they were, and with
// them, in their order along the row, the blanks of its white (the spaces between its
// words and the gutter after it), which the page's reading counts as drawn text too.
void draw_kept_cell(CellRowWriter& writer, std::span<const CellGlyph> glyphs, std::span<const CellGlyph> blanks) {
    std::size_t b = 0;
    for (const CellGlyph& g : glyphs) {
        for (; b < blanks.size() && blanks[b].glyph.origin.x < g.glyph.origin.x; ++b)
            writer.draw(blanks[b], blanks[b].glyph.origin.x);
        writer.draw(g, g.glyph.origin.x);
    }
    for (; b < blanks.size(); ++b) writer.draw(blanks[b], blanks[b].glyph.origin.x);
}

}  // namespace

std::vector<CellWord> cell_words(std::span<const PlacedGlyph> glyphs, double size) {
    constexpr double kWordGap = 0.2, kNumberGap = 0.8;
    std::vector<CellWord> words;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const double gap = i == 0 ? 0 : glyphs[i].origin.x - glyphs[i - 1].origin.x - glyphs[i - 1].width;
        const double cell_gap = words.size() == 1 && section_number(words.front().text) ? kNumberGap : kCellGap;
        if (i == 0 || gap > kWordGap * size)
            words.push_back({{}, i, i, words.empty() ? 0 : words.back().cell + (gap > cell_gap * size ? 1 : 0)});
        for (char32_t c : glyphs[i].text) base::append_utf8(words.back().text, c);
        words.back().end = i + 1;
    }
    return words;
}

bool number_set_apart(std::span<const CellGlyph> glyphs, double size) {
    const std::vector<CellWord> words = cell_words(glyphs, size);
    return words.size() > 1 && words[1].cell == 1 && section_number(words.front().text);
}

bool set_flush_right_in_column(std::span<const CellGlyph> row, std::span<const CellSpan> others) {
    if (row.empty()) return false;
    const PlacedGlyph& last = row.back().glyph;
    const CellSpan cell{row.front().glyph.origin.x, last.origin.x + last.width};
    constexpr double kNone = std::numeric_limits<double>::infinity();
    return column_setting(cell, -kNone, kNone, others).align == CellAlign::Right;
}

namespace {

// The white after a heading number opening the text, as the writer keeps it, and how much
// wider it is than the space written there; both user space, and none where the page set
// no wider white (groff sets two spaces after a heading's number) or the number opens no
// left-set line.
struct NumberGap {
    double white = 0, widened = 0;
};

NumberGap number_gap(const SingleStyleInput& in, const LineMeasure& measure, std::optional<TextAlign> alignment,
                     bool right_to_left) {
    // Set flush right, the heading keeps that white as it grows leftwards.
    if (!in.number_white || right_to_left ||
        (alignment && alignment != TextAlign::Left && alignment != TextAlign::Justify && alignment != TextAlign::Right))
        return {};
    const std::size_t space = in.text.find(' ');
    if (space == std::string::npos || !section_number(std::string_view(in.text).substr(0, space))) return {};
    const std::string number = in.text.substr(0, space);
    const double white = *in.number_white * (in.old_size > 0 ? in.size / in.old_size : 1);
    const double widened = white - (measure_line_width(number + " ", measure) - measure_line_width(number, measure));
    constexpr double kWider = 0.1;  // of the size: a gap the eye tells from a space
    if (!(widened > kWider * in.points())) return {};
    return {white, widened};
}

// Whether the text is a heading of one row whose end along its line is known: its number
// keeps the white the page set after it, wider than a space.
bool heads_a_section(const SingleStyleInput& in) {
    return in.heading_end && !in.params.width &&
           number_gap(in, line_measure(in), in.params.alignment, false).widened > 0;
}

}  // namespace

std::optional<double> white_after_number(std::span<const CellGlyph> glyphs, double size) {
    const std::vector<CellWord> words = cell_words(glyphs, size);
    if (words.size() < 2 || !section_number(words.front().text)) return std::nullopt;
    const PlacedGlyph& last = glyphs[words[0].end - 1].glyph;
    return glyphs[words[1].first].glyph.origin.x - (last.origin.x + last.width);
}

namespace {

// Whether a word ends a sentence as TeX reads it, so the space after it is widened: its
// last letter, or the last before closing brackets and quotes, a full stop, colon, or
// question or exclamation mark.
bool ends_sentence(std::string_view word) {
    const std::size_t last = word.find_last_not_of(")]'\"");
    return last != std::string_view::npos && std::string_view(".:?!").find(word[last]) != std::string_view::npos;
}

// The rows of the page that show the face: on each baseline, first a run in the face,
// then every upright run there, in any face, for the glyphs between its words.
std::vector<std::vector<TextRun>> face_rows(std::span<const TextRun> page_runs, std::string_view resource) {
    constexpr double kSameBaseline = 0.5;  // of the size
    std::vector<std::vector<TextRun>> rows;
    for (const TextRun& run : page_runs) {
        if (run.resource != resource || !(run.state.font_size > 0) || !same_angle(run_angle_degrees(run), 0) ||
            !(run.size > 0))
            continue;
        if (std::ranges::none_of(rows, [&](const std::vector<TextRun>& r) {
                return std::fabs(r.front().baseline - run.baseline) < kSameBaseline * run.size;
            }))
            rows.push_back({run});
    }
    for (std::vector<TextRun>& row : rows)
        for (const TextRun& run : page_runs)
            if (same_angle(run_angle_degrees(run), 0) &&
                std::fabs(run.baseline - row.front().baseline) < kSameBaseline * row.front().size)
                row.push_back(run);
    return rows;
}

// Where the rows next above and below a piece of a row from `x0` to `x1` on `baseline`
// end, the further of the two (or `x1` where none is near): the edge of the column that
// piece stands in, as the text around it reaches it.
double edge_beside(std::span<const TextRun> page_runs, double x0, double x1, double baseline, double size) {
    constexpr double kSameRow = 0.5, kNear = 4;  // sizes
    std::optional<double> above, below;  // the nearest baselines
    for (const TextRun& run : page_runs) {
        if (!same_angle(run_angle_degrees(run), 0) || run.bbox.x0 >= x1 || run.bbox.x1 <= x0) continue;
        const double apart = run.baseline - baseline;
        if (std::fabs(apart) <= kSameRow * size || std::fabs(apart) > kNear * size) continue;
        std::optional<double>& side = apart > 0 ? above : below;
        if (!side || std::fabs(apart) < std::fabs(*side - baseline)) side = run.baseline;
    }
    double edge = x1;
    for (const TextRun& run : page_runs)
        if (same_angle(run_angle_degrees(run), 0) && run.bbox.x0 < x1 && run.bbox.x1 > x0 &&
            ((above && std::fabs(run.baseline - *above) <= kSameRow * size) ||
             (below && std::fabs(run.baseline - *below) <= kSameRow * size)))
            edge = std::max(edge, run.bbox.x1);
    return edge;
}

// Whether a row piece ending at `x1` on `baseline` ends where two other rows of the page
// end at least, to a quarter of its size: the edge of a justified column, which its row
// reaches stretched, however far a row beside it runs past that edge (an overfull line).
bool ends_at_common_edge(std::span<const TextRun> page_runs, double x1, double baseline, double size) {
    constexpr double kSameRow = 0.5, kSameEdge = 0.25;  // sizes
    std::vector<std::pair<double, double>> ends;  // by row: its baseline and where it ends
    for (const TextRun& run : page_runs) {
        if (!same_angle(run_angle_degrees(run), 0) || std::fabs(run.baseline - baseline) <= kSameRow * size) continue;
        const auto row = std::ranges::find_if(
            ends, [&](const auto& end) { return std::fabs(end.first - run.baseline) <= kSameRow * size; });
        if (row == ends.end()) ends.emplace_back(run.baseline, run.bbox.x1);
        else row->second = std::max(row->second, run.bbox.x1);
    }
    return std::ranges::count_if(ends, [&](const auto& end) { return std::fabs(end.second - x1) < kSameEdge * size; }) >= 2;
}

}  // namespace

std::optional<double> natural_space_advance(const cos::Document& document, const PageReading& reading,
                                            std::span<const TextRun> page_runs, std::string_view resource) {
    // Wider or narrower than any face's space, the white is not a space's.
    constexpr double kNarrowest = 0.15, kWidest = 0.6;
    const std::vector<std::vector<TextRun>> rows = face_rows(page_runs, resource);
    // The white between words in a typewriter face lines up columns as often as it spaces
    // words (code, a table's fields).
    if (rows.empty() || font_family_class(rows.front().front().base_font) == StandardFamily::Courier)
        return std::nullopt;
    const std::vector<TextOperation> placed = placed_operations(document, reading);
    std::vector<double> whites;
    for (const std::vector<TextRun>& row : rows) {
        const TextState& s = row.front().state;
        const double across = run_horizontal_scale(row.front()) * s.horizontal_scaling;
        const double size = row.front().size;
        if (!(across > 0)) continue;
        std::unordered_set<std::size_t> own;
        for (const TextRun& run : row) own.insert(run.ops.begin(), run.ops.end());
        // Its glyphs left to right, each with whether the face draws it.
        std::vector<std::pair<PlacedGlyph, bool>> drawn;
        for (const TextOperation& op : placed)
            if (own.contains(op.operation))
                for (const PlacedGlyph& g : op.glyphs)
                    if (g.shown && std::ranges::any_of(g.text, [](char32_t c) { return c != U' '; }))
                        drawn.emplace_back(g, op.font_resource == resource);
        std::ranges::stable_sort(drawn, {}, [](const auto& g) { return g.first.origin.x; });
        std::vector<PlacedGlyph> glyphs;
        for (const auto& g : drawn) glyphs.push_back(g.first);
        const std::vector<CellWord> words = cell_words(glyphs, size);
        for (std::size_t first = 0; first < words.size();) {
            std::size_t end = first + 1;
            while (end < words.size() && words[end].cell == words[first].cell) ++end;
            const PlacedGlyph& last = glyphs[words[end - 1].end - 1];
            const double x0 = glyphs[words[first].first].origin.x, x1 = last.origin.x + last.width;
            if (edge_beside(page_runs, x0, x1, row.front().baseline, size) - x1 > size &&
                !ends_at_common_edge(page_runs, x1, row.front().baseline, size))
                for (std::size_t k = first; k + 1 < end; ++k) {
                    // A space between two glyphs of the face; the white beside a glyph
                    // of another face is that face's or a kern's.
                    if (ends_sentence(words[k].text) || !drawn[words[k].end - 1].second ||
                        !drawn[words[k + 1].first].second)
                        continue;
                    const PlacedGlyph& before = glyphs[words[k].end - 1];
                    const double gap = glyphs[words[k + 1].first].origin.x - (before.origin.x + before.width);
                    const double advance = (gap / across - s.char_spacing - s.word_spacing) / s.font_size;
                    const double em = row.front().em;
                    if (advance >= kNarrowest * em && advance <= kWidest * em) whites.push_back(advance);
                }
            first = end;
        }
    }
    if (whites.empty()) return std::nullopt;
    const auto middle = whites.begin() + static_cast<std::ptrdiff_t>(whites.size() / 2);
    std::ranges::nth_element(whites, middle);
    return *middle;
}

std::optional<std::vector<CellWord>> glyphs_by_words(std::span<const PlacedGlyph> glyphs, std::string_view text) {
    std::vector<CellWord> out;
    std::size_t g = 0;
    for (std::string_view word : base::split_at_any(text, " \t\n")) {
        if (word.empty()) continue;
        const std::u32string letters = fonts::utf8_to_utf32(word);
        const std::size_t first = g;
        std::u32string spelt;
        while (spelt.size() < letters.size() && g < glyphs.size()) {
            const std::u32string& drawn = glyphs[g++].text;
            // TeX's "↦" reads as one character from its arrow and the bar under it, a glyph
            // of no advance that spells nothing: the arrow's glyph draws it.
            const std::optional<char32_t> mapsto = drawn.size() == 1 ? fonts::arrow_from_bar(drawn[0]) : std::nullopt;
            spelt += mapsto && letters[spelt.size()] == *mapsto ? std::u32string(1, *mapsto) : drawn;
        }
        if (spelt != letters) return std::nullopt;
        out.push_back({std::string(word), first, g, 0});
    }
    if (g != glyphs.size()) return std::nullopt;
    return out;
}

namespace {

// The word the glyphs [cell.first, cell.end) of a row draw, as they draw it.
DrawnWord drawn_word(std::span<const PlacedGlyph> glyphs, const CellWord& cell) {
    DrawnWord word;
    for (std::size_t g = cell.first; g < cell.end; ++g) {
        const std::size_t letters = glyphs[g].text.size();
        for (std::size_t k = 0; k < letters; ++k) {
            word.letters.push_back(glyphs[g].text[k]);
            word.width.push_back(k == 0 ? std::optional(glyphs[g].width) : std::nullopt);
            word.drawn.push_back(k == 0 ? letters : 0);
            word.code.push_back(letters == 1 ? std::optional(glyphs[g].code) : std::nullopt);
            // The white after a glyph follows its last letter, a ligature's too.
            const bool after = k + 1 == letters && g + 1 < cell.end;
            word.white_after.push_back(
                after ? std::optional(glyphs[g + 1].origin.x - glyphs[g].origin.x - glyphs[g].width) : std::nullopt);
        }
    }
    return word;
}

// The piece of a word before a row's break (`first`, its hyphen last) and the piece after
// it, as one word: its hyphen dropped where the paragraph's text drops it.
void join_broken(DrawnWord& first, const DrawnWord& rest, std::string_view text) {
    std::u32string joined = first.letters.substr(0, first.letters.size() - 1) + rest.letters;
    if (text.find(fonts::utf32_to_utf8(joined)) != std::string::npos) {
        first.letters.pop_back();
        first.width.pop_back();
        first.white_after.pop_back();
        first.drawn.pop_back();
        first.code.pop_back();
    }
    if (!first.white_after.empty()) first.white_after.back() = std::nullopt;
    first.letters += rest.letters;
    first.width.insert(first.width.end(), rest.width.begin(), rest.width.end());
    first.white_after.insert(first.white_after.end(), rest.white_after.begin(), rest.white_after.end());
    first.drawn.insert(first.drawn.end(), rest.drawn.begin(), rest.drawn.end());
    first.code.insert(first.code.end(), rest.code.begin(), rest.code.end());
    first.gap_after = rest.gap_after;
}

}  // namespace

std::vector<PlacedGlyph> accents_in_their_letters(std::vector<PlacedGlyph> glyphs) {
    std::vector<PlacedGlyph> out;
    for (PlacedGlyph& g : glyphs) {
        if (!out.empty() && out.back().text.size() == 1 && g.text.size() == 1) {
            PlacedGlyph& last = out.back();
            const fonts::PlacedChar before{last.text[0], last.origin.x, last.origin.x + last.width};
            const fonts::PlacedChar now{g.text[0], g.origin.x, g.origin.x + g.width};
            if (const auto composed = fonts::accent_over_letter(before, now)) {
                if (!composed->letter_first) last = std::move(g);
                last.text = composed->text();
                continue;
            }
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<DrawnWord> drawn_words(std::span<const DrawnRow> rows, std::string_view text, bool joins_broken) {
    std::vector<DrawnWord> out;
    bool goes_on = false;  // the last word goes on in the next row
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<PlacedGlyph> glyphs = accents_in_their_letters(rows[r].glyphs);
        const std::optional<std::vector<CellWord>> words = glyphs_by_words(glyphs, rows[r].text);
        if (!words) {
            goes_on = false;
            continue;
        }
        for (std::size_t w = 0; w < words->size(); ++w) {
            DrawnWord word = drawn_word(glyphs, (*words)[w]);
            word.row = r;
            if (const CellWord& cell = (*words)[w]; w + 1 < words->size() && cell.end > cell.first) {
                const PlacedGlyph& last = glyphs[cell.end - 1];
                word.gap_after = glyphs[(*words)[w + 1].first].origin.x - last.origin.x - last.width;
            }
            if (goes_on && w == 0 && !out.empty()) join_broken(out.back(), word, text);
            else out.push_back(std::move(word));
        }
        const std::u32string& last = out.empty() ? std::u32string() : out.back().letters;
        goes_on = joins_broken && !words->empty() && last.size() > 1 && last.back() == U'-' && r + 1 < rows.size();
    }
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> shared_words(std::span<const std::u32string> old_words,
                                                              std::span<const std::u32string> new_words) {
    constexpr std::size_t kMostPairs = 1'000'000;
    const std::size_t n = old_words.size(), m = new_words.size();
    std::size_t head = 0, tail = 0;
    while (head < n && head < m && old_words[head] == new_words[head]) ++head;
    while (head + tail < n && head + tail < m && old_words[n - 1 - tail] == new_words[m - 1 - tail]) ++tail;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t k = 0; k < head; ++k) out.emplace_back(k, k);
    const std::size_t a = n - head - tail, b = m - head - tail;
    if (a > 0 && b > 0 && a * b <= kMostPairs) {
        // longest[i][j]: the words old [head + i, ...) and new [head + j, ...) share.
        std::vector<std::uint32_t> longest((a + 1) * (b + 1), 0);
        const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return longest[i * (b + 1) + j]; };
        for (std::size_t i = a; i-- > 0;)
            for (std::size_t j = b; j-- > 0;)
                at(i, j) = old_words[head + i] == new_words[head + j] ? at(i + 1, j + 1) + 1
                                                                      : std::max(at(i + 1, j), at(i, j + 1));
        for (std::size_t i = 0, j = 0; i < a && j < b;) {
            if (old_words[head + i] == new_words[head + j]) out.emplace_back(head + i++, head + j++);
            else if (at(i + 1, j) >= at(i, j + 1)) ++i;
            else ++j;
        }
    }
    for (std::size_t k = tail; k-- > 0;) out.emplace_back(n - 1 - k, m - 1 - k);
    return out;
}

std::optional<std::vector<std::optional<double>>> kept_word_whites(const DrawnWord& word, const LettersAdvance& advance,
                                                                   double size) {
    constexpr double kSameWidth = 0.005;  // user space: the page's glyph and the writer's letter agree
    constexpr double kNoWhite = 1e-4;     // user space: no kern
    const std::size_t n = word.letters.size();
    // By letter: whether the writer draws its glyph as wide as the page did.
    std::vector<bool> known(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        if (!word.width[k] || word.drawn[k] == 0) continue;
        const std::size_t letters = word.drawn[k];
        const std::optional<double> own = k + letters <= n ? advance(k, letters) : std::nullopt;
        const bool same = own && std::fabs(*word.width[k] - *own) <= kSameWidth;
        // A letter drawn otherwise leaves the word as it is; a ligature the writer does not
        // form, or draws at another width, only the white around it.
        if (letters == 1 && !same) return std::nullopt;
        if (same)
            for (std::size_t j = k; j < k + letters; ++j) known[j] = true;
    }
    std::vector<std::optional<double>> out(n);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const std::optional<double> white = word.white_after[k];
        if (white && std::isfinite(*white) && known[k] && known[k + 1] && std::fabs(*white) <= 0.5 * std::max(size, 1.0) &&
            std::fabs(*white) > kNoWhite)
            out[k] = white;
    }
    return out;
}

std::pair<std::size_t, std::size_t> kept_ends(std::span<const std::string> old_words,
                                              std::span<const std::string> new_words) {
    const std::size_t n_old = old_words.size(), n_new = new_words.size();
    std::size_t head = 0, tail = 0;
    while (head < n_old && head < n_new && old_words[head] == new_words[head]) ++head;
    while (head + tail < n_old && head + tail < n_new && old_words[n_old - 1 - tail] == new_words[n_new - 1 - tail])
        ++tail;
    return {head, tail};
}

std::vector<double> kept_gaps(std::span<const std::string> was, std::span<const double> gaps,
                              std::span<const std::string> to) {
    const std::size_t n_old = was.size(), n_new = to.size();
    std::vector<double> out(n_new > 0 ? n_new - 1 : 0, std::numeric_limits<double>::quiet_NaN());
    if (gaps.empty() || gaps.size() + 1 != n_old) return out;
    const auto [head, tail] = kept_ends(was, to);
    for (std::size_t g = 0; g + 1 < n_new; ++g) {
        double& kept = out[g];
        if (n_old == n_new || g + 1 < head) {
            kept = gaps[std::min(g, n_old - 2)];
        } else if (g + tail >= n_new) {
            kept = gaps[g + n_old - n_new];
        } else {
            if (g + 1 == head && g + 1 < n_old) kept = gaps[g];
            if (g + 1 + tail == n_new && tail > 0 && tail < n_old)
                kept = std::isnan(kept) ? gaps[n_old - tail - 1] : std::max(kept, gaps[n_old - tail - 1]);
        }
    }
    return out;
}

std::vector<double> kept_row_gaps(std::span<const CellGlyph> glyphs, double size, std::string_view was,
                                  std::string_view to, bool number_apart) {
    const std::vector<CellWord> words = cell_words(glyphs, size);
    const std::vector<std::string> old_words = words_of(was);
    if (words.size() < 2 || words.size() != old_words.size()) return {};
    std::vector<double> gaps;
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (words[k].text != old_words[k]) return {};
        if (k + 1 == words.size()) break;
        const PlacedGlyph& last = glyphs[words[k].end - 1].glyph;
        const double gap = glyphs[words[k + 1].first].glyph.origin.x - (last.origin.x + last.width);
        if (!std::isfinite(gap)) return {};
        gaps.push_back(gap);
    }
    const std::vector<std::string> new_words = words_of(to);
    if (!number_apart || new_words.size() < 2 || old_words.front() != new_words.front() ||
        !section_number(old_words.front()))
        return kept_gaps(old_words, gaps, new_words);
    std::vector<double> out{gaps.front()};
    std::ranges::copy(kept_gaps(std::span(old_words).subspan(1), std::span(gaps).subspan(1),
                                std::span(new_words).subspan(1)),
                      std::back_inserter(out));
    return out;
}

double paragraph_leading(const SingleStyleInput& in) {
    if (in.params.line_spacing) return std::clamp(*in.params.line_spacing, 0.5, 5.0) * in.size;
    const TextRun* second = in.source_runs.empty() ? nullptr : second_row_run(in.source_runs);
    if (!second) return in.style.leading > 0 && !in.leading_moved_lines ? in.style.leading : 1.2 * in.size;
    const double leading = (in.source_runs[0]->baseline - second->baseline) / in.scale * in.size / in.old_size;
    // A style without a size gives no ratio; the writer never writes a move that is not a number.
    return std::isfinite(leading) ? leading : 1.2 * in.size;
}

namespace {

// How far past the paragraph's width a row of its own may be set, as a share of the width.
constexpr double kOwnRowSlack = 0.02;

// The width the paragraph's new text wraps at: its line width, or the widest of its own
// rows as the writer sets them where that is a little wider. The page may have set a row
// closer than the font's widths give (groff moves the pen back for its kerning pairs,
// which the writer leaves out); a row that stood whole on the page stays whole.
double wrap_width(const SingleStyleInput& in, const LineMeasure& measure, double width) {
    if (in.params.width || in.source_runs.empty() || turned(in) || in.size != in.old_size) return width;
    // The runs in reading order, those of one row one after another.
    const std::span<const TextRun* const> runs = in.source_runs;
    const auto same_row = [](const TextRun* a, const TextRun* b) {
        return std::fabs(a->baseline - b->baseline) < 0.5 * b->size;
    };
    double widest = 0;
    std::string row;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i == 0 || !same_row(runs[i - 1], runs[i])) row.clear();
        else if (runs[i]->bbox.x0 - runs[i - 1]->bbox.x1 > 0.1 * runs[i]->size) row += ' ';
        row += runs[i]->text;
        widest = std::max(widest, measure_line_width(row, measure));
    }
    return widest > width && widest <= width * (1 + kOwnRowSlack) ? widest : width;
}

}  // namespace

std::string row_overrun(const RowRoom& room, double over) {
    return "the new text is " + base::shortest_decimal(std::ceil(over * 10) / 10) +
           " pt wider than its line has room for before " + room.beside;
}

namespace {

// The white the page set between the letters of each word of the text that the new text
// keeps (kept_word_whites), by word of the text and the byte of the word each white
// follows; empty where the writer sets no word so: text it writes in another face, at
// another size or spacing, and lines it sets centred, flush right or right to left (their
// places are measured without the kerns).
std::vector<std::vector<std::pair<std::size_t, double>>> kept_word_kerns(const SingleStyleInput& in,
                                                                         const LineMeasure& measure,
                                                                         std::optional<TextAlign> alignment,
                                                                         bool right_to_left) {
    if (in.page_words.empty() || !in.source_used || in.source->legacy_indic || right_to_left ||
        in.style.char_spacing != 0 || in.style.horizontal_scaling != 1 || in.size != in.old_size ||
        fonts::first_char_needing_shaping(in.text) || visual_order_text(in.text) != in.text ||
        (alignment && alignment != TextAlign::Left && alignment != TextAlign::Justify))
        return {};
    const std::vector<std::string> words = words_of(in.text);
    std::vector<std::u32string> old_letters, new_letters;
    for (const DrawnWord& word : in.page_words) old_letters.push_back(word.letters);
    for (const std::string& word : words) new_letters.push_back(fonts::utf8_to_utf32(word));
    std::vector<std::vector<std::pair<std::size_t, double>>> out(words.size());
    for (const auto& [o, n] : shared_words(old_letters, new_letters)) {
        const std::u32string& letters = new_letters[n];
        const LettersAdvance advance = [&](std::size_t at, std::size_t count) -> std::optional<double> {
            if (count > 1) {
                const auto ligature = in.source->ligature_at(letters, at);
                if (!ligature || ligature->letters != count) return std::nullopt;
            }
            return measure_line_width(fonts::utf32_to_utf8(letters.substr(at, count)), measure);
        };
        const auto whites = kept_word_whites(in.page_words[o], advance, in.points());
        if (!whites) continue;
        std::size_t byte = 0;
        for (std::size_t k = 0; k < letters.size(); ++k) {
            byte += fonts::utf32_to_utf8(letters.substr(k, 1)).size();
            if ((*whites)[k]) out[n].emplace_back(byte, *(*whites)[k]);
        }
    }
    return out;
}

}  // namespace

EditResult<OperationList> single_style_operations(const SingleStyleInput& in) {
    const bool right_to_left = text_base_direction(in.text);
    const bool rtl_single_run = right_to_left && !in.params.width && in.source_runs.size() == 1;
    auto width = paragraph_line_width(in, rtl_single_run);
    if (!width) return std::unexpected(width.error());
    const std::optional<TextAlign> alignment =
        in.params.alignment ? in.params.alignment : right_to_left ? std::optional(TextAlign::Right) : std::nullopt;
    const double right_edge = rtl_single_run ? std::max(in.box.x1 - in.box.x0, 0.0) : *width;
    const double leading = paragraph_leading(in);
    const double th = in.style.horizontal_scaling;
    const bool justify = alignment == TextAlign::Justify && spaces_take_word_spacing(in);
    const LineMeasure measure = line_measure(in);
    const TextState state = written_state(in);
    OperationList out = opening_operations(in, state);

    const NumberGap number = number_gap(in, measure, alignment, right_to_left);
    double room = wrap_width(in, measure, *width) + 0.5 - number.widened;
    std::vector<std::string> lines = wrap_words_to_width(in.text, room, measure);
    // A row of its own that no longer stands whole wraps at its column's edge: the room a
    // row the page set closer than the writer's widths takes is its alone.
    if (lines.size() > 1 && in.column_right && room > *width + 0.5 - number.widened) {
        room = *width + 0.5 - number.widened;
        lines = wrap_words_to_width(in.text, room, measure);
    }
    // A heading is not wrapped: it runs on along its line as far as its column goes.
    if (number.widened > 0 && heads_a_section(in) &&
        (lines.size() > 1 || (!lines.empty() && measure_line_width(lines.front(), measure) > room)))
        return edit_failure(in.heading_end->overrun);
    // A row of its own set again on one line keeps the white the page set between the
    // words it keeps: each such space is shown with what it takes beyond the writer's own.
    // A heading's number keeps the white after it as its own (number.widened).
    std::vector<double> gaps;
    double gaps_wider = 0;
    if (lines.size() == 1 && !in.kept_gaps.empty() && in.kept_gaps.size() == spaces_in(lines.front()) &&
        in.source_used && !in.source->legacy_indic && !right_to_left && in.style.char_spacing == 0 && th == 1 &&
        (!alignment || alignment == TextAlign::Left || alignment == TextAlign::Justify)) {
        constexpr double kSameGap = 1e-3;  // user space: the page's gap is the writer's space
        const double space = measure_line_width(" ", measure);
        for (double kept : in.kept_gaps) {
            const bool after_number = number.widened > 0 && gaps.empty();
            const double wider = std::isnan(kept) || after_number ? 0 : kept - space;
            gaps.push_back(std::fabs(wider) < kSameGap ? 0 : wider);
            gaps_wider += gaps.back();
        }
        if (std::ranges::all_of(gaps, [](double wider) { return wider == 0; })) gaps.clear();
    }
    // The moves inside each line beyond the writer's own widths, by the byte of the line
    // each follows: what a space's gap takes beyond it (gaps), and the white the page set
    // between the letters of a word the line keeps (kerns).
    const std::vector<std::vector<std::pair<std::size_t, double>>> kerns =
        kept_word_kerns(in, measure, alignment, right_to_left);
    struct LineMoves {
        std::vector<std::pair<std::size_t, double>> moves;
        double kerned = 0;  // the kerns' share of them
    };
    std::vector<LineMoves> line_moves(lines.size());
    for (std::size_t i = 0, word = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t gap = 0, word_start = 0;
        for (std::size_t at = 0; at <= line.size(); ++at) {
            if (at < line.size() && line[at] != ' ') continue;
            if (at > word_start) {
                if (word < kerns.size())
                    for (const auto& [byte, white] : kerns[word]) {
                        line_moves[i].moves.emplace_back(word_start + byte, white);
                        line_moves[i].kerned += white;
                    }
                ++word;
            }
            if (at < line.size() && !gaps.empty() && gaps[gap++] != 0)
                line_moves[i].moves.emplace_back(at + 1, gaps[gap - 1]);
            word_start = at + 1;
        }
    }
    if (in.row_room && !lines.empty()) {
        const double over =
            measure_line_width(lines.front(), measure) + gaps_wider + line_moves.front().kerned - in.row_room->length;
        if (over > kCellSlack) return edit_failure(row_overrun(*in.row_room, over));
    }
    std::vector<Segment> underline;
    double previous_offset = 0, previous_tw = 0;
    std::string current_font = in.starting_font;
    const std::vector<AccentPlace> accent_places = accent_places_in(in.source_runs, in.starting_font);
    const auto show = [&](const std::string& drawn, double tw) -> EditResult<void> {
        if (in.source_used) {
            const std::string shown = in.source->legacy_indic ? indic_logical_to_visual(drawn) : drawn;
            auto shows = encode_in_source_font(*in.source, shown, in.size, in.space_advance, in.style.char_spacing, tw,
                                               0, accent_places);
            if (!shows) return std::unexpected(shows.error());
            out.insert(out.end(), shows->begin(), shows->end());
            return {};
        }
        auto pieces = in.encoder(drawn);
        if (!pieces) return edit_failure("\"" + drawn + "\" can't be shown");
        for (const FontPiece& piece : *pieces) {
            if (piece.resource != current_font) {
                out.push_back(Operation("Tf", {Object::name(piece.resource), number_object(in.size)}));
                current_font = piece.resource;
            }
            out.push_back(Operation("Tj", {content::literal_string(base::as_chars(base::ByteView(piece.codes)))}));
        }
        return {};
    };
    // The line piece by piece, each piece followed by the move after it.
    const auto show_with_moves = [&](const std::string& line, std::span<const std::pair<std::size_t, double>> moves,
                                     double tw) -> EditResult<void> {
        std::size_t from = 0;
        for (const auto& [at, wider] : moves) {
            if (auto shown = show(line.substr(from, at - from), tw); !shown) return shown;
            out.emplace_back("TJ", std::vector{Object::array({number_object(-wider / in.scale * 1000 / in.size)})});
            from = at;
        }
        return show(line.substr(from), tw);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::size_t spaces = spaces_in(line);
        const std::vector<std::pair<std::size_t, double>>& moves = line_moves[i].moves;
        const double kerned = line_moves[i].kerned;
        double tw = 0;
        if (justify && spaces > 0 && i + 1 < lines.size())
            tw = std::max(*width - measure_line_width(line, measure) - kerned, 0.0) / in.scale / th /
                 static_cast<double>(spaces);
        // The title after a heading number begins as far after it as it did.
        const std::size_t after_number = i == 0 && number.widened > 0 && tw == 0 ? line.find(' ') : std::string::npos;
        double offset =
            tw > 0 ? 0 : line_offset(*width, measure, in.scale, alignment, rtl_single_run, right_edge, right_to_left, line).first;
        // A line set flush right ends where it would without the number's wider white.
        if (after_number != std::string::npos && alignment == TextAlign::Right) offset -= number.widened / in.scale;
        if (i > 0 || offset != 0) {
            out.push_back(numbers("Td", {offset - previous_offset, i == 0 ? 0.0 : -leading}));
            previous_offset = offset;
        }
        if (tw != previous_tw) {
            out.push_back(numbers("Tw", {tw}));
            previous_tw = tw;
        }
        if (after_number != std::string::npos) {
            // The number and the title each with the kerns of their words.
            const std::string head = line.substr(0, after_number);
            std::vector<std::pair<std::size_t, double>> head_moves, title_moves;
            double head_kerned = 0;
            for (const auto& [at, white] : moves) {
                if (at < after_number) {
                    head_moves.emplace_back(at, white);
                    head_kerned += white;
                } else if (at > after_number + 1) {
                    title_moves.emplace_back(at - after_number - 1, white);
                }
            }
            if (auto shown = show_with_moves(head, head_moves, tw); !shown) return std::unexpected(shown.error());
            const double step = (measure_line_width(head, measure) + head_kerned + number.white) / in.scale;
            out.push_back(numbers("Td", {step, 0}));
            previous_offset += step;
            if (auto shown = show_with_moves(line.substr(after_number + 1), title_moves, tw); !shown)
                return std::unexpected(shown.error());
        } else if (!moves.empty()) {
            if (auto shown = show_with_moves(line, moves, tw); !shown) return std::unexpected(shown.error());
        } else if (auto shown = show(visual_order_text(line), tw); !shown) {
            return std::unexpected(shown.error());
        }
        const double extent =
            (measure_line_width(line, measure) + (after_number != std::string::npos ? number.widened : 0) +
             gaps_wider + kerned + tw * static_cast<double>(spaces) * th * in.scale) / in.scale;
        underline.push_back({offset, offset + extent, -0.12 * in.size - static_cast<double>(i) * leading});
    }
    out.emplace_back("ET");
    if (in.params.underline == true) {
        out.emplace_back("q");
        out.push_back(matrix("cm", in.source_runs.front()->text_matrix));
        for (const Operation& fill : state.colour_operations()) out.push_back(stroke_colour_of(fill));
        out.push_back(numbers("w", {in.points() / in.scale * 0.06}));
        for (const Segment& s : underline) {
            out.push_back(numbers("m", {s.x0, s.y}));
            out.push_back(numbers("l", {s.x1, s.y}));
        }
        out.emplace_back("S");
        out.emplace_back("Q");
    }
    out.emplace_back("Q");
    return out;
}

EditResult<std::optional<OperationList>> cell_row_operations(const SingleStyleInput& in, std::span<const CellGlyph> row,
                                                             std::span<const CellGlyph> blanks, std::span<const double> walls,
                                                             std::optional<double> room,
                                                             std::span<const CellSpan> others, const BesideRow& beside,
                                                             std::string_view old_text, const geom::Matrix& ctm,
                                                             std::span<const CellWordStyle> styles) {
    if (row.empty() || !in.source_runs.front()->state.font) return std::nullopt;
    const std::optional<geom::Matrix> to_drawn = ctm.inverse();
    if (!to_drawn) return std::nullopt;
    for (const CellGlyph& g : row)
        if (!g.loaded || !one_code_length(*g.loaded) || !geom::Matrix{g.matrix.a, g.matrix.b, g.matrix.c, g.matrix.d, 0, 0}.inverse())
            return std::nullopt;
    std::vector<CellWord> words = leader_dots_apart(cell_words(row, std::max(in.source_runs.front()->size, 1.0)), row);
    contents_entry_cells(words, old_text);
    const std::vector<std::string> was = leader_dots_apart(words_of(old_text)), is = leader_dots_apart(words_of(in.text));
    words = words_as_read(std::move(words), row, was);
    if ((words.back().cell == 0 && !in.lone_cell) || words.size() != was.size()) return std::nullopt;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i].text != was[i]) return std::nullopt;
    auto changed = changed_words(was, is, words);
    if (!changed) return std::unexpected(changed.error());
    const auto changes = with_styled_words(*changed, styles, words, was.size(), is.size());
    if (!changes) return std::unexpected(changes.error());

    CellRowWriter writer(*to_drawn, in.style.colour, in.source_runs);
    for (std::size_t w = 0; w < words.size();) {
        const std::size_t cell = words[w].cell;
        std::size_t end = w;
        while (end < words.size() && words[end].cell == cell) ++end;
        if (!changes->cell || cell != *changes->cell) {
            const double from = w > 0 ? row[words[w].first].glyph.origin.x : -std::numeric_limits<double>::infinity();
            const double to = end < words.size() ? row[words[end].first].glyph.origin.x
                                                 : std::numeric_limits<double>::infinity();
            draw_kept_cell(writer, row.subspan(words[w].first, words[end - 1].end - words[w].first),
                           blanks_between(blanks, from, to));
        } else if (auto written = write_changed_cell(in, writer, row, words, walls, room, others, beside, {w, end},
                                                        *changes, is, styles);
                   !written) {
            return std::unexpected(written.error());
        }
        w = end;
    }
    TextState state = in.style;
    state.font = *in.source_runs.front()->state.font;
    state.font_size = in.source_runs.front()->state.font_size;
    state.rise = 0;  // each baseline is placed by its own text matrix
    OperationList out = opening_operations(in, state);
    OperationList drawn = writer.finish();
    out.insert(out.end(), std::make_move_iterator(drawn.begin()), std::make_move_iterator(drawn.end()));
    out.emplace_back("ET");
    out.emplace_back("Q");
    return out;
}

}  // namespace zantorel::edit::detail

// Rewriting an edited paragraph: the checks, the choice of writer and of font, and
// the new operations put in place of the old ones.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "reading.hpp"
#include "single_style.hpp"
#include "text_edits.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/group_move.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_walk.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;
using cos::Object;

constexpr std::string_view kFullFacePrefix = "ZTFull";
constexpr std::string_view kDefaultStandardResource = "ZTEdHelv";

bool is_hebrew(char32_t c) { return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F); }

bool finite_within(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

EditResult<void> check_frame(const std::optional<geom::Rect>& frame) {
    if (!frame) return {};
    const geom::Rect& r = *frame;
    const bool usable = finite_within(r.x0, kMaxFrameCoordinate) && finite_within(r.y0, kMaxFrameCoordinate) &&
                        finite_within(r.x1, kMaxFrameCoordinate) && finite_within(r.y1, kMaxFrameCoordinate) &&
                        r.x0 < r.x1 && r.y0 < r.y1 && r.x1 - r.x0 <= kMaxFrameSize && r.y1 - r.y0 <= kMaxFrameSize;
    if (!usable)
        return edit_failure("the text frame must have finite coordinates and positive dimensions up to 14400 points");
    return {};
}

// The numbers of the style that no later check looks at: each must be finite.
EditResult<void> check_style_numbers(const ParagraphStyle& style) {
    const auto finite = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
    if (!finite(style.font_size)) return edit_failure("the font size must be a finite number");
    if (!finite(style.line_spacing)) return edit_failure("the line spacing must be a finite number");
    if (!finite(style.letter_spacing)) return edit_failure("the letter spacing must be a finite number");
    if (!finite(style.horizontal_scaling)) return edit_failure("the horizontal scale must be a finite number");
    if (style.colour && !std::ranges::all_of(*style.colour, [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; }))
        return edit_failure("the text colour must be RGB values from 0 to 1");
    return {};
}

// The text's non-empty words joined by single spaces.
std::string single_spaced(std::string_view text) {
    std::string out;
    bool pending = false;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        if (base::is_white_space(ch.c)) {
            pending = !out.empty();
        } else {
            if (pending) out += ' ';
            pending = false;
            out.append(text.substr(i, ch.length));
        }
        i += ch.length;
    }
    return out;
}

std::optional<fonts::PdfFont> load_source_font(const cos::Document& document, const cos::Object* entry) {
    if (!entry) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*entry);
    const cos::Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    if (!dict) return std::nullopt;
    return detail::load_writing_font(document, *dict);
}

enum class Writer : std::uint8_t { SingleStyle, Styled };

// The writer the paragraph goes to. `source_lacks_letters`: the paragraph's own font
// has no glyph for some letter of the text; the styled writer then keeps that font for
// every letter it shows and gives only the others another font, where the single-style
// writer would write the whole paragraph in a standard font. `raised`: some of its text
// stands off its run's baseline, which only the styled writer keeps. `keeps_rows`: the
// new text keeps the break after a row its author ended, or the rows stand centred, which
// the styled writer keeps (each row on the rows' axis) where the single-style writer
// would run the rows together from the left edge.
Writer choose_writer(const Paragraph& paragraph, std::span<const TextRun> sources, std::optional<std::string_view> text,
                     const ParagraphStyle& style, bool hebrew, bool full_face, bool source_lacks_letters, bool raised,
                     bool keeps_rows) {
    if (std::ranges::any_of(sources, [](const TextRun& run) { return run.indic; })) return Writer::SingleStyle;
    if (hebrew) return Writer::SingleStyle;
    if (!style.ranges.empty() || style.font_resource) return Writer::Styled;
    const bool several_in_a_row = std::ranges::any_of(paragraph.rows, [](const auto& row) { return row.size() > 1; });
    const bool wanted = text_needs_styled_writer(text, paragraph.base_font) || full_face || several_in_a_row || raised ||
                        runs_differ_in_style(sources, sources.front()) || source_lacks_letters || keeps_rows;
    if (wanted && !style.standard_face && !style.bold) return Writer::Styled;
    return Writer::SingleStyle;
}

// The standard font that shows the text, put into the font dictionary; its
// resource name. Without a chosen face it is ZTEdHelv, unless that name already
// holds another font: then it is named after its PostScript name, as chosen faces are.
std::string add_standard_font(cos::Dictionary& fonts, std::string_view postscript, bool chosen) {
    const cos::Object dict = fonts::standard_font_dict(postscript);
    std::string name(kDefaultStandardResource);
    if (chosen || (fonts.contains_key(name) && *fonts.get(name) != dict))
        name = "ZTEd" + remove_char(postscript, U'-');
    fonts.set(name, dict);
    return name;
}

// A string that draws other text too, cut: what it leaves with the old text's glyphs
// taken out (cut_out_glyphs), whether it draws glyphs it keeps before them, and a TJ
// number that moves the pen as far as the whole string did.
struct CutString {
    OperationList operations;
    bool glyphs_before = false;
    double pen = 0;
};

// The operations a rewrite of the sources takes off the page: their own, and those of
// text drawn over them.
std::unordered_set<std::size_t> removed_operations(std::span<const TextRun> runs, std::span<const TextRun> sources) {
    std::unordered_set<std::size_t> removed = overlapping_run_operations(runs, sources);
    for (const TextRun& run : sources) removed.insert(run.ops.begin(), run.ops.end());
    return removed;
}

// An ActualText around the removed text would be read in place of the new words: the
// edits take it off.
void without_actual_text(std::span<const Operation> operations, std::span<const TextRun> runs,
                         const std::unordered_set<std::size_t>& removed, std::map<std::size_t, OperationList>& edits) {
    for (const TextRun& run : runs) {
        if (run.ops.empty() || !removed.contains(run.ops.front())) continue;
        for (std::size_t marker : run.actual_text_markers)
            if (marker < operations.size() && !edits.contains(marker))
                edits[marker] = {detail::with_actual_text(operations[marker], std::nullopt)};
    }
}

// The /OC marked-content operations the operations open and leave open, outermost first.
OperationList layers_open_after(std::span<const Operation> operations) {
    std::vector<std::optional<Operation>> open;
    for (const Operation& op : operations) {
        if (op.is("BDC") || op.is("BMC")) {
            std::optional<Operation> layer;
            if (op.is("BDC") && op.operands.size() >= 2 && op.name_operand(0) == "OC") {
                layer = op;
                layer->range = {};
            }
            open.push_back(std::move(layer));
        } else if (op.is("EMC") && !open.empty()) {
            open.pop_back();
        }
    }
    OperationList out;
    for (std::optional<Operation>& layer : open)
        if (layer) out.push_back(std::move(*layer));
    return out;
}

// Where the new operations go, and what the old text leaves behind; `cut`: by operation,
// the strings that draw other text too, cut. The new text follows the glyphs a cut string
// that opens the old text keeps before it.
EditResult<std::map<std::size_t, OperationList>> placement(const cos::Document& document,
                                                           const detail::PageReading& reading,
                                                           std::span<const TextRun> runs,
                                                           std::span<const TextRun> sources, OperationList written,
                                                           std::map<std::size_t, CutString> cut) {
    const std::span<const Operation> operations = reading.operations;
    std::unordered_set<std::size_t> removed = removed_operations(runs, sources);
    // A string cut keeps drawing the other cells' glyphs.
    for (const auto& [index, kept] : cut) removed.erase(index);

    const TextRun& first = sources.front();
    const std::size_t bt = static_cast<std::size_t>(first.text_object);
    const std::size_t at = first.ops.empty() ? bt : first.ops.front();
    if (at >= operations.size() || bt >= operations.size()) return edit_failure("the page's content changed");
    const auto opening = cut.find(at);
    const bool after_cut = opening != cut.end() && opening->second.glyphs_before;
    const bool kept = after_cut || (bt <= at && kept_text_before(operations.subspan(bt, at - bt), removed, bt));
    const OperationList restoring = text_state_operations(kept ? first.state : first.start_state);

    std::map<std::size_t, OperationList> edits = detail::removed_operation_edits(document, reading, removed);
    OperationList inserted;
    const double opening_pen = after_cut ? opening->second.pen : 0;
    if (after_cut) {
        inserted = std::move(opening->second.operations);
        cut.erase(opening);
    }
    for (auto& [index, string] : cut) edits[index] = std::move(string.operations);
    if (kept) inserted.emplace_back("ET");
    inserted.insert(inserted.end(), std::make_move_iterator(written.begin()), std::make_move_iterator(written.end()));
    inserted.insert(inserted.end(), restoring.begin(), restoring.end());
    if (kept) {
        inserted.emplace_back("BT");
        const OperationList moves = detail::line_moves_of(operations.subspan(bt, at - bt));
        inserted.insert(inserted.end(), moves.begin(), moves.end());
        // The moves put the text object where the first operation's own line move took it,
        // and what it leaves keeps the pen where it left it.
        const OperationList& left = edits[at];
        inserted.insert(inserted.end(), left.begin(), left.end());
        if (after_cut)
            inserted.emplace_back("TJ", std::vector{cos::Object::array({content::number_object(opening_pen)})});
        edits[at] = std::move(inserted);
    } else {
        // Written before the text object, the new text is drawn in the layers the old
        // one was: those opened inside the text object ahead of it.
        const OperationList layers = layers_open_after(operations.subspan(bt, at - bt));
        inserted.insert(inserted.begin(), layers.begin(), layers.end());
        for (std::size_t i = 0; i < layers.size(); ++i) inserted.emplace_back("EMC");
        Operation begin = operations[bt];
        begin.range = {};
        inserted.push_back(std::move(begin));
        edits[bt] = std::move(inserted);
    }
    without_actual_text(operations, runs, removed, edits);
    return edits;
}

// The page's content with the new operations where the runs' old text began.
EditResult<cos::Object> placed_where_it_began(cos::Document& document, const detail::PageReading& reading,
                                              std::span<const TextRun> runs, std::span<const TextRun> sources,
                                              OperationList written, std::map<std::size_t, CutString> cut) {
    auto edits = placement(document, reading, runs, sources, std::move(written), std::move(cut));
    if (!edits) return std::unexpected(edits.error());
    const std::vector<base::ByteVec> data = splice_content_edits(reading.content, reading.operations, std::move(*edits));
    return rebuild_page_contents(document, reading.pieces, data);
}

// The page's content with the runs' old text blanked where it stood (later text keeps
// its place) and the new operations painted in front of everything else.
EditResult<cos::Object> placed_in_front(cos::Document& document, const detail::PageReading& reading,
                                        std::span<const TextRun> runs, std::span<const TextRun> sources,
                                        const OperationList& written) {
    const std::unordered_set<std::size_t> removed = removed_operations(runs, sources);
    const TextRun& first = sources.front();
    const std::size_t at = first.ops.empty() ? static_cast<std::size_t>(first.text_object) : first.ops.front();
    if (at >= reading.operations.size()) return edit_failure("the page's content changed");
    auto plan = blank_text_operations(document, reading.operations, reading.fonts, removed);
    if (!plan) return std::unexpected(plan.error());
    without_actual_text(reading.operations, runs, removed, *plan);
    return expand_paragraph_to_foreground(document, reading.pieces, reading.content, reading.operations, at,
                                          std::move(*plan), written);
}

// Whether the paragraph's first row starts right of where its second does: an indent.
bool first_row_indented(const Paragraph& paragraph, std::span<const TextRun> runs) {
    constexpr double kSameEdge = 0.5;  // points
    const auto& rows = paragraph.rows;
    if (rows.size() < 2 || rows[0].empty() || rows[1].empty()) return false;
    return detail::row_box(rows[0], runs).x0 - detail::row_box(rows[1], runs).x0 > kSameEdge;
}

// The paragraph's rows from the first one whose text changes, and the new text from
// there, when the rows before it keep their words up to the space after their last
// one: those rows stay on the page as they are, with their own breaks and spacing, and
// only the changed row and the rows after it are set again. None when the first row
// changes, or when a style is asked (it applies to the whole text).
// Whether pieces of a row stand further apart than word spaces do, as those of a table
// of contents' row (a number, the title, leader dots, a page number): runs more than the
// size of the text apart, or a run whose spaces take more than 0.6 of it on average (a
// justified row's stretch far less); any row of several runs of turned text.
bool pieces_set_apart(const Paragraph& paragraph, const std::vector<std::size_t>& row, std::span<const TextRun> runs) {
    const double size = std::max(paragraph.size, 1.0);
    for (std::size_t index : row) {
        if (index >= runs.size()) continue;
        const auto spaces = std::ranges::count(runs[index].text, ' ');
        if (spaces > 0 && runs[index].gaps > 0.6 * size * static_cast<double>(spaces)) return true;
    }
    if (row.size() < 2) return false;
    if (!detail::same_angle(paragraph.angle, 0)) return true;
    std::vector<geom::Rect> boxes;
    for (std::size_t index : row)
        if (index < runs.size()) boxes.push_back(runs[index].bbox);
    std::ranges::sort(boxes, {}, &geom::Rect::x0);
    for (std::size_t i = 1; i < boxes.size(); ++i)
        if (boxes[i].x0 - boxes[i - 1].x1 > size) return true;
    return false;
}

struct RowsFrom {
    Paragraph paragraph;
    std::string text;
    // The runs of a heading run in to the rows, kept on the page before them: rows that
    // outgrow the paragraph's take the heading along, drawn as it was.
    std::vector<std::size_t> heading;
};

std::optional<RowsFrom> rows_from_first_change(const Paragraph& paragraph, std::span<const TextRun> runs,
                                               std::string_view new_text, const ParagraphStyle& style) {
    if (!style.empty() || paragraph.rows.size() < 2) return std::nullopt;
    const auto in_rows = [&](std::size_t run, std::size_t from, std::size_t to) {
        for (std::size_t r = from; r < to; ++r)
            if (std::ranges::find(paragraph.rows[r], run) != paragraph.rows[r].end()) return true;
        return false;
    };
    std::optional<RowsFrom> found;
    std::size_t feed = std::string::npos;
    for (std::size_t kept = 1; kept < paragraph.rows.size(); ++kept) {
        feed = paragraph.raw_text.find('\n', feed == std::string::npos ? 0 : feed + 1);
        if (feed == std::string::npos) break;
        // Rows set again whose pieces stand apart (a number, leader dots and a page
        // number) keep their places only when set with the rows before them.
        if (std::ranges::any_of(paragraph.rows.begin() + static_cast<std::ptrdiff_t>(kept), paragraph.rows.end(),
                                [&](const std::vector<std::size_t>& row) { return pieces_set_apart(paragraph, row, runs); }))
            continue;
        std::size_t end = 0, raw_end = 0;
        for (const TextRunRange& r : paragraph.ranges)
            if (in_rows(r.run, 0, kept)) end = std::max(end, r.end);
        for (const TextRunRange& r : paragraph.spans)
            if (in_rows(r.run, 0, kept)) raw_end = std::max(raw_end, r.end);
        std::size_t cut = end;
        while (cut < paragraph.text.size() && paragraph.text[cut] == ' ') ++cut;
        if (cut == 0 || cut >= paragraph.text.size() || raw_end > feed) break;
        // A row that ends in a hyphen the text drops is kept where the word goes on with
        // the letter it went on with.
        const bool spaced = paragraph.text[cut - 1] == ' ';
        const bool hyphened = feed > 0 && paragraph.raw_text[feed - 1] == '-' && cut == end;
        if (!spaced && !hyphened) break;
        if (new_text.substr(0, cut) != std::string_view(paragraph.text).substr(0, cut) || new_text.size() <= cut ||
            new_text.substr(cut) == std::string_view(paragraph.text).substr(cut) ||
            (hyphened && new_text[cut] != paragraph.text[cut]))
            break;
        RowsFrom rest;
        Paragraph& p = rest.paragraph;
        p = paragraph;
        p.rows.assign(paragraph.rows.begin() + static_cast<std::ptrdiff_t>(kept), paragraph.rows.end());
        std::erase_if(p.runs, [&](std::size_t run) { return in_rows(run, 0, kept); });
        const auto shifted = [](std::vector<TextRunRange>& ranges, std::size_t by) {
            for (TextRunRange& r : ranges) {
                r.start = r.start > by ? r.start - by : 0;
                r.end = r.end > by ? r.end - by : 0;
            }
        };
        std::erase_if(p.ranges, [&](const TextRunRange& r) { return in_rows(r.run, 0, kept); });
        std::erase_if(p.spans, [&](const TextRunRange& r) { return in_rows(r.run, 0, kept); });
        if (p.runs.empty() || p.ranges.empty() || p.ranges.front().start < cut || p.spans.empty() ||
            p.spans.front().start <= feed)
            break;
        shifted(p.ranges, cut);
        shifted(p.spans, feed + 1);
        p.text = paragraph.text.substr(cut);
        p.raw_text = paragraph.raw_text.substr(feed + 1);
        // Upright rows keep the paragraph's left and right edges; turned ones are measured
        // along their baseline by the writer.
        const geom::Rect box = detail::row_box(p.runs, runs);
        p.bbox = detail::same_angle(paragraph.angle, 0) ? geom::Rect{paragraph.bbox.x0, box.y0, paragraph.bbox.x1, box.y1}
                                                        : box;
        rest.text = std::string(new_text.substr(cut));
        found = std::move(rest);
    }
    return found;
}

// The paragraph without the heading run in to its text that opens it (`heading`, its runs),
// and the new text after the heading, when the new text keeps the heading's words up to
// the space after them and changes what follows: the heading stays on the page as it is,
// glyph for glyph, and the rest of its row and the rows after it are set again from
// where that rest began (text that outgrows the rows is set in a row more, the heading
// drawn again as it was in front of the page with it). None otherwise, or when a style
// is asked.
std::optional<RowsFrom> rows_after_heading(const Paragraph& paragraph, std::span<const TextRun> runs,
                                           std::span<const std::size_t> heading, std::string_view new_text,
                                           const ParagraphStyle& style) {
    if (!style.empty() || heading.empty() || !detail::same_angle(paragraph.angle, 0)) return std::nullopt;
    const auto in_heading = [&](std::size_t run) { return std::ranges::find(heading, run) != heading.end(); };
    const auto end_of = [&](const std::vector<TextRunRange>& ranges) {
        std::size_t end = 0;
        for (const TextRunRange& r : ranges)
            if (in_heading(r.run)) end = std::max(end, r.end);
        return end;
    };
    const auto past_spaces = [](std::string_view text, std::size_t at) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        return at;
    };
    const std::size_t end = end_of(paragraph.ranges);
    const std::size_t cut = past_spaces(paragraph.text, end);
    const std::size_t raw_cut = past_spaces(paragraph.raw_text, end_of(paragraph.spans));
    if (cut == 0 || paragraph.text[cut - 1] != ' ' || cut >= paragraph.text.size() || raw_cut >= paragraph.raw_text.size() ||
        new_text.size() <= cut || new_text.substr(0, cut) != std::string_view(paragraph.text).substr(0, cut) ||
        new_text.substr(cut) == std::string_view(paragraph.text).substr(cut))
        return std::nullopt;
    RowsFrom rest;
    Paragraph& p = rest.paragraph;
    p = paragraph;
    std::erase_if(p.runs, in_heading);
    for (std::vector<std::size_t>& row : p.rows) std::erase_if(row, in_heading);
    std::erase_if(p.rows, [](const std::vector<std::size_t>& row) { return row.empty(); });
    std::erase_if(p.ranges, [&](const TextRunRange& r) { return in_heading(r.run); });
    std::erase_if(p.spans, [&](const TextRunRange& r) { return in_heading(r.run); });
    const auto starts_after = [](const std::vector<TextRunRange>& ranges, std::size_t at) {
        return std::ranges::all_of(ranges, [&](const TextRunRange& r) { return r.start >= at; });
    };
    if (p.runs.empty() || p.rows.empty() || p.ranges.empty() || p.spans.empty() ||
        !starts_after(p.ranges, cut) || !starts_after(p.spans, raw_cut))
        return std::nullopt;
    for (TextRunRange& r : p.ranges) r = {r.start - cut, r.end - cut, r.run};
    for (TextRunRange& r : p.spans) r = {r.start - raw_cut, r.end - raw_cut, r.run};
    p.text = paragraph.text.substr(cut);
    p.raw_text = paragraph.raw_text.substr(raw_cut);
    const geom::Rect box = detail::row_box(p.runs, runs);
    p.bbox = geom::Rect{paragraph.bbox.x0, box.y0, paragraph.bbox.x1, box.y1};
    const TextRun& opening = runs[p.runs.front()];
    p.base_font = opening.base_font;
    p.bold = opening.bold;
    p.italic = opening.italic;
    rest.text = std::string(new_text.substr(cut));
    rest.heading.assign(heading.begin(), heading.end());
    return rest;
}

// Whether word or letter spacing changes from run to run of the paragraph, or between
// the operations of one run: it justified each row, spread a label's gap or put a piece
// where the page's own program set it (as Ghostscript writes them: a bullet and the
// first letter of its item set with the letter spacing that makes the gap between
// them, the rest of the word with none), so the rows written again take the font's own
// spaces and letters instead of one run's spacing.
bool spacing_varies(std::span<const TextRun> sources, std::span<const content::Operation> operations) {
    const TextState& first = sources.front().state;
    const auto set_otherwise = [&](const TextRun& run) {
        if (run.ops.empty()) return false;
        const auto [low, high] = std::ranges::minmax(run.ops);
        for (std::size_t i = low + 1; i < high && i < operations.size(); ++i) {
            const content::Operation& op = operations[i];
            if (op.is("Tc") && op.number_operand(0).value_or(0) != run.state.char_spacing) return true;
            if (op.is("Tw") && op.number_operand(0).value_or(0) != run.state.word_spacing) return true;
        }
        return false;
    };
    return std::ranges::any_of(sources, [&](const TextRun& run) {
        return run.state.word_spacing != first.word_spacing || run.state.char_spacing != first.char_spacing ||
               set_otherwise(run);
    });
}

// Whether the text's leading, as it stands when the run is drawn, has moved the page to a
// line (T*, ' or ", or a TD, which sets the leading to its own move) since it was set. A
// program that moves to each line so (Ghostscript sets TL afresh before each T* and
// leaves it set for the lines it reaches with Td after) gives with it only how far one
// line stood from the line before, not the distance between the rows of a paragraph of
// one row.
bool leading_moved_lines(const TextRun& run, std::span<const content::Operation> operations) {
    if (run.ops.empty()) return false;
    for (std::size_t i = std::ranges::min(run.ops) + 1; i-- > 0;) {
        if (i >= operations.size()) continue;
        const content::Operation& op = operations[i];
        if (op.is("T*") || op.is("TD") || op.is("'") || op.is("\"")) return true;
        if (op.is("TL")) return false;
    }
    return false;
}

// Whether a run's spaces take less on the page than its word spacing would give them
// with the font's space (`space`, of the size): the spacing is that of one of the pieces
// it was read from (Ghostscript widening one gap of a row), not of its spaces.
bool spaces_set_narrower(std::span<const TextRun> sources, double space) {
    return std::ranges::any_of(sources, [&](const TextRun& run) {
        const auto spaces = static_cast<double>(std::ranges::count(run.text, ' '));
        const TextState& s = run.state;
        const double spaced = (space * s.font_size + s.char_spacing + s.word_spacing) * s.horizontal_scaling * run.scale;
        return s.word_spacing != 0 && spaces > 0 && run.gaps > 0 && run.gaps / spaces < spaced - 0.1 * run.size;
    });
}

// The page's runs, those of the paragraph without word or letter spacing.
std::vector<TextRun> with_own_spacing(std::span<const TextRun> runs, const Paragraph& paragraph) {
    std::vector<TextRun> out(runs.begin(), runs.end());
    for (std::size_t index : paragraph.runs)
        if (index < out.size()) out[index].state.word_spacing = out[index].state.char_spacing = 0;
    return out;
}


// The layer (optional content) a marked-content operation opens: its property name, or
// for a property list written in place, the operation's index; none for other marks.
std::optional<std::string> layer_opened(const content::Operation& op, std::size_t index) {
    if (!op.is("BDC") || op.operands.size() < 2 || op.name_operand(0) != "OC") return std::nullopt;
    if (const auto name = op.operands[1].as_name()) return std::string(*name);
    return "#" + std::to_string(index);
}

// Whether an operation of the runs `chosen` is drawn inside a layer that is off: such
// text reads as invisible text, which a rewrite sets again as shown text over a cover.
bool drawn_in_hidden_layer(const cos::Document& document, const detail::PageReading& reading,
                           std::span<const TextRun> runs, std::span<const std::size_t> chosen) {
    const std::vector<bool> hidden = detail::in_hidden_layer(document, reading.operations, reading.resources);
    return std::ranges::any_of(chosen, [&](std::size_t index) {
        return index < runs.size() && std::ranges::any_of(runs[index].ops, [&](std::size_t op) {
                   return op < hidden.size() && hidden[op];
               });
    });
}

// Whether the operations of the runs `chosen` are drawn in different layers: inside
// other /OC marked-content sequences, or some inside one and some outside. Written again
// in one place, such rows would all go into one layer, text shown only with one layer
// moved into another (or out of a layer that is off, onto the page).
bool drawn_in_different_layers(std::span<const content::Operation> operations, std::span<const TextRun> runs,
                               std::span<const std::size_t> chosen) {
    std::set<std::size_t> drawing;
    for (std::size_t index : chosen)
        if (index < runs.size()) drawing.insert(runs[index].ops.begin(), runs[index].ops.end());
    std::vector<std::optional<std::string>> open;
    std::size_t beyond = 0;  // marks opened past the depth followed
    std::optional<std::vector<std::string>> first;
    for (std::size_t i = 0; i < operations.size() && !drawing.empty(); ++i) {
        const content::Operation& op = operations[i];
        if (op.is("BDC") || op.is("BMC")) {
            if (beyond > 0 || open.size() >= kMaxMarkedContentDepth) ++beyond;
            else open.push_back(layer_opened(op, i));
        } else if (op.is("EMC")) {
            if (beyond > 0) --beyond;
            else if (!open.empty()) open.pop_back();
        }
        if (!drawing.erase(i)) continue;
        std::vector<std::string> layers;
        for (const std::optional<std::string>& layer : open)
            if (layer) layers.push_back(*layer);
        if (!first) first = std::move(layers);
        else if (layers != *first) return true;
    }
    return false;
}

}  // namespace

bool ParagraphStyle::empty() const noexcept { return *this == ParagraphStyle{}; }

bool text_needs_styled_writer(std::optional<std::string_view> text, std::string_view font_name) {
    if (!text) return false;
    return text->find('\n') != std::string_view::npos || fonts::first_char_needing_shaping(*text) ||
           !fonts::builtin_fonts_matching(font_name).empty();
}

bool runs_differ_in_style(std::span<const TextRun> runs, const TextRun& first) {
    return std::ranges::any_of(runs, [&](const TextRun& run) {
        return run.resource != first.resource || !(run.size == first.size) || run.color != first.color;
    });
}

bool kept_text_before(std::span<const Operation> operations, const std::unordered_set<std::size_t>& removed,
                      std::size_t first) {
    // A layer (optional content) opened before the paragraph and still open there keeps
    // the new text after it, in that layer, as text kept before it does.
    std::vector<bool> marked;  // the marked content open, each whether it is a layer
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        const bool shows = op.is("'") || op.is("\"") || op.is("Tj") || op.is("TJ");
        if (shows && !removed.contains(first + i)) return true;
        if (op.is("BMC") || op.is("BDC"))
            marked.push_back(op.is("BDC") && op.operands.size() >= 2 && op.name_operand(0) == "OC");
        else if (op.is("EMC") && !marked.empty())
            marked.pop_back();
    }
    return std::ranges::find(marked, true) != marked.end();
}

namespace {

// Whether a glyph shows more than white.
bool shows_ink(const PlacedGlyph& g) {
    return g.shown && std::ranges::any_of(g.text, [](char32_t c) { return c != U' '; });
}

// Whether a glyph is a shown space.
bool shows_space(const PlacedGlyph& g) {
    return g.shown && !g.text.empty() && std::ranges::all_of(g.text, [](char32_t c) { return c == U' '; });
}

// Which glyphs of a row row_glyphs gives: those that show more than white, or the
// shown spaces between them.
enum class RowGlyphs { Inked, Blank };

// The glyphs of the runs, shown and not blank (or, asked for, shown and blank), left to
// right, with what draws them; `placed`: the page's operations with their glyphs placed.
std::vector<detail::CellGlyph> row_glyphs(const cos::Document& document, const detail::PageReading& reading,
                                          std::span<const TextOperation> placed, std::span<const TextRun> sources,
                                          RowGlyphs which = RowGlyphs::Inked, const detail::SharedGlyphs& shared = {}) {
    std::unordered_set<std::size_t> own;
    for (const TextRun& run : sources) own.insert(run.ops.begin(), run.ops.end());
    std::map<std::string, double> spaces;  // the space advance of each font met
    // Each font as the writers write with it (its codes for the letters its glyphs draw,
    // and for a letter the row draws with a code of the page's own choice, that code):
    // a subset's letters without a glyph are none of its own (a cell needing one is
    // refused, not drawn blank).
    std::map<std::string, std::shared_ptr<const fonts::PdfFont>> writing;
    std::optional<detail::PageCodes> codes;
    std::vector<detail::CellGlyph> glyphs;
    for (const TextOperation& op : placed) {
        if (!own.contains(op.operation) || !op.state.font || !op.state.font_resource) continue;
        const std::string& font = *op.state.font_resource;
        if (!spaces.contains(font)) spaces[font] = space_advance(document, reading.fonts, *op.state.font);
        if (!writing.contains(font)) {
            std::optional<fonts::PdfFont> loaded = load_source_font(document, reading.fonts.get(font));
            if (loaded) {
                if (!codes) codes = detail::page_codes(document, reading, sources);
                if (const auto drawn = codes->find(font); drawn != codes->end()) loaded->page_codes = drawn->second;
            }
            writing[font] = loaded ? std::make_shared<const fonts::PdfFont>(std::move(*loaded)) : op.state.font;
        }
        const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
        const bool own_spacing = !detail::lone_glyph_piece(op, shared);
        for (const PlacedGlyph& g : op.glyphs)
            if (which == RowGlyphs::Inked ? shows_ink(g) : shows_space(g))
                glyphs.push_back({g, font, writing[font], op.state.font_size, spaces[font],
                                  geom::Matrix{m.a, m.b, m.c, m.d, 0, 0}, op.state.char_spacing, op.state.word_spacing,
                                  op.state.horizontal_scaling, op.state.colour, own_spacing, op.state.glyph_reaches});
    }
    std::ranges::stable_sort(glyphs, {}, [](const detail::CellGlyph& g) { return g.glyph.origin.x; });
    return glyphs;
}

// The cells of one row of glyphs on one baseline, parted as a row of cells is
// (cell_words, in `size`).
std::vector<detail::CellSpan> cells_of_row(std::vector<PlacedGlyph>& glyphs, double size) {
    std::ranges::stable_sort(glyphs, {}, [](const PlacedGlyph& g) { return g.origin.x; });
    const std::vector<detail::CellWord> words = detail::cell_words(glyphs, size);
    std::vector<detail::CellSpan> cells;
    for (std::size_t w = 0; w < words.size(); ++w) {
        const PlacedGlyph& last = glyphs[words[w].end - 1];
        if (w == 0 || words[w].cell != words[w - 1].cell)
            cells.push_back({glyphs[words[w].first].origin.x, last.origin.x + last.width});
        else
            cells.back().right = last.origin.x + last.width;
    }
    return cells;
}

// The cells of the other rows of the table `row` stands in: of the page's upright rows of
// glyphs but those on the baselines of `row` (its raised marks' too), those above and
// below it up to the first row, either way, that crosses its place on both sides by three
// sizes or more (running text before or after the table, a heading over it): another
// table further up or down the page in the same place sets its own columns.
std::vector<detail::CellSpan> other_rows_cells(std::span<const TextOperation> placed,
                                               std::span<const detail::CellGlyph> row, double size) {
    constexpr double kSameBaseline = 100;  // baselines are kept to a hundredth of a point
    constexpr double kCrossing = 3;        // of the size, beyond the row on either side
    std::map<long, std::vector<PlacedGlyph>> rows;
    for (const TextOperation& op : placed) {
        const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
        if (m.b != 0 || !(m.a > 0)) continue;
        for (const PlacedGlyph& g : op.glyphs)
            if (shows_ink(g) && std::isfinite(g.origin.y)) rows[std::lround(g.origin.y * kSameBaseline)].push_back(g);
    }
    if (row.empty()) return {};
    for (const detail::CellGlyph& g : row) rows.erase(std::lround(g.glyph.origin.y * kSameBaseline));
    const double left = row.front().glyph.origin.x, right = row.back().glyph.origin.x + row.back().glyph.width;
    const auto crosses = [&](const std::vector<detail::CellSpan>& cells) {
        return std::ranges::any_of(cells, [&](const detail::CellSpan& c) {
            return c.left <= left - kCrossing * size && c.right >= right + kCrossing * size;
        });
    };
    std::vector<detail::CellSpan> cells;
    const auto take = [&](std::vector<PlacedGlyph>& glyphs) {
        std::vector<detail::CellSpan> spans = cells_of_row(glyphs, size);
        if (crosses(spans)) return false;
        cells.insert(cells.end(), spans.begin(), spans.end());
        return true;
    };
    const auto at = rows.lower_bound(std::lround(row.front().glyph.origin.y * kSameBaseline));
    auto above = at;
    while (above != rows.end() && take(above->second)) ++above;
    auto below = std::make_reverse_iterator(at);
    while (below != rows.rend() && take(below->second)) ++below;
    return cells;
}

// Where a glyph's box stands up and down: from its font's descent to its ascent about
// its origin (as outside readers box a glyph), in user space; from its own foot to its
// top where the font's descent and ascent are those of its whole glyph box (a pdftocairo
// or Ghostscript copy: CMR10's reach from the row above down into a table's next row).
std::pair<double, double> glyph_height(const PlacedGlyph& g, const fonts::PdfFont* font,
                                       const GlyphReaches* reaches = nullptr) {
    if (reaches && g.code < reaches->size())
        if (const std::optional<GlyphReach>& reach = (*reaches)[g.code])
            return {g.origin.y + std::min(reach->foot, 0.0) * g.size, g.origin.y + std::max(reach->top, 0.0) * g.size};
    const double descent = font ? font->descent : -0.25, ascent = font ? font->ascent : 0.9;
    return {g.origin.y + std::min(descent, 0.0) * g.size, g.origin.y + std::max(ascent, 0.0) * g.size};
}

// What stands beside the row on its line, drawn by operations other than its own: the
// text on its baseline, and the glyphs off it whose boxes reach into the height of the
// row's own glyphs (TeX's large parentheses hang from an origin well above the line).
detail::BesideRow beside_the_row(std::span<const TextOperation> placed, std::span<const detail::CellGlyph> row,
                                 std::span<const TextRun> sources, double size) {
    constexpr double kOnTheLine = 0.5;  // of the size, off the row's baseline
    std::unordered_set<std::size_t> own;
    for (const TextRun& run : sources) own.insert(run.ops.begin(), run.ops.end());
    const double baseline = sources.front().baseline;
    const double first = row.front().glyph.origin.x;
    const double last = row.back().glyph.origin.x + row.back().glyph.width;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const detail::CellGlyph& g : row) {
        const auto [bottom, top] = glyph_height(g.glyph, g.loaded.get(), g.reaches.get());
        low = std::min(low, bottom);
        high = std::max(high, top);
    }
    detail::BesideRow beside;
    const auto take = [&](detail::CellSpan& span, const PlacedGlyph& g) {
        if (g.origin.x + g.width <= first) span.left = std::max(span.left, g.origin.x + g.width);
        if (g.origin.x >= last) span.right = std::min(span.right, g.origin.x);
    };
    for (const TextOperation& op : placed) {
        if (own.contains(op.operation)) continue;
        for (const PlacedGlyph& g : op.glyphs) {
            if (!g.shown || shows_space(g)) continue;
            if (std::fabs(g.origin.y - baseline) < kOnTheLine * size) {
                if (shows_ink(g)) take(beside.on_line, g);
                continue;
            }
            // A glyph with no text to read is drawn all the same (a large parenthesis).
            const auto [bottom, top] = glyph_height(g, op.state.font.get(), op.state.glyph_reaches.get());
            if (bottom < high && top > low) take(beside.reaching, g);
        }
    }
    return beside;
}

// Whether the paragraph is an upright row of table cells, written cell by cell
// (cell_row_operations).
bool upright_cell_row(const Paragraph& paragraph, std::span<const TextRun> runs) {
    return detail::same_angle(paragraph.angle, 0) && detail::row_spread_into_cells(runs, paragraph);
}

// Whether white as wide as a table's gutter stands between two of the glyphs, left to
// right: 1.2 of `size` or more (two of its column spaces, to the rounding of the numbers
// written), past the quad TeX sets after a heading's number (up to 1.15 of it in bold).
bool holds_gutter(std::span<const detail::CellGlyph> glyphs, double size) {
    constexpr double kGutter = 1.2, kRounding = 0.01;  // points
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        if (glyphs[i].glyph.origin.x - glyphs[i - 1].glyph.origin.x - glyphs[i - 1].glyph.width >=
            kGutter * size - kRounding)
            return true;
    return false;
}

// Where the first text on the paragraph's row right of it begins, of another paragraph
// (a contents entry's page number beside its title); none when there is none.
std::optional<double> next_on_row(const Paragraph& paragraph, std::span<const TextRun> runs) {
    constexpr double kSameBaseline = 0.5;  // points
    std::optional<double> next;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (std::ranges::find(paragraph.runs, i) != paragraph.runs.end() || run.bbox.x0 <= paragraph.bbox.x1) continue;
        if (std::ranges::none_of(paragraph.runs, [&](std::size_t own) {
                return own < runs.size() && std::fabs(runs[own].baseline - run.baseline) <= kSameBaseline;
            }))
            continue;
        if (!next || run.bbox.x0 < *next) next = run.bbox.x0;
    }
    return next;
}

// Whether the paragraph, one row, stands a gutter's white (1.2 of `size` or more) after
// other text on its row.
bool after_gutter(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    constexpr double kSameBaseline = 0.5;  // points
    if (paragraph.rows.size() != 1 || paragraph.runs.empty() || paragraph.runs.front() >= runs.size()) return false;
    const TextRun& first = runs[paragraph.runs.front()];
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (std::ranges::find(paragraph.runs, i) != paragraph.runs.end() ||
            std::fabs(run.baseline - first.baseline) > kSameBaseline || run.bbox.x1 > paragraph.bbox.x0)
            continue;
        if (paragraph.bbox.x0 - run.bbox.x1 >= kGutterGap * size * (1 - 1e-3)) return true;
    }
    return false;
}

// Whether the paragraph, one row, stands between two gutters of its row: a gutter's white
// (1.2 of `size` or more) parts it from the nearest text on its row on either side, as a
// cell of a middle column stands (a table's name set flush right between the table left
// of it on its baselines and the cells after it).
bool between_gutters(const Paragraph& paragraph, std::span<const TextRun> runs, double size) {
    constexpr double kSameBaseline = 0.5;  // points
    const double gutter = kGutterGap * size * (1 - 1e-3);
    const std::optional<double> next = next_on_row(paragraph, runs);
    if (paragraph.rows.size() != 1 || paragraph.runs.empty() || paragraph.runs.front() >= runs.size() || !next ||
        *next - paragraph.bbox.x1 < gutter)
        return false;
    const TextRun& first = runs[paragraph.runs.front()];
    std::optional<double> before;  // where the nearest text left of it on its row ends
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (std::ranges::find(paragraph.runs, i) != paragraph.runs.end() ||
            std::fabs(run.baseline - first.baseline) > kSameBaseline || run.bbox.x0 >= paragraph.bbox.x0)
            continue;
        before = std::max(before.value_or(run.bbox.x1), run.bbox.x1);
    }
    return before && paragraph.bbox.x0 - *before >= gutter;
}

// Whether the style asks more of the text than a new place for it (a move, a frame).
bool restyles(ParagraphStyle style) {
    style.offset.reset();
    style.frame.reset();
    style.width.reset();
    return !style.empty();
}

// Whether the style asks only a new place for the text: a move, a frame or a width.
bool places_anew(const ParagraphStyle& style) {
    return !restyles(style) && (style.offset || style.frame || style.width);
}

// The move the style asks of the paragraph, in user space and in the space of its first
// run's matrix `ctm`, where the written operations set it.
EditResult<void> set_move(detail::SingleStyleInput& in, const ParagraphStyle& params, const geom::Matrix& ctm) {
    if (params.offset && (!std::isfinite(params.offset->x) || !std::isfinite(params.offset->y)))
        return edit_failure("the paragraph can't be moved that far");
    in.move = params.offset.value_or(geom::Point{});
    if (in.move.x == 0 && in.move.y == 0) return {};
    const std::optional<geom::Matrix> inverse = geom::Matrix{ctm.a, ctm.b, ctm.c, ctm.d, 0, 0}.inverse();
    if (!inverse) return edit_failure("the paragraph is drawn in a space it can't be moved in");
    in.translation = inverse->transform_point(in.move.x, in.move.y);
    return {};
}

// The paragraph's own text operations moved by the offset as they are, each glyph kept
// where it stood to the others (as a paragraph dragged is moved): for an entry of a table
// of contents moved without a change that the cell writer can't set (a font of codes of
// two bytes). Refused where the page reads no paragraph of just those operations.
EditResult<void> move_as_it_is(cos::Document& document, std::uint64_t page, std::span<const TextRun> sources,
                               geom::Point offset) {
    std::set<std::size_t> own;
    for (const TextRun& run : sources) own.insert(run.ops.begin(), run.ops.end());
    auto runs = read_text_runs(document, page);
    if (!runs) return std::unexpected(runs.error());
    const std::vector<Paragraph> paragraphs = detect_paragraphs(*runs, true);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        std::set<std::size_t> ops;
        for (std::size_t run : paragraphs[i].runs)
            if (run < runs->size()) ops.insert((*runs)[run].ops.begin(), (*runs)[run].ops.end());
        if (ops == own) {
            const std::uint64_t id = i;
            return move_text_group(document, page, std::span(&id, 1), offset.x, offset.y);
        }
    }
    return edit_failure("this entry of a table of contents can't be moved with its dots and page number kept "
                        "beside its title");
}

// Whether the one-row paragraph is an entry of a table of contents: leader dots and its
// page number end it, or it opens with a number set apart from its title and its page
// number stands after it on its row, read apart.
bool contents_entry_row(const cos::Document& document, const detail::PageReading& reading, const Paragraph& paragraph,
                        std::span<const TextRun> runs, std::span<const TextRun> sources) {
    if (detail::contents_entry_text(paragraph.text)) return true;
    const std::optional<double> room = next_on_row(paragraph, runs);
    if (!room) return false;
    const auto page_number = [&](const TextRun& run) {
        const std::string_view text = base::trim_white_space(run.text);
        return std::fabs(run.bbox.x0 - *room) < 1e-9 && !text.empty() &&
               std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || std::string_view("ivxlc").contains(c); });
    };
    if (std::ranges::none_of(runs, page_number)) return false;
    const std::vector<TextOperation> placed = detail::placed_operations(document, reading);
    return detail::number_set_apart(row_glyphs(document, reading, placed, sources), std::max(sources.front().size, 1.0));
}

// The byte spans [first, second) of the text's words, parted as single_spaced parts them.
std::vector<std::pair<std::size_t, std::size_t>> word_spans(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    bool in_word = false;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        const bool white = base::is_white_space(ch.c);
        if (!white && !in_word) spans.emplace_back(i, i);
        if (!white) spans.back().second = i + ch.length;
        in_word = !white;
        i += ch.length;
    }
    return spans;
}

// A face the page sets text in, of the family, weight and slant asked, that shows the
// text: of the page's runs in it, the font of the one whose size is nearest `size`,
// writing a letter the row draws in it with a code of the page's own choice (`codes`)
// with that code; none when the page sets no such text.
std::optional<detail::CellWordStyle::Face> page_face_for(const cos::Document& document, const detail::PageCodes& codes,
                                                         const cos::Dictionary& fonts, std::span<const TextRun> runs,
                                                         const StandardFace& face, double size, std::string_view text) {
    const TextRun* nearest = nullptr;
    std::optional<fonts::PdfFont> loaded;
    for (const TextRun& run : runs) {
        if (run.resource.empty() || run.bold != face.bold || run.italic != face.italic ||
            font_family_class(run.base_font) != face.family)
            continue;
        if (nearest && std::fabs(run.size - size) >= std::fabs(nearest->size - size)) continue;
        std::optional<fonts::PdfFont> font = load_source_font(document, fonts.get(run.resource));
        if (!font || !source_font_can_show(*font, text)) continue;
        nearest = &run;
        loaded = std::move(font);
    }
    if (!nearest) return std::nullopt;
    if (const auto drawn = codes.find(nearest->resource); drawn != codes.end()) loaded->page_codes = drawn->second;
    const double space = space_advance(document, fonts, *loaded);
    return detail::CellWordStyle::Face{nearest->resource, std::make_shared<const fonts::PdfFont>(std::move(*loaded)), space};
}

// The face asked for words of a table cell whose text the run `source` sets: one the
// page sets text in, else the system's nearest, embedded (its PostScript name then in
// `brought_in`); refused when neither shows the words.
EditResult<detail::CellWordStyle::Face> cell_face_for(cos::Document& document, const detail::PageCodes& codes,
                                                      cos::Dictionary& fonts, std::span<const TextRun> runs,
                                                      const TextRun& source,
                                                      const StandardFace& face, std::string_view text,
                                                      std::optional<std::string>& brought_in) {
    if (std::optional<detail::CellWordStyle::Face> own = page_face_for(document, codes, fonts, runs, face, source.size, text))
        return std::move(*own);
    // The cell's own name leads to the faces of its design where only its weight or
    // slant changes; another family is looked for by its standard name.
    const std::string base = font_family_class(source.base_font) == face.family
                                 ? source.base_font
                                 : std::string(standard_font_name(face.family, face.bold, face.italic));
    char32_t probe = U' ';
    base::for_each_utf8(text, [&](char32_t c) { probe = probe == U' ' ? c : probe; });
    auto system = detail::embed_nearest_system_face(document, fonts, base, face.bold, face.italic, text, probe);
    if (!system) return std::unexpected(system.error());
    if (!*system)
        return edit_failure("neither the page nor the system has a face in that style for \"" + std::string(text) + "\"");
    brought_in = (*system)->postscript_name;
    const double space = space_advance(document, fonts, (*system)->font);
    return detail::CellWordStyle::Face{(*system)->resource,
                                       std::make_shared<const fonts::PdfFont>(std::move((*system)->font)), space};
}

// Whether the range asks for a face or a size only, as words of a table cell take.
bool face_or_size_only(const StyleRange& range) {
    return range == StyleRange{range.start, range.end, range.font_size, {}, {}, {}, {}, range.standard_face, {}};
}

// The face and size each word of the new text of a row of table cells is asked in by
// the style's ranges (none for a word no range covers). A range asks for a face or a
// size of whole words; one asking for more, or covering part of a word, is refused.
EditResult<std::vector<detail::CellWordStyle>> cell_word_styles(cos::Document& document,
                                                                const detail::PageCodes& codes,
                                                                cos::Dictionary& fonts, std::span<const TextRun> runs,
                                                                const TextRun& source, std::string_view text,
                                                                std::span<const StyleRange> ranges,
                                                                std::optional<std::string>& brought_in) {
    const std::vector<std::pair<std::size_t, std::size_t>> spans = word_spans(text);
    std::vector<detail::CellWordStyle> styles(ranges.empty() ? 0 : spans.size());
    for (const StyleRange& range : ranges) {
        if (!face_or_size_only(range))
            return edit_failure("words of a table cell can be given a face or a size; rewrite the row without the rest");
        if (range.start >= range.end || range.end > text.size())
            return edit_failure("a style range lies outside the new text");
        if (range.font_size && !(std::isfinite(*range.font_size) && *range.font_size > 0))
            return edit_failure("the font size must be a finite number");
        std::vector<std::size_t> covered;
        std::string words;
        for (std::size_t w = 0; w < spans.size(); ++w) {
            const auto [first, end] = spans[w];
            if (first >= range.end || end <= range.start) continue;
            if (range.start > first || range.end < end)
                return edit_failure("a style in a table cell is given to whole words; select all of the word");
            covered.push_back(w);
            words += (words.empty() ? "" : " ") + std::string(text.substr(first, end - first));
        }
        std::optional<detail::CellWordStyle::Face> face;
        if (range.standard_face && !covered.empty()) {
            auto found = cell_face_for(document, codes, fonts, runs, source, *range.standard_face, words, brought_in);
            if (!found) return std::unexpected(found.error());
            face = std::move(*found);
        }
        for (std::size_t w : covered) {
            if (face) styles[w].face = face;
            if (range.font_size) styles[w].size = range.font_size;
        }
    }
    return styles;
}

// An upright row of table cells written cell by cell with the text, in its own fonts;
// none when it can't be. Unless `spread` (its white wide on average, or an entry of a
// table of contents: its number, title and page number stand apart), the row is taken
// for cells only where a gutter stands inside it (a cell of a table read apart from the
// cells before it, with the cell after it in one piece of text), or where it opens with
// a number set apart from the title after it and other text follows on its row (a
// contents entry whose page number reads apart): the title may then grow up to that text.
// The style's ranges give words of the changed cell a face (one the page sets text in,
// else the system's, embedded into `fonts`, its name in `brought_in`) or a size; its move
// takes the whole row along, every glyph as far as the others. `shared`: the glyphs of
// the row's strings that draw other cells too that are its own.
EditResult<std::optional<OperationList>> kept_cells(cos::Document& document, const detail::PageReading& reading,
                                                    const Paragraph& paragraph, std::span<const TextRun> runs,
                                                    std::span<const TextRun> sources, const ParagraphStyle& params,
                                                    std::string_view text, bool spread, cos::Dictionary& fonts,
                                                    std::optional<std::string>& brought_in,
                                                    const detail::SharedGlyphs& shared) {
    std::vector<TextOperation> placed = detail::with_pieces_apart(detail::placed_operations(document, reading), shared);
    std::vector<detail::CellGlyph> glyphs = row_glyphs(document, reading, placed, sources, RowGlyphs::Inked, shared);
    const double size = std::max(sources.front().size, 1.0);
    const std::optional<double> room = next_on_row(paragraph, runs);
    const bool entry = room && detail::number_set_apart(glyphs, size);
    if (glyphs.empty()) return std::nullopt;
    const std::vector<detail::CellSpan> others = other_rows_cells(placed, glyphs, size);
    const detail::BesideRow beside = beside_the_row(placed, glyphs, sources, size);
    // A name of a table of two columns set flush right (a command left of what it does),
    // read apart from the cell after it, a row's last cell a gutter after the one before
    // it, and a cell a gutter from the text on either side of it on its row (a table's
    // names beside another table on the same baselines), keep their right edge as their
    // column does.
    const bool lone_flush_right = (detail::flush_right_label_cell(runs, paragraph) ||
                                   (!room && after_gutter(paragraph, runs, size)) ||
                                   between_gutters(paragraph, runs, size)) &&
                                  detail::set_flush_right_in_column(glyphs, others);
    if (!spread && !entry && !lone_flush_right && !holds_gutter(glyphs, size)) return std::nullopt;
    // A face asked for words writes the letters the row draws with codes of the page's
    // choice with those codes.
    const detail::PageCodes codes =
        params.ranges.empty() ? detail::PageCodes{} : detail::page_codes(document, reading, sources);
    auto styles = cell_word_styles(document, codes, fonts, runs, sources.front(), text, params.ranges, brought_in);
    if (!styles) return std::unexpected(styles.error());
    detail::SingleStyleInput in;
    in.text = single_spaced(text);
    in.style = sources.front().state;
    in.lone_cell = !shared.empty() || lone_flush_right;
    for (const TextRun& run : sources) in.source_runs.push_back(&run);
    // An accented letter a cell's face lacks may take its accent from another font of the page.
    std::map<std::string, std::shared_ptr<const fonts::PdfFont>> page_fonts;
    in.page_runs = runs;
    in.page_font = [&](const std::string& resource) {
        auto [at, fresh] = page_fonts.try_emplace(resource);
        if (fresh && fonts.contains_key(resource))
            if (std::optional<fonts::PdfFont> font = load_source_font(document, fonts.get(resource)))
                at->second = std::make_shared<const fonts::PdfFont>(std::move(*font));
        return at->second;
    };
    auto cover = paragraph_cover_operations(paragraph, runs, params, sources.front().ctm);
    if (!cover) return std::unexpected(cover.error());
    in.cover = std::move(*cover);
    if (auto moved = set_move(in, params, sources.front().ctm); !moved) return std::unexpected(moved.error());
    std::vector<double> walls;
    const double middle = (paragraph.bbox.y0 + paragraph.bbox.y1) / 2;
    for (const Ruling& r : collect_rulings(reading.operations))
        if (r.vertical && r.low <= middle && r.high >= middle) walls.push_back(r.position);
    const std::vector<detail::CellGlyph> blanks = row_glyphs(document, reading, placed, sources, RowGlyphs::Blank, shared);
    return detail::cell_row_operations(in, glyphs, blanks, walls, entry ? room : std::nullopt, others, beside, paragraph.text,
                                       sources.front().ctm, *styles);
}

// The paragraph a table's row set in one string reads as where its strings are kept
// whole (its cells not parted), and its text with the cell's text put in its place.
struct RowOfCell {
    std::uint64_t index = 0;
    std::optional<std::size_t> row;  // of a paragraph of more rows, the one the cell is in
    std::string text;
    std::size_t cell_at = 0;  // the byte of `text` the cell's text starts at
};

// Row `row` of the paragraph as it reads alone: its runs read as a paragraph of their own
// (a table's rows of one string each read, kept whole, as one paragraph of many rows).
// None where they read otherwise than as one paragraph of one row.
std::optional<Paragraph> row_alone(std::span<const TextRun> runs, const Paragraph& paragraph, std::size_t row) {
    if (row >= paragraph.rows.size()) return std::nullopt;
    std::vector<std::size_t> own = paragraph.rows[row];
    std::ranges::sort(own);
    std::vector<TextRun> kept;
    for (std::size_t i : own) {
        if (i >= runs.size()) return std::nullopt;
        kept.push_back(runs[i]);
    }
    std::vector<Paragraph> read = detect_paragraphs(kept, true);
    if (read.size() != 1 || read.front().rows.size() != 1) return std::nullopt;
    Paragraph alone = std::move(read.front());
    // Back to the indices of the page's runs.
    const auto page_run = [&](std::size_t& i) { i = own[i]; };
    std::ranges::for_each(alone.runs, page_run);
    for (std::vector<std::size_t>& r : alone.rows) std::ranges::for_each(r, page_run);
    for (TextRunRange& r : alone.spans) page_run(r.run);
    for (TextRunRange& r : alone.ranges) page_run(r.run);
    return alone;
}

// Whether `text` stands at byte `at` of `row` as words of their own.
bool stands_as_words(std::string_view row, std::size_t at, std::size_t length) {
    return (at == 0 || row[at - 1] == ' ') && (at + length == row.size() || row[at + length] == ' ');
}

// The operations the paragraph's runs draw with.
std::unordered_set<std::size_t> paragraph_operations(std::span<const TextRun> runs, const Paragraph& paragraph) {
    std::unordered_set<std::size_t> ops;
    for (std::size_t i : paragraph.runs)
        if (i < runs.size()) ops.insert(runs[i].ops.begin(), runs[i].ops.end());
    return ops;
}

// Which of the places where the cell's text stands in its row's text is the cell's own:
// the row reads left to right, so where the row holds as many cells of that text as
// places (two tables side by side under one head, "Abbrev." over each), the cell's rank
// among them from the left; the one place where there is one. None where they disagree.
std::optional<std::size_t> cell_place_in_row(std::span<const TextRun> runs, std::span<const Paragraph> cells,
                                             const Paragraph& cell, const std::unordered_set<std::size_t>& row_ops,
                                             std::span<const std::size_t> places) {
    if (places.size() == 1) return places.front();
    std::vector<const Paragraph*> alike;
    for (const Paragraph& other : cells)
        if (other.text == cell.text && other.rows.size() == 1 &&
            std::ranges::all_of(paragraph_operations(runs, other), [&](std::size_t op) { return row_ops.contains(op); }))
            alike.push_back(&other);
    if (alike.size() != places.size()) return std::nullopt;
    std::ranges::sort(alike, {}, [](const Paragraph* p) { return p->bbox.x0; });
    const auto at = std::ranges::find_if(alike, [&](const Paragraph* p) { return p->runs == cell.runs; });
    if (at == alike.end()) return std::nullopt;
    return places[static_cast<std::size_t>(at - alike.begin())];
}

// The row of the paragraph whose runs draw every one of the operations `own`; none where
// they lie in more rows than one.
std::optional<std::size_t> row_holding(std::span<const TextRun> runs, const Paragraph& paragraph,
                                       const std::unordered_set<std::size_t>& own) {
    for (std::size_t r = 0; r < paragraph.rows.size(); ++r) {
        std::unordered_set<std::size_t> ops;
        for (std::size_t i : paragraph.rows[r])
            if (i < runs.size()) ops.insert(runs[i].ops.begin(), runs[i].ops.end());
        if (std::ranges::all_of(own, [&](std::size_t op) { return ops.contains(op); })) return r;
    }
    return std::nullopt;
}

// Where the text of `cell`, one of the page's paragraphs read with the strings of its
// row parted (`cells`), starts in `row`, the text that row reads as with its strings
// whole (drawn by the operations `row_ops`): after the texts of the cells left of it on
// the row, where the row's cells read its text in order (a row may hold one cell's text
// twice, "118pt, (10)" in two columns); else where the cell's text stands in the row
// as words of its own, once or as often as the row has cells of that text
// (cell_place_in_row). None where that does not tell.
std::optional<std::size_t> cell_place(std::string_view row, std::span<const Paragraph> cells,
                                      std::span<const TextRun> runs, const std::unordered_set<std::size_t>& row_ops,
                                      const Paragraph& cell) {
    const auto on_row = [&](const Paragraph& p) {
        return !p.runs.empty() && std::ranges::all_of(p.runs, [&](std::size_t i) {
            return i < runs.size() && std::ranges::all_of(runs[i].ops, [&](std::size_t op) { return row_ops.contains(op); });
        });
    };
    std::vector<const Paragraph*> along;
    for (const Paragraph& p : cells)
        if (on_row(p)) along.push_back(&p);
    std::ranges::sort(along, {}, [](const Paragraph* p) { return p->bbox.x0; });
    std::string read;
    std::optional<std::size_t> at;
    for (const Paragraph* p : along) {
        if (!read.empty()) read += ' ';
        if (p == &cell) at = read.size();
        read += p->text;
    }
    if (at && read == row) return at;
    std::vector<std::size_t> places;
    for (std::size_t from = row.find(cell.text); from != std::string::npos; from = row.find(cell.text, from + 1))
        if (stands_as_words(row, from, cell.text.size())) places.push_back(from);
    return cell_place_in_row(runs, cells, cell, row_ops, places);
}

// The row of a cell read from a string that draws other cells of its row too (one of
// `cells`, the page's paragraphs so read), with the cell's text replaced by `text`; of a
// paragraph of more rows (a table whose every row is one string reads so with its strings
// whole), the row the cell is in, read alone. Refused where the row holds text of the
// cell's paragraph no string of it draws, the cell lies in more rows than one, or its
// place in the row's text is not known.
EditResult<RowOfCell> row_of_cell(const cos::Document& document, const detail::PageReading& reading,
                                  std::span<const TextRun> runs, std::span<const Paragraph> cells, const Paragraph& cell,
                                  std::string_view text) {
    std::unordered_set<std::size_t> own;
    for (std::size_t i : cell.runs)
        if (i < runs.size()) own.insert(runs[i].ops.begin(), runs[i].ops.end());
    const std::vector<TextRun> whole_runs = detail::runs_with_rises(document, reading, false).runs;
    const std::vector<Paragraph> rows = detect_paragraphs(whole_runs, true);
    const auto ops_of = [&](const std::vector<std::size_t>& of_runs) {
        std::unordered_set<std::size_t> ops;
        for (std::size_t i : of_runs)
            if (i < whole_runs.size()) ops.insert(whole_runs[i].ops.begin(), whole_runs[i].ops.end());
        return ops;
    };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::unordered_set<std::size_t> ops = ops_of(rows[r].runs);
        if (!std::ranges::all_of(own, [&](std::size_t op) { return ops.contains(op); })) continue;
        std::optional<std::size_t> row;
        std::optional<Paragraph> alone;
        if (rows[r].rows.size() != 1) {
            row = row_holding(whole_runs, rows[r], own);
            if (row) alone = row_alone(whole_runs, rows[r], *row);
            if (!alone) break;
        }
        const Paragraph& read = alone ? *alone : rows[r];
        const std::optional<std::size_t> at =
            cell.text.empty() ? std::nullopt : cell_place(read.text, cells, runs, ops_of(read.runs), cell);
        if (!at) break;
        return RowOfCell{r, row, read.text.substr(0, *at) + std::string(text) + read.text.substr(*at + cell.text.size()),
                         *at};
    }
    return edit_failure(std::string(detail::kSharedOperationReason));
}

// The paragraph's words as the page drew them, row by row (each row's glyphs left to right),
// a word broken over two rows with a hyphen taken whole.
std::vector<detail::DrawnWord> page_drawn_words(const cos::Document& document, const detail::PageReading& reading,
                                                const Paragraph& paragraph, std::span<const TextRun> runs) {
    const std::vector<std::string_view> texts = base::split_at_any(paragraph.raw_text, "\n");
    if (texts.size() != paragraph.rows.size()) return {};
    std::vector<detail::DrawnRow> rows;
    for (std::size_t r = 0; r < paragraph.rows.size(); ++r) {
        std::vector<TextRun> row;
        for (std::size_t index : paragraph.rows[r])
            if (index < runs.size()) row.push_back(runs[index]);
        std::vector<PlacedGlyph> glyphs = detail::shown_glyphs(document, reading, row, std::nullopt);
        std::ranges::stable_sort(glyphs, {}, [](const PlacedGlyph& g) { return g.origin.x; });
        rows.push_back({std::move(glyphs), texts[r]});
    }
    return detail::drawn_words(rows, paragraph.text, true);
}

EditResult<std::optional<std::string>> rewrite_rows(cos::Document& document, std::uint64_t page,
                                                    std::uint64_t paragraph_index, std::optional<std::string_view> text,
                                                    const ParagraphStyle& style, const FallbackFaces& faces,
                                                    bool keep_rows, bool part_cells = true,
                                                    std::optional<std::size_t> only_row = std::nullopt);

// A row set flush right rewritten with its right end where it was: set right-aligned in
// the room it may grow into on the left (`start`, flush_right_row_start), as its author's
// alignment set it. Refused where its new text would not fit there on its one row.
EditResult<std::optional<std::string>> rewrite_flush_right(cos::Document& document, std::uint64_t page,
                                                           std::uint64_t paragraph_index, const Paragraph& paragraph,
                                                           std::string_view text, const detail::RowEnd& start,
                                                           const FallbackFaces& faces, bool keep_rows) {
    ParagraphStyle right;
    right.alignment = TextAlign::Right;
    right.width = paragraph.bbox.x1 - start.x;
    right.offset = geom::Point{start.x - paragraph.bbox.x0, 0};
    // Tried first on a copy: where the writer wrapped the text onto a row more, or set a
    // word wider than the room past its left edge, the row does not fit.
    cos::Document trial = document;
    if (auto tried = rewrite_rows(trial, page, paragraph_index, text, right, faces, keep_rows, true); !tried)
        return tried;
    auto before = read_text_runs(document, page);
    if (!before) return std::unexpected(before.error());
    auto after = read_text_runs(trial, page);
    if (!after) return std::unexpected(after.error());
    constexpr double kRounding = 0.5;  // points
    const double row = std::max(paragraph.size, 1.0);
    for (const TextRun& run : *after) {
        const bool was_there = std::ranges::any_of(*before, [&](const TextRun& old) {
            return old.text == run.text && std::fabs(old.bbox.x0 - run.bbox.x0) < 0.01 &&
                   std::fabs(old.bbox.y0 - run.bbox.y0) < 0.01;
        });
        if (!was_there && !base::trim_white_space(run.text).empty() &&
            (run.bbox.y0 < paragraph.bbox.y0 - 0.5 * row || run.bbox.x0 < start.x - kRounding))
            return edit_failure(detail::flush_right_overrun(start));
    }
    return rewrite_rows(document, page, paragraph_index, text, right, faces, keep_rows, true);
}

// By operation, each string the glyphs of `shared` mark a cell's in, cut; refused where a
// string can't be cut so.
EditResult<std::map<std::size_t, CutString>> cut_strings(const cos::Document& document,
                                                         const detail::PageReading& reading,
                                                         const detail::SharedGlyphs& shared) {
    std::map<std::size_t, CutString> cut;
    if (shared.empty()) return cut;
    for (const TextOperation& op : detail::placed_operations(document, reading)) {
        const auto flags = shared.find(op.operation);
        if (flags == shared.end() || op.operation >= reading.operations.size()) continue;
        std::optional<OperationList> kept = detail::cut_out_glyphs(reading.operations[op.operation], op, flags->second);
        const double unit = op.state.font_size * op.state.horizontal_scaling;
        if (!kept || !(std::fabs(unit) > 1e-9)) return edit_failure(std::string(detail::kSharedOperationReason));
        const std::vector<bool>& own = flags->second;
        const std::size_t first_own = static_cast<std::size_t>(std::ranges::find(own, true) - own.begin());
        bool before = false;
        for (std::size_t g = 0; g < first_own && g < op.glyphs.size(); ++g) before = before || shows_ink(op.glyphs[g]);
        cut[op.operation] = {std::move(*kept), before, -op.advance * 1000 / unit};
    }
    if (cut.size() != shared.size()) return edit_failure(std::string(detail::kSharedOperationReason));
    return cut;
}

// rewrite_paragraph; `keep_rows`: the rows before the first changed one may stay as they
// are (rows_from_first_change), when the styled writer sets the rest. `part_cells`: the
// paragraph's index counts the cells of a row set in one string apart (as the page's
// paragraphs read); such a cell is rewritten as part of its whole row, the row's other
// cells kept. `only_row`: of that paragraph, the one row rewritten alone (a table's
// rows that read, their strings whole, as one paragraph).
EditResult<std::optional<std::string>> rewrite_rows(cos::Document& document, std::uint64_t page,
                                                    std::uint64_t paragraph_index, std::optional<std::string_view> text,
                                                    const ParagraphStyle& style, const FallbackFaces& faces,
                                                    bool keep_rows, bool part_cells, std::optional<std::size_t> only_row) {
    if (text && text->size() > kMaxReplacementBytes) return edit_failure("the replacement text is too large");
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    const detail::RisenRuns risen = detail::runs_with_rises(document, *reading, part_cells);
    const std::vector<TextRun>& runs = risen.runs;
    const std::vector<Paragraph> paragraphs = detect_paragraphs(runs, true);
    if (paragraph_index >= paragraphs.size())
        return edit_failure("page " + std::to_string(page + 1) + " has no paragraph " + std::to_string(paragraph_index + 1));
    const std::optional<Paragraph> row_read_alone =
        only_row ? row_alone(runs, paragraphs[static_cast<std::size_t>(paragraph_index)], *only_row) : std::nullopt;
    if (only_row && !row_read_alone) return edit_failure(std::string(detail::kSharedOperationReason));
    const Paragraph& whole = row_read_alone ? *row_read_alone : paragraphs[static_cast<std::size_t>(paragraph_index)];
    if (detail::drawn_by_form(runs, whole.runs)) return edit_failure(std::string(detail::kFormTextReason));
    // A cell drawn in strings that draw other cells too is rewritten as part of its row
    // where the row its strings read as whole holds it; else, a cell of one row, those
    // strings are cut where it parts from the other cells (`shared`: its glyphs in them),
    // the other cells' glyphs kept where they are.
    detail::SharedGlyphs shared;
    if (part_cells && detail::shared_operations(runs, whole.runs) != detail::SharedOperations::None) {
        auto row = row_of_cell(document, *reading, runs, paragraphs, whole, text ? *text : std::string_view(whole.text));
        if (row) {
            // The style's ranges count in the cell's text; the row's text holds it further on.
            ParagraphStyle in_row = style;
            for (StyleRange& range : in_row.ranges) {
                range.start += row->cell_at;
                range.end += row->cell_at;
            }
            return rewrite_rows(document, page, row->index, row->text, in_row, faces, keep_rows, false, row->row);
        }
        auto own = detail::glyphs_of_chosen_pieces(detail::placed_operations(document, *reading), runs, whole.runs);
        if (!own || own->empty() || whole.rows.size() != 1) return std::unexpected(row.error());
        shared = std::move(*own);
    }
    std::optional<RowsFrom> changed =
        keep_rows && text && whole.editable ? rows_from_first_change(whole, runs, *text, style) : std::nullopt;
    // A row centred on its column (a title whose logo sets its first word in another face
    // than the next) has no heading run in to it: it is set again whole, on its axis.
    const auto centred_row = [&] {
        if (whole.rows.size() != 1 || whole.runs.empty() || whole.runs.front() >= runs.size()) return false;
        const detail::UprightParagraph along = detail::upright_paragraph(whole, runs);
        const double size = runs[whole.runs.front()].size;
        return detail::centred_in_text_column(along.paragraph, along.runs, size);
    };
    const std::vector<std::size_t> heading = keep_rows && text && whole.editable && !centred_row()
                                                 ? detail::run_in_heading_runs(runs, whole)
                                                 : std::vector<std::size_t>{};
    if (keep_rows && text && whole.editable) {
        // Rows set again that hold a piece of a heading run in to the text go on after it.
        const bool heading_set_again = !changed || std::ranges::any_of(heading, [&](std::size_t run) {
            return std::ranges::find(changed->paragraph.runs, run) != changed->paragraph.runs.end();
        });
        if (heading_set_again)
            if (std::optional<RowsFrom> after = rows_after_heading(whole, runs, heading, *text, style))
                changed = std::move(after);
    }
    // A block of code set again from its first change keeps each row's break only as a
    // block: its last row alone is set again with the rest of the block.
    if (changed && changed->paragraph.rows.size() < 2 && detail::set_as_code(runs, whole)) changed.reset();
    const Paragraph& paragraph = changed ? changed->paragraph : whole;
    const std::optional<std::string_view> whole_text = text;
    if (changed) text = changed->text;
    if (drawn_in_different_layers(reading->operations, runs, paragraph.runs))
        return edit_failure("the paragraph's rows are drawn in different layers; rewriting them together would move "
                            "text of one layer into another");
    if (drawn_in_hidden_layer(document, *reading, runs, paragraph.runs))
        return edit_failure("the paragraph is drawn in a layer that is off; rewritten, it would be set again as shown "
                            "text over a cover, so turn the layer on to edit it");
    // Rewritten, the glyphs its fonts give no text for would be lost.
    if (!paragraph.editable)
        return edit_failure("the paragraph has letters its font gives no text for; rewriting it would lose them");
    // A row set flush right keeps its right end (an entry of a table of contents, or a row of
    // table cells, keeps its pieces where they stand: their own writers set them). Only a
    // paragraph of one row is such a row: the last row of a longer one, set again alone
    // after the rows kept above it, runs to the column's edge as the rows above do, and
    // the flush-right writer sets the whole paragraph it names again.
    const bool plain_row = !changed && paragraph.rows.size() == 1 &&
                           !pieces_set_apart(paragraph, paragraph.rows.front(), runs) &&
                           !detail::contents_entry_text(paragraph.text) && !upright_cell_row(paragraph, runs);
    if (style.empty() && text && *text != paragraph.text && part_cells && plain_row && !paragraph.frame &&
        !paragraph.invisible)
        if (const std::optional<detail::RowEnd> start = detail::flush_right_row_start(paragraph, runs))
            return rewrite_flush_right(document, page, paragraph_index, paragraph, *text, *start, faces, keep_rows);
    if (auto checked = check_frame(style.frame); !checked) return std::unexpected(checked.error());
    if (auto checked = check_style_numbers(style); !checked) return std::unexpected(checked.error());

    ParagraphStyle params = style;
    if (!params.width && paragraph.frame) params.width = paragraph.frame->x1 - paragraph.frame->x0;
    std::vector<TextRun> sources;
    for (std::size_t index : paragraph.runs)
        if (index < runs.size()) sources.push_back(runs[index]);
    if (sources.empty()) return edit_failure("the paragraph has no source runs");
    const TextRun& first = sources.front();

    cos::Dictionary fonts = reading->fonts;
    const bool full_face = std::ranges::any_of(fonts, [](const cos::DictEntry& e) { return e.first.starts_with(kFullFacePrefix); });
    const std::string chosen_text = text ? std::string(*text) : paragraph.text;
    bool hebrew = false;
    base::for_each_utf8(chosen_text, [&](char32_t c) { hebrew = hebrew || is_hebrew(c); });
    if (hebrew && (!style.ranges.empty() || style.font_resource))
        return edit_failure(
            "formatting part of right-to-left (Hebrew) text, or choosing a document font for it, isn't supported yet");
    detail::SingleStyleInput in;
    in.text = single_spaced(chosen_text);
    std::optional<fonts::PdfFont> source =
        first.state.font ? load_source_font(document, fonts.get(*first.state.font)) : std::nullopt;
    // A character the paragraph draws with a code of the page's own choice is written
    // with that code again.
    if (source) {
        detail::PageCodes codes = detail::page_codes(document, *reading, sources);
        if (const auto own = codes.find(*first.state.font); own != codes.end()) source->page_codes = std::move(own->second);
    }
    if (source && !params.standard_face && !params.bold) {
        const bool visual = source->legacy_indic || first.indic;
        in.source_used = source_font_can_show(*source, visual ? indic_logical_to_visual(in.text) : in.text);
    }
    const bool source_lacks_letters = source && !params.standard_face && !params.bold && !in.source_used;
    // The rows set again go to the writer the whole paragraph would go to.
    std::vector<TextRun> whole_sources;
    for (std::size_t index : whole.runs)
        if (index < runs.size()) whole_sources.push_back(runs[index]);
    const bool raised = std::ranges::any_of(
        whole.runs, [&](std::size_t i) { return i < risen.rises.size() && !risen.rises[i].empty(); });
    const bool keeps_breaks =
        !params.width && !params.alignment &&
        !kept_row_breaks(whole, whole_text ? *whole_text : whole.text, rows_ended_early(whole, runs),
                         detail::set_as_code(runs, whole) ? BreaksKept::WithTheirSpace : BreaksKept::WithTheTextAround)
             .empty();
    // Only the styled writer sets centred rows on their axis again, a row of its own
    // centred in the text's column too (a short caption); they are judged along their
    // baseline, as that writer lays them out (a turned page's author rows).
    const detail::UprightParagraph along = detail::upright_paragraph(whole, runs);
    const double size = whole_sources.front().size;
    // A heading whose second row hangs under its title is set from its left edge.
    const bool centred = !params.width && !params.alignment && !detail::hanging_heading_edge(runs, whole) &&
                         (detail::centred_rows(along.paragraph, along.runs, size) ||
                          detail::centred_in_text_column(along.paragraph, along.runs, size));
    // A row of table cells keeps every cell but the changed one as it was, in its own fonts
    // (a row of invisible text, a scan's, is set again as a line under its cover).
    const bool one_row = !changed && !paragraph.invisible && paragraph.rows.size() == 1 &&
                         detail::same_angle(paragraph.angle, 0);
    const bool cell_row = one_row && upright_cell_row(paragraph, runs);
    // Words of one of its cells may take a face or a size; the whole row takes no style.
    ParagraphStyle beyond_ranges = style;
    beyond_ranges.ranges.clear();
    if (cell_row && !beyond_ranges.empty())
        return edit_failure("a style can't be given to a row of table cells; rewrite its cells without one");
    // Set again as running text, an entry of a table of contents would lose its number's
    // place, its title's start, its leaders and its page number's place; a move alone
    // goes to the cell writer, which takes its number, title, leaders and page number along
    // as they stand.
    const bool entry = one_row && (restyles(style) || places_anew(style)) &&
                       contents_entry_row(document, *reading, paragraph, runs, sources);
    if (entry && restyles(style))
        return edit_failure("a style can't be given to an entry of a table of contents; rewrite its title without one");
    constexpr double kNarrowed = 0.5;  // points: the rounding of a frame drawn on the screen
    if (entry && params.width && *params.width < paragraph.bbox.x1 - paragraph.bbox.x0 - kNarrowed)
        return edit_failure("an entry of a table of contents keeps its width, its dots leading to its page number; "
                            "move it without narrowing it");
    const bool cell_styles = beyond_ranges.empty() && std::ranges::all_of(style.ranges, face_or_size_only);
    std::optional<std::string> cell_face;  // a system face the cell writer brought in
    // A cell cut out of the strings it shares with other cells is set by the cell writer,
    // within its column's rules.
    const bool cut_out = !shared.empty();
    auto cells = cell_row || (one_row && cell_styles) || entry
                     ? kept_cells(document, *reading, paragraph, runs, sources, params, chosen_text,
                                  cell_row || cut_out || detail::contents_entry_text(paragraph.text), fonts, cell_face,
                                  shared)
                     : EditResult<std::optional<OperationList>>(std::nullopt);
    if (!cells) return std::unexpected(cells.error());
    if (cut_out && !*cells) return edit_failure(std::string(detail::kSharedOperationReason));
    if (entry && !*cells) {
        if (chosen_text != paragraph.text || !params.offset)
            return edit_failure("this entry of a table of contents can't be set again with its dots and page number "
                                "kept beside its title; move it without changing it");
        if (auto moved = move_as_it_is(document, page, sources, *params.offset); !moved)
            return std::unexpected(moved.error());
        return std::optional<std::string>();
    }
    if (!*cells && cell_face) {  // a face brought in for a row the cell writer does not write
        fonts = reading->fonts;
        cell_face.reset();
    }
    if (cell_row && !style.ranges.empty() && !*cells)
        return edit_failure("a style can't be given to this row of table cells; rewrite its cells without one");
    // Only the styled writer keeps justified rows at their left edges and flush, their
    // spaces closed up as far as the page set them: rows flush between the first and
    // the last, two rows both flush (the page's paragraph goes on under them), or two rows
    // the first of which ends at the edge of the page's column.
    const bool two_flush = along.paragraph.rows.size() == 2 &&
                           ((detail::row_ends_flush(along.paragraph, along.runs, 0) &&
                             detail::row_ends_flush(along.paragraph, along.runs, 1)) ||
                            detail::first_of_two_rows_at_column_edge(along.paragraph, along.runs));
    const bool justified = !params.width && !params.alignment &&
                           (two_flush ||
                            (detail::rows_set_flush(along.paragraph, along.runs, 1) &&
                             !detail::widest_row_alone_at_edge(along.paragraph, along.runs)));
    // Only the styled writer starts a list item's rows after the first at the edge of its
    // text, right of the label hanging left of them, and a tagged paragraph's too.
    const bool hanging = detail::hanging_item_edge(runs, whole) || detail::tagged_row_edge(runs, whole);
    // Only the styled writer starts the rows under an indented first row at their own edge,
    // where the single-style writer starts every row at the first one's.
    const bool indented = !params.width && !params.alignment && first_row_indented(along.paragraph, along.runs);
    if (!*cells && choose_writer(whole, whole_sources, whole_text, style, hebrew, full_face, source_lacks_letters,
                                   raised, keeps_breaks || centred || justified || hanging || indented) ==
                       Writer::Styled) {
        const std::vector<TextRun> spaced =
            spacing_varies(whole_sources, reading->operations) ? with_own_spacing(runs, whole) : std::vector<TextRun>();
        const std::span<const TextRun> written = spaced.empty() ? std::span<const TextRun>(runs) : spaced;
        if (!changed)
            return detail::write_styled_paragraph_with_rises(document, page, paragraph, written, risen.rises, text, params);
        detail::ContinuedRows continued;
        continued.carried = changed->heading;
        continued.ragged = detail::rows_set_ragged(whole, runs);
        continued.centred = centred;
        continued.longer = &whole;
        continued.widest_alone = detail::widest_row_alone_at_edge(whole, runs);
        auto note = detail::write_styled_paragraph_with_rises(document, page, paragraph, written, risen.rises, text,
                                                              params, &continued);
        if (!note || !continued.outgrown) return note;
        // Rows under a heading run in to the text that outgrow their place are set again
        // from where the heading ends, the heading kept as it is.
        if (changed->heading.empty() && whole_text)
            if (const std::optional<RowsFrom> after = rows_after_heading(whole, runs, heading, *whole_text, style)) {
                detail::ContinuedRows grown;
                grown.carried = after->heading;
                grown.centred = centred;
                grown.longer = &whole;
                note = detail::write_styled_paragraph_with_rises(document, page, after->paragraph, written, risen.rises,
                                                                 after->text, params, &grown);
                if (!note || !grown.outgrown) return note;
            }
        return detail::write_styled_paragraph_with_rises(document, page, whole, written, risen.rises, whole_text, params);
    }
    if (changed) return rewrite_rows(document, page, paragraph_index, whole_text, style, faces, false, part_cells, only_row);

    if (!first.state.font) return edit_failure("the paragraph has no font");
    in.scale = first.scale > 1e-6 ? first.scale : 1e-6;
    in.old_size = first.state.font_size;
    // A size is the font's em: the page's font may count its glyphs in other units.
    const double page_em = source ? source->em : 1.0;
    in.size = params.font_size ? std::max(*params.font_size / in.scale, 0.1) / page_em : first.state.font_size;
    in.style = first.state;
    in.leading_moved_lines = paragraph.rows.size() == 1 && leading_moved_lines(first, reading->operations);
    if (source) in.source = &*source;
    // A font without a space of its own sets its spaces as wide as the page's rows set
    // them at their natural width (a row of its own) or as the paragraph's rows set them.
    const auto natural = [&] { return detail::natural_space_advance(document, *reading, runs, first.resource); };
    const detail::NaturalSpace first_space =
        paragraph.rows.size() == 1 ? detail::NaturalSpace::BeforeTheRuns : detail::NaturalSpace::BeforeTheTaken;
    in.space_advance =
        source ? detail::written_space_advance(document, fonts, *source, sources, first.resource, natural, first_space)
               : 0.33;
    if (spacing_varies(sources, reading->operations) || spaces_set_narrower(sources, in.space_advance))
        in.style.word_spacing = in.style.char_spacing = 0;
    if (params.letter_spacing) in.style.char_spacing = *params.letter_spacing / in.scale;
    if (params.horizontal_scaling) in.style.horizontal_scaling = std::clamp(*params.horizontal_scaling / 100, 0.1, 10.0);
    in.bold = params.bold ? *params.bold : params.standard_face ? params.standard_face->bold : paragraph.bold;
    in.italic = params.standard_face ? params.standard_face->italic : paragraph.italic;
    in.family = params.standard_face ? params.standard_face->family : font_family_class(paragraph.base_font);

    if (auto moved = set_move(in, params, first.ctm); !moved) return std::unexpected(moved.error());
    in.box = paragraph.bbox;
    for (const TextRun& run : sources) in.source_runs.push_back(&run);
    if (paragraph.rows.size() == 1 && detail::same_angle(paragraph.angle, 0)) {
        const std::vector<detail::CellGlyph> glyphs =
            row_glyphs(document, *reading, detail::placed_operations(document, *reading), sources);
        in.number_white = detail::white_after_number(glyphs, std::max(first.size, 1.0));
        // A row of its own set again in its own face and size keeps the white the page set
        // between the words it keeps (TeX's spaces are the face's, wider after a sentence).
        if (in.source_used && !params.font_size && !params.letter_spacing && !params.horizontal_scaling &&
            !params.width && !params.alignment)
            in.kept_gaps = detail::kept_row_gaps(glyphs, std::max(first.size, 1.0), paragraph.text, in.text,
                                                 in.number_white.has_value());
    }
    // Set again in its own face and size, the words the new text keeps keep the white the
    // page set between their letters.
    if (in.source_used && !params.font_size && !params.letter_spacing && !params.horizontal_scaling &&
        detail::same_angle(paragraph.angle, 0))
        in.page_words = page_drawn_words(document, *reading, paragraph, runs);
    // A heading of one row left where it is runs on along its line as far as its column goes.
    if (in.number_white && !params.offset && !params.width && !params.alignment)
        if (const std::optional<detail::RowEnd> end = detail::row_end_on_right(paragraph, runs))
            in.heading_end = detail::SingleStyleInput::HeadingEnd{end->x, detail::heading_overrun(*end)};
    in.crop = content::page_crop_box(reading->page.dict, document);
    in.params = params;
    const bool right_to_left = text_base_direction(in.text);
    // A row of its own left where it is keeps clear of the text and glyphs beside it on its
    // line, as a table's cell does.
    if (one_row && !*cells && !in.heading_end && !params.offset && !params.width && !params.alignment && !right_to_left)
        in.row_room = detail::room_on_line(document, *reading, sources);
    // A row of its own that grows past its line wraps where the justified column it stands
    // in ends, as the other rows there do, not at the paper's edge; a page that shows no
    // such column leaves it the paper's room.
    if (paragraph.rows.size() == 1 && detail::same_angle(paragraph.angle, 0) && !*cells && !in.heading_end &&
        !params.offset && !params.width && !right_to_left)
        if (const std::optional<double> column = detail::justified_column_edge(paragraph, runs, first.size))
            in.column_right = std::max(paragraph.bbox.x1, *column);
    if (auto width = detail::paragraph_line_width(in, right_to_left && !params.width && sources.size() == 1); !width)
        return std::unexpected(width.error());
    auto cover = paragraph_cover_operations(paragraph, runs, params, first.ctm);
    if (!cover) return std::unexpected(cover.error());
    in.cover = std::move(*cover);

    std::optional<std::string> note = cell_face;
    std::optional<FallbackFonts> fallback;
    const bool own_font = in.source_used || cells->has_value();
    auto system = own_font ? EditResult<std::optional<detail::EmbeddedSystemFace>>()
                           : detail::embed_system_face_for_text(document, fonts,
                                                                standard_font_name(in.family, in.bold, in.italic),
                                                                in.bold, in.italic, in.text);
    if (!system) return std::unexpected(system.error());
    if (!own_font) {
        // Written in a face of its own, the text keeps the page's size in that face's units.
        in.size *= page_em;
        in.old_size *= page_em;
    }
    if (own_font) {
        in.starting_font = *first.state.font;
    } else if (*system) {
        in.kept_gaps.clear();  // measured with the page's face, not this one
        in.page_words.clear();
        // Written as in a font of the page's own: the face's codes, measured by its widths.
        in.source = &(*system)->font;
        in.source_used = true;
        in.space_advance = space_advance(document, fonts, (*system)->font);
        in.starting_font = (*system)->resource;
        note = (*system)->postscript_name;
    } else if (needs_fallback_font(in.text)) {
        auto built = build_fallback_fonts(document, fonts, in.text, in.family == StandardFamily::Times, in.bold,
                                          kFallbackCodeLimit, faces);
        if (!built) return std::unexpected(built.error());
        if (built->resources.empty()) return std::unexpected(japanese_fallback_missing());
        fallback = std::move(*built);
        note = fallback->family + " Type3";
        in.starting_font = fallback->resources.front();
        in.encoder.fallback = &*fallback;
    } else {
        const std::string bytes = fonts::encode_win_ansi(in.text);
        const std::string_view postscript = standard_font_name(in.family, in.bold, in.italic);
        if (loses_characters_in_win_ansi(in.text, bytes))
            return edit_failure("\"" + in.text + "\" has characters neither " + paragraph.base_font + " nor " +
                                std::string(postscript) + " can show");
        in.encoder.standard_resource = add_standard_font(fonts, postscript, params.standard_face.has_value());
        in.starting_font = in.encoder.standard_resource;
        if (!params.standard_face) note = std::string(postscript);
    }

    auto written = *cells ? EditResult<OperationList>(std::move(**cells)) : detail::single_style_operations(in);
    if (!written) return std::unexpected(written.error());
    if (auto framed = write_text_frame(*written, paragraph, params, first.ctm); !framed)
        return std::unexpected(framed.error());
    auto cut = cut_strings(document, *reading, shared);
    if (!cut) return std::unexpected(cut.error());
    // A paragraph the page paints a box under part of goes in front of the rest of the page.
    const bool in_front = cut->empty() && !paragraph.invisible && detail::paints_under_later_glyphs(document, *reading, sources);
    auto contents = in_front ? placed_in_front(document, *reading, runs, sources, *written)
                             : placed_where_it_began(document, *reading, runs, sources, std::move(*written), std::move(*cut));
    if (!contents) return std::unexpected(contents.error());
    std::optional<cos::Dictionary> resources;
    if (!own_font || cell_face) {
        resources = reading->resources;
        resources->set("Font", Object::from_dictionary(std::move(fonts)));
    }
    if (auto stored = store_page_contents(document, reading->page.id, std::move(*contents), resources ? &*resources : nullptr);
        !stored)
        return std::unexpected(stored.error());
    return note;
}

}  // namespace

std::optional<detail::RowRoom> detail::room_on_line(const cos::Document& document, const PageReading& reading,
                                                    std::span<const TextRun> sources) {
    const std::vector<TextOperation> placed = placed_operations(document, reading);
    const std::vector<CellGlyph> glyphs = row_glyphs(document, reading, placed, sources);
    if (glyphs.empty()) return std::nullopt;
    const BesideRow beside = beside_the_row(placed, glyphs, sources, std::max(sources.front().size, 1.0));
    const CellGlyph& last = glyphs.back();
    const double space = last.space_advance * last.glyph.size;
    const double text = beside.on_line.right - space, glyph = beside.reaching.right;
    const double bound = std::min(text, glyph);
    if (!std::isfinite(bound)) return std::nullopt;
    const auto number = [](double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.1f", v);
        return std::string(out);
    };
    const double start = glyphs.front().glyph.origin.x, end = last.glyph.origin.x + last.glyph.width;
    return RowRoom{std::max(bound, end) - start, glyph <= text ? "the glyph hanging into it at " + number(glyph)
                                                               : "the text beside it at " + number(beside.on_line.right)};
}

EditResult<std::optional<std::string>> rewrite_paragraph(cos::Document& document, std::uint64_t page,
                                                         std::uint64_t paragraph_index,
                                                         std::optional<std::string_view> text,
                                                         const ParagraphStyle& style, const FallbackFaces& faces) {
    return rewrite_rows(document, page, paragraph_index, text, style, faces, true, true);
}

}  // namespace zantorel::edit

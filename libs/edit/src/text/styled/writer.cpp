// The styled paragraph writer: the replacement text cut into pieces of restyled
// runs, a font found for every character, the lines broken and placed, and the new
// block put where the old paragraph stood or, when it grew, in front of the page.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <cstdio>
#include <set>

#include "../../added/scripts.hpp"
#include "../reading.hpp"
#include "../single_style.hpp"
#include "../text_edits.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/fonts/system_fonts.hpp"
#include "zantorel/fonts/type0.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit {

namespace {

using content::number_object;
using content::Operation;
using cos::Object;

constexpr std::size_t kMaxStyleRanges = 1024;
constexpr std::size_t kMaxFontMapEntries = 256;
constexpr std::size_t kMaxFallbackGlyphs = 240;
constexpr std::string_view kRangeMessage =
    "text style ranges must be disjoint UTF-8 boundaries with finite formatting (at most 1024 ranges)";
constexpr std::string_view kMixedContextual =
    "contextual/bidi text across font or style boundaries needs a uniform full-face row; mixed contextual runs are "
    "not yet supported";

Operation numbers(std::string_view op, std::initializer_list<double> values) {
    std::vector<Object> operands;
    for (double v : values) operands.push_back(number_object(v));
    return Operation(op, std::move(operands));
}

Operation matrix_operation(std::string_view op, const geom::Matrix& m) {
    const auto operands = matrix_operands(m);
    return Operation(op, std::vector<Object>(operands.begin(), operands.end()));
}

bool is_utf8_boundary(std::string_view text, std::size_t at) {
    return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

bool finite_colour(const Rgb& c) {
    return std::ranges::all_of(c, [](double v) { return std::isfinite(v) && v >= 0 && v <= 1.0; });
}

EditResult<std::vector<StyleRange>> checked_ranges(std::string_view text, std::vector<StyleRange> ranges) {
    if (ranges.size() > kMaxStyleRanges) return edit_failure(std::string(kRangeMessage));
    std::ranges::stable_sort(ranges, {}, &StyleRange::start);
    std::size_t previous_end = 0;
    for (const StyleRange& r : ranges) {
        const bool ok = r.start < r.end && r.end <= text.size() && is_utf8_boundary(text, r.start) &&
                        is_utf8_boundary(text, r.end) &&
                        (!r.font_size || (std::isfinite(*r.font_size) && *r.font_size > 0 && *r.font_size <= 14400)) &&
                        (!r.letter_spacing || std::isfinite(*r.letter_spacing)) &&
                        (!r.horizontal_scaling || std::isfinite(*r.horizontal_scaling)) &&
                        (!r.colour || finite_colour(*r.colour));
        if (!ok || r.start < previous_end) return edit_failure(std::string(kRangeMessage));
        previous_end = r.end;
    }
    return ranges;
}

EditResult<void> check_paragraph_numbers(const ParagraphStyle& style) {
    const auto finite = [](const std::optional<double>& v) { return !v || std::isfinite(*v); };
    const bool colour_ok = !style.colour || std::ranges::all_of(*style.colour, [](double v) { return std::isfinite(v); });
    if (!finite(style.font_size) || !finite(style.line_spacing) || !finite(style.letter_spacing) ||
        !finite(style.horizontal_scaling) || !finite(style.width) || !colour_ok)
        return edit_failure("the paragraph's formatting must use finite numbers");
    if (style.offset && (!std::isfinite(style.offset->x) || !std::isfinite(style.offset->y)))
        return edit_failure("the paragraph's position and width must be finite");
    return {};
}

std::string hyphenless(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-') out += c;
    return out;
}

std::string after_subset_prefix(std::string_view name) {
    const std::size_t plus = name.rfind('+');
    return std::string(plus == std::string_view::npos ? name : name.substr(plus + 1));
}

std::string code_point(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

std::string utf8_of(char32_t c) {
    std::string out;
    base::append_utf8(out, c);
    return out;
}

// The code the font writes the character with, where it writes it with one.
std::optional<std::uint32_t> written_code(const fonts::PdfFont& font, char32_t c) {
    const std::optional<base::ByteVec> bytes = font.encode_text(std::u32string_view(&c, 1));
    if (!bytes) return std::nullopt;
    const std::vector<fonts::CharCode> codes = font.split_codes(*bytes);
    return codes.size() == 1 ? std::optional(codes.front().code) : std::nullopt;
}

bool can_show(const fonts::PdfFont& font, char32_t c) { return c == U' ' || source_font_can_show(font, utf8_of(c)); }

std::string text_of(std::span<const GlyphItem> items);

// The words of the items [segment.first, segment.second), each by its items [from, to).
std::vector<std::pair<std::size_t, std::size_t>> item_words(std::span<const GlyphItem> items,
                                                            std::pair<std::size_t, std::size_t> segment) {
    std::vector<std::pair<std::size_t, std::size_t>> words;
    for (std::size_t i = segment.first; i < segment.second; ++i) {
        if (base::is_white_space(items[i].c)) continue;
        if (words.empty() || words.back().second != i) words.emplace_back(i, i);
        words.back().second = i + 1;
    }
    return words;
}

std::vector<std::string> words_text(std::span<const GlyphItem> items,
                                    std::span<const std::pair<std::size_t, std::size_t>> words) {
    std::vector<std::string> out;
    for (const auto& [from, to] : words) out.push_back(text_of(items.subspan(from, to - from)));
    return out;
}

using detail::kept_ends;

using detail::glyphs_by_words;

// The shows of items of one font written at size `size` in `state`: one array where an
// item is widened or narrowed (GlyphItem::widen), that a move inside it as TeX's own kerns
// are (`widening`: user space along the line per unit of text space), so that a reader
// takes the line for one piece still.
EditResult<OperationList> widened_shows(const fonts::PdfFont& font, std::span<const GlyphItem> items, double size,
                                        double space, const TextState& state, double widening,
                                        std::span<const AccentPlace> accent_places) {
    // The text between two widened items, each letter the page drew with a code of its
    // own (GlyphItem::code) a part of its own.
    struct Part {
        std::string text;
        double before = 0;
        std::optional<std::uint32_t> code = std::nullopt;
    };
    std::vector<Part> parts{{}};
    for (const GlyphItem& item : items) {
        if (item.code && !item.accent) {
            parts.push_back({"", 0, item.code});
            base::append_utf8(parts.back().text, item.c);
            parts.push_back({});
        } else {
            base::append_utf8(parts.back().text, item.accent ? item.accent->letter : item.c);
        }
        if (item.widen != 0) parts.push_back({"", item.widen});
    }
    OperationList out;
    cos::Array shown;
    bool shows_alone = true;
    for (const auto& [text, before, code] : parts) {
        if (before != 0) {
            const double move = -before * 1000 / (std::max(size, 1e-6) * widening);
            shown.push_back(number_object(move));
            out.push_back(Operation("TJ", {cos::Object::array(cos::Array{number_object(move)})}));
        }
        if (text.empty()) continue;
        auto shows = code ? EditResult<OperationList>(OperationList{Operation(
                                "Tj", {content::literal_string(base::as_chars(font.code_bytes(*code)))})})
                          : encode_in_source_font(font, text, size, space, state.char_spacing, state.word_spacing,
                                                  state.rise, accent_places);
        if (!shows) return std::unexpected(shows.error());
        for (const Operation& op : *shows) shows_alone = detail::append_shown(shown, op) && shows_alone;
        out.insert(out.end(), shows->begin(), shows->end());
    }
    if (parts.size() == 1 || !shows_alone) return out;
    return OperationList{Operation("TJ", {cos::Object::array(std::move(shown))})};
}

// The factor TeX's space factor (over 1000) gives a space after the mark ending the word
// `before` on a page that does not set its spaces all alike: 3 after a sentence's end
// (. ? !), 2 after a colon, 1.5 after a semicolon, 1.25 after a comma, else 1. Closing
// brackets and quotes after the mark pass it on.
double mark_factor(std::u32string_view before) {
    const auto closing = [](char32_t c) {
        return c == U')' || c == U']' || c == U'}' || c == U'\'' || c == U'"' || c == U'\u2019' || c == U'\u201D';
    };
    while (!before.empty() && closing(before.back())) before.remove_suffix(1);
    if (before.empty()) return 1;
    switch (before.back()) {
        case U'.': case U'?': case U'!': return 3;
        case U':': return 2;
        case U';': return 1.5;
        case U',': return 1.25;
        default: return 1;
    }
}

// The same, but a mark after a capital letter (an initial, "DVI.") keeps a word space, as
// TeX's capitals have a factor just under 1.
double space_factor_after(std::u32string_view before) {
    const double factor = mark_factor(before);
    while (!before.empty() && mark_factor(before) == factor && factor != 1) before.remove_suffix(1);
    const char32_t letter = before.empty() ? 0 : before.back();
    const bool capital = (letter >= U'A' && letter <= U'Z') || (letter >= 0xC0 && letter <= 0xDE && letter != 0xD7);
    return capital ? 1 : factor;
}

// Whether a line's spaces take more than their width or close up.
enum class Stretching : std::uint8_t { Widening, Closing };

// Whether the item is a space a line's stretch widens: a space widened to a gap of the
// page keeps that gap, as does a space inside a formula, and the others take what the
// line lacks.
bool stretched_space(const GlyphItem& item) { return item.c == U' ' && !item.fixed && !(item.widen > 0); }

// TeX's demerits of a line whose spaces stretch or shrink by `ratio` of their stretch or
// shrink, ending at a break of `penalty`: its line penalty 10 and its badness, 100 times the
// cube of the ratio (at most 10000), squared, and the penalty squared.
double tex_demerits(double ratio, double penalty) {
    const double badness = std::min(100 * std::fabs(ratio * ratio * ratio), 10000.0);
    return (10 + badness) * (10 + badness) + penalty * penalty;
}

double stretched_spaces(std::span<const GlyphItem> items) {
    return static_cast<double>(std::ranges::count_if(items, stretched_space));
}

// Whether the item is a space widened to a gap of the page that it takes at least
// (GapTaken::AtLeast): it keeps that gap while the line's word spaces take less than its
// widening beyond their width, and is as wide as they are once they take more (write_chunk).
bool space_at_least(const GlyphItem& item) { return item.c == U' ' && !item.fixed && item.widen > 0; }

// Whether a line's spaces take the line's stretch unevenly: a space of a factor of its own
// (GlyphItem::factor) takes its share, a space kept at a gap of the page only what passes
// that gap.
bool stretches_unevenly(std::span<const GlyphItem> items) {
    return std::ranges::any_of(items, [](const GlyphItem& g) {
        return (stretched_space(g) && g.factor != 1) || space_at_least(g);
    });
}

struct MarkGap;

// A piece of the replacement text [start, end) and the run it is written in.
struct Piece {
    std::size_t start = 0, end = 0, run = 0;
};

// Everything one call works with; nothing survives it.
class StyledWriter {
public:
    StyledWriter(cos::Document& document, std::uint64_t page, const Paragraph& paragraph, std::span<const TextRun> runs,
                 std::span<const std::vector<detail::RunRise>> rises, const ParagraphStyle& style,
                 const geom::Matrix& turn, detail::ContinuedRows* continued)
        : document_(document), page_(page), paragraph_(paragraph), page_runs_(runs), page_rises_(rises), style_(style),
          turn_(turn), continued_(continued) {
        if (page_rises_.size() != page_runs_.size()) page_rises_ = {};
    }

    EditResult<std::optional<std::string>> run(std::optional<std::string_view> text);

private:
    bool carry_in_front();
    void keep_pieces_off_baseline();
    std::size_t page_run_of(std::size_t run) const;
    EditResult<void> keep_stacked_scripts();
    EditResult<void> make_pieces();
    EditResult<void> read_fonts();
    void load_into_map(const std::string& resource);
    std::optional<std::string> running_text_font_for(const TextRun& run, char32_t c);
    std::optional<std::string> system_face_for(const TextRun& run, char32_t c);
    std::optional<std::string> choose_system_face(const fonts::SystemFace& face, char32_t c);
    EditResult<void> embed_chosen_faces();
    EditResult<std::string> font_for(const Piece& piece, char32_t c, std::vector<std::size_t>& fallback_items,
                                     std::size_t item);
    const std::string& chosen_or_own_resource(const Piece& piece) const;
    std::optional<std::size_t> ligature_in_own_font(const Piece& piece, std::u32string_view text, std::size_t at) const;
    std::optional<DrawnAccent> accent_drawn_apart(const Piece& piece, char32_t c) const;
    std::vector<AccentPlace> page_accent_places(std::string_view resource) const;
    EditResult<std::string> accented_letter_font(const Piece& piece, std::u32string_view text, std::size_t at) const;
    double kern_before(std::size_t piece) const;
    EditResult<void> assign_fonts();
    // A row's words on the page, the gap after each but the last, and that gap again
    // where it is wide; where each word's glyphs begin along the row.
    struct RowGaps {
        std::vector<std::string> words;
        std::vector<double> gaps;
        std::vector<double> wide;
        std::vector<std::vector<double>> starts;
        double pitch = 0;  // the width of each of its glyphs where all are as wide (a typewriter face's)
    };
    std::vector<PlacedGlyph> row_glyphs(std::size_t row) const;
    std::vector<PlacedGlyph> glyphs_of_runs(std::span<const std::size_t> runs) const;
    RowGaps gaps_between(const std::vector<PlacedGlyph>& glyphs, std::vector<detail::CellWord> words) const;
    std::string_view row_text(std::size_t row) const;
    bool set_in_fixed_columns() const;
    RowGaps source_gaps(std::size_t row) const;
    std::optional<RowGaps> spelt_gaps(std::size_t row) const;
    std::vector<std::pair<std::size_t, std::size_t>> row_segments() const;
    // A line of the text written as one row of the page: the row, and its items [from, to).
    struct RowLine {
        std::size_t row = 0;
        std::pair<std::size_t, std::size_t> items;
    };
    std::vector<RowLine> lines_of_rows(std::span<const std::pair<std::size_t, std::size_t>> segments) const;
    std::vector<RowLine> rows_alone(const std::vector<bool>& which) const;
    std::vector<RowLine> rows_at_page_breaks(std::pair<std::size_t, std::size_t> segment, std::size_t first,
                                             std::size_t last) const;
    void find_feed_rows(const std::string& unbroken, std::span<const std::size_t> ended, BreaksKept kept);
    void keep_wide_gaps();
    void keep_rewrapped_centred_gaps();
    void keep_gaps_at_page_breaks();
    void keep_gaps_in(std::span<const RowLine> lines);
    std::vector<double> code_columns() const;
    void keep_code_column(const RowLine& line, const RowGaps& source, std::span<const double> columns);
    double comment_pitch(std::size_t row, const RowGaps& source) const;
    void keep_guard_comment(const RowLine& line, const RowGaps& source);
    // How a space set to a gap of the page takes it: as wide as the gap at least, or
    // exactly as wide.
    enum class GapTaken : std::uint8_t { AtLeast, Exactly };
    void keep_gaps_of(std::pair<std::size_t, std::size_t> segment, std::span<const std::string> old_words,
                      std::span<const double> old_gaps, GapTaken taken);
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> fed_row_segments_kept_word_by_word() const;
    void keep_ended_row_gaps();
    void keep_last_row_gaps();
    void keep_gaps_of_whole_rows();
    void keep_display_gaps();
    void keep_code_letters();
    struct ColumnSpread {
        double before = 0;
        std::vector<double> after;
    };
    std::optional<ColumnSpread> spread_in_columns(std::size_t from, std::u32string_view was,
                                                  std::span<const double> starts) const;
    void keep_label_gap();
    void keep_heading_gap();
    void keep_item_label_gaps();
    bool keep_number_gap();
    void keep_line_number_gaps();
    void widen_space_to(std::size_t from, std::size_t to, double kept, GapTaken taken = GapTaken::AtLeast);
    // What the page's rows show of TeX's wider white after a sentence's end: the face's
    // space and the white it adds to such a space, and the factor of each gap after a
    // mark the page set.
    struct SentenceSpacing {
        double space = 0;  // the face's space, user space at the paragraph's size
        double extra = 0;  // what TeX adds to it after a sentence's end
        // By the words either side, the factor the page gave the gap after a mark.
        std::map<std::pair<std::string, std::string>, double> set_as;
    };
    std::optional<SentenceSpacing> sentence_spacing() const;
    std::optional<double> shown_tex_space() const;
    void add_page_mark_gaps(std::vector<MarkGap>& gaps) const;
    void keep_sentence_spaces();
    void keep_natural_space(double face);
    double natural_extra(std::size_t line, double missing) const;
    EditResult<void> set_spaces_at_natural_width();
    void widen_spaces_to(double face);
    double factored_white(const GlyphItem& space, double word_extra) const;
    double word_extra_for(std::size_t line, double more) const;
    double spaces_take(std::size_t line, double word_extra) const;
    void set_shaped_lines_in_one_face(std::vector<std::size_t>& fallback_items);
    EditResult<void> make_fallback_glyphs(std::span<const std::size_t> fallback_items);
    double kerns_inside(std::size_t run) const;
    std::optional<double> glyphs_extent(std::size_t i) const;
    void fit_factors();
    std::vector<detail::DrawnWord> page_words() const;
    // The paragraph's words as the page drew them (page_words), the new text's words as
    // ranges of items, and the pairs of the two the texts share in order.
    struct SharedPageWords {
        std::vector<detail::DrawnWord> old_words;
        std::vector<std::pair<std::size_t, std::size_t>> new_words;
        std::vector<std::pair<std::size_t, std::size_t>> shared;
    };
    SharedPageWords shared_page_words() const;
    bool keeps_word_kerns() const;
    void keep_word_kerns();
    void keep_page_codes();
    // The hyphens that end the paragraph's rows on the page: by font, the code most of them
    // are drawn with where the font would write "-" with another, and by font and the
    // letter before them, the white the page set between that letter and its hyphen (a
    // kern of the face's pair) where it set one white throughout.
    struct BreakHyphens {
        std::map<std::string, std::uint32_t> code;
        std::map<std::pair<std::string, char32_t>, std::optional<double>> white;
    };
    const BreakHyphens& break_hyphens() const;
    mutable std::optional<BreakHyphens> break_hyphens_;
    void keep_formula_spaces();
    void write_word_spaces_in_text_face();
    void keep_gaps_beside_other_faces();
    bool in_formula_face(const GlyphItem& item) const;
    bool inside_formula(std::span<const GlyphItem> before, std::span<const GlyphItem> after) const;
    TextAlign detected_alignment() const;
    bool keeps_positions() const { return !style_.width && !style_.alignment; }
    // A centred paragraph set again where it stands keeps the white the page set between
    // the words its rows keep, and is centred again with it.
    bool keeps_centred_gaps() const { return keeps_positions() && alignment_ == TextAlign::Centre && !resized(); }
    bool keeps_page_gaps() const;
    bool widest_row_alone() const;
    using Side = detail::RowSide;
    bool other_text_beside(std::size_t row, Side side) const;
    void keep_shared_row(std::vector<std::size_t>& ended);
    double break_room(std::size_t line) const;
    // Where a row of a block of code, or a row its author ended, may run to on the right,
    // and the other text that stops it there (none where the text's right edge does).
    struct RowEnd {
        double x = 0;
        const TextRun* other = nullptr;
    };
    std::vector<RowEnd> row_ends() const;
    double text_right_edge() const;
    std::string code_row_overrun(std::size_t line) const;
    double centred_room() const;
    double right_edge(std::size_t line) const;
    // Where a flush row ending in a letter or a digit stops, on a page that hangs
    // punctuation into the margin (letter_edges).
    struct LetterEdges {
        double letters = 0;  // where most rows ending in a letter stop
        // Where the rows ending in a mark or a letter TeX hangs past that edge stop, by the
        // character and the resource of its face.
        std::map<std::pair<std::string, char32_t>, double> hung;
    };
    std::optional<LetterEdges> letter_edges() const;
    std::optional<std::size_t> source_row(std::size_t line) const;
    bool takes_word_spacing(const std::string& resource) const;
    bool laid_in_rows() const;
    bool may_close_up() const;
    std::optional<double> column_edge() const;
    std::vector<const TextRun*> runs_ending_past() const;
    bool ends_its_line(const TextRun& run) const;
    EditResult<std::optional<double>> single_line_room() const;
    EditResult<void> keeps_clear_of_its_line() const;
    bool stands_flush() const;
    bool runs_on_flush(std::size_t first) const;
    std::vector<std::size_t> rows_ended_early() const;
    bool ends_row_set_flush(std::size_t feed) const;
    double space_extra(std::size_t line, double missing, double cap,
                       Stretching stretching = Stretching::Widening) const;
    bool first_line_stands_apart() const;
    double line_extra(std::size_t line, double measured, double start) const;
    struct LineStretch {
        double word = 0;    // what each space takes beyond its own width
        double letter = 0;  // what each letter of the line's letter-spaced parts takes
    };
    LineStretch spread_stretch(std::size_t line, double word_extra) const;
    double source_gap(std::size_t row) const;
    double widest_source_gap() const;
    double middle_row_gap(std::size_t line) const;
    double widest_flush_gap() const;
    double closing_to_source(std::size_t line, double spaces, double count) const;
    bool goes_on_flush(std::size_t line) const;
    bool stretched_heading_row(std::size_t line) const;
    bool ends_at_column_edge() const;
    std::optional<double> title_gap() const;
    std::optional<std::string> numbered_row_heading() const;
    double source_stretch(std::size_t line) const;
    double space_widths(std::size_t line) const;
    double spaced_codes(std::size_t line, std::size_t k, std::size_t l) const;
    bool resized() const;
    std::size_t row_of_line(std::size_t line) const;
    bool display_row(std::size_t row) const;
    bool sets_display(std::size_t line) const;
    std::vector<std::size_t> items_of_text() const;
    bool finds_page_breaks() const;
    void find_hyphen_breaks();
    void find_page_breaks();
    std::optional<GlyphItem> hyphen_before(std::size_t item) const;
    void end_piece_with_hyphen(std::vector<GlyphItem>& piece, std::size_t item) const;
    // How lines are broken: each as full as its room allows, or at the page's own breaks
    // where the lines take the rows those breaks ended (see break_lines).
    enum class Filling : std::uint8_t { Greedy, AtThePagesBreaks };
    // The line being filled: how wide it is, and what its spaces that take word spacing
    // take and count.
    struct LineFill {
        double width = 0;
        double spaces = 0;
        double count = 0;
        double shrink = 0;   // what its spaces may close up by as TeX's do (space_shrink)
        double stretch = 0;  // what TeX's would stretch by at a stretch ratio of 1 (space_stretch)
    };
    double space_shrink(const GlyphItem& space) const;
    bool closing_from_face(std::size_t line, double missing);
    double space_stretch(const GlyphItem& space) const;
    double space_face(const GlyphItem& space) const;
    fonts::TexWordGlue glue_of(const GlyphItem& space) const;
    bool closes_up_for(const LineFill& fill, std::span<const GlyphItem> line, double width, double penalty = 0,
                       double more_demerits = 0) const;
    bool stood_on_the_lines_row(std::size_t item) const;
    bool page_shows_shrunk_rows() const;
    bool rows_reach_the_edge() const;
    mutable std::optional<bool> shrunk_rows_shown_;  // page_shows_shrunk_rows
    void mark_spaces_in_face();
    const TextRun& glue_run(const GlyphItem& space) const;
    const TextRun& text_face_run() const;
    std::optional<double> tex_space_ratio(const GlyphItem& space) const;
    double glue_share(const GlyphItem& space, double word_extra) const;
    bool line_takes_shares(std::size_t line, double word_extra) const;
    double share_in_line(std::size_t line, const GlyphItem& space, double word_extra) const;
    bool holds_to_page_break(std::size_t item) const;
    bool shrunk_on_page(std::size_t row) const;
    bool set_closer_than_the_face(std::size_t row) const;
    // Narrower than the face's space by this much of the size, a row's gaps were shrunk.
    static constexpr double kShrunkBy = 0.01;
    mutable std::map<std::size_t, bool> shrunk_rows_;  // shrunk_on_page, by row
    EditResult<std::optional<std::size_t>> hyphen_break_in(std::size_t i, std::size_t j, const LineFill& fill,
                                                           std::span<const GlyphItem> items, double whole, double room,
                                                           Filling filling) const;
    bool fills_its_row(const LineFill& fill) const;
    bool code_row_ended(std::size_t row) const;
    EditResult<void> fill_lines(Filling filling);
    EditResult<void> break_lines();
    EditResult<void> break_into_rows();
    EditResult<std::optional<double>> spaces_at_own_width(std::size_t line, double missing);
    EditResult<OperationList> block();
    // What one line being written holds open: its text object, which the plain chunks
    // share (so that a reader sees one line, not pieces drawn apart), and the chunks'
    // underlines, stroked once the text object is closed.
    struct LineWriting {
        OperationList& out;
        bool text_open = false;
        OperationList underlines{};
        void close_text() {
            if (text_open) out.emplace_back("ET");
            text_open = false;
            out.insert(out.end(), underlines.begin(), underlines.end());
            underlines.clear();
        }
    };
    EditResult<void> write_chunk(LineWriting& line_out, std::size_t line, std::size_t k, std::size_t l, double& x,
                                 double y, double letter_extra);
    EditResult<OperationList> accent_shows(const DrawnAccent& accent, const TextState& state,
                                           const geom::Matrix& letter) const;
    EditResult<std::optional<std::string>> place(OperationList written);
    AdvanceContext advance_context() const;
    const TextRun& run_at(std::size_t index) const { return index < runs_.size() ? runs_[index] : reference(); }
    const TextRun& reference() const { return runs_[paragraph_.runs.front()]; }
    double rise_of(std::size_t run) const {
        const auto found = rises_.find(run);
        return found == rises_.end() ? 0 : found->second;
    }
    const StyleRange* range_of(std::size_t run) const {
        const auto found = ranges_by_run_.find(run);
        return found == ranges_by_run_.end() ? nullptr : &found->second;
    }

    cos::Document& document_;
    std::uint64_t page_;
    const Paragraph& paragraph_;
    std::span<const TextRun> page_runs_;
    std::span<const std::vector<detail::RunRise>> page_rises_;
    ParagraphStyle style_;
    // The turn of user space that the runs and the paragraph are given in: the one that
    // brings the paragraph's baseline to point right.
    geom::Matrix turn_;
    // Set when the rows are the later ones of a paragraph whose earlier rows stay as they
    // are: the first row is a full row, neither indented nor a heading.
    detail::ContinuedRows* continued_ = nullptr;
    // The runs carried in front of the page with rows that outgrow the paragraph's: their
    // shows, the text object's operations that draw them again, and where that object begins.
    struct Carried {
        std::unordered_set<std::size_t> shows;
        OperationList operations;
        std::size_t from = 0;
    };
    std::optional<Carried> carried_;
    std::string text_;

    std::vector<TextRun> runs_;
    std::vector<Piece> pieces_;
    std::map<std::size_t, StyleRange> ranges_by_run_;
    std::map<std::size_t, bool> underline_by_run_;
    // The copies of runs that write a piece off its line's baseline, and how far above.
    std::map<std::size_t, double> rises_;
    // By offset of the text, the kern before the letter there that a stretch of its run
    // drawn off the baseline begins or ends with (map_text_to_rises).
    std::map<std::size_t, double> kerns_at_;
    std::map<std::size_t, std::size_t> copied_from_;  // by copy of a run in runs_, the page's run
    // A letter's scripts set one over the other, by the first run of the second script.
    std::map<std::size_t, detail::StackedScripts> stacked_;
    std::optional<detail::PageReading> reading_;
    cos::Dictionary fonts_;
    std::map<std::string, fonts::PdfFont> font_map_;
    std::map<std::string, std::string> full_faces_;
    // A system face chosen for letters the paragraph's fonts lack, embedded once the
    // letters are all known, so that only their glyphs go into the page.
    struct ChosenFace {
        detail::SystemFaceFile file;
        std::u32string characters;
    };
    std::map<std::string, ChosenFace> chosen_faces_;
    std::map<std::pair<std::string, char32_t>, std::string> fallbacks_;
    std::map<std::string, double, std::less<>> space_advances_;
    std::optional<std::string> substitute_;
    std::vector<GlyphItem> items_;
    std::map<std::size_t, double> fits_;
    double width_ = 0;
    TextAlign alignment_ = TextAlign::Left;
    bool flush_ = false;
    std::vector<std::vector<GlyphItem>> lines_;
    std::vector<bool> last_of_paragraph_;  // by line: it ends the text or a line feed ends it
    // The text is the paragraph's own with the line feeds of its rows (a restyle), and
    // the rows of those its author ended (rows_ended_early): the feeds of the others end
    // lines set flush as their rows were.
    bool source_rows_ = false;
    std::vector<std::size_t> ended_rows_;
    // The rows of those whose break the new text keeps, one a line feed of the text.
    std::vector<std::size_t> fed_rows_;
    bool display_gaps_ = false;  // the display the paragraph ends with keeps its gaps (keep_display_gaps)
    // The last row when the rest of its line belongs to other text (keep_shared_row), the
    // line feed of the text (counted from 0) kept before it, whether the line that feed
    // ends is set flush as the paragraph's others are, and the line written on that row.
    std::optional<std::size_t> shared_row_;
    std::optional<std::size_t> shared_break_;
    bool shared_break_flush_ = false;
    std::optional<std::size_t> shared_line_;
    std::optional<double> column_edge_;  // column_edge
    std::optional<LetterEdges> letter_edges_;  // letter_edges
    // A heading of one row, its number set apart: where it may run on to, and no further.
    std::optional<detail::RowEnd> heading_end_;
    bool code_ = false;  // a block of code, each row of which keeps its author's break
    std::vector<RowEnd> row_ends_;  // by row, when code_ or open_rows_ has one
    // The rows of ragged text their author ended whose breaks the new text keeps: their
    // lines have the room of the text they stand in (row_ends), as their author did.
    std::vector<std::size_t> open_rows_;
    // Rows set again in place and left aligned that keep their gaps (keeps_page_gaps), each
    // kept as a line of its own (ended by their author, or at the page's breaks): every gap
    // the page set between their words, narrower ones too, and the whites where one piece
    // of a word meets the next (an italic correction), are the page's; the words are the
    // text's, whatever white parts them.
    bool keeps_row_gaps_ = false;
    // Every row in a typewriter face (a block of code, or one row of it), or set in fixed
    // columns (fixed_columns_): its words and letters keep the places the page set them at.
    bool typewriter_ = false;
    // By row, whether it is set in a typewriter face and left where it stands (every row
    // of the paragraph where typewriter_ is set; a line of code in prose otherwise).
    std::vector<bool> typewriter_rows_;
    std::vector<bool> numbered_rows_;  // rows opening with a listing's line number (listing_number)
    // By line feed of the text, in order, the row of the page it ends (the line feed
    // after it in the paragraph's raw text, or the break after it kept); none for a line
    // feed of the text's own.
    std::vector<std::optional<std::size_t>> feed_rows_;
    // Every row set letter by letter in fixed columns, in any face (a listing's): its
    // words and letters keep their places too (typewriter_ is set with it).
    bool fixed_columns_ = false;
    // By row, how far the row's first letter moves from where the page set it.
    std::vector<double> row_leads_;
    bool shrink_ = false;    // the lines may close their spaces up as justified text does
    bool overfull_ = false;  // a line holds more than its room
    std::optional<double> first_line_room_;  // single_line_room
    // By item of the text where the second piece of a word begins that the page broke over
    // two rows with a hyphen, the row its first piece ended (find_hyphen_breaks).
    std::map<std::size_t, std::size_t> hyphen_breaks_;
    // By item of the text, a space that stands where the page broke after a row, that row
    // (find_page_breaks).
    std::map<std::size_t, std::size_t> page_breaks_;
    double word_extra_ = 0;                // what the line being written adds to each space
    std::optional<SentenceSpacing> sentences_;  // where the page sets sentences apart wider
    std::optional<double> natural_space_;       // keep_natural_space
    std::unique_ptr<SourceShaper> shaper_;
    std::map<std::pair<std::size_t, std::size_t>, std::pair<std::shared_ptr<const ShapedText>, std::string>> shaped_;
};

// The pieces a row sets above or below its baseline (a logo's raised or lowered letter,
// a superscript, a footnote mark) keep their height over the line they are written on.
// Only for text drawn upright: the rise is a height on the page.
void StyledWriter::keep_pieces_off_baseline() {
    for (const std::vector<std::size_t>& row : paragraph_.rows) {
        const std::size_t main = detail::row_main_run(row, page_runs_);
        if (main >= page_runs_.size()) continue;
        const TextRun& line = page_runs_[main];
        if (!detail::drawn_upright(line)) continue;
        for (std::size_t index : row) {
            if (index >= page_runs_.size()) continue;
            const TextRun& piece = page_runs_[index];
            const double rise = piece.baseline - line.baseline;
            const bool off = detail::set_off_line(line, piece) || detail::letter_off_line(line, piece) ||
                             detail::operator_on_axis(line, piece);
            if (index != main && off && std::fabs(rise) > 1e-3) rises_[index] = rise;
        }
        // A letter's stacked scripts keep their heights over it, the superscript raised
        // higher than a lone one.
        for (detail::StackedScripts& pair : detail::stacked_scripts(page_runs_, row)) {
            for (const auto* part : {&pair.first, &pair.second})
                for (std::size_t index : *part)
                    if (const double rise = page_runs_[index].baseline - line.baseline; index != main && std::fabs(rise) > 1e-3)
                        rises_[index] = rise;
            const std::size_t second = pair.second.front();
            stacked_.emplace(second, std::move(pair));
        }
    }
}

// The page's run the writer's run `run` is, or was copied from.
std::size_t StyledWriter::page_run_of(std::size_t run) const {
    const auto copy = copied_from_.find(run);
    return copy == copied_from_.end() ? run : copy->second;
}

// A letter's second script, which the page drew back at the letter's end under (or over)
// the first, is drawn there again: the pen goes back over the first script as the new
// text sets it, to where that starts, and on by as much as the page set the second right
// of it (the first may stand off by the letter's slant). What follows the pair starts past
// the wider of the two, as far as the page set it past them; a first script written wider
// or narrower moves it so.
EditResult<void> StyledWriter::keep_stacked_scripts() {
    if (stacked_.empty()) return {};
    const AdvanceContext context = advance_context();
    const auto in = [&](std::span<const std::size_t> runs, std::size_t item) {
        return items_[item].c != U'\n' && std::ranges::find(runs, page_run_of(items_[item].run)) != runs.end();
    };
    for (std::size_t t = 1; t < items_.size(); ++t) {
        const auto found = stacked_.find(page_run_of(items_[t].run));
        if (found == stacked_.end() || page_run_of(items_[t - 1].run) == found->first) continue;
        const detail::StackedScripts& pair = found->second;
        std::size_t f = t;
        while (f > 0 && in(pair.first, f - 1)) --f;
        if (f == t) continue;
        std::size_t u = t;
        while (u < items_.size() && in(pair.second, u) && !base::is_white_space(items_[u].c)) ++u;
        // How far the pen goes over the items, and how far their glyphs reach: a kept
        // word's last letter carries the white the page set after it.
        const auto extent = [&](std::size_t from, std::size_t to) -> EditResult<std::pair<double, double>> {
            auto pen = measure_glyph_items(context, *shaper_, std::span(items_).subspan(from, to - from));
            if (!pen) return std::unexpected(pen.error());
            std::vector<GlyphItem> inked(items_.begin() + static_cast<std::ptrdiff_t>(from),
                                         items_.begin() + static_cast<std::ptrdiff_t>(to));
            inked.back().widen = 0;
            auto reach = measure_glyph_items(context, *shaper_, inked);
            if (!reach) return std::unexpected(reach.error());
            return std::pair(*pen, *reach);
        };
        const auto first = extent(f, t);
        if (!first) return std::unexpected(first.error());
        items_[t].kern = pair.offset - first->first;
        if (u == t) continue;
        const auto second = extent(t, u);
        if (!second) return std::unexpected(second.error());
        const double overhang = std::max(0.0, first->second - pair.offset - second->second);
        // A line that ends in the pair reaches as far as the wider of the two.
        if (u >= items_.size() || items_[u].c == U'\n') {
            items_[u - 1].widen += overhang;
            t = u;
            continue;
        }
        // Where the first reaches past the second's end, what follows starts past it: the
        // white between (a kept white, a kern, a space) was measured on the page from the
        // second's end, so what of it the page's first script took is taken from it, as
        // far as it goes.
        const double white = second->first - second->second + items_[u].kern +
                             (base::is_white_space(items_[u].c) ? char_advance(context, items_[u]) : 0.0);
        items_[u].kern += overhang - std::min(pair.overhang, white);
        t = u;
    }
    return {};
}

AdvanceContext StyledWriter::advance_context() const {
    AdvanceContext c;
    c.runs = runs_;
    c.fallback_run = &reference();
    c.fonts = &font_map_;
    c.ranges = &ranges_by_run_;
    c.style = &style_;
    c.document = &document_;
    c.font_dictionary = &fonts_;
    c.fit_factors = &fits_;
    c.space_advances = const_cast<std::map<std::string, double, std::less<>>*>(&space_advances_);
    return c;
}

EditResult<void> StyledWriter::make_pieces() {
    auto ranges = checked_ranges(text_, style_.ranges);
    if (!ranges) return std::unexpected(ranges.error());
    const std::vector<TextRunRange> segments = map_text_to_runs(paragraph_, text_);
    // A line set by a shaper is written in one run; its letters keep no rises.
    const std::vector<detail::RunRise> rises = first_char_needing_shaper(text_)
                                                   ? std::vector<detail::RunRise>{}
                                                   : map_text_to_rises(paragraph_, page_rises_, text_);
    const bool restyle_all = style_.standard_face || style_.bold;
    for (const detail::RunRise& r : rises) {
        if (r.kern_before != 0) kerns_at_[r.start] = r.kern_before;
        if (r.kern_after != 0) kerns_at_[r.end] = r.kern_after;
    }
    for (const TextRunRange& segment : segments) {
        std::set<std::size_t> cuts{segment.start, segment.end};
        const auto cut_at = [&](std::size_t start, std::size_t end) {
            if (start >= segment.start && start < segment.end) cuts.insert(start);
            if (end >= segment.start && end < segment.end) cuts.insert(end);
        };
        for (const StyleRange& r : *ranges) cut_at(r.start, r.end);
        for (const detail::RunRise& r : rises) cut_at(r.start, r.end);
        for (auto a = cuts.begin(), b = std::next(a); b != cuts.end(); ++a, ++b) {
            const auto found = std::ranges::find_if(*ranges, [&](const StyleRange& r) { return r.start <= *a && *a < r.end; });
            const StyleRange* range = found == ranges->end() ? nullptr : &*found;
            const auto raised =
                std::ranges::find_if(rises, [&](const detail::RunRise& r) { return r.start <= *a && *a < r.end; });
            const double rise = raised == rises.end() ? 0 : raised->rise;
            if (!range && !restyle_all && rise == 0) {
                pieces_.push_back({*a, *b, segment.run});
                continue;
            }
            TextRun restyled = run_at(segment.run);
            std::optional<StandardFace> face;
            if (range && range->standard_face) face = range->standard_face;
            else if (style_.standard_face) face = style_.standard_face;
            else if (style_.bold) face = StandardFace{font_family_class(restyled.base_font), *style_.bold, restyled.italic};
            if (face) {
                const std::string_view name = standard_font_name(face->family, face->bold, face->italic);
                restyled.resource = "ZTRange" + hyphenless(name);
                restyled.base_font = std::string(name);
                restyled.bold = face->bold;
                restyled.italic = face->italic;
            }
            if (range && range->font_resource) restyled.resource = *range->font_resource;
            restyled.state.font = restyled.resource;
            if (range && range->font_size) restyled.size = *range->font_size;
            if (range && range->colour) {
                const Rgb& c = *range->colour;
                restyled.state.colour = std::make_shared<const std::vector<Operation>>(std::vector<Operation>{
                    Operation("rg", {Object::real(c[0]), Object::real(c[1]), Object::real(c[2])})});
            }
            if (range && range->letter_spacing)
                restyled.state.char_spacing = *range->letter_spacing / std::max(restyled.scale, 1e-6);
            if (range && range->horizontal_scaling)
                restyled.state.horizontal_scaling = std::clamp(*range->horizontal_scaling / 100, 0.1, 10.0);
            const std::size_t index = runs_.size();
            runs_.push_back(std::move(restyled));
            copied_from_[index] = segment.run;
            if (rise + rise_of(segment.run) != 0) rises_[index] = rise + rise_of(segment.run);
            if (range) {
                ranges_by_run_[index] = *range;
                if (range->underline) underline_by_run_[index] = *range->underline;
            }
            pieces_.push_back({*a, *b, index});
        }
    }
    return {};
}

void StyledWriter::load_into_map(const std::string& resource) {
    if (font_map_.contains(resource)) return;
    const cos::Object* entry = fonts_.get(resource);
    const auto dict = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
    if (dict) font_map_.emplace(resource, detail::load_writing_font(document_, *dict));
}

EditResult<void> StyledWriter::read_fonts() {
    for (const TextRun& run : runs_)
        if (run.resource.starts_with("ZTRange")) fonts_.set(run.resource, fonts::standard_font_dict(run.base_font));
    std::size_t seen = 0;
    for (const cos::DictEntry& entry : fonts_) {
        if (seen++ >= kMaxFontMapEntries) break;
        if (const auto dict = document_.resolved_dictionary(entry.second))
            font_map_.emplace(entry.first, detail::load_writing_font(document_, *dict));
    }
    for (std::size_t index : paragraph_.runs)
        if (index < page_runs_.size()) load_into_map(page_runs_[index].resource);
    if (reading_) {
        std::vector<TextRun> own;
        for (std::size_t index : paragraph_.runs)
            if (index < page_runs_.size()) own.push_back(page_runs_[index]);
        // A character the paragraph draws with a code of the page's own choice is written
        // with that code again.
        for (auto& [resource, codes] : detail::page_codes(document_, *reading_, own))
            if (const auto font = font_map_.find(resource); font != font_map_.end())
                font->second.page_codes.insert(codes.begin(), codes.end());
    }
    // A font without a space of its own sets its spaces as wide as the paragraph's rows
    // set them. Rows in a typewriter face keep every gap the page set between their words
    // (keep_wide_gaps), narrower ones too, so their spaces are not measured.
    if (typewriter_) return {};
    std::vector<TextRun> own;
    for (std::size_t index : paragraph_.runs)
        if (index < runs_.size()) own.push_back(runs_[index]);
    // A numbered heading broken over two rows in a face whose space the page shows
    // nowhere on its own (natural_space_advance), only in white that holds the number's
    // quad too, sets no space wider than its title's words stand apart on the page, or,
    // in a TeX face, the space the face's metrics give.
    const bool broken_heading = reading_ && detail::hanging_heading_edge(page_runs_, paragraph_).has_value();
    const std::optional<double> title = broken_heading ? title_gap() : std::nullopt;
    // A heading of one row opening with its number: the run that holds the number and
    // the title's first words shows the mean of the quad after the number and their
    // spaces, far wider than a space; the title's own gaps show the face's space.
    const std::optional<std::string> number = numbered_row_heading();
    const std::optional<double> title_space = number ? title_gap() : std::nullopt;
    for (const TextRun& run : own) {
        const auto font = font_map_.find(run.resource);
        if (font == font_map_.end() || space_advances_.contains(run.resource)) continue;
        const auto natural = [&]() -> std::optional<double> {
            if (!reading_) return std::nullopt;
            return detail::natural_space_advance(document_, *reading_, page_runs_, run.resource);
        };
        double advance = detail::written_space_advance(document_, fonts_, font->second, own, run.resource, natural,
                                                       detail::NaturalSpace::BeforeTheTaken);
        const TextState& s = run.state;
        const double across = run_horizontal_scale(run) * s.horizontal_scaling;
        if (title && across > 0 && s.font_size > 0 &&
            !detail::known_space_advance(document_, fonts_, font->second) && !natural()) {
            // A TeX face's metrics give its space, which the title's stretched or shrunk
            // row bounds nothing of (that row keeps its gaps: stretched_heading_row).
            const std::optional<double> tex = detail::tex_space_among(own, run.resource, font->second.em);
            advance = tex ? *tex : std::min(advance, (*title / across - s.char_spacing - s.word_spacing) / s.font_size);
        }
        if (title_space && across > 0 && s.font_size > 0 && run.text.starts_with(*number + " "))
            advance = std::min(advance, (*title_space / across - s.char_spacing - s.word_spacing) / s.font_size);
        space_advances_.emplace(run.resource, advance);
    }
    return {};
}

EditResult<std::string> StyledWriter::font_for(const Piece& piece, char32_t c, std::vector<std::size_t>& fallback_items,
                                               std::size_t item) {
    const TextRun& run = run_at(piece.run);
    const StyleRange* range = range_of(piece.run);
    const std::optional<std::string>& requested =
        range && range->font_resource ? range->font_resource : style_.font_resource;
    if (requested) {
        const auto font = font_map_.find(*requested);
        if (font == font_map_.end() || !can_show(font->second, c))
            return edit_failure("the selected font resource " + *requested + " cannot show " + code_point(c));
        return *requested;
    }
    if (const auto own = font_map_.find(run.resource); own != font_map_.end() && can_show(own->second, c))
        return run.resource;
    const std::string key = fonts::font_name_key(run.base_font);
    for (const auto& [resource, font] : font_map_)
        if (fonts::font_name_key(font.name) == key && can_show(font, c)) return resource;
    // A character the paragraph draws in a face of its own (TeX's "⟨" in its symbol font
    // beside the roman one), now held by a run in another face, keeps the page's glyph. A
    // letter or figure is not: a sans word's missing "v" is not drawn with the serif one
    // the words around it have, but in the nearest face of the run's own style below.
    for (std::size_t index : paragraph_.runs) {
        if (u_isalnum(static_cast<UChar32>(c)) != 0) break;
        if (index >= page_runs_.size()) continue;
        const TextRun& other = page_runs_[index];
        if (other.resource == run.resource || !detail::any_char(other.text, [c](char32_t ch) { return ch == c; }))
            continue;
        if (const auto font = font_map_.find(other.resource); font != font_map_.end() && can_show(font->second, c))
            return other.resource;
    }
    if (std::optional<std::string> running = running_text_font_for(run, c)) return std::move(*running);
    for (const fonts::BuiltinFont& face : fonts::builtin_fonts_matching(run.base_font)) {
        if (!fonts::font_covers(face.face, utf8_of(c))) continue;
        const std::string full = fonts::join_font_name(face.family, face.style);
        if (const auto known = full_faces_.find(full); known != full_faces_.end()) return known->second;
        auto embedded = fonts::embed_full_font(document_, fonts_, face.face.bytes.view(), full);
        if (!embedded) return edit_failure(embedded.error());
        load_into_map(*embedded);
        if (!font_map_.contains(*embedded)) return edit_failure("the full source font could not be loaded");
        full_faces_[full] = *embedded;
        return *embedded;
    }
    const bool standard = !needs_fallback_font(utf8_of(c));
    if (standard || detail::is_latin_letter(c))
        if (std::optional<std::string> system = system_face_for(run, c)) return std::move(*system);
    if (standard) {
        const std::string_view name = standard_font_name(font_family_class(run.base_font), run.bold, run.italic);
        const std::string resource = "ZTEd" + hyphenless(name);
        fonts_.set(resource, fonts::standard_font_dict(name));
        load_into_map(resource);
        substitute_ = std::string(name);
        return resource;
    }
    fallback_items.push_back(item);
    return std::string();
}

// For a letter or number in a run of symbols only (a bullet, a star, whose font has no
// letters: a paragraph that is only a list's bullet, written on), the font of the page's
// running text, the one whose runs hold the most letters and numbers, when it shows the
// character; none otherwise.
std::optional<std::string> StyledWriter::running_text_font_for(const TextRun& run, char32_t c) {
    if (!detail::is_letter_or_number(c) || detail::any_char(run.text, detail::is_letter_or_number)) return std::nullopt;
    std::map<std::string, std::size_t> letters;
    std::map<std::string, std::string> names;
    for (const TextRun& other : page_runs_) {
        base::for_each_utf8(other.text, [&](char32_t ch) {
            if (detail::is_letter_or_number(ch)) ++letters[other.resource];
        });
        names.emplace(other.resource, other.base_font);
    }
    const auto most = std::ranges::max_element(letters, {}, [](const auto& entry) { return entry.second; });
    if (most == letters.end()) return std::nullopt;
    load_into_map(most->first);
    const auto font = font_map_.find(most->first);
    if (font == font_map_.end() || fonts::font_name_key(font->second.name) != fonts::font_name_key(names[most->first]) ||
        !can_show(font->second, c))
        return std::nullopt;
    return most->first;
}

// The system's nearest face to the run's (its generic family, weight and slant, a TeX
// name's read from the name) that shows the character, chosen for it; none when
// fontconfig offers none.
std::optional<std::string> StyledWriter::system_face_for(const TextRun& run, char32_t c) {
    for (const fonts::SystemFace& face : detail::nearest_system_faces(run.base_font, run.bold, run.italic, c))
        if (std::optional<std::string> resource = choose_system_face(face, c)) return resource;
    return std::nullopt;
}

// The key a system face that shows the character stands under until embed_chosen_faces
// gives its letters the embedded resource; a face of a collection is skipped, as the
// whole file would go in with it.
std::optional<std::string> StyledWriter::choose_system_face(const fonts::SystemFace& face, char32_t c) {
    const std::string key = "file:" + face.path.string();
    auto known = chosen_faces_.find(key);
    if (known == chosen_faces_.end()) {
        std::optional<detail::SystemFaceFile> file = detail::read_system_face(face);
        if (!file) return std::nullopt;
        known = chosen_faces_.emplace(key, ChosenFace{std::move(*file), {}}).first;
    }
    ChosenFace& chosen = known->second;
    if (!fonts::font_covers(base::ByteView(chosen.file.bytes), utf8_of(c))) return std::nullopt;
    if (chosen.characters.find(c) == std::u32string::npos) chosen.characters.push_back(c);
    substitute_ = chosen.file.postscript_name;
    return key;
}

// Each chosen system face embedded as the subset of the letters it draws, and those
// letters given its resource.
EditResult<void> StyledWriter::embed_chosen_faces() {
    for (const auto& [key, chosen] : chosen_faces_) {
        if (chosen.characters.empty()) continue;
        auto embedded =
            fonts::embed_font_subset(document_, fonts_, chosen.file.bytes, chosen.file.postscript_name, chosen.characters);
        if (!embedded) return edit_failure(embedded.error());
        load_into_map(*embedded);
        const auto font = font_map_.find(*embedded);
        for (GlyphItem& item : items_) {
            if (item.resource != key) continue;
            if (font == font_map_.end() || !can_show(font->second, item.c))
                return edit_failure("the system face " + chosen.file.postscript_name + " cannot show " + code_point(item.c));
            item.resource = *embedded;
        }
    }
    return {};
}

// The fallback glyphs of the characters no page, full or standard font shows, made
// for each source face (and weight) at once, within 240 glyphs in all.
EditResult<void> StyledWriter::make_fallback_glyphs(std::span<const std::size_t> fallback_items) {
    std::map<std::tuple<std::string, bool, bool>, std::string> wanted;  // face, serif, bold -> text
    std::set<std::pair<std::string, char32_t>> keys;
    for (std::size_t i : fallback_items) {
        const TextRun& run = run_at(items_[i].run);
        const std::string face = after_subset_prefix(run.base_font);
        if (!keys.insert({face, items_[i].c}).second) continue;
        if (keys.size() > kMaxFallbackGlyphs) return edit_failure("the replacement has too many fallback glyphs");
        base::append_utf8(wanted[{face, font_family_class(run.base_font) == StandardFamily::Times, run.bold}], items_[i].c);
    }
    std::map<std::tuple<std::string, bool, bool>, FallbackFonts> made;
    for (const auto& [group, text] : wanted) {
        auto built = build_fallback_fonts(document_, fonts_, text, std::get<1>(group), std::get<2>(group),
                                          kFallbackCodeLimit);
        if (!built) return std::unexpected(built.error());
        if (built->resources.empty()) return std::unexpected(japanese_fallback_missing());
        for (const auto& [c, code] : built->codes) {
            const std::string& resource = built->resources[code.first];
            fallbacks_[{std::get<0>(group), c}] = resource;
            load_into_map(resource);
            if (!font_map_.contains(resource)) return edit_failure("the fallback font could not be loaded");
        }
        made.emplace(group, std::move(*built));
    }
    for (std::size_t i : fallback_items) {
        const TextRun& run = run_at(items_[i].run);
        const auto found = fallbacks_.find({after_subset_prefix(run.base_font), items_[i].c});
        if (found == fallbacks_.end()) return std::unexpected(japanese_fallback_missing());
        items_[i].resource = found->second;
    }
    // The note names the face of the last character that needed a substitute.
    const auto last_standard = std::ranges::find_if(items_.rbegin(), items_.rend(), [](const GlyphItem& g) {
        return g.resource.starts_with("ZTEd");
    });
    const std::size_t standard_at = last_standard == items_.rend() ? 0 : items_.rend() - last_standard;
    if (!fallback_items.empty() && fallback_items.back() + 1 > standard_at) {
        const TextRun& run = run_at(items_[fallback_items.back()].run);
        substitute_ = made.at({after_subset_prefix(run.base_font), font_family_class(run.base_font) == StandardFamily::Times,
                               run.bold})
                          .family +
                      " Type3";
    }
    return {};
}

// How far along its row the source set the piece from where the one before it ends, when
// the two follow each other there without white space between (the kerns of a logo's
// letters, of a superscript); 0 otherwise.
double StyledWriter::kern_before(std::size_t piece) const {
    if (piece == 0 || piece >= pieces_.size()) return 0;
    const Piece& a = pieces_[piece - 1];
    const Piece& b = pieces_[piece];
    if (const auto inside = kerns_at_.find(b.start); inside != kerns_at_.end() && a.end == b.start) return inside->second;
    if (a.end != b.start || a.run == b.run || a.run >= page_runs_.size() || b.run >= page_runs_.size() ||
        a.end == 0 || b.start >= text_.size() || base::is_white_space(static_cast<unsigned char>(text_[a.end - 1])) ||
        base::is_white_space(static_cast<unsigned char>(text_[b.start])))
        return 0;
    for (const std::vector<std::size_t>& row : paragraph_.rows)
        for (std::size_t i = 0; i + 1 < row.size(); ++i)
            if (row[i] == a.run && row[i + 1] == b.run) {
                const TextRun& first = page_runs_[a.run];
                const TextRun& second = page_runs_[b.run];
                double kern = second.bbox.x0 - first.bbox.x1;
                // A run's box takes the kern that closes it (an italic correction): in a
                // row that keeps its gaps the white is measured from its last glyph.
                if (keeps_row_gaps_ && reading_) {
                    const std::vector<PlacedGlyph> ends =
                        detail::shown_glyphs(document_, *reading_, std::span(&first, 1), std::nullopt);
                    const std::vector<PlacedGlyph> starts =
                        detail::shown_glyphs(document_, *reading_, std::span(&second, 1), std::nullopt);
                    if (!ends.empty() && !starts.empty())
                        kern = turn_.transform_point(starts.front().origin.x, starts.front().origin.y).x -
                               turn_.transform_point(ends.back().origin.x, ends.back().origin.y).x - ends.back().width;
                }
                return std::isfinite(kern) && std::fabs(kern) < 0.5 * std::max(first.size, second.size) ? kern : 0;
            }
    return 0;
}

// The font resource the piece's style selects, else its run's own.
const std::string& StyledWriter::chosen_or_own_resource(const Piece& piece) const {
    const StyleRange* range = range_of(piece.run);
    if (range && range->font_resource) return *range->font_resource;
    return style_.font_resource ? *style_.font_resource : run_at(piece.run).resource;
}

// How many letters from `at` on the piece's own font (or the one chosen for it) draws
// with one ligature glyph where it lacks one of them alone ("fi" of a TeX subset that
// has no "f"): those letters stay in that font rather than going to another face.
std::optional<std::size_t> StyledWriter::ligature_in_own_font(const Piece& piece, std::u32string_view text,
                                                              std::size_t at) const {
    const auto font = font_map_.find(chosen_or_own_resource(piece));
    if (font == font_map_.end()) return std::nullopt;
    const auto ligature = font->second.ligature_at(text, at);
    return ligature ? std::optional(ligature->letters) : std::nullopt;
}

// The font a letter followed by the combining mark of a spacing accent is drawn in, the
// accent over the letter as TeX sets it: the piece's own font (or the one chosen for it),
// else a font of the same name, that has both the letter and the accent.
EditResult<std::string> StyledWriter::accented_letter_font(const Piece& piece, std::u32string_view text,
                                                          std::size_t at) const {
    const std::string both = fonts::utf32_to_utf8(text.substr(at, 2));
    const std::string& own = chosen_or_own_resource(piece);
    const auto font = font_map_.find(own);
    if (font != font_map_.end() && source_font_can_show(font->second, both)) return own;
    const StyleRange* range = range_of(piece.run);
    if (!(range && range->font_resource) && !style_.font_resource) {
        const std::string key = fonts::font_name_key(run_at(piece.run).base_font);
        for (const auto& [resource, other] : font_map_)
            if (fonts::font_name_key(other.name) == key && source_font_can_show(other, both)) return resource;
    }
    return edit_failure("the font has no accent to draw " + code_point(text[at + 1]) + " over its letter");
}

// The accent of a letter the piece's run keeps as drawn by another font over it, where
// the run's own font draws the letter and the accent's font the accent; else, for an
// accented letter neither the run's font nor one of its name draws, the accent another
// font of the page draws over the run's letter (accent_from_page_font). None where a font
// was asked for the piece.
std::optional<DrawnAccent> StyledWriter::accent_drawn_apart(const Piece& piece, char32_t c) const {
    const StyleRange* range = range_of(piece.run);
    if ((range && range->font_resource) || style_.font_resource) return std::nullopt;
    const TextRun& run = run_at(piece.run);
    const auto own = font_map_.find(run.resource);
    if (own == font_map_.end()) return std::nullopt;
    const auto drawable = [&](const DrawnAccent& drawn) {
        const auto accent = font_map_.find(drawn.resource);
        return accent != font_map_.end() && own->second.encode_text(utf8_of(drawn.letter)) &&
               accent->second.encode_text(utf8_of(drawn.accent));
    };
    if (const auto drawn = std::ranges::find(run.drawn_accents, c, &DrawnAccent::accented);
        drawn != run.drawn_accents.end())
        return drawable(*drawn) ? std::optional(*drawn) : std::nullopt;
    if (can_show(own->second, c)) return std::nullopt;
    const std::string key = fonts::font_name_key(run.base_font);
    for (const auto& [resource, font] : font_map_)
        if (fonts::font_name_key(font.name) == key && can_show(font, c)) return std::nullopt;
    const auto font_of = [&](const std::string& resource) -> const fonts::PdfFont* {
        const auto found = font_map_.find(resource);
        return found == font_map_.end() ? nullptr : &found->second;
    };
    auto drawn = detail::accent_from_page_font(c, run, own->second, page_runs_, font_of);
    return drawn && drawable(*drawn) ? drawn : std::nullopt;
}

// Where the page's runs in the font `resource` drew its accents over their letters.
std::vector<AccentPlace> StyledWriter::page_accent_places(std::string_view resource) const {
    std::vector<const TextRun*> runs;
    for (const TextRun& run : page_runs_) runs.push_back(&run);
    return detail::accent_places_in(runs, resource);
}

EditResult<void> StyledWriter::assign_fonts() {
    std::vector<std::size_t> fallback_items;
    for (std::size_t p = 0; p < pieces_.size(); ++p) {
        const Piece& piece = pieces_[p];
        const std::size_t first_item = items_.size();
        const std::u32string part =
            fonts::utf8_to_utf32(std::string_view(text_).substr(piece.start, piece.end - piece.start));
        for (std::size_t i = 0; i < part.size();) {
            const char32_t c = part[i];
            if (c == U'\n') {
                items_.push_back({piece.run, c, run_at(piece.run).resource, 0});
                ++i;
                continue;
            }
            if (const std::optional<std::size_t> letters = ligature_in_own_font(piece, part, i)) {
                const std::string& resource = chosen_or_own_resource(piece);
                for (std::size_t k = 0; k < *letters; ++k) items_.push_back({piece.run, part[i + k], resource, 0});
                i += *letters;
                continue;
            }
            if (letter_with_accent_mark(part, i)) {
                auto resource = accented_letter_font(piece, part, i);
                if (!resource) return std::unexpected(resource.error());
                for (std::size_t k = 0; k < 2; ++k) items_.push_back({piece.run, part[i + k], *resource, 0});
                i += 2;
                continue;
            }
            if (std::optional<DrawnAccent> accent = accent_drawn_apart(piece, c)) {
                items_.push_back({piece.run, c, chosen_or_own_resource(piece), 0});
                items_.back().accent = std::move(accent);
                ++i;
                continue;
            }
            auto resource = font_for(piece, c, fallback_items, items_.size());
            if (!resource) return std::unexpected(resource.error());
            items_.push_back({piece.run, c, std::move(*resource), 0});
            ++i;
        }
        if (items_.size() > first_item) items_[first_item].kern = kern_before(p);
    }
    if (auto embedded = embed_chosen_faces(); !embedded) return embedded;
    set_shaped_lines_in_one_face(fallback_items);
    if (!fallback_items.empty()) return make_fallback_glyphs(fallback_items);
    return {};
}

// The glyphs row `row` shows on the page, left to right along its baseline.
std::vector<PlacedGlyph> StyledWriter::row_glyphs(std::size_t row) const {
    if (row >= paragraph_.rows.size()) return {};
    return glyphs_of_runs(paragraph_.rows[row]);
}

// The glyphs the page's runs `runs` (one row) show, left to right along their baseline.
std::vector<PlacedGlyph> StyledWriter::glyphs_of_runs(std::span<const std::size_t> runs) const {
    if (!reading_) return {};
    std::vector<TextRun> sources;
    for (std::size_t index : runs)
        if (index < page_runs_.size()) sources.push_back(page_runs_[index]);
    std::vector<PlacedGlyph> glyphs = detail::shown_glyphs(document_, *reading_, sources, std::nullopt);
    // Measured along the row's baseline, as the writer lays the row out.
    for (PlacedGlyph& g : glyphs) g.origin = turn_.transform_point(g.origin.x, g.origin.y);
    std::ranges::stable_sort(glyphs, {}, [](const PlacedGlyph& g) { return g.origin.x; });
    return glyphs;
}

// The text of row `row` as the paragraph holds it.
std::string_view StyledWriter::row_text(std::size_t row) const {
    std::string_view rest = paragraph_.raw_text;
    for (std::size_t r = 0; r < row && !rest.empty(); ++r) {
        const std::size_t feed = rest.find('\n');
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
    }
    return rest.substr(0, rest.find('\n'));
}

// Whether every row of the paragraph is set letter by letter in fixed columns, as a
// listing sets code in any face: each letter of a word followed by a kern of its own, the
// letters of one token spread evenly over the columns it takes, so that the white after
// each is the same, and the columns as wide in every token of three letters or more, or
// of a word of two, two such at least whose letters are of different widths on average.
// Letters spaced out evenly in running text take no columns: a token of wide letters is
// wider there than one of narrow letters.
bool StyledWriter::set_in_fixed_columns() const {
    constexpr double kEven = 0.0015;   // of the size: the page's kerns, each rounded apart
    constexpr double kColumn = 0.003;  // of the size: a column's width, measured over a token
    constexpr double kWider = 0.01;    // of the size: letters wider on average than others
    constexpr double kKerned = 1e-3;   // user space: less is no kern
    constexpr std::size_t kToken = 3;  // letters
    if (paragraph_.rows.empty() || std::ranges::count(paragraph_.raw_text, '\n') + 1 !=
                                       static_cast<std::ptrdiff_t>(paragraph_.rows.size()))
        return false;
    const double size = std::max(reference().size, 1.0);
    std::vector<double> columns, letters_wide;  // by token
    for (std::size_t r = 0; r < paragraph_.rows.size(); ++r) {
        const std::vector<PlacedGlyph> glyphs = row_glyphs(r);
        const std::optional<std::vector<detail::CellWord>> words = glyphs_by_words(glyphs, row_text(r));
        if (!words || words->empty()) return false;
        for (const detail::CellWord& word : *words) {
            // The word's tokens: the longest stretches of its letters with one white after each.
            for (std::size_t from = word.first; from < word.end;) {
                std::size_t to = from + 1;
                double white = 0, inked = glyphs[from].width;
                for (; to < word.end; ++to) {
                    const double after = glyphs[to].origin.x - glyphs[to - 1].origin.x - glyphs[to - 1].width;
                    if (!std::isfinite(after) || std::fabs(after) < kKerned) return false;
                    if (to == from + 1) white = after;
                    else if (std::fabs(after - white) > kEven * size) break;
                    inked += glyphs[to].width;
                }
                const std::size_t letters = to - from;
                if (letters >= kToken || (letters >= 2 && from == word.first && to == word.end)) {
                    columns.push_back((inked + static_cast<double>(letters + 1) * white) / static_cast<double>(letters));
                    letters_wide.push_back(inked / static_cast<double>(letters));
                }
                from = to;
            }
        }
    }
    if (columns.size() < 2) return false;
    const auto [narrowest, widest] = std::ranges::minmax(columns);
    const auto [thinnest, broadest] = std::ranges::minmax(letters_wide);
    return widest - narrowest <= kColumn * size && broadest - thinnest > kWider * size;
}

// The words of row `row` on the page, what the gap after each but the last takes, and
// that gap again where it is wider than the size (names set apart, as an author block's
// are), 0 for the others: no wide gaps when none is that wide.
StyledWriter::RowGaps StyledWriter::source_gaps(std::size_t row) const {
    const std::vector<PlacedGlyph> glyphs = row_glyphs(row);
    if (glyphs.empty()) return {};
    std::vector<detail::CellWord> words;
    // A row in fixed columns has its words as its text does: tokens set a column apart
    // may stand closer than a word space. So has a row that keeps its gaps: dots a thin
    // space apart are words of their own.
    std::optional<std::vector<detail::CellWord>> by_text;
    if (fixed_columns_ || keeps_row_gaps_ || keeps_centred_gaps()) by_text = glyphs_by_words(glyphs, row_text(row));
    if (by_text) words = std::move(*by_text);
    else if (fixed_columns_) return {};
    else words = detail::cell_words(glyphs, std::max(reference().size, 1.0));
    return gaps_between(glyphs, std::move(words));
}

// The words of row `row` on the page as its text spells them and the gaps between them,
// as source_gaps gives them; none where its glyphs do not spell its words.
std::optional<StyledWriter::RowGaps> StyledWriter::spelt_gaps(std::size_t row) const {
    const std::vector<PlacedGlyph> glyphs = row_glyphs(row);
    std::optional<std::vector<detail::CellWord>> words = glyphs_by_words(glyphs, row_text(row));
    if (!words) return std::nullopt;
    return gaps_between(glyphs, std::move(*words));
}

// The words `words` of a row's glyphs `glyphs` and the gaps between them, as source_gaps
// gives them.
StyledWriter::RowGaps StyledWriter::gaps_between(const std::vector<PlacedGlyph>& glyphs,
                                                 std::vector<detail::CellWord> words) const {
    RowGaps out;
    for (std::size_t k = 0; k < words.size(); ++k) {
        out.words.push_back(words[k].text);
        std::vector<double>& starts = out.starts.emplace_back();
        for (std::size_t g = words[k].first; g < words[k].end; ++g) starts.push_back(glyphs[g].origin.x);
        if (k + 1 == words.size()) break;
        const PlacedGlyph& last = glyphs[words[k].end - 1];
        const double gap = glyphs[words[k + 1].first].origin.x - last.origin.x - last.width;
        out.gaps.push_back(gap);
        out.wide.push_back(words[k + 1].cell != words[k].cell && std::isfinite(gap) ? gap : 0);
    }
    if (std::ranges::all_of(out.wide, [](double gap) { return gap == 0; })) out.wide.clear();
    // A numbered listing's line number, set in a face of its own, has no say in its code's pitch.
    const auto figures = [](std::string_view word) {
        return !word.empty() && std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::size_t first = words.size() >= 2 && figures(words.front().text) ? words[1].first : 0;
    constexpr double kSameWidth = 1e-3;  // user space
    if (first < glyphs.size() && std::all_of(glyphs.begin() + static_cast<std::ptrdiff_t>(first), glyphs.end(),
                                             [&](const PlacedGlyph& g) {
                                                 return std::fabs(g.width - glyphs[first].width) < kSameWidth;
                                             }))
        out.pitch = glyphs[first].width;
    return out;
}

// The items [from, to) of each line of the text, the line feeds left out.
std::vector<std::pair<std::size_t, std::size_t>> StyledWriter::row_segments() const {
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    for (std::size_t i = 0, from = 0; i <= items_.size(); ++i)
        if (i == items_.size() || items_[i].c == U'\n') {
            segments.emplace_back(from, i);
            from = i + 1;
        }
    return segments;
}

// The lines of the text `segments` gives, one for each row of the paragraph, in order.
std::vector<StyledWriter::RowLine> StyledWriter::lines_of_rows(
    std::span<const std::pair<std::size_t, std::size_t>> segments) const {
    std::vector<RowLine> out;
    for (std::size_t r = 0; r < segments.size(); ++r) out.push_back({r, segments[r]});
    return out;
}

// The lines of the text that each write one row alone of those `which` marks (a line of
// code inside a paragraph of prose, a numbered line of a listing): the line feeds before
// and after it end the row before it and the row itself (feed_rows_). Between two such
// feeds that end rows further apart (a feed the change touched was not kept), the spaces
// the page broke those rows at (page_breaks_) part the text into its rows, where they end
// each row in turn.
std::vector<StyledWriter::RowLine> StyledWriter::rows_alone(const std::vector<bool>& which) const {
    std::vector<RowLine> out;
    const std::vector<std::pair<std::size_t, std::size_t>> segments = row_segments();
    const std::size_t rows = paragraph_.rows.size();
    if (segments.size() != feed_rows_.size() + 1 || which.size() != rows) return out;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        const std::optional<std::size_t> ended_before = k == 0 ? std::nullopt : feed_rows_[k - 1];
        if (k > 0 && !ended_before) continue;
        const std::size_t row = k == 0 ? 0 : *ended_before + 1;
        const std::optional<std::size_t> ended = k + 1 == segments.size() ? std::optional(rows - 1) : feed_rows_[k];
        if (!ended || *ended < row || *ended >= rows) continue;
        for (const RowLine& line : rows_at_page_breaks(segments[k], row, *ended))
            if (which[line.row]) out.push_back(line);
    }
    return out;
}

// The rows [first, last] of the page that the text's items `segment` write, each with its
// items: the page's breaks inside the segment (page_breaks_) must end rows first to last - 1,
// in order, each at a space of its own and each a row its author ended (ended_rows_); none
// where they do not. A row that ran to the paragraph's edge is set again as the others.
std::vector<StyledWriter::RowLine> StyledWriter::rows_at_page_breaks(std::pair<std::size_t, std::size_t> segment,
                                                                     std::size_t first, std::size_t last) const {
    std::vector<RowLine> out;
    std::size_t from = segment.first, row = first;
    for (auto b = page_breaks_.lower_bound(segment.first); b != page_breaks_.end() && b->first < segment.second; ++b) {
        if (b->second != row || row >= last || b->first < from || std::ranges::find(ended_rows_, row) == ended_rows_.end())
            return {};
        out.push_back({row++, {from, b->first}});
        from = b->first + 1;
    }
    if (row != last) return {};
    out.push_back({row, {from, segment.second}});
    return out;
}

// Which row of the page each line feed of the text ends (feed_rows_): in the paragraph's
// own text each feed ends its row; in a new one the feeds put in for the breaks `ended`
// kept as `kept` says, found in the text before they were put in (`unbroken`).
void StyledWriter::find_feed_rows(const std::string& unbroken, std::span<const std::size_t> ended, BreaksKept kept) {
    feed_rows_.clear();
    std::map<std::size_t, std::size_t> breaks;  // by offset of the text, the row the feed there ends
    if (!source_rows_)
        for (std::size_t row : ended)
            for (std::size_t at : kept_row_breaks(paragraph_, unbroken, std::span(&row, 1), kept))
                breaks.emplace(at, row);
    std::size_t feeds = 0;
    for (std::size_t at = text_.find('\n'); at != std::string::npos; at = text_.find('\n', at + 1), ++feeds) {
        const auto found = breaks.find(at);
        if (source_rows_) feed_rows_.emplace_back(feeds);
        else feed_rows_.push_back(found == breaks.end() ? std::nullopt : std::optional(found->second));
    }
}

// A centred row keeps each gap the page set between its words where the new text keeps
// the words either side of it, or the words around a word put in or taken out: the space
// there takes the gap's old width, and the row is centred with its gaps. Where its glyphs
// do not spell its words, only the gaps far wider than its words' (the gaps TeX leaves
// between an author block's names are fixed) are kept so. Only for rows that keep their place in a centred paragraph, each row
// of the text its own line. The rows set in a typewriter face (a block of code, a row of
// it, or a line of code inside a paragraph of prose written as a line of its own) keep
// every gap so, their words set where their author aligned them, and so do the other
// numbered lines of a listing (its guards), each gap as the page set it.
void StyledWriter::keep_wide_gaps() {
    if (!keeps_positions() || first_char_needing_shaper(text_)) return;
    const std::vector<std::pair<std::size_t, std::size_t>> segments = row_segments();
    const bool every_row = alignment_ == TextAlign::Centre || typewriter_ || keeps_row_gaps_;
    if (every_row && segments.size() == paragraph_.rows.size()) {
        keep_gaps_in(lines_of_rows(segments));
        return;
    }
    if (segments.size() == 1) keep_rewrapped_centred_gaps();
    keep_gaps_in(rows_alone(typewriter_rows_));
    std::vector<bool> guards(numbered_rows_.size());
    for (std::size_t r = 0; r < guards.size(); ++r) guards[r] = numbered_rows_[r] && !typewriter_rows_[r];
    keep_gaps_in(rows_alone(guards));
}

// A centred paragraph of rows TeX wrapped, set again with no break of the page kept (its
// rows are wrapped anew), keeps the white the page set between two words it keeps side by
// side on a row, wherever they now fall: TeX set each centred row at its natural width, so
// that white is what the two words take on any row (the italic correction after a word of
// another face with its space). A space the page broke a row at, or beside a word put in
// or changed, is the face's own (spaces_at_own_width).
void StyledWriter::keep_rewrapped_centred_gaps() {
    if (!keeps_centred_gaps() || paragraph_.rows.size() < 2) return;
    const SharedPageWords words = shared_page_words();
    for (std::size_t k = 0; k + 1 < words.shared.size(); ++k) {
        const auto [o, n] = words.shared[k];
        if (words.shared[k + 1] != std::pair{o + 1, n + 1}) continue;
        const detail::DrawnWord& word = words.old_words[o];
        const std::optional<double> gap = word.gap_after;
        if (words.old_words[o + 1].row != word.row || !gap || !std::isfinite(*gap) || !(*gap > 0)) continue;
        const std::size_t from = words.new_words[n].second, to = words.new_words[n + 1].first;
        if (from == 0 || from >= to ||
            std::any_of(items_.begin() + static_cast<std::ptrdiff_t>(from), items_.begin() + static_cast<std::ptrdiff_t>(to),
                        [](const GlyphItem& g) { return g.c != U' '; }))
            continue;
        widen_space_to(from, to, *gap);
    }
}

// Where the page's own breaks end every row of the new text (find_page_breaks), the rows
// of ragged text that keeps its gaps keep each gap the page set between their words.
void StyledWriter::keep_gaps_at_page_breaks() {
    if (!keeps_row_gaps_ || page_breaks_.size() + 1 != paragraph_.rows.size() ||
        first_char_needing_shaper(text_) ||
        std::ranges::any_of(items_, [](const GlyphItem& g) { return g.c == U'\n'; }))
        return;
    std::vector<std::pair<std::size_t, std::size_t>> segments;
    std::size_t from = 0, row = 0;
    for (const auto& [item, ended] : page_breaks_) {
        if (ended != row++) return;
        segments.emplace_back(from, item);
        from = item;
    }
    segments.emplace_back(from, items_.size());
    keep_gaps_in(lines_of_rows(segments));
}

constexpr double kAlignedGap = 1.5;    // of a typewriter face's pitch: white that aligns the word after it
constexpr double kSameColumn = 0.05;   // user space: two words of code rows start in one column

// The gaps of each row `lines` names kept between the items of the line written as it.
void StyledWriter::keep_gaps_in(std::span<const RowLine> lines) {
    std::optional<std::vector<double>> columns;  // code_columns, once a row of code needs them
    for (const RowLine& line : lines) {
        const std::size_t r = line.row;
        const bool code_row = r < typewriter_rows_.size() && typewriter_rows_[r];
        // A numbered line of a listing that is not code (a guard) keeps its gaps between
        // the words of its text as the page set them, narrower than the writer's space too,
        // and they do not stretch: TeX set them in a formula, not as word spaces.
        const bool guard_row = !code_row && r < numbered_rows_.size() && numbered_rows_[r];
        const std::optional<RowGaps> guard_gaps = guard_row ? spelt_gaps(r) : std::nullopt;
        const RowGaps source = guard_gaps ? *guard_gaps : source_gaps(r);
        const std::vector<std::string>& old_words = source.words;
        const bool spelt = (keeps_row_gaps_ || keeps_centred_gaps()) && glyphs_by_words(row_glyphs(r), row_text(r));
        const bool every_gap = typewriter_ || code_row || guard_row || spelt;
        const std::vector<double>& old_gaps = every_gap ? source.gaps : source.wide;
        if (old_gaps.empty() && !(code_row && source.pitch > 0)) continue;
        const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, line.items);
        const std::vector<double> page_gaps = detail::kept_gaps(old_words, old_gaps, words_text(items_, words));
        for (std::size_t g = 0; g < page_gaps.size(); ++g) {
            double kept = page_gaps[g];
            // A gap the page did not set, in a row of code, is a space of its face's pitch.
            if (!(kept > 0) && code_row) kept = source.pitch;
            if (!(kept > 0)) continue;
            // Written with the word before it, so that the word after it starts where that
            // show ends, as in TeX's line.
            if (!guard_row) {
                widen_space_to(words[g].second, words[g + 1].first, kept);
                continue;
            }
            widen_space_to(words[g].second, words[g + 1].first, kept, GapTaken::Exactly);
            items_[words[g].second].fixed = true;
        }
        if (code_row && !fixed_columns_) {
            if (!columns) columns = code_columns();
            keep_code_column(line, source, *columns);
        }
        if (guard_row && !fixed_columns_) keep_guard_comment(line, source);
        // A guard's comment set in a column of typewriter keeps that column as code does.
        if (guard_row && !fixed_columns_)
            if (const double pitch = comment_pitch(r, source); pitch > 0) {
                RowGaps comment = source;
                comment.pitch = pitch;
                keep_code_column(line, comment, {});
            }
    }
}

// A guard followed by its comment, set in a typewriter face from a glyph of the row on to
// its end, keeps the comment where the page set it when a word of the guard before it
// changes: the white the page left between the changed words and the comment (the thin
// white between two modules' names) takes up what the new words take more or less, down
// to half its width, so that the comment's glyphs keep their places and the row its
// length. Where that white cannot take it, the comment moves with the guard. `source` has
// the row's words as its text spells them (spelt_gaps), their gaps kept.
void StyledWriter::keep_guard_comment(const RowLine& line, const RowGaps& source) {
    constexpr double kSameWidth = 1e-3;   // user space
    constexpr double kNarrowest = 0.5;    // of a white the page set: as narrow as it is taken
    constexpr double kSamePlace = 1e-4;   // user space
    const std::vector<PlacedGlyph> glyphs = row_glyphs(line.row);
    const std::optional<std::vector<detail::CellWord>> old_words = glyphs_by_words(glyphs, row_text(line.row));
    const std::size_t n = source.words.size();
    if (!old_words || old_words->size() != n || source.gaps.size() + 1 != n || glyphs.size() < 2 ||
        source.starts.size() != n)
        return;
    // The comment's first glyph: the glyphs from it to the row's end are all of one width.
    std::size_t comment = glyphs.size() - 1;
    const double pitch = glyphs.back().width;
    while (comment > 0 && std::fabs(glyphs[comment - 1].width - pitch) < kSameWidth) --comment;
    if (comment == 0 || comment + 1 == glyphs.size() || !(pitch > 0)) return;
    const auto holder = std::ranges::find_if(*old_words, [&](const detail::CellWord& w) { return comment < w.end; });
    if (holder == old_words->end() || comment < holder->first) return;
    const auto at = static_cast<std::size_t>(holder - old_words->begin());
    // The words of the new row: as many, those from the comment's word on kept.
    const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, line.items);
    const auto [head, tail] = kept_ends(source.words, words_text(items_, words));
    if (words.size() != n || head == 0 || head + tail >= n || at < n - tail || source.starts[head].empty()) return;
    const std::size_t offset = comment - holder->first;
    if (words[at].second - words[at].first != holder->end - holder->first) return;
    // Where the comment's first glyph now starts, from the changed word's place on the page,
    // measured with the scales the row's runs are written at.
    fit_factors();
    const AdvanceContext context = advance_context();
    // Each item is set its kern after the one before it, the comment's first glyph too.
    const std::size_t to = words[at].first + offset;
    double now = source.starts[head].front();
    for (std::size_t i = words[head].first; i < to; ++i) now += char_advance(context, items_[i]) + items_[i + 1].kern;
    double excess = now - glyphs[comment].origin.x;
    if (std::fabs(excess) < kSamePlace) return;
    // The whites after the last changed word, up to the comment's word.
    const std::size_t first_gap = n - tail - 1;
    if (excess < 0) {
        items_[words[at - 1].second].widen -= excess;
        return;
    }
    double room = 0;
    for (std::size_t g = first_gap; g < at; ++g)
        if (std::isfinite(source.gaps[g]) && source.gaps[g] > 0) room += (1 - kNarrowest) * source.gaps[g];
    if (room < excess) return;
    for (std::size_t g = at; g-- > first_gap && excess > 0;) {
        if (!std::isfinite(source.gaps[g]) || !(source.gaps[g] > 0)) continue;
        const double taken = std::min(excess, (1 - kNarrowest) * source.gaps[g]);
        items_[words[g].second].widen -= taken;
        excess -= taken;
    }
}

// The pitch of the typewriter face a row's comment is set in, where white wider than a
// space of it (kAlignedGap) sets the comment's words in a column and every glyph from there
// to the row's end is that face's width: 0 where none is. `source` has the row's words
// as its text spells them (spelt_gaps).
double StyledWriter::comment_pitch(std::size_t row, const RowGaps& source) const {
    constexpr double kSameWidth = 1e-3;  // user space
    const std::vector<PlacedGlyph> glyphs = row_glyphs(row);
    const std::optional<std::vector<detail::CellWord>> words = glyphs_by_words(glyphs, row_text(row));
    if (!words || words->size() != source.words.size() || source.gaps.size() + 1 != words->size()) return 0;
    for (std::size_t k = 1; k < words->size(); ++k) {
        const double pitch = glyphs[(*words)[k].first].width;
        if (!(pitch > 0) || !(source.gaps[k - 1] > kAlignedGap * pitch)) continue;
        const bool one_width = std::all_of(glyphs.begin() + static_cast<std::ptrdiff_t>((*words)[k].first), glyphs.end(),
                                           [&](const PlacedGlyph& g) { return std::fabs(g.width - pitch) < kSameWidth; });
        return one_width ? pitch : 0;
    }
    return 0;
}

// The gaps `old_gaps` the page set between a row's words `old_words` kept between the
// items `segment` gives the row, where the new text keeps the words around them.
void StyledWriter::keep_gaps_of(std::pair<std::size_t, std::size_t> segment, std::span<const std::string> old_words,
                                std::span<const double> old_gaps, GapTaken taken) {
    const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, segment);
    const std::vector<double> kept_white = detail::kept_gaps(old_words, old_gaps, words_text(items_, words));
    for (std::size_t g = 0; g < kept_white.size(); ++g) {
        const double kept = kept_white[g];
        if (!(kept > 0)) continue;
        // Written with the word before it, so that the word after it starts where that
        // show ends, as in TeX's line.
        widen_space_to(words[g].second, words[g + 1].first, kept, taken);
        // A gap taken exactly stays the page's when the face's space is set wider later
        // (widen_spaces_to) or a last row's spaces take that space (natural_extra).
        if (taken == GapTaken::Exactly) items_[words[g].second].fixed = true;
    }
}

// A row its author ended (rows_ended_early) that the new text keeps as a line of its own,
// the break before it kept too (or the paragraph's first row), its words unchanged, keeps
// the gaps the page set between them, as wide as they stood at least: TeX set its spaces at their
// natural width, not stretched to the paragraph's edge, and in a face without a space of
// its own the writer's measure may take them narrower. So does the paragraph's last row
// after such a break, where the text ends with its words (a display centred under the
// running text, "⟨multicolumn text⟩" under a row set flush). Only in a paragraph with rows
// its author ended; rows centred or ragged keep their gaps by their own steps.
// The text's pieces between the kept line feeds, one per row segment, where the page's gaps
// can be given to rows word by word: a paragraph set from the left at its page's places, in
// no typewriter face, its size kept and no letter that needs shaping. None elsewhere.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> StyledWriter::fed_row_segments_kept_word_by_word()
    const {
    if (!keeps_positions() || alignment_ != TextAlign::Left || typewriter_ || keeps_row_gaps_ || resized() ||
        first_char_needing_shaper(text_))
        return std::nullopt;
    std::vector<std::pair<std::size_t, std::size_t>> segments = row_segments();
    if (segments.size() != fed_rows_.size() + 1) return std::nullopt;
    return segments;
}

void StyledWriter::keep_ended_row_gaps() {
    if (fed_rows_.empty()) return;
    const auto kept = fed_row_segments_kept_word_by_word();
    if (!kept) return;
    const std::vector<std::pair<std::size_t, std::size_t>>& segments = *kept;
    bool measured = false;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::size_t first = s == 0 ? 0 : fed_rows_[s - 1] + 1;
        const std::size_t last = s < fed_rows_.size() ? fed_rows_[s] : paragraph_.rows.size() - 1;
        const bool last_row = last + 1 == paragraph_.rows.size();
        if (last >= paragraph_.rows.size() || (first != last && !last_row) ||
            (last_row && detail::row_ends_flush(paragraph_, page_runs_, last)))
            continue;
        // A row of code keeps its white by its own step, columns and all.
        if (last < typewriter_rows_.size() && typewriter_rows_[last]) continue;
        const std::optional<RowGaps> spelt = spelt_gaps(last);
        if (!spelt || spelt->words.size() < 2) continue;
        const RowGaps& source = *spelt;
        // The row's words, all of them kept: a row whose words change takes the white its
        // line is set with, which may have to close up to hold them.
        std::pair<std::size_t, std::size_t> segment = segments[s];
        const std::vector<std::pair<std::size_t, std::size_t>> new_words = item_words(items_, segment);
        const std::size_t n = source.words.size();
        if (new_words.size() < n || (first == last && new_words.size() != n)) continue;
        const std::span<const std::pair<std::size_t, std::size_t>> ending(
            new_words.end() - static_cast<std::ptrdiff_t>(n), new_words.end());
        if (words_text(items_, ending) != source.words) continue;
        segment.first = ending.front().first;
        // The gaps are measured with the scales the row's runs are written at.
        if (!measured) fit_factors();
        measured = true;
        keep_gaps_of(segment, source.words, source.gaps, GapTaken::AtLeast);
    }
}

// The last row of a justified paragraph, ragged, whose words the new text ends with, all
// of them unchanged, keeps the gaps the page set between them exactly: TeX set that row's
// spaces at their natural width, which the writer's measure of the face's space (or of a
// space beside a word in another face) can miss by a few hundredths of a point a gap.
void StyledWriter::keep_last_row_gaps() {
    const auto& rows = paragraph_.rows;
    if (rows.size() < 2 || !fed_rows_.empty() || !keeps_positions() || alignment_ != TextAlign::Left || typewriter_ ||
        keeps_row_gaps_ || resized() || first_char_needing_shaper(text_) || !stands_flush())
        return;
    const std::size_t last = rows.size() - 1;
    if (detail::row_ends_flush(paragraph_, page_runs_, last) || (last < typewriter_rows_.size() && typewriter_rows_[last]))
        return;
    const std::optional<RowGaps> spelt = spelt_gaps(last);
    if (!spelt || spelt->words.size() < 2) return;
    const RowGaps& source = *spelt;
    const std::vector<std::pair<std::size_t, std::size_t>> segments = row_segments();
    if (segments.empty()) return;
    const std::vector<std::pair<std::size_t, std::size_t>> new_words = item_words(items_, segments.back());
    const std::size_t n = source.words.size();
    if (new_words.size() <= n) return;
    const std::span<const std::pair<std::size_t, std::size_t>> ending(new_words.end() - static_cast<std::ptrdiff_t>(n),
                                                                      new_words.end());
    if (words_text(items_, ending) != source.words) return;
    std::pair<std::size_t, std::size_t> segment = segments.back();
    segment.first = ending.front().first;
    fit_factors();
    keep_gaps_of(segment, source.words, source.gaps, GapTaken::Exactly);
}

// A row of a justified paragraph that a line sets again with every word the page set on
// it, no more and no fewer (a row below the one a change falls in, its breaks kept), keeps
// the gaps the page set between its words exactly: TeX stretched or shrank its spaces to
// set the row flush, each by its space factor, and the line's even stretch of the writer's
// space puts each word a little off its place. Only where the row so set is as wide as the
// page's, to a hundredth of a point (its words at their own widths and kerns,
// keep_word_kerns); its spaces then take no stretch of the line's.
void StyledWriter::keep_gaps_of_whole_rows() {
    constexpr double kSameWidth = 0.01;  // user space
    constexpr double kNoWhite = 1e-6;    // user space
    if (!flush_ || !keeps_positions() || alignment_ != TextAlign::Left || typewriter_ || keeps_row_gaps_ ||
        resized() || first_char_needing_shaper(text_))
        return;
    const AdvanceContext context = advance_context();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::optional<std::size_t> row = source_row(i);
        if (!row || (shared_row_ && *row == *shared_row_) || (*row < typewriter_rows_.size() && typewriter_rows_[*row]))
            continue;
        const std::vector<PlacedGlyph> glyphs = row_glyphs(*row);
        const std::optional<std::vector<detail::CellWord>> by_words = glyphs_by_words(glyphs, row_text(*row));
        if (!by_words || by_words->size() < 2) continue;
        const RowGaps source = gaps_between(glyphs, *by_words);
        std::vector<GlyphItem> line = lines_[i];
        const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(line, {0, line.size()});
        if (words_text(line, words) != source.words || words.front().first != 0 || words.back().second != line.size())
            continue;
        bool spaces_only = true;
        for (std::size_t g = 0; g + 1 < words.size(); ++g) {
            if (!std::isfinite(source.gaps[g])) spaces_only = false;
            for (std::size_t k = words[g].second; k < words[g + 1].first; ++k) spaces_only = spaces_only && line[k].c == U' ';
        }
        if (!spaces_only) continue;
        for (std::size_t g = 0; g + 1 < words.size(); ++g) {
            const std::size_t from = words[g].second, to = words[g + 1].first;
            double white = 0;
            for (std::size_t k = from; k < to; ++k) {
                line[k].factor = 1;
                line[k].extra = 0;
                white += char_advance(context, line[k]);
            }
            // A gap as wide as the space is written as the space alone, in the show of
            // the words around it.
            GlyphItem& space = line[from];
            const double widen = source.gaps[g] - (white - space.widen);
            space.widen = std::fabs(widen) < kNoWhite ? 0 : widen;
            space.fixed = true;
        }
        const PlacedGlyph& last = glyphs.back();
        const double page_width = last.origin.x + last.width - glyphs.front().origin.x;
        const auto width = measure_glyph_items(context, *shaper_, line);
        if (width && std::fabs(*width - page_width) < kSameWidth) lines_[i] = std::move(line);
    }
}

// A display the paragraph ends with (display_row), set again on its own middle, keeps the
// gaps the page set between its words, narrower than the writer's space too, beside a
// word the new text changes in it as well, as a centred row does: where the new text ends
// with as many words as the display had, after the word the row above ended with.
void StyledWriter::keep_display_gaps() {
    const auto& rows = paragraph_.rows;
    if (rows.empty() || !keeps_positions() || alignment_ != TextAlign::Left || typewriter_ || keeps_row_gaps_ ||
        resized() || first_char_needing_shaper(text_) || !display_row(rows.size() - 1))
        return;
    const std::size_t last = rows.size() - 1;
    const std::optional<RowGaps> spelt = spelt_gaps(last);
    if (!spelt || spelt->words.size() < 2) return;
    const RowGaps& source = *spelt;
    const std::vector<std::pair<std::size_t, std::size_t>> segments = row_segments();
    if (segments.empty()) return;
    const std::vector<std::pair<std::size_t, std::size_t>> new_words = item_words(items_, segments.back());
    const std::size_t n = source.words.size();
    // A line of its own (after a line feed kept before it, or all the rows set again), or
    // the end of the last line.
    const bool own_line = (segments.size() > 1 || rows.size() == 1) && new_words.size() == n;
    if (!own_line) {
        if (rows.size() < 2) return;
        const std::string_view above = row_text(last - 1);
        const std::size_t space = above.find_last_of(' ');
        const std::string_view above_end = space == std::string_view::npos ? above : above.substr(space + 1);
        if (new_words.size() <= n) return;
        const std::span<const std::pair<std::size_t, std::size_t>> before(
            new_words.end() - static_cast<std::ptrdiff_t>(n) - 1, 1);
        if (words_text(items_, before).front() != above_end) return;
    }
    std::pair<std::size_t, std::size_t> segment = segments.back();
    segment.first = new_words[new_words.size() - n].first;
    fit_factors();
    const std::vector<std::pair<std::size_t, std::size_t>> display = item_words(items_, segment);
    const std::vector<double> kept = detail::kept_gaps(source.words, source.gaps, words_text(items_, display));
    for (std::size_t g = 0; g < kept.size() && g + 1 < display.size(); ++g)
        if (kept[g] > 0) {
            widen_space_to(display[g].second, display[g + 1].first, kept[g], GapTaken::Exactly);
            display_gaps_ = true;
        }
}

// Where the paragraph's rows in a typewriter face align words by white wider than a space
// (the column of a block's comments): the start of each word after such white, once for
// each row that aligns a word there.
std::vector<double> StyledWriter::code_columns() const {
    std::vector<double> out;
    for (std::size_t r = 0; r < paragraph_.rows.size() && r < typewriter_rows_.size(); ++r) {
        if (!typewriter_rows_[r]) continue;
        const RowGaps source = source_gaps(r);
        if (!(source.pitch > 0) || source.starts.size() != source.words.size()) continue;
        for (std::size_t k = 0; k < source.gaps.size(); ++k)
            if (source.gaps[k] > kAlignedGap * source.pitch && !source.starts[k + 1].empty())
                out.push_back(source.starts[k + 1].front());
    }
    return out;
}

// The first word of the old row `was` from word `head` on that stands in a column
// (`in_column`) and that it and the new row `now` each hold once, past the new row's first
// word: its index in the old row and the index of the new word before it.
template <typename InColumn>
std::optional<std::pair<std::size_t, std::size_t>> column_word_kept(std::span<const std::string> was,
                                                                    std::span<const std::string> now, std::size_t head,
                                                                    InColumn in_column) {
    for (std::size_t at = std::max<std::size_t>(head, 1); at < was.size(); ++at) {
        if (!in_column(at) || std::ranges::count(was, was[at]) != 1 || std::ranges::count(now, was[at]) != 1) continue;
        const auto k = static_cast<std::size_t>(std::ranges::find(now, was[at]) - now.begin());
        if (k == 0) return std::nullopt;
        return std::pair(at, k - 1);
    }
    return std::nullopt;
}

// A word changed, put in or taken out in a row of code leaves the word after it in the
// column it stood in where that is a column of the block (white wider than a space led
// to it, or two other rows align a word there) and the row has room: the white before it
// takes what the new words leave, a space at least. Words put in at the column's white
// follow the words before them (code typed after the code, the comment kept in place).
void StyledWriter::keep_code_column(const RowLine& line, const RowGaps& source, std::span<const double> columns) {
    const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, line.items);
    const std::size_t n_old = source.words.size(), n_new = words.size();
    if (!(source.pitch > 0) || source.starts.size() != n_old || source.gaps.size() + 1 != n_old) return;
    const std::vector<std::string> new_words = words_text(items_, words);
    const auto [head, tail] = kept_ends(source.words, new_words);
    if (n_new < 2 || (n_old == n_new && head + tail == n_old)) return;
    const auto in_column = [&](std::size_t at) {
        if (at == 0 || at >= n_old || source.starts[at].empty()) return false;
        const double column = source.starts[at].front();
        const auto others = std::ranges::count_if(columns, [&](double c) { return std::fabs(c - column) < kSameColumn; });
        return source.gaps[at - 1] > kAlignedGap * source.pitch || others >= 2;
    };
    // The old word whose column is kept and the new word before it: the first of the words
    // the row keeps at its end, or else (the row's last words changed too) the first word
    // in a column after the words it keeps at its start that both rows hold once.
    std::size_t at = n_old - tail, before = n_new - tail - 1;
    const bool by_tail = tail > 0 && tail < n_new && tail < n_old && in_column(at);
    if (!by_tail) {
        const auto found = column_word_kept(source.words, new_words, head, in_column);
        if (!found) return;
        std::tie(at, before) = *found;
    }
    const double column = source.starts[at].front();
    // Words put in where the column's white began follow the word before them at a space,
    // so that the column keeps its place.
    const bool put_in = by_tail && head > 0 && head + tail == n_old && n_new > n_old;
    if (put_in) {
        items_[words[head - 1].second].widen = 0;
        widen_space_to(words[head - 1].second, words[head].first, source.pitch);
    }
    // Where the word before it now ends, from the start of a word the page placed.
    const std::size_t from = put_in ? head - 1 : std::min(head, before);
    if (source.starts[from].empty()) return;
    const std::size_t space = words[before].second, next = words[before + 1].first;
    items_[space].widen = 0;
    const AdvanceContext context = advance_context();
    double end = source.starts[from].front();
    for (std::size_t i = words[from].first; i < words[before].second; ++i)
        end += char_advance(context, items_[i]) + items_[i + 1].kern;
    widen_space_to(space, next, std::max(column - end, source.pitch));
}

// Written with the word before it, the space items [from, to) between two words take
// `kept`, the gap the page left there, where that is wider than they are (whatever they
// are, taken exactly): the word after them starts where the page's did.
void StyledWriter::widen_space_to(std::size_t from, std::size_t to, double kept, GapTaken taken) {
    GlyphItem& space = items_[from];
    const GlyphItem& before = items_[from - 1];
    if (font_map_.contains(before.resource)) {
        space.run = before.run;
        space.resource = before.resource;
    }
    const AdvanceContext context = advance_context();
    double white = 0;
    for (std::size_t i = from; i < to; ++i) white += char_advance(context, items_[i]);
    // A row in fixed columns, a ragged row that keeps its gaps or a centred one, keeps its
    // gaps narrower than a space too: the gap is the page's, whatever the space took before.
    if (taken == GapTaken::Exactly || fixed_columns_ || keeps_row_gaps_ || keeps_centred_gaps())
        space.widen = kept - (white - space.widen);
    else if (kept > white) space.widen += kept - white;
}

constexpr double kFaceSpaceAgree = 0.1;  // user space: two measures of a face's space agree
constexpr double kExtraSpace = 1.0 / 3;  // of the face's space: TeX's extra white after a sentence

// A face's space one gap after a mark tells, and how closely it tells it: a hundredth of a
// point of its gaps moves it less.
struct FaceSpace {
    double w = 0;
    double weight = 0;
};

// A gap after a mark on the page: its words, its width, its row's word spaces and the
// factor of its mark; whether it tells the face's space, standing wider or narrower than
// the row's word spaces by more than 0.1 pt after a mark that sets it apart.
struct MarkGap {
    std::string before, after;
    double wide = 0, word = 0, factor = 1;
    bool tells = false;
};

// The gaps after a mark in rows whose words and gaps are `words` and `gaps`.
void add_mark_gaps(const std::vector<std::string>& words, const std::vector<double>& gaps,
                   std::vector<MarkGap>& out) {
    std::vector<double> plain;
    for (std::size_t k = 0; k < gaps.size(); ++k)
        if (mark_factor(fonts::utf8_to_utf32(words[k])) == 1 && std::isfinite(gaps[k])) plain.push_back(gaps[k]);
    if (plain.empty()) return;
    std::ranges::nth_element(plain, plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 2));
    const double g = plain[plain.size() / 2];
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        const double f = mark_factor(fonts::utf8_to_utf32(words[k])), wide = gaps[k];
        if (f == 1 || !std::isfinite(wide)) continue;
        const bool tells =
            std::fabs(wide - g) > kFaceSpaceAgree && space_factor_after(fonts::utf8_to_utf32(words[k])) != 1;
        out.push_back(MarkGap{words[k], words[k + 1], wide, g, f, tells});
    }
}

// The face's spaces a gap after a mark tells at size `size`, where TeX adds `share` of the
// face's space after a sentence's end. TeX stretches a space of factor f
// (space_factor_after) f times as far as a word space and shrinks it by 1/f, and from
// f = 2 adds the face's extra space: in a row whose word spaces are g wide, the face's
// space w, such a space is w + share w + f (g - w) wide where the row is stretched
// (g >= w), w + share w + (g - w) / f where it is shrunk (a comma's or a semicolon's
// without the extra space). So each gap gives the face's space (one w each way, where it
// is a space's, 0.2 to 0.6 of the size), weighed by how closely it tells it (a comma's
// stretch is a quarter of the row's: its w is four times as far off as its gaps' rounding).
std::vector<FaceSpace> face_spaces(const MarkGap& gap, double share, double size) {
    constexpr double kNarrowest = 0.2, kWidest = 0.6;  // of the size: a face's space
    if (!gap.tells) return {};
    const double f = gap.factor, g = gap.word, wide = gap.wide;
    const double added = f >= 2 ? share : 0;
    const double stretching = f - 1 - added, shrinking = 1 + added - 1 / f;
    const FaceSpace stretched{(f * g - wide) / stretching, std::pow(stretching / (f + 1), 2)};
    const FaceSpace shrunk{(wide - g / f) / shrinking, std::pow(shrinking / (1 / f + 1), 2)};
    std::vector<FaceSpace> out;
    if (g >= stretched.w && stretched.w >= kNarrowest * size && stretched.w <= kWidest * size) out.push_back(stretched);
    if (g < shrunk.w && shrunk.w >= kNarrowest * size && shrunk.w <= kWidest * size) out.push_back(shrunk);
    return out;
}

// The value most of `values` agree on (within 0.1 pt), their mean weighed as each tells
// it; none where there is none.
std::optional<double> agreed_value(const std::vector<std::vector<FaceSpace>>& values) {
    const auto fits = [&](const std::vector<FaceSpace>& told, double w) {
        return std::ranges::find_if(told, [&](const FaceSpace& s) { return std::fabs(s.w - w) <= kFaceSpaceAgree; });
    };
    std::optional<double> face;
    std::size_t most = 0;
    for (const std::vector<FaceSpace>& told : values)
        for (const FaceSpace& space : told) {
            const auto agree = static_cast<std::size_t>(std::ranges::count_if(
                values, [&](const std::vector<FaceSpace>& o) { return fits(o, space.w) != o.end(); }));
            if (agree > most) {
                most = agree;
                face = space.w;
            }
        }
    if (!face) return std::nullopt;
    double sum = 0, weights = 0;
    for (const std::vector<FaceSpace>& told : values)
        if (const auto space = fits(told, *face); space != told.end()) {
            sum += space->w * space->weight;
            weights += space->weight;
        }
    return weights > 0 ? sum / weights : *face;
}

// The face's space most of `gaps` agree on where TeX adds `share` of it after a sentence's
// end (face_spaces, agreed_value). A page set with all its spaces alike (\frenchspacing)
// gives none: its gaps after marks are as wide as its word spaces.
std::optional<double> face_space_of(const std::vector<MarkGap>& gaps, double share, double size) {
    std::vector<std::vector<FaceSpace>> told;
    for (const MarkGap& gap : gaps) told.push_back(face_spaces(gap, share, size));
    return agreed_value(told);
}

// The extra white TeX adds after a sentence's end in a face whose space is `w`, as the
// gaps of factor 2 or more of `gaps` tell it: w + e + f (g - w) wide in a row TeX
// stretched, w + e + (g - w) / f in one it shrank. None where no such gap tells one.
std::optional<double> extra_space_of(const std::vector<MarkGap>& gaps, double w) {
    std::vector<std::vector<FaceSpace>> told;
    for (const MarkGap& gap : gaps) {
        if (!gap.tells || gap.factor < 2) continue;
        const double d = gap.word - w;
        const double e = gap.wide - w - (d >= 0 ? gap.factor * d : d / gap.factor);
        if (e >= 0 && e <= w) told.push_back({FaceSpace{e, 1}});
    }
    return agreed_value(told);
}

// The face's space and the extra white TeX adds after a sentence's end (user space), as
// `gaps` tell them. TeX's own faces add a third of their space; a face whose gaps after a
// sentence's end do not fit that (the PostScript faces TeX sets with metrics of their own
// add about a quarter: memman's Palladio sets "mathematics. In" 3.15 pt apart beside word
// spaces of 2.51) takes its space from the gaps after marks that add none (commas,
// semicolons), and its extra white from the others then.
std::optional<std::pair<double, double>> face_white(const std::vector<MarkGap>& gaps, double size) {
    const std::optional<double> face = face_space_of(gaps, kExtraSpace, size);
    if (!face) return std::nullopt;
    const std::optional<double> extra = extra_space_of(gaps, *face);
    if (!extra || std::fabs(*extra - kExtraSpace * *face) <= kFaceSpaceAgree) return std::pair{*face, kExtraSpace * *face};
    std::vector<MarkGap> without_extra;
    for (const MarkGap& gap : gaps)
        if (gap.factor < 2) without_extra.push_back(gap);
    const std::optional<double> own = face_space_of(without_extra, kExtraSpace, size);
    if (!own) return std::pair{*face, kExtraSpace * *face};
    const std::optional<double> own_extra = extra_space_of(gaps, *own);
    return std::pair{*own, own_extra.value_or(kExtraSpace * *own)};
}

// The white of the face's space as the rows TeX did not stretch show it
// (natural_space_advance), user space at the paragraph's size, where the face has no space
// of its own and that white is the space a TeX face's metrics give; none otherwise.
std::optional<double> StyledWriter::shown_tex_space() const {
    const TextRun& ref = reference();
    const auto font = font_map_.find(ref.resource);
    if (!reading_ || font == font_map_.end() || detail::known_space_advance(document_, fonts_, font->second))
        return std::nullopt;
    std::vector<TextRun> own;
    for (std::size_t index : paragraph_.runs)
        if (index < runs_.size()) own.push_back(runs_[index]);
    const std::optional<double> tex = detail::tex_space_among(own, ref.resource, font->second.em);
    const std::optional<double> shown = detail::natural_space_advance(document_, *reading_, page_runs_, ref.resource);
    const TextState& s = ref.state;
    const double across = run_horizontal_scale(ref) * s.horizontal_scaling;
    if (!tex || !shown || !(across > 0)) return std::nullopt;
    const auto white = [&](double advance) { return (advance * s.font_size + s.char_spacing + s.word_spacing) * across; };
    if (std::fabs(white(*shown) - white(*tex)) > kFaceSpaceAgree) return std::nullopt;
    return white(*shown);
}

// TeX's white after a sentence's end, as the page's rows set wholly in the paragraph's face
// and size and the paragraph's own rows show it (add_mark_gaps, face_white): a paragraph
// whose rows show none (a short paragraph, or only commas in lightly stretched rows)
// takes the page's, so that a sentence typed anywhere on the page takes the page's white.
// Each gap after a mark of the paragraph then shows the factor the page gave it, that of
// its mark or 1, whichever its width fits better: "pp.\ 245" was set a word space apart
// by its author, the comma after the LaTeX logo (which ends in a capital) was not.
std::optional<StyledWriter::SentenceSpacing> StyledWriter::sentence_spacing() const {
    const double size = std::max(reference().size, 1.0);
    std::vector<MarkGap> gaps;
    for (std::size_t r = 0; r < paragraph_.rows.size(); ++r) {
        const RowGaps source = source_gaps(r);
        add_mark_gaps(source.words, source.gaps, gaps);
    }
    // The face's space is the same in every row of the face and size: the page's rows
    // tell it more closely than one paragraph's few gaps.
    std::vector<MarkGap> told = gaps;
    add_page_mark_gaps(told);
    const std::optional<std::pair<double, double>> white = face_white(told, size);
    if (!white) return std::nullopt;
    SentenceSpacing out;
    out.space = white->first;
    out.extra = white->second;
    // Where the gaps after marks tell the face's space poorly (a page whose program set its
    // words on a device's pixels, a comma's gap telling the space four times as far off as
    // the gap stands), the rows TeX did not stretch show it, as a TeX face's metrics do.
    if (const std::optional<double> shown = shown_tex_space(); shown && std::fabs(*shown - out.space) > kFaceSpaceAgree) {
        out.space = *shown;
        out.extra = extra_space_of(told, *shown).value_or(kExtraSpace * *shown);
    }
    // The width a gap of factor f takes in a row of word spaces g wide.
    const auto width = [&](double f, double g) {
        const double d = g - out.space;
        return out.space + (f >= 2 ? out.extra : 0) + (d >= 0 ? f * d : d / f);
    };
    for (const MarkGap& gap : gaps) {
        const bool own = std::fabs(gap.wide - width(gap.factor, gap.word)) < std::fabs(gap.wide - gap.word);
        out.set_as[{gap.before, gap.after}] = own ? gap.factor : 1;
    }
    return out;
}

// Adds to `gaps` the gaps after marks of the page's other rows: those of the rows of other
// paragraphs every run of which is set in the paragraph's face and size.
void StyledWriter::add_page_mark_gaps(std::vector<MarkGap>& gaps) const {
    if (page_runs_.empty()) return;
    const double size = std::max(reference().size, 1.0);
    const auto in_face = [&](std::size_t index) {
        return index < page_runs_.size() && same_run_style(page_runs_[index], reference());
    };
    for (const Paragraph& other : detect_paragraphs(page_runs_, true)) {
        if (other.runs == paragraph_.runs) continue;
        for (const std::vector<std::size_t>& row : other.rows) {
            if (row.empty() || !std::ranges::all_of(row, in_face)) continue;
            const std::vector<PlacedGlyph> glyphs = glyphs_of_runs(row);
            if (glyphs.empty()) continue;
            const RowGaps source = gaps_between(glyphs, detail::cell_words(glyphs, size));
            add_mark_gaps(source.words, source.gaps, gaps);
        }
    }
}

// On a page that sets a wider white after a sentence's end (sentence_spacing), each space
// of the text after a sentence's end or a punctuation mark takes its factor as TeX gives
// it: a row set again keeps those gaps as the page had them, and a sentence typed anew
// gets its wider white too. A pair of words the page set keeps the factor it set. Not
// for rows in a typewriter face or text a shaper sets, nor text set at another size.
void StyledWriter::keep_sentence_spaces() {
    if (typewriter_ || resized() || first_char_needing_shaper(text_)) return;
    std::optional<SentenceSpacing> spacing = sentence_spacing();
    if (!spacing) return;
    if (stands_flush()) keep_natural_space(spacing->space);
    const auto white = [&](std::size_t i) { return base::is_white_space(items_[i].c); };
    for (std::size_t i = 1; i < items_.size(); ++i) {
        if (items_[i].c != U' ' || items_[i].widen != 0 || white(i - 1)) continue;
        std::size_t from = i, to = i + 1;
        while (from > 0 && !white(from - 1)) --from;
        while (to < items_.size() && !white(to)) ++to;
        std::u32string before;
        for (std::size_t k = from; k < i; ++k) before.push_back(items_[k].c);
        if (mark_factor(before) == 1 || to == i + 1) continue;
        const std::pair<std::string, std::string> words{text_of(std::span(items_).subspan(from, i - from)),
                                                        text_of(std::span(items_).subspan(i + 1, to - i - 1))};
        const auto set = spacing->set_as.find(words);
        items_[i].factor = set != spacing->set_as.end() ? set->second : space_factor_after(before);
    }
    sentences_ = std::move(spacing);
    // Each such space's own advance holds what it takes beyond a word space where the
    // word spaces take no more than their width.
    for (GlyphItem& item : items_)
        if (item.factor != 1) item.extra = factored_white(item, 0);
}

// A justified paragraph in a face without a space of its own sets the spaces of its last
// row, which TeX did not stretch, as wide as `face`, the face's space the page's gaps
// after a sentence's end tell (user space at the paragraph's size) (natural_extra): that
// row's white alone measured it a few hundredths narrow, and a row whose letters the
// writer sets closer to keep the page's kerns inside its words (fit_factors) set its
// spaces closer too. The rows above take it too where they still break where they did
// (set_spaces_at_natural_width). A ragged paragraph keeps the white its rows show
// (read_fonts): TeX may have stretched them all. Where the page shows the face's space
// itself, between words of rows TeX did not stretch (natural_space_advance: the whole
// units of a TJ, 333 of TeX's em), and the gaps agree with it, the row takes that: the
// gaps tell it only to a few ten-thousandths of a point, which moves a kept last row's
// words off their places.
void StyledWriter::keep_natural_space(double face) {
    const TextRun& ref = reference();
    const auto font = font_map_.find(ref.resource);
    if (font == font_map_.end() || detail::known_space_advance(document_, fonts_, font->second)) return;
    natural_space_ = face;
    if (!reading_) return;
    const std::optional<double> shown = detail::natural_space_advance(document_, *reading_, page_runs_, ref.resource);
    const TextState& s = ref.state;
    const double across = run_horizontal_scale(ref) * s.horizontal_scaling;
    if (!shown || !(across > 0)) return;
    const double white = (*shown * s.font_size + s.char_spacing + s.word_spacing) * across;
    if (std::fabs(white - face) <= kFaceSpaceAgree) natural_space_ = white;
}

// What each space of the paragraph's last line `line` takes beyond its width to be as wide
// as the face's own space (keep_natural_space), where the line still fits in the `missing`
// it has to its edge; 0 otherwise.
double StyledWriter::natural_extra(std::size_t line, double missing) const {
    if (!natural_space_) return 0;
    const AdvanceContext context = advance_context();
    double widths = 0, count = 0, ratio = 1;
    for (const GlyphItem& item : lines_[line])
        if (stretched_space(item) && item.factor == 1 && item.resource == reference().resource) {
            widths += char_advance(context, item);
            ratio = std::max(run_at(item.run).size, 0.0) / std::max(reference().size, 1.0);
            ++count;
        }
    if (!(count > 0)) return 0;
    const double extra = *natural_space_ * ratio - widths / count;
    return extra * stretched_spaces(lines_[line]) <= missing ? extra : 0;
}

// A justified paragraph in a face without a space of its own (keep_natural_space) sets
// the spaces of every row at the face's space, the white TeX stretched or shrank to set
// its rows flush, where its lines then break just where they broke at the white its rows
// showed (break_into_rows): a row the page shrank holds its words when its spaces close
// up no further than TeX's would (holds_to_page_break), and a space the text gains takes
// the face's width. Where a line would break elsewhere, the rows keep the white they
// showed and only the last row takes the face's space (natural_extra).
EditResult<void> StyledWriter::set_spaces_at_natural_width() {
    if (!natural_space_) return {};
    const auto lengths = [&] {
        std::vector<std::size_t> out;
        for (const auto& line : lines_) out.push_back(line.size());
        return out;
    };
    const std::vector<std::size_t> before = lengths();
    std::vector<GlyphItem> items = items_;
    const auto advances = space_advances_;
    std::vector<std::vector<GlyphItem>> lines = lines_;
    const std::vector<bool> last = last_of_paragraph_;
    const std::optional<std::size_t> shared = shared_line_;
    const bool overfull = overfull_, shrink = shrink_;
    widen_spaces_to(*natural_space_);
    shrink_ = false;
    if (auto broken = break_into_rows(); !broken) return broken;
    if (lengths() == before && overfull_ == overfull) return {};
    items_ = std::move(items);
    space_advances_ = advances;
    lines_ = std::move(lines);
    last_of_paragraph_ = last;
    shared_line_ = shared;
    overfull_ = overfull;
    shrink_ = shrink;
    return {};
}

// Sets the spaces of the paragraph's face as wide as `face` (user space at the
// paragraph's size): a space widened to a gap of the page keeps that gap, and a space of
// a higher factor takes its white beyond the new width.
void StyledWriter::widen_spaces_to(double face) {
    const std::string& resource = reference().resource;
    const auto space = std::ranges::find_if(items_, [&](const GlyphItem& g) { return g.c == U' ' && g.resource == resource; });
    if (space == items_.end() || !(run_at(space->run).size > 0)) return;
    const auto width = [&] { return char_advance(advance_context(), GlyphItem{space->run, U' ', resource, 0, 0}); };
    const double was = width(), wanted = face * run_at(space->run).size / std::max(reference().size, 1.0);
    const auto advance = space_advances_.find(resource);
    if (!(was > 0) || advance == space_advances_.end()) return;
    // A space inside a formula keeps the white it was given: what its face's space gains,
    // its widening gives back.
    const auto own_widths = [&] {
        std::vector<double> out;
        for (const GlyphItem& item : items_)
            if (item.fixed) out.push_back(char_advance(advance_context(), item) - item.widen);
        return out;
    };
    const std::vector<double> fixed_before = own_widths();
    advance->second *= wanted / was;
    const std::vector<double> fixed_after = own_widths();
    std::size_t fixed = 0;
    for (GlyphItem& item : items_)
        if (item.fixed) {
            item.widen -= fixed_after[fixed] - fixed_before[fixed];
            ++fixed;
        }
    for (GlyphItem& item : items_)
        if (item.c == U' ' && item.resource == resource && !item.fixed) {
            // A row that keeps every gap the page set keeps those narrower than a space too.
            if (item.widen > 0 || (item.widen < 0 && (keeps_row_gaps_ || fixed_columns_)))
                item.widen = keeps_row_gaps_ || fixed_columns_ ? item.widen - (wanted - was)
                                                               : std::max(item.widen - (wanted - was), 0.0);
            if (item.factor != 1) item.extra = factored_white(item, 0);
        }
}

// What a space of a higher factor takes beyond the writer's word space of its face when
// the line's word spaces take `word_extra` more: the page's face's space, its extra white
// and its share of the stretch (or shrink) TeX gave the row, as sentence_spacing measured
// them. The writer's word space may be narrower or wider than the face's own (measured on
// a row TeX stretched or shrank), so the row's stretch is what its word spaces take past
// the face's space.
double StyledWriter::factored_white(const GlyphItem& space, double word_extra) const {
    if (!sentences_ || space.factor == 1) return 0;
    word_extra += space.set_back;
    const double ratio = std::max(run_at(space.run).size, 0.0) / std::max(reference().size, 1.0);
    const double own = char_advance(advance_context(), GlyphItem{space.run, U' ', space.resource, 0, 0});
    if (!(own > 0)) return 0;
    const double face = sentences_->space * ratio;
    const double extra = space.factor >= 2 ? sentences_->extra * ratio : 0;
    const double stretch = word_extra - (face - own);
    return face - own + extra + (stretch >= 0 ? space.factor * stretch : stretch / space.factor);
}

// What the spaces of line `line` take beyond their advances when its word spaces take
// `word_extra` more each: a space kept at a gap of the page at least (space_at_least)
// takes what passes the white it was widened by.
double StyledWriter::spaces_take(std::size_t line, double word_extra) const {
    const bool shares = line_takes_shares(line, word_extra);
    double sum = 0;
    for (const GlyphItem& g : lines_[line])
        if (stretched_space(g))
            sum += g.factor == 1 ? word_extra * (shares ? glue_share(g, word_extra) : 1)
                                 : factored_white(g, word_extra) - g.extra;
        else if (space_at_least(g)) sum += std::max(word_extra - g.widen, 0.0);
    return sum;
}

// What each word space of line `line` takes beyond its width for the line's spaces to take
// `more` in all (less where negative), the spaces of a higher factor, and those kept at a
// gap of the page, taking their share (spaces_take).
double StyledWriter::word_extra_for(std::size_t line, double more) const {
    const std::vector<GlyphItem>& items = lines_[line];
    const double spaces = stretched_spaces(items);
    if (!stretches_unevenly(items) && !line_takes_shares(line, more)) return more / spaces;
    const auto taken = [&](double e) { return spaces_take(line, e); };
    // What the spaces take grows with e: halve the bracket until it holds the answer.
    double lo = -1, hi = 1;
    while (taken(lo) > more && lo > -1e6) lo *= 2;
    while (taken(hi) < more && hi < 1e6) hi *= 2;
    for (int step = 0; step < 100; ++step) {
        const double mid = (lo + hi) / 2;
        (taken(mid) < more ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The word of the old row a word of the new one stands in for: the same one where the
// row keeps as many words, else one of those it keeps at its start (`head`) or end
// (`tail`); none for words put in between.
std::optional<std::size_t> old_word_of(std::size_t g, std::size_t n_old, std::size_t n_new, std::size_t head,
                                       std::size_t tail) {
    if (n_old == n_new || g < head) return g < n_old ? std::optional(g) : std::nullopt;
    if (g + tail >= n_new) return g + n_old - n_new;
    return std::nullopt;
}

// The letters of each row set in a typewriter face where the page set them. A listing
// set in fixed columns spreads a word's letters over its columns by kerns TeX rounds one
// by one, which one scaling of the row's font can't give back: scaled, the letters of a
// long word drift from their columns and the words after it from their places. Each letter
// of a word the row keeps is followed by the white the page set after it; a word put in
// for another takes the kerns of the old word's letters (and the row's usual kern past
// them), so in fixed columns the words after it start where they did when it has as
// many letters. The row's letters then keep their font's own widths, and the gaps kept
// between its words (keep_wide_gaps) are the page's. A row whose letters stand closer
// than their widths, or that holds a ligature, keeps the fit of its runs; but a row set
// in fixed columns in a face whose letters differ in width sets its wide letters closer,
// and in such a row a word put in for one of as many letters spreads its letters over
// that one's columns (spread_in_columns), the letters and words around it where they were.
void StyledWriter::keep_code_letters() {
    if (!typewriter_ || first_char_needing_shaper(text_)) return;
    const std::vector<std::pair<std::size_t, std::size_t>> segments = row_segments();
    if (segments.size() != paragraph_.rows.size()) return;
    constexpr double kRounding = 0.01;  // of the numbers TeX and the page wrote, user space
    constexpr double kNoWhite = 1e-3;   // less moves no letter a reader or a render would see
    row_leads_.assign(segments.size(), 0);
    for (std::size_t r = 0; r < segments.size(); ++r) {
        const RowGaps source = source_gaps(r);
        const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, segments[r]);
        if (source.words.empty() || source.starts.size() != source.words.size() || words.empty()) continue;
        const auto [head, tail] = kept_ends(source.words, words_text(items_, words));
        std::map<std::size_t, double> fits;  // of the row's runs, put back where the row keeps them
        for (std::size_t i = segments[r].first; i < segments[r].second; ++i)
            if (const auto fit = fits_.find(items_[i].run); fit != fits_.end()) fits.insert(fits_.extract(fit));
        const AdvanceContext context = advance_context();
        std::map<std::size_t, double> whites;  // by item, the white after its letter
        std::vector<double> kept;              // the whites of the words the row keeps
        std::map<std::size_t, ColumnSpread> spreads;  // by word put in for another in fixed columns
        bool places = true;
        for (std::size_t g = 0; g < words.size() && places; ++g) {
            const auto [from, to] = words[g];
            const std::optional<std::size_t> old = old_word_of(g, source.words.size(), words.size(), head, tail);
            const std::vector<double> none;
            const std::vector<double>& starts = old ? source.starts[*old] : none;
            // The old word's letters, one a glyph: what each kern after them follows.
            const std::u32string was = old ? fonts::utf8_to_utf32(source.words[*old]) : std::u32string();
            const bool same = old && (g < head || g + tail >= words.size()) && starts.size() == to - from;
            std::u32string letters;
            for (std::size_t i = from; i < to; ++i) letters.push_back(items_[i].c);
            if (fixed_columns_ && !same && was.size() == starts.size() && starts.size() == to - from)
                if (std::optional<ColumnSpread> spread = spread_in_columns(from, was, starts))
                    spreads.emplace(g, std::move(*spread));
            const auto spread = spreads.find(g);
            const auto more_after = [&](std::size_t k) { return spread == spreads.end() ? 0.0 : spread->second.after[k]; };
            for (std::size_t i = from; i + 1 < to && places; ++i) {
                const auto font = font_map_.find(items_[i].resource);
                if (font == font_map_.end() || font->second.ligature_at(letters, i - from)) places = false;
                const std::size_t k = i - from;
                // A letter its run's font lacks, written in another, takes the row's usual white.
                const bool own_font = items_[i].resource == run_at(items_[i].run).resource;
                if (!places || !own_font || items_[i + 1].kern != 0 || was.size() != starts.size() ||
                    k + 1 >= starts.size())
                    continue;
                // The kern the page set after the old word's letter there, after the new one.
                GlyphItem letter = items_[i];
                letter.c = was[k];
                std::string one;
                base::append_utf8(one, letter.c);
                const double white =
                    starts[k + 1] - starts[k] - letters_advance(context, letter, one) + more_after(k);
                if (!std::isfinite(white) || (white < -kRounding && !fixed_columns_)) places = false;
                whites[i] = std::fabs(white) > kNoWhite ? white : 0;
                if (same) kept.push_back(whites[i]);
            }
        }
        if (kept.empty())
            for (const auto& [item, white] : whites) kept.push_back(white);
        if (!places || kept.empty()) {
            fits_.merge(fits);
            continue;
        }
        std::ranges::nth_element(kept, kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2));
        const double usual = kept[kept.size() / 2];
        for (std::size_t g = 0; g < words.size(); ++g) {
            const auto [from, to] = words[g];
            const auto spread = spreads.find(g);
            for (std::size_t i = from; i + 1 < to; ++i) {
                if (items_[i + 1].kern != 0) {
                    if (spread != spreads.end()) items_[i + 1].kern += spread->second.after[i - from];
                    continue;
                }
                const auto white = whites.find(i);
                items_[i].widen = white == whites.end() ? usual : white->second;
            }
            if (spread == spreads.end()) continue;
            // The gaps before and after the word take their share too.
            if (from == segments[r].first) row_leads_[r] += spread->second.before;
            else if (base::is_white_space(items_[from - 1].c)) {
                std::size_t space = from - 1;
                while (space > segments[r].first && base::is_white_space(items_[space - 1].c)) --space;
                items_[space].widen += spread->second.before;
            }
            if (to < segments[r].second && base::is_white_space(items_[to].c))
                items_[to].widen += spread->second.after.back();
        }
    }
}

// A word of a row in fixed columns put in at item `from` for the old word `was` of as many
// letters, the page's letters of which start at `starts`: what the white after each of
// its letters (the last one's: the gap after the word), and the gap before it, take beyond
// the old word's. The letters of the token it changes (the stretch of the old word's
// letters set one white apart, as a listing spreads a token over its columns) spread
// evenly over that token's columns, as the page spread the old ones: the difference of
// their widths shared among the whites around them. The letters around keep their places.
std::optional<StyledWriter::ColumnSpread> StyledWriter::spread_in_columns(std::size_t from, std::u32string_view was,
                                                                          std::span<const double> starts) const {
    constexpr double kEven = 0.0015;  // of the size: the page's kerns, each rounded apart
    const std::size_t n = was.size();
    if (n == 0 || starts.size() != n || from + n > items_.size()) return std::nullopt;
    const AdvanceContext context = advance_context();
    const auto advance = [&](GlyphItem letter, char32_t c) {
        letter.c = c;
        std::string one;
        base::append_utf8(one, c);
        return letters_advance(context, letter, one);
    };
    std::vector<double> narrower(n), whites(n - 1);
    for (std::size_t k = 0; k < n; ++k) {
        narrower[k] = advance(items_[from + k], was[k]) - advance(items_[from + k], items_[from + k].c);
        if (k + 1 < n) whites[k] = starts[k + 1] - starts[k] - advance(items_[from + k], was[k]);
    }
    std::size_t first = 0, last = n;
    for (std::size_t k = 0; k < n; ++k)
        if (items_[from + k].c != was[k]) {
            if (last == n) first = k;
            last = k;
        }
    if (last == n) return std::nullopt;
    // The token holding the first changed letter; the whole word where the change runs past it.
    const double tolerance = kEven * std::max(reference().size, 1.0);
    const double white = n == 1 ? 0 : whites[std::min(first, n - 2)];
    std::size_t t0 = first, t1 = first;
    while (t0 > 0 && std::fabs(whites[t0 - 1] - white) <= tolerance) --t0;
    while (t1 + 1 < n && std::fabs(whites[t1] - white) <= tolerance) ++t1;
    if (last > t1) {
        t0 = 0;
        t1 = n - 1;
    }
    double wider = 0;
    for (std::size_t k = t0; k <= t1; ++k) wider += narrower[k];
    const double share = wider / static_cast<double>(t1 - t0 + 2);
    if (!std::isfinite(share)) return std::nullopt;
    ColumnSpread out;
    out.after.assign(n, 0);
    for (std::size_t k = t0; k <= t1; ++k) out.after[k] = share;
    if (t0 == 0) out.before = share;
    else out.after[t0 - 1] += share;
    return out;
}

// A list item whose label hangs left of its rows keeps the gap after its label as the
// page set it, when the new text opens with that label: the item's first row goes on
// at the edge of its text, where its other rows start. So does a tagged paragraph whose
// first row's second word starts at the edge of its other rows, a gap wider than a
// space after its tag.
void StyledWriter::keep_label_gap() {
    constexpr double kSameLeft = 0.5;  // points
    if (!keeps_positions() || alignment_ != TextAlign::Left || first_char_needing_shaper(text_)) return;
    const RowGaps source = source_gaps(0);
    if (source.gaps.empty() || !std::isfinite(source.gaps.front())) return;
    const auto tag_before_edge = [&] {
        const std::optional<double> edge = detail::tagged_row_edge(page_runs_, paragraph_);
        return edge && source.starts.size() > 1 && !source.starts[0].empty() && !source.starts[1].empty() &&
               std::fabs(source.starts[1].front() - *edge) < kSameLeft &&
               source.gaps.front() > 0.5 * std::max(reference().size, 1.0);
    };
    const bool item = detail::hanging_item_edge(page_runs_, paragraph_).has_value();
    const bool tagged = !item && tag_before_edge();
    if (!item && !tagged) return;
    std::size_t label = 0;
    while (label < items_.size() && !base::is_white_space(items_[label].c)) ++label;
    std::size_t next = label;
    while (next < items_.size() && items_[next].c == U' ') ++next;
    if (label == 0 || next == label || next == items_.size() ||
        text_of(std::span(items_).first(label)) != source.words.front())
        return;
    // A description list's label of several words in its own face ("Current Maintainer")
    // keeps its gaps and the white after it as a whole (keep_item_label_gaps), not the
    // gap after its first word.
    if (item && run_at(items_[next].run).resource == run_at(items_.front().run).resource &&
        run_at(items_.front().run).resource != run_at(items_.back().run).resource)
        return;
    // A tag's text starts at the edge of the rows under it however wide the tag is set
    // again; neither stretched nor shrunk with the row's spaces when it is justified again.
    double white = source.gaps.front();
    if (tagged) {
        const AdvanceContext context = advance_context();
        double tag = 0;
        for (std::size_t i = 0; i < label; ++i) tag += char_advance(context, items_[i]) + items_[i + 1].kern;
        white = source.starts[1].front() - source.starts[0].front() - tag;
    }
    widen_space_to(label, next, white, GapTaken::Exactly);
    items_[label].fixed = true;
}

// A heading run in to the paragraph's first row keeps the white the page set after it
// (TeX's quad, far wider than a space) when the new text opens with the heading's words:
// the text after it starts where it did. The heading is the first row's words up to the
// first white wider than 0.6 of the size, a few at most, set in another face than the word
// after it.
void StyledWriter::keep_heading_gap() {
    constexpr double kHeadingWhite = 0.6;  // of the size
    constexpr std::size_t kLongestHeading = 6;  // words
    if (!keeps_positions() || alignment_ != TextAlign::Left || resized() || first_char_needing_shaper(text_))
        return;
    const RowGaps source = source_gaps(0);
    const double size = std::max(reference().size, 1.0);
    const auto wide = std::ranges::find_if(source.gaps, [&](double gap) { return gap > kHeadingWhite * size; });
    if (wide == source.gaps.end() || !std::isfinite(*wide)) return;
    const auto heading = static_cast<std::size_t>(wide - source.gaps.begin()) + 1;
    if (heading > kLongestHeading) return;
    // The new text's words from its start, as items: each must be the page's up to the
    // heading's end, and the word after it must follow in another face.
    std::size_t item = 0, last = 0;
    for (std::size_t w = 0; w < heading; ++w) {
        while (item < items_.size() && base::is_white_space(items_[item].c)) ++item;
        const std::size_t from = item;
        while (item < items_.size() && !base::is_white_space(items_[item].c)) ++item;
        if (item == from || text_of(std::span(items_).subspan(from, item - from)) != source.words[w]) return;
        last = item - 1;
    }
    std::size_t next = item;
    while (next < items_.size() && items_[next].c == U' ') ++next;
    if (next == item || next == items_.size() || base::is_white_space(items_[next].c) ||
        run_at(items_[last].run).resource == run_at(items_[next].run).resource)
        return;
    widen_space_to(item, next, *wide);
}

// The items of a list whose rows their author ended (a description list: each item a
// label in a face of its own, a fixed white, then its text) keep each label as the page
// set it: a row the paragraph or a kept line feed begins, opening with a few words in
// another face than the word after them that the new line opens with too, keeps the gaps
// between the label's words and the white after it, where that white is wider than each
// of the row's other gaps (no space of the line, stretched or not), exactly, and the line's
// stretch leaves them be: TeX sets a label in a box of its own and the white after it
// does not stretch.
void StyledWriter::keep_item_label_gaps() {
    constexpr std::size_t kLongestLabel = 6;  // words
    constexpr double kApart = 0.05;           // user space: more than two measures of one white differ by
    // A list's rows: some its author ended, here or in the rows above those set again.
    const bool list = !fed_rows_.empty() || (continued_ && continued_->longer &&
                                             !edit::rows_ended_early(*continued_->longer, page_runs_).empty());
    if (!list) return;
    const auto kept = fed_row_segments_kept_word_by_word();
    if (!kept) return;
    const std::vector<std::pair<std::size_t, std::size_t>>& segments = *kept;
    bool measured = false;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::size_t row = s == 0 ? 0 : fed_rows_[s - 1] + 1;
        if (row >= paragraph_.rows.size()) continue;
        const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, segments[s]);
        if (words.size() < 2) continue;
        const std::string& face = run_at(items_[words.front().first].run).resource;
        const auto in_face = [&](std::pair<std::size_t, std::size_t> word) {
            return std::all_of(items_.begin() + static_cast<std::ptrdiff_t>(word.first),
                               items_.begin() + static_cast<std::ptrdiff_t>(word.second),
                               [&](const GlyphItem& g) { return run_at(g.run).resource == face; });
        };
        std::size_t label = 0;
        while (label < words.size() && in_face(words[label])) ++label;
        if (label == 0 || label == words.size() || label > kLongestLabel) continue;
        const RowGaps source = source_gaps(row);
        if (source.words.size() <= label || source.gaps.size() + 1 != source.words.size()) continue;
        const std::vector<std::string> opening = words_text(items_, std::span(words).first(label));
        if (!std::equal(opening.begin(), opening.end(), source.words.begin())) continue;
        const double white = source.gaps[label - 1];
        const auto others = std::span(source.gaps).subspan(label);
        if (!std::isfinite(white) || std::ranges::any_of(others, [&](double gap) { return !(gap + kApart < white); }))
            continue;
        const bool untouched = std::all_of(items_.begin() + static_cast<std::ptrdiff_t>(words.front().second),
                                           items_.begin() + static_cast<std::ptrdiff_t>(words[label].first),
                                           [](const GlyphItem& g) { return g.c != U'\n' && !g.fixed; });
        if (!untouched) continue;
        // The gaps are measured with the scales the row's runs are written at.
        if (!measured) fit_factors();
        measured = true;
        for (std::size_t w = 0; w < label; ++w) {
            if (!std::isfinite(source.gaps[w]) || !(source.gaps[w] > 0)) continue;
            widen_space_to(words[w].second, words[w + 1].first, source.gaps[w], GapTaken::Exactly);
            for (std::size_t i = words[w].second; i < words[w + 1].first; ++i) items_[i].fixed = true;
        }
    }
}

// A paragraph of one row that opens with a number set apart from its title by more
// white than a space (a section heading: TeX sets a quad there, groff two spaces) keeps
// that white as the page set it, when the new text opens with the same number: the
// title starts where it did. Whether it is such a heading.
bool StyledWriter::keep_number_gap() {
    if (!keeps_positions() || alignment_ != TextAlign::Left || paragraph_.rows.size() != 1 ||
        first_char_needing_shaper(text_))
        return false;
    const RowGaps source = source_gaps(0);
    if (source.gaps.empty() || !std::isfinite(source.gaps.front()) || !detail::section_number(source.words.front()))
        return false;
    std::size_t number = 0;
    while (number < items_.size() && !base::is_white_space(items_[number].c)) ++number;
    std::size_t next = number;
    while (next < items_.size() && items_[next].c == U' ') ++next;
    if (number == 0 || next == number || next == items_.size() ||
        text_of(std::span(items_).first(number)) != source.words.front())
        return false;
    const double size = std::max(reference().size, 1.0);
    const double scale = resized() ? *style_.font_size / size : 1;
    widen_space_to(number, next, source.gaps.front() * scale);
    constexpr double kWider = 0.1;  // of the size: a gap the eye tells from a space
    return items_[number].widen > kWider * size * scale;
}

// A numbered listing sets each line's number in a box of its own (listing_number) and the
// line's text a fixed white after it, whatever faces the text is set in (a
// guard's symbols and sans as well as code): each number the new text keeps in the run of
// a row's number (line_number_run) keeps the white the page set after it, neither
// stretched nor closed up, so that the text after it starts where the row's did.
void StyledWriter::keep_line_number_gaps() {
    if (!keeps_positions() || alignment_ != TextAlign::Left || resized() || first_char_needing_shaper(text_)) return;
    std::map<std::size_t, std::pair<std::string, double>> numbers;  // by run: the number and the white after it
    for (std::size_t r = 0; r < paragraph_.rows.size(); ++r) {
        const std::vector<std::size_t>& row = paragraph_.rows[r];
        const std::optional<std::size_t> at = detail::listing_number(page_runs_, row);
        if (!at) continue;
        const std::optional<RowGaps> source = spelt_gaps(r);
        const std::string_view number = base::trim_white_space(page_runs_[row[*at]].text);
        if (!source || source->words.size() < 2 || source->words.front() != number ||
            !std::isfinite(source->gaps.front()))
            continue;
        numbers.emplace(row[*at], std::pair(std::string(number), source->gaps.front()));
    }
    for (std::size_t i = 0; i < items_.size();) {
        if (base::is_white_space(items_[i].c)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < items_.size() && !base::is_white_space(items_[end].c)) ++end;
        std::size_t next = end;
        while (next < items_.size() && items_[next].c == U' ') ++next;
        const auto found = numbers.find(items_[i].run);
        const bool in_its_run = std::all_of(items_.begin() + static_cast<std::ptrdiff_t>(i),
                                            items_.begin() + static_cast<std::ptrdiff_t>(end),
                                            [&](const GlyphItem& g) { return g.run == items_[i].run; });
        if (found != numbers.end() && in_its_run && next > end && next < items_.size() &&
            !base::is_white_space(items_[next].c) && text_of(std::span(items_).subspan(i, end - i)) == found->second.first) {
            widen_space_to(end, next, found->second.second, GapTaken::Exactly);
            items_[end].fixed = true;
        }
        i = end;
    }
}

// A line of text that needs a shaper is set in one face, as a shaper sets a line: when
// the font rules spread the letters of one run's line over several fonts (its subset
// lacks some of them), a full face of the page that shows every letter of the line
// takes it whole: one of the run's own face first, then any other, such as a face
// loaded into the page for the text. Letters that no full face shows together keep
// their fonts (and the line is refused when it is written).
void StyledWriter::set_shaped_lines_in_one_face(std::vector<std::size_t>& fallback_items) {
    const auto uniform = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (items_[i].run != items_[begin].run || items_[i].resource != items_[begin].resource) return false;
        return true;
    };
    const auto shows_all = [&](const fonts::PdfFont& font, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (!can_show(font, items_[i].c)) return false;
        return true;
    };
    for (std::size_t begin = 0; begin < items_.size();) {
        std::size_t end = begin;
        std::string text;
        while (end < items_.size() && items_[end].c != U'\n') base::append_utf8(text, items_[end++].c);
        const bool same_run = std::ranges::all_of(std::span(items_).subspan(begin, end - begin),
                                                  [&](const GlyphItem& g) { return g.run == items_[begin].run; });
        if (end > begin && same_run && !uniform(begin, end) && first_char_needing_shaper(text)) {
            const std::string key = fonts::font_name_key(run_at(items_[begin].run).base_font);
            std::optional<std::string> chosen;
            for (const bool own_face : {true, false})
                for (const auto& [resource, font] : font_map_) {
                    if (chosen || !resource.starts_with(fonts::kFullFontResourcePrefix)) continue;
                    if ((fonts::font_name_key(font.name) == key) != own_face) continue;
                    if (shows_all(font, begin, end)) chosen = resource;
                }
            if (chosen) {
                for (std::size_t i = begin; i < end; ++i) items_[i].resource = *chosen;
                std::erase_if(fallback_items, [&](std::size_t i) { return i >= begin && i < end; });
            }
        }
        begin = end + 1;
    }
}

// What the kerns at the ends of the stretches of run i drawn off its baseline take from
// its width (the TeX logo's letters set closer): the fit leaves them out, as the pieces
// written keep them.
double StyledWriter::kerns_inside(std::size_t i) const {
    const auto copy = copied_from_.find(i);
    const std::size_t source = copy == copied_from_.end() ? i : copy->second;
    return source < page_rises_.size() ? kerns_of(page_rises_[source]) : 0;
}

// In a row that keeps its gaps, what the glyphs of run `i` take along the row: from where
// its first glyph starts to where its last ends, less the white between its words. Its box
// takes the kern that closes it too (an italic correction, the white before a bracket),
// which the gap after it keeps. None for runs of other rows.
std::optional<double> StyledWriter::glyphs_extent(std::size_t i) const {
    if (!keeps_row_gaps_ || !reading_ || i >= runs_.size() ||
        std::ranges::find(paragraph_.runs, i) == paragraph_.runs.end())
        return std::nullopt;
    const TextRun& run = runs_[i];
    const std::vector<PlacedGlyph> glyphs =
        detail::shown_glyphs(document_, *reading_, std::span(&run, 1), std::nullopt);
    double from = INFINITY, to = -INFINITY;
    for (const PlacedGlyph& g : glyphs) {
        const double x = turn_.transform_point(g.origin.x, g.origin.y).x;
        from = std::min(from, x);
        to = std::max(to, x + g.width);
    }
    if (!std::isfinite(to - from) || !(to > from)) return std::nullopt;
    if (run.text.find(' ') == std::string::npos) return to - from;
    // The white of its spaces (run.gaps) less what of it stands before its first glyph or
    // after its last.
    if (!(run.gaps > 0)) return std::nullopt;
    const double ends =
        (run.text.front() == ' ' ? from - run.bbox.x0 : 0) + (run.text.back() == ' ' ? run.bbox.x1 - to : 0);
    return to - from - std::clamp(run.gaps - ends, 0.0, run.gaps);
}

void StyledWriter::fit_factors() {
    if (style_.font_resource) return;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const TextRun& run = runs_[i];
        const StyleRange* range = range_of(i);
        if (range && (range->standard_face || range->font_resource)) continue;
        const auto font = font_map_.find(run.resource);
        if (font == font_map_.end()) continue;
        const double size = run.state.font ? run.state.font_size : 1.0;
        // Where the page tells what the run's spaces take, its glyphs are measured
        // against the rest of its width: the spaces of a justified row are stretched or
        // shrunk to fill it, its glyphs keep their widths.
        const bool gaps_known = run.gaps > 0 && run.text.find(' ') != std::string::npos;
        std::string glyphs = run.text;
        if (gaps_known) std::erase(glyphs, ' ');
        const double w = text_width(font->second, glyphs, size, cached_space_advance(advance_context(), font->first, font->second),
                                    run.state.char_spacing, run.state.word_spacing);
        const double p = run_horizontal_scale(run) * run.state.horizontal_scaling * w;
        const double fit = (glyphs_extent(i).value_or(run.bbox.x1 - run.bbox.x0 - (gaps_known ? run.gaps : 0)) -
                            kerns_inside(i)) /
                           p;
        // A box or width that is no number leaves the run unscaled.
        if (p > 0 && std::isfinite(fit)) fits_[i] = std::clamp(fit, 0.5, 2.0);
    }
}

// The paragraph's words as the page set them, row by row, a word the page broke over two
// rows with a hyphen taken whole as the paragraph's text reads it. An accent drawn over
// its letter as a glyph of its own is part of that letter, which keeps its advance and
// the white after it.
std::vector<detail::DrawnWord> StyledWriter::page_words() const {
    std::vector<detail::DrawnRow> rows;
    for (std::size_t r = 0; r < paragraph_.rows.size(); ++r) rows.push_back({row_glyphs(r), row_text(r)});
    return detail::drawn_words(rows, paragraph_.text, !source_rows_);
}

StyledWriter::SharedPageWords StyledWriter::shared_page_words() const {
    SharedPageWords out{page_words(), item_words(items_, {0, items_.size()}), {}};
    std::vector<std::u32string> old_letters, new_letters;
    for (const detail::DrawnWord& word : out.old_words) old_letters.push_back(word.letters);
    for (const auto& [from, to] : out.new_words) {
        std::u32string& letters = new_letters.emplace_back();
        for (std::size_t i = from; i < to; ++i) letters.push_back(items_[i].c);
    }
    out.shared = detail::shared_words(old_letters, new_letters);
    return out;
}

// Each letter of a word the new text keeps takes the code the page drew it with where its
// font would write the character with another that reads the same (groff draws an option's
// "-" with its minus glyph and a compound's with its hyphen, in one row): the word keeps
// the glyphs, and so the widths, it was drawn with.
void StyledWriter::keep_page_codes() {
    const SharedPageWords words = shared_page_words();
    for (const auto& [o, n] : words.shared) {
        const detail::DrawnWord& word = words.old_words[o];
        const auto [from, to] = words.new_words[n];
        if (to - from != word.letters.size() || word.code.size() != word.letters.size()) continue;
        for (std::size_t i = from; i < to; ++i) {
            GlyphItem& item = items_[i];
            const std::optional<std::uint32_t> code = word.code[i - from];
            const auto font = font_map_.find(item.resource);
            if (!code || item.accent || range_of(item.run) || font == font_map_.end() ||
                item.resource != run_at(item.run).resource)
                continue;
            if (written_code(font->second, item.c) != code && font->second.code_draws_char(*code, item.c))
                item.code = code;
        }
    }
}

// The hyphens that end the paragraph's rows as the page drew them (BreakHyphens): a word
// the writer breaks takes the page's break hyphen, not its minus, as near the letter
// before it as the page set it.
const StyledWriter::BreakHyphens& StyledWriter::break_hyphens() const {
    if (break_hyphens_) return *break_hyphens_;
    constexpr double kSameWhite = 0.01;  // user space
    std::map<std::string, std::map<std::uint32_t, std::size_t>> drawn;
    BreakHyphens& out = break_hyphens_.emplace();
    for (std::size_t r = 0; r + 1 < paragraph_.rows.size(); ++r) {
        const std::vector<PlacedGlyph> glyphs = row_glyphs(r);
        if (glyphs.size() < 2 || glyphs.back().text != U"-") continue;
        // The row's last run draws its last glyph.
        const TextRun* last = nullptr;
        for (std::size_t index : paragraph_.rows[r])
            if (index < page_runs_.size() && (!last || page_runs_[index].bbox.x1 > last->bbox.x1))
                last = &page_runs_[index];
        if (!last) continue;
        const PlacedGlyph& hyphen = glyphs.back();
        const PlacedGlyph& letter = glyphs[glyphs.size() - 2];
        ++drawn[last->resource][hyphen.code];
        if (letter.text.size() != 1) continue;
        const double white = hyphen.origin.x - letter.origin.x - letter.width;
        const auto [at, fresh] = out.white.try_emplace({last->resource, letter.text.front()}, white);
        if (!fresh && at->second && std::fabs(*at->second - white) > kSameWhite) at->second = std::nullopt;
    }
    for (const auto& [resource, codes] : drawn) {
        const auto font = font_map_.find(resource);
        const auto most = std::ranges::max_element(codes, {}, [](const auto& entry) { return entry.second; });
        if (font != font_map_.end() && most != codes.end() && written_code(font->second, U'-') != most->first &&
            font->second.code_draws_char(most->first, U'-'))
            out.code[resource] = most->first;
    }
    return out;
}

// Whether the words the new text keeps are set with the page's kerns between their
// letters: not for rows in a typewriter face (keep_code_letters places their letters),
// text a shaper sets, text set at another size, spacing or scale, or in another face. A
// letter with a combining mark drawn as its accent over it ("Na\u030Bta\u0142", the a and
// its double acute) is no text for a shaper.
bool StyledWriter::keeps_word_kerns() const {
    return !typewriter_ && !resized() && !style_.font_resource && !style_.standard_face && !style_.bold &&
           !style_.letter_spacing && !style_.horizontal_scaling && !first_char_needing_shaper(text_);
}

// Each word the new text keeps of the paragraph, wherever it comes to stand, keeps the
// kerns TeX set between its letters (a TJ's numbers inside the word, a move between two
// pieces of it): its letters are written at their font's own widths, not fitted with their
// run (fit_factors), each followed by the white the page set after it, so that they stand
// where they stood from the word's first one. The words the new text puts in and the
// spaces keep their run's fit, so that a row takes the room it took, and its stretch or
// shrink goes into its spaces. A word whose glyphs the page drew at other widths than the
// writer measures its letters (another face, a scale of its own) is left as it is, as is a
// word of a run restyled.
void StyledWriter::keep_word_kerns() {
    if (!keeps_word_kerns()) return;
    constexpr double kNoRunKern = 0.01;  // user space: a run follows the one before without a kern
    const SharedPageWords words = shared_page_words();
    const std::vector<detail::DrawnWord>& old_words = words.old_words;
    const std::vector<std::pair<std::size_t, std::size_t>>& new_words = words.new_words;
    const AdvanceContext context = advance_context();
    std::map<std::size_t, double> whites;  // by item
    std::set<std::size_t> kept;            // the items of the words kept
    for (const auto& [o, n] : words.shared) {
        const detail::DrawnWord& word = old_words[o];
        const auto [from, to] = new_words[n];
        if (to - from != word.letters.size() || from == to) continue;
        const auto drawn_as_its_run = [&](const GlyphItem& item) {
            return !range_of(item.run) && item.resource == run_at(item.run).resource &&
                   font_map_.contains(item.resource) && item.widen == 0 && item.extra == 0;
        };
        if (!std::all_of(items_.begin() + static_cast<std::ptrdiff_t>(from),
                         items_.begin() + static_cast<std::ptrdiff_t>(to), drawn_as_its_run))
            continue;
        // A ligature is drawn with its glyph again only where the font forms it there.
        const detail::LettersAdvance advance = [&](std::size_t at, std::size_t letters) -> std::optional<double> {
            const GlyphItem& item = items_[from + at];
            if (letters == 1) return char_advance(context, item);
            const auto ligature = font_map_.at(item.resource).ligature_at(word.letters, at);
            if (!ligature || ligature->letters != letters) return std::nullopt;
            return letters_advance(context, item, fonts::utf32_to_utf8(word.letters.substr(at, letters)));
        };
        const auto white_after = detail::kept_word_whites(word, advance, run_at(items_[from].run).size);
        if (!white_after) continue;
        for (std::size_t i = from; i + 1 < to; ++i) {
            const std::optional<double> white = (*white_after)[i - from];
            GlyphItem& next = items_[i + 1];
            if (!white) continue;
            if (next.kern == 0 && next.run == items_[i].run && next.resource == items_[i].resource) {
                whites[i] = *white;
            } else if (next.run != items_[i].run && std::fabs(next.kern) < kNoRunKern) {
                // Where the word goes on in another run whose box starts where the last one's
                // ends (an italic word's box takes the correction groff or TeX sets after it,
                // "or" before ")"), the white is the page's between the two glyphs.
                whites[i] = *white;
                next.kern = 0;
            }
        }
        for (std::size_t i = from; i < to; ++i) kept.insert(i);
    }
    for (const auto& [item, white] : whites) items_[item].widen = white;
    for (std::size_t item : kept) items_[item].own_widths = true;
}

// The spaces TeX set inside a formula between two words the new text keeps side by side,
// on a row TeX shrank ("A = (aij)": the white around a relation or an operator is math
// glue, which TeX does not shrink), keep the white the page set there, however the line's
// word spaces stretch or close up. On a row TeX stretched that white stretched too, and
// it goes on stretching with the word spaces. Not for code, rows in fixed columns or a typewriter face (their gaps are
// kept as they stand), text set at another size or text a shaper sets.
void StyledWriter::keep_formula_spaces() {
    if (code_ || typewriter_ || fixed_columns_ || resized() || first_char_needing_shaper(text_)) return;
    const SharedPageWords words = shared_page_words();
    const std::vector<detail::DrawnWord>& old_words = words.old_words;
    const std::vector<std::pair<std::size_t, std::size_t>>& new_words = words.new_words;
    const AdvanceContext context = advance_context();
    const std::vector<std::pair<std::size_t, std::size_t>>& shared = words.shared;
    for (std::size_t k = 0; k + 1 < shared.size(); ++k) {
        const auto [o, n] = shared[k];
        if (shared[k + 1] != std::pair{o + 1, n + 1} || !old_words[o].gap_after ||
            !set_closer_than_the_face(old_words[o].row))
            continue;
        const std::size_t space = new_words[n].second;
        if (space + 1 != new_words[n + 1].first || items_[space].c != U' ') continue;
        const double gap = *old_words[o].gap_after;
        const std::span<const GlyphItem> before(items_.data() + new_words[n].first, space - new_words[n].first);
        const std::span<const GlyphItem> after(items_.data() + space + 1, new_words[n + 1].second - space - 1);
        if (!inside_formula(before, after) || !std::isfinite(gap) || !(gap > 0)) continue;
        GlyphItem& item = items_[space];
        item.widen = gap - (char_advance(context, item) - item.widen);
        item.fixed = true;
    }
}

// Whether the item is written in a face TeX sets formulas in (detail::formula_font_name).
bool StyledWriter::in_formula_face(const GlyphItem& item) const {
    const auto font = font_map_.find(item.resource);
    return font != font_map_.end() && detail::formula_font_name(font->second.name);
}

// A word space between a formula and a word of running text is the text face's, as TeX
// sets it ("where Il = ...": the white after "where" is the italic's word space, not the
// math italic's, whose space the writer measures at the thin white between its letters).
// Such a space the text gives a formula's run is written with the word of running text
// beside it (the one before it where both are), in that word's run and face; one between
// two pieces of a formula stays as it is. A word of running text holds a letter, none of
// it in a face of formulas. Not where a face or font was asked for.
void StyledWriter::write_word_spaces_in_text_face() {
    if (style_.font_resource || style_.standard_face || style_.bold) return;
    const std::vector<std::pair<std::size_t, std::size_t>> words = item_words(items_, {0, items_.size()});
    const auto running_text = [&](std::pair<std::size_t, std::size_t> word) {
        const std::span<const GlyphItem> letters(items_.data() + word.first, word.second - word.first);
        return std::ranges::any_of(letters, [](const GlyphItem& g) { return u_isalpha(static_cast<UChar32>(g.c)) != 0; }) &&
               std::ranges::none_of(letters, [&](const GlyphItem& g) { return in_formula_face(g) || range_of(g.run); });
    };
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
        const auto before = words[w], after = words[w + 1];
        const std::optional<std::pair<std::size_t, std::size_t>> text =
            running_text(before) ? std::optional(before) : running_text(after) ? std::optional(after) : std::nullopt;
        if (!text) continue;
        const GlyphItem& beside = items_[text == before ? before.second - 1 : after.first];
        for (std::size_t i = before.second; i < after.first; ++i) {
            GlyphItem& space = items_[i];
            if (space.c != U' ' || !in_formula_face(space) || range_of(space.run)) continue;
            space.run = beside.run;
            space.resource = beside.resource;
        }
    }
}

// A space between a word of the running text and a word set in another face (an italic
// word, a symbol, a typewriter name) is the running text's space in TeX's line, the
// italic correction after an italic word added to it; the writer would measure it with the
// other face's space, for a face without a space glyph a third of its size. Where the new
// text keeps two such words side by side that the page set side by side, on a row whose
// spaces between words of the running text are the face's own (a row TeX did not stretch),
// the white between them is the page's. Elsewhere such a space is written in the face of
// the two whose space is the narrower: the running text's, as TeX sets it. Not for
// formulas (keep_formula_spaces), code or rows that keep their gaps by their own steps.
void StyledWriter::keep_gaps_beside_other_faces() {
    if (!keeps_word_kerns() || keeps_row_gaps_ || keeps_centred_gaps() || fixed_columns_) return;
    const SharedPageWords words = shared_page_words();
    if (words.new_words.size() < 2) return;
    // The running text's face: the one most letters of the new text are written in.
    std::map<std::string, std::size_t, std::less<>> letters;
    for (const GlyphItem& item : items_)
        if (item.c != U' ' && item.c != U'\n') ++letters[item.resource];
    const auto most = std::ranges::max_element(letters, {}, [](const auto& entry) { return entry.second; });
    if (most == letters.end()) return;
    const std::string running = most->first;
    const auto face_of = [&](std::pair<std::size_t, std::size_t> word) -> std::optional<std::string> {
        std::optional<std::string> face;
        for (std::size_t i = word.first; i < word.second; ++i) {
            if (in_formula_face(items_[i]) || range_of(items_[i].run) || !font_map_.contains(items_[i].resource))
                return std::nullopt;
            if (!face) face = items_[i].resource;
            else if (*face != items_[i].resource) return running;  // a word of pieces: the text's
        }
        return face;
    };
    std::vector<std::optional<std::size_t>> old_of(words.new_words.size());
    for (const auto& [o, n] : words.shared) old_of[n] = o;
    const AdvanceContext context = advance_context();
    const auto space_white = [&](std::size_t from, std::size_t to) {
        double white = 0;
        for (std::size_t i = from; i < to; ++i) white += char_advance(context, items_[i]);
        return white;
    };
    // The page's gap between the old words of new words `n` and `n + 1`, where the page
    // set them side by side on one row.
    const auto page_gap = [&](std::size_t n) -> std::optional<double> {
        if (!old_of[n] || !old_of[n + 1] || *old_of[n + 1] != *old_of[n] + 1) return std::nullopt;
        const detail::DrawnWord& word = words.old_words[*old_of[n]];
        if (words.old_words[*old_of[n + 1]].row != word.row) return std::nullopt;
        return word.gap_after;
    };
    // By row of the page, whether its spaces between words of the running text are the
    // face's space as the writer sets it.
    std::map<std::size_t, std::vector<double>> off_by_row;
    for (std::size_t n = 0; n + 1 < words.new_words.size(); ++n) {
        const auto before = words.new_words[n], after = words.new_words[n + 1];
        if (face_of(before) != running || face_of(after) != running) continue;
        const std::optional<double> gap = page_gap(n);
        if (!gap || before.second >= after.first || items_[before.second].resource != running) continue;
        off_by_row[words.old_words[*old_of[n]].row].push_back(*gap - space_white(before.second, after.first));
    }
    const auto unstretched = [&](std::size_t row) {
        const auto found = off_by_row.find(row);
        if (found == off_by_row.end()) return false;
        std::vector<double> off = found->second;
        const auto middle = off.begin() + static_cast<std::ptrdiff_t>(off.size() / 2);
        std::ranges::nth_element(off, middle);
        return std::fabs(*middle) <= kFaceSpaceAgree;
    };
    for (std::size_t n = 0; n + 1 < words.new_words.size(); ++n) {
        const auto before = words.new_words[n], after = words.new_words[n + 1];
        if (before.second >= after.first) continue;
        const std::optional<std::string> left = face_of(before), right = face_of(after);
        if (!left || !right || (*left == running && *right == running)) continue;
        if (std::any_of(items_.begin() + static_cast<std::ptrdiff_t>(before.second),
                        items_.begin() + static_cast<std::ptrdiff_t>(after.first),
                        [](const GlyphItem& g) { return g.c != U' ' || g.widen != 0 || g.fixed; }))
            continue;
        if (const std::optional<double> gap = page_gap(n); gap && unstretched(words.old_words[*old_of[n]].row)) {
            widen_space_to(before.second, after.first, *gap, GapTaken::Exactly);
            continue;
        }
        // The narrower of the two faces' spaces.
        const GlyphItem& beside_left = items_[before.second - 1];
        const GlyphItem& beside_right = items_[after.first];
        const double as_left = [&] {
            for (std::size_t i = before.second; i < after.first; ++i) {
                items_[i].run = beside_left.run;
                items_[i].resource = beside_left.resource;
            }
            return space_white(before.second, after.first);
        }();
        for (std::size_t i = before.second; i < after.first; ++i) {
            items_[i].run = beside_right.run;
            items_[i].resource = beside_right.resource;
        }
        if (as_left < space_white(before.second, after.first))
            for (std::size_t i = before.second; i < after.first; ++i) {
                items_[i].run = beside_left.run;
                items_[i].resource = beside_left.resource;
            }
    }
}

// Whether a space between the words `before` and `after` stands inside a formula: one of
// them is a sign of relation or operation standing alone ("=", "+", "≤"; not the minus
// of "−A", which follows a word space), or the letters either side of the space are both
// set in a face of formulas or are no letters (digits, brackets), one of them in such a
// face.
bool StyledWriter::inside_formula(std::span<const GlyphItem> before, std::span<const GlyphItem> after) const {
    if (before.empty() || after.empty()) return false;
    const auto of_formula = [&](const GlyphItem& g) {
        return in_formula_face(g) || u_isalpha(static_cast<UChar32>(g.c)) == 0;
    };
    const auto sign = [](std::span<const GlyphItem> word) {
        return word.size() == 1 && u_charType(static_cast<UChar32>(word.front().c)) == U_MATH_SYMBOL;
    };
    const GlyphItem& last = before.back();
    const GlyphItem& first = after.front();
    return sign(before) || sign(after) ||
           (of_formula(last) && of_formula(first) && (in_formula_face(last) || in_formula_face(first)));
}

// Where the new text keeps a word the page broke over two rows with a hyphen (its letters
// on both sides of the break), as items of the text: none when the text is the page's own
// with its rows, a row of code, or text a shaper sets.
void StyledWriter::find_hyphen_breaks() {
    if (!finds_page_breaks()) return;
    const std::vector<detail::HyphenBreak> breaks = detail::hyphen_breaks_kept(paragraph_, text_);
    if (breaks.empty()) return;
    const std::vector<std::size_t> item_at = items_of_text();
    if (item_at.size() != items_.size()) return;
    for (const detail::HyphenBreak& b : breaks) {
        const auto found = std::ranges::lower_bound(item_at, b.at);
        if (found == item_at.end() || *found != b.at) continue;
        const auto item = static_cast<std::size_t>(found - item_at.begin());
        if (item > 0 && hyphen_before(item)) hyphen_breaks_[item] = b.row;
    }
}

// Whether the lines may break where the page broke the rows of a new text: not when the
// text is the page's own with its rows, a row of code, text set at another size, or text
// a shaper sets.
bool StyledWriter::finds_page_breaks() const {
    return !source_rows_ && !code_ && !resized() && !first_char_needing_shaper(text_);
}

// The byte of the text each item begins at: the items are the text's characters one by one.
std::vector<std::size_t> StyledWriter::items_of_text() const {
    std::vector<std::size_t> item_at;
    for (std::size_t i = 0; i < text_.size();) {
        item_at.push_back(i);
        i += base::decode_utf8(text_, i).length;
    }
    return item_at;
}

// Where the new text keeps a space the page broke a row at, as items of the text: none
// where the lines do not keep their rows' places.
void StyledWriter::find_page_breaks() {
    if (!finds_page_breaks() || !keeps_positions() || alignment_ != TextAlign::Left) return;
    const std::vector<detail::RowBreak> breaks = detail::row_breaks_kept(paragraph_, text_);
    if (breaks.empty()) return;
    const std::vector<std::size_t> item_at = items_of_text();
    if (item_at.size() != items_.size()) return;
    for (const detail::RowBreak& b : breaks) {
        const auto found = std::ranges::lower_bound(item_at, b.at);
        if (found != item_at.end() && *found == b.at) page_breaks_[static_cast<std::size_t>(found - item_at.begin())] = b.row;
    }
}

// The hyphen that ends a line broken before item `item`, in the run and font of the letter
// before it; none when that font has no hyphen or the letter is no part of a word.
std::optional<GlyphItem> StyledWriter::hyphen_before(std::size_t item) const {
    if (item == 0 || item >= items_.size()) return std::nullopt;
    const GlyphItem& before = items_[item - 1];
    if (base::is_white_space(before.c) || base::is_white_space(items_[item].c)) return std::nullopt;
    const auto font = font_map_.find(before.resource);
    if (font == font_map_.end() || !can_show(font->second, U'-')) return std::nullopt;
    GlyphItem hyphen{before.run, U'-', before.resource, 0, 0};
    if (const auto code = break_hyphens().code.find(before.resource); code != break_hyphens().code.end())
        hyphen.code = code->second;
    return hyphen;
}

// Ends the first piece of a word broken before item `item` with its hyphen: the hyphen
// put in (hyphen_before), unless the piece ends in a hyphen of the text's own, as a
// compound broken at its hyphen does ("right-" over "to-left").
void StyledWriter::end_piece_with_hyphen(std::vector<GlyphItem>& piece, std::size_t item) const {
    if (items_[item - 1].c == U'-') return;
    // The letter's white goes before the hyphen now, not before the letter after it.
    if (!piece.empty() && piece.back().c == items_[item - 1].c && !base::is_white_space(piece.back().c))
        if (const auto white = break_hyphens().white.find({piece.back().resource, piece.back().c});
            white != break_hyphens().white.end() && white->second)
            piece.back().widen = *white->second;
    // Drawn at its font's own width beside the letters of a word kept as the page set it.
    GlyphItem hyphen = *hyphen_before(item);
    hyphen.own_widths = !piece.empty() && piece.back().own_widths;
    piece.push_back(std::move(hyphen));
}

// The item of word [i, j), `whole` wide after line `fill` (its `items`) with `room`, where the line
// breaks it with a hyphen as the page broke it: where its first piece and the hyphen fit
// the room (or fit it with the line's spaces closed up, where TeX would: closes_up_for), and either the whole word does not, or the line takes the row the page broke
// it on and would fit the word whole there only with the row's spaces closed up (TeX
// broke it there rather than close them), or breaks at the page's breaks and fills its
// row with the piece. None otherwise.
EditResult<std::optional<std::size_t>> StyledWriter::hyphen_break_in(std::size_t i, std::size_t j, const LineFill& fill,
                                                                     std::span<const GlyphItem> items, double whole,
                                                                     double room, Filling filling) const {
    const auto found = hyphen_breaks_.upper_bound(i);
    if (found == hyphen_breaks_.end() || found->first >= j) return std::nullopt;
    const std::size_t line = lines_.size();
    const double t = fill.width;
    const bool own_row = found->second == line;
    const bool closed_up = own_row && t + whole > break_room(line) + 0.5;
    const bool at_page_break = own_row && filling == Filling::AtThePagesBreaks;
    if (!(t + whole > room) && !closed_up && !at_page_break) return std::nullopt;
    std::vector<GlyphItem> piece(items_.begin() + static_cast<std::ptrdiff_t>(i),
                                 items_.begin() + static_cast<std::ptrdiff_t>(found->first));
    end_piece_with_hyphen(piece, found->first);
    auto width = measure_glyph_items(advance_context(), *shaper_, piece);
    if (!width) return std::unexpected(width.error());
    // A piece that fits only with the line's spaces closed up stays on it where TeX would
    // rather shrink them and break at the hyphen (its penalty, 50) than break before the
    // word (closes_up_for), on the row the page broke the word on.
    // TeX's hyphen penalty, and the demerits it adds where the line after the hyphen is
    // the paragraph's last (its \finalhyphendemerits).
    constexpr double kHyphenPenalty = 50, kFinalHyphen = 5000;
    if (!(t + *width <= room)) {
        std::size_t end = found->first;
        while (end < items_.size() && items_[end].c != U'\n') ++end;
        auto rest = measure_glyph_items(advance_context(), *shaper_,
                                        std::span(items_).subspan(found->first, end - found->first));
        if (!rest) return std::unexpected(rest.error());
        const double final = end == items_.size() && *rest <= break_room(line + 1) + 0.5 ? kFinalHyphen : 0;
        if (!((filling == Filling::Greedy || own_row) && closes_up_for(fill, items, *width, kHyphenPenalty, final)))
            return std::nullopt;
        // The whole word, closed up further, where TeX would take it at fewer demerits.
        const double limit = break_room(line) + 0.5;
        const double piece = (t + *width - limit) / fill.shrink, word = (t + whole - limit) / fill.shrink;
        if (word <= 1 && closes_up_for(fill, items, whole) &&
            tex_demerits(word, 0) <= tex_demerits(piece, kHyphenPenalty) + final)
            return std::nullopt;
    }
    if (!(t + whole > room) && !closed_up && !fills_its_row({t + *width, fill.spaces, fill.count})) return std::nullopt;
    return found->first;
}

// The lines, broken in the rooms of their rows: greedily, each holding what fits, or at
// the page's breaks where a line reaches the break that ended its row on the page and
// fills that row (fills_its_row). With shrink_ a line also holds what fits when its spaces
// close up by a third of their width, as the spaces of justified (TeX) text may.
EditResult<void> StyledWriter::fill_lines(Filling filling) {
    const AdvanceContext context = advance_context();
    lines_.clear();
    last_of_paragraph_.clear();
    shared_line_ = shared_break_ ? std::nullopt : shared_row_;
    overfull_ = false;
    std::vector<GlyphItem> line;
    LineFill fill;
    double& t = fill.width;
    std::size_t feeds = 0;
    bool to_page_break = false;  // the word being placed stood on the line's row on the page
    const auto room = [&] {
        const double closing = shrink_ ? fill.spaces / 3 : closing_to_source(lines_.size(), fill.spaces, fill.count);
        return break_room(lines_.size()) + 0.5 + (to_page_break ? std::max(closing, fill.shrink) : closing);
    };
    const auto end_line = [&](bool last) {
        lines_.push_back(std::move(line));
        last_of_paragraph_.push_back(last);
        line.clear();
        fill = {};
    };
    for (std::size_t i = 0; i < items_.size();) {
        if (items_[i].c == U'\n') {
            const std::size_t feed = feeds++;
            const bool shared = shared_break_ && feed == *shared_break_;
            end_line(shared ? !shared_break_flush_ : !ends_row_set_flush(feed));
            if (shared) shared_line_ = lines_.size();
            ++i;
            continue;
        }
        const bool space = base::is_white_space(items_[i].c);
        if (space && filling == Filling::AtThePagesBreaks && !line.empty()) {
            const auto kept = page_breaks_.find(i);
            if (kept != page_breaks_.end() && kept->second == lines_.size() && fills_its_row(fill)) {
                while (!line.empty() && base::is_white_space(line.back().c)) line.pop_back();
                // A line of code its author ended keeps its spaces, as a line feed's does.
                end_line(flush_ && code_row_ended(lines_.size()));
                while (i < items_.size() && items_[i].c != U'\n' && base::is_white_space(items_[i].c)) ++i;
                continue;
            }
        }
        std::size_t j = i + 1;
        if (!space)
            while (j < items_.size() && items_[j].c != U'\n' && !base::is_white_space(items_[j].c)) ++j;
        to_page_break = filling == Filling::AtThePagesBreaks && holds_to_page_break(i);
        const std::span<const GlyphItem> unit(items_.data() + i, j - i);
        auto width = measure_glyph_items(context, *shaper_, unit);
        if (!width) return std::unexpected(width.error());
        // A row of code is never broken again.
        if (code_ && !space && t + *width > room()) return edit_failure(code_row_overrun(lines_.size()));
        if (!space) {
            auto broken = hyphen_break_in(i, j, fill, line, *width, room(), filling);
            if (!broken) return std::unexpected(broken.error());
            if (*broken) {
                line.insert(line.end(), items_.begin() + static_cast<std::ptrdiff_t>(i),
                            items_.begin() + static_cast<std::ptrdiff_t>(**broken));
                end_piece_with_hyphen(line, **broken);
                end_line(false);
                i = **broken;
                continue;
            }
        }
        // A word that fits only with the line's spaces closed up goes on it where TeX would
        // take it (closes_up_for).
        bool closing_up = false;
        if (!line.empty() && !space && t + *width > room()) {
            closing_up = (filling == Filling::Greedy || stood_on_the_lines_row(i)) && closes_up_for(fill, line, *width);
            if (!closing_up) {
                while (!line.empty() && base::is_white_space(line.back().c)) line.pop_back();
                end_line(false);
            }
        }
        line.insert(line.end(), unit.begin(), unit.end());
        t += *width;
        // A space inside a formula keeps its width: the line's stretch and shrink are its
        // word spaces'.
        if (space && takes_word_spacing(items_[i].resource) && !items_[i].fixed) {
            fill.spaces += *width;
            fill.count += static_cast<double>(j - i);
            for (const GlyphItem& item : unit) {
                fill.shrink += space_shrink(item);
                fill.stretch += space_stretch(item);
            }
        }
        if (!space && t > room() && !closing_up) overfull_ = true;
        i = j;
    }
    if (!line.empty()) end_line(true);
    for (const auto& l : lines_) {
        std::string text;
        for (const GlyphItem& g : l) base::append_utf8(text, g.c);
        if (!first_char_needing_shaper(text)) continue;
        if (std::ranges::any_of(l, [&](const GlyphItem& g) { return g.run != l.front().run || g.resource != l.front().resource; }))
            return edit_failure(std::string(kMixedContextual));
    }
    return {};
}

// The space of the face `space` is set in, as wide as a line sets it before it stretches
// or shrinks: the measured one where the face has none of its own (keep_natural_space).
// The white the writer adds to keep a gap of the page (widen, extra) is no part of it.
double StyledWriter::space_face(const GlyphItem& space) const {
    const double own = char_advance(advance_context(), space) - space.widen - space.extra;
    // A space of another resource written narrower than the face's space took the white
    // of a row TeX shrank (written_space_advance): it shrinks from the face's space too.
    const double natural = natural_space_.value_or(0) * run_at(space.run).size / std::max(reference().size, 1.0);
    // In a paragraph mixing TeX faces the face's space is the text face's, as most of its
    // rows show it; a space TeX set in another face (an italic phrase's own) is that face's.
    if (natural > 0)
        if (const std::optional<double> ratio = tex_space_ratio(space))
            return natural_space_.value_or(0) * *ratio;
    return natural > 0 && (space.resource == reference().resource || own < natural) ? natural : own;
}

// How far TeX stretches and shrinks the space of the face `space` is set in, as parts of
// that space: as its metrics give them for a face with TeX's (Computer Modern, EC, Latin
// Modern: half and a third of it), else half and a third. A typewriter face's metrics
// give its space no stretch nor shrink, but the white beside a word of one is mostly the
// text face's around it (the reading gives a gap to the run before it): it takes the
// paragraph's face's.
fonts::TexWordGlue StyledWriter::glue_of(const GlyphItem& space) const {
    constexpr fonts::TexWordGlue kPlain{1, 0.5, 1.0 / 3};
    const TextRun& own = glue_run(space);
    // A typewriter phrase's own spaces neither stretch nor shrink.
    if (own.base_font != reference().base_font)
        if (const std::optional<fonts::TexWordGlue> tex = fonts::tex_word_glue(own.base_font); tex && tex->space > 0)
            return {1, tex->stretch / tex->space, tex->shrink / tex->space};
    for (const TextRun* run : {&run_at(space.run), &reference()}) {
        const std::optional<fonts::TexWordGlue> tex = fonts::tex_word_glue(run->base_font);
        if (tex && tex->space > 0 && tex->shrink > 0) return {1, tex->stretch / tex->space, tex->shrink / tex->space};
    }
    return kPlain;
}

// Marks each space between two words of its run's face as set in that face
// (GlyphItem::in_face): the spaces of a phrase in italic or typewriter inside a
// paragraph of another face. A space beside a word of another face is the paragraph's.
void StyledWriter::mark_spaces_in_face() {
    const auto face_of = [&](const GlyphItem& g) -> const std::string& { return run_at(g.run).base_font; };
    for (std::size_t i = 0; i < items_.size(); ++i) {
        GlyphItem& space = items_[i];
        space.in_face = false;
        if (space.c != U' ' || i == 0) continue;
        std::size_t next = i + 1;
        while (next < items_.size() && items_[next].c == U' ') ++next;
        const GlyphItem& before = items_[i - 1];
        if (next == items_.size() || base::is_white_space(before.c) || base::is_white_space(items_[next].c)) continue;
        const std::string& face = face_of(space);
        space.in_face = face_of(before) == face && face_of(items_[next]) == face;
    }
}

// The run whose face sets space `space` in TeX's terms: its own where it stands inside a
// phrase of that face (GlyphItem::in_face), the paragraph's otherwise.
const TextRun& StyledWriter::glue_run(const GlyphItem& space) const {
    return space.in_face ? run_at(space.run) : text_face_run();
}

// The run of the paragraph's text face: of the face most of its letters are set in (of
// the whole paragraph, for rows set again from a change on, whose first run may be an
// italic phrase's), the reference run where that is its face.
const TextRun& StyledWriter::text_face_run() const {
    const Paragraph& whole = continued_ && continued_->longer ? *continued_->longer : paragraph_;
    std::map<std::string_view, std::size_t> letters;
    const TextRun* widest = nullptr;
    for (std::size_t index : whole.runs) {
        if (index >= page_runs_.size()) continue;
        const TextRun& run = page_runs_[index];
        const std::size_t count = letters[run.base_font] += run.text.size();
        if (!widest || count > letters[widest->base_font]) widest = &run;
    }
    if (!widest || widest->base_font == reference().base_font) return reference();
    return *widest;
}

// How wide the space TeX set space `space` in (glue_run) is against the text face's
// space (text_face_run), in a paragraph that mixes faces with TeX's metrics: both spaces as
// their metrics give them, at their sizes; 1.07 for an italic phrase's space in roman
// text. None in a paragraph of one face, or where either face lacks TeX's metrics.
std::optional<double> StyledWriter::tex_space_ratio(const GlyphItem& space) const {
    const TextRun& own = glue_run(space);
    const TextRun& text = text_face_run();
    if (own.base_font == text.base_font && text.base_font == reference().base_font) return std::nullopt;
    const std::optional<fonts::TexWordGlue> face = fonts::tex_word_glue(own.base_font);
    const std::optional<fonts::TexWordGlue> plain = fonts::tex_word_glue(text.base_font);
    if (!face || !plain || !(face->space > 0) || !(plain->space > 0)) return std::nullopt;
    return face->space * std::max(own.size, 0.0) / (plain->space * std::max(text.size, 1.0));
}

// What part of a line's word stretch (`word_extra` more for each of its spaces; less
// where negative) space `space` takes, as TeX stretches or shrinks each space by its own
// face's stretch or shrink at one ratio for the whole row: 1 for a space of the
// paragraph's face, 0.92 for one inside a Computer Modern italic phrase in a roman
// paragraph (its stretch 1.53 pt at 10 pt for the roman's 1.67, its shrink 1.02 for 1.11),
// 0 for one inside a typewriter phrase. 1 where either face lacks TeX's metrics.
double StyledWriter::glue_share(const GlyphItem& space, double word_extra) const {
    if (!stretched_space(space) || space.factor != 1) return 1;
    const TextRun& own = glue_run(space);
    const TextRun& ref = text_face_run();
    if (own.base_font == ref.base_font) return 1;
    const std::optional<fonts::TexWordGlue> face = fonts::tex_word_glue(own.base_font);
    const std::optional<fonts::TexWordGlue> text = fonts::tex_word_glue(ref.base_font);
    if (!face || !text || !(face->space > 0) || !(text->stretch > 0) || !(text->shrink > 0)) return 1;
    const double sizes = std::max(own.size, 0.0) / std::max(ref.size, 1.0);
    return (word_extra < 0 ? face->shrink / text->shrink : face->stretch / text->stretch) * sizes;
}

// Whether the spaces of line `line` take their own faces' shares of its stretch
// (glue_share): where one of them takes another share than 1, and the spaces with a share
// take some of it (a line whose only spaces are a typewriter phrase's stretches them all).
bool StyledWriter::line_takes_shares(std::size_t line, double word_extra) const {
    double shares = 0;
    bool uneven = false;
    for (const GlyphItem& g : lines_[line])
        if (stretched_space(g) && g.factor == 1) {
            const double share = glue_share(g, word_extra);
            uneven = uneven || share != 1;
            shares += share;
        }
    return uneven && shares > 0.5;
}

// The share of line `line`'s word stretch space `space` takes (glue_share, where the line
// takes shares at all).
double StyledWriter::share_in_line(std::size_t line, const GlyphItem& space, double word_extra) const {
    return line_takes_shares(line, word_extra) ? glue_share(space, word_extra) : 1;
}

// What space `space` may close up by in a justified line, as TeX shrinks its spaces: by
// the face's shrink (glue_of; a third of its space) divided by its factor after a
// sentence's end or a punctuation mark (keep_sentence_spaces), from the width it has now,
// which a row kept at the page's gaps may have closed already (a negative widen). A space
// kept at a wider gap of the page keeps it (stretched_space).
double StyledWriter::space_shrink(const GlyphItem& space) const {
    if (!stretched_space(space)) return 0;
    const double face = space_face(space);
    if (!(face > 0)) return 0;
    const double now = char_advance(advance_context(), space);
    const double narrowest = face * (1 - glue_of(space).shrink / std::max(space.factor, 1.0)) + space.extra;
    return std::max(now - narrowest, 0.0);
}

// Sets back each gap of the page kept narrower than its face's space (a negative widen)
// in line `line` of a flush paragraph, `missing` short of its edge, to that space where
// the line holds more than its room and closes its spaces up (line_extra): TeX shrank
// every space of its row by the same part of its shrink, those beside a word of another
// face too, so the line's closing takes them all down together from the face's space,
// rather than the kept gaps, shrunk on the page already, once more. A space of another
// resource whose width was measured on the page's shrunk rows (written_space_advance: the
// white after a typewriter word) goes back to the face's space as well, in a line that
// closes up or stretches to its edge: TeX set it as the text's space, so it stretches and
// shrinks from there with the others. Whether any changed.
bool StyledWriter::closing_from_face(std::size_t line, double missing) {
    // A row kept as the page set it comes within this of its edge (user space).
    constexpr double kStretchedLine = 0.1;
    // Rows that keep every gap the page set (in fixed columns too) keep the narrow ones.
    if (!(flush_ || shrink_) || (line == 0 && first_line_room_) || keeps_row_gaps_ || fixed_columns_) return false;
    const bool closing = missing < 0;
    const bool stretching = missing > kStretchedLine && flush_ && !last_of_paragraph_[line];
    if (!closing && !stretching) return false;
    bool changed = false;
    std::map<std::string, double> set_back;  // by resource, what its word spaces were set back by
    for (GlyphItem& item : lines_[line]) {
        if (!stretched_space(item) || item.factor != 1) continue;
        const bool kept_gap = item.widen < 0;
        const bool other_resource =
            item.widen == 0 && item.extra == 0 && (item.resource != reference().resource || tex_space_ratio(item));
        if (!kept_gap && !other_resource) continue;
        GlyphItem plain = item;
        plain.widen = 0;
        plain.extra = 0;
        const double own = char_advance(advance_context(), plain);
        const double face = space_face(plain);
        if (!(face > 0) || (other_resource && !(std::fabs(own - face) > 0.01))) continue;
        item.widen = 0;
        item.extra = face - own;
        if (other_resource) set_back.emplace(item.resource, face - own);
        changed = true;
    }
    // A space after a mark stretches from the word spaces set back beside it.
    for (GlyphItem& item : lines_[line])
        if (stretched_space(item) && item.factor != 1 && item.widen == 0)
            if (const auto back = set_back.find(item.resource); back != set_back.end()) item.set_back = back->second;
    return changed;
}

// What space `space` stretches by in a justified line whose stretch ratio is 1: the face's
// stretch (glue_of; half its space) times its factor after a sentence's end.
double StyledWriter::space_stretch(const GlyphItem& space) const {
    if (!stretched_space(space)) return 0;
    return std::max(space_face(space), 0.0) * glue_of(space).stretch * std::max(space.factor, 1.0);
}

// Whether the line `line` of a flush paragraph, `fill` wide, takes a word `width` wide that
// fits its room only with its spaces closed up, as TeX sets a justified line: its spaces
// shrink far enough for it (space_shrink), and TeX takes that break rather than the one
// before the word, the line shrunk by no more of its spaces' shrink than it would stretch
// them without the word (the break of less badness; of fewer demerits where the break
// after the word takes a `penalty`, as a hyphen's does, and `more_demerits`), or its row on the page shrank its
// gaps already (shrunk_on_page). A face without TeX's metrics closes up so only on a page
// whose paragraph shows a row TeX shrank (page_shows_shrunk_rows): other producers never shrink a
// line's spaces.
bool StyledWriter::closes_up_for(const LineFill& fill, std::span<const GlyphItem> line, double width,
                                 double penalty, double more_demerits) const {
    const std::size_t at = lines_.size();
    if (!flush_ || shrink_ || code_ || (at == 0 && first_line_room_) || !(fill.shrink > 0) || !keeps_positions() ||
        resized() || style_.line_spacing || !rows_reach_the_edge())
        return false;
    const double room = break_room(at) + 0.5;
    const double over = fill.width + width - room;
    if (!(over > 0) || over > fill.shrink) return false;
    if (std::ranges::any_of(line, [&](const GlyphItem& g) {
            return stretched_space(g) && !fonts::tex_word_glue(run_at(g.run).base_font);
        }) && !page_shows_shrunk_rows())
        return false;
    const std::optional<std::size_t> row = source_row(at);
    if (row && shrunk_on_page(*row)) return true;
    // The line without the word: its trailing spaces neither count nor stretch.
    double trailing = 0, trailing_stretch = 0;
    for (auto g = line.rbegin(); g != line.rend() && base::is_white_space(g->c); ++g) {
        trailing += char_advance(advance_context(), *g);
        trailing_stretch += space_stretch(*g);
    }
    const double stretch = fill.stretch - trailing_stretch;
    if (!(stretch > 0)) return true;
    const double loose = (room - 0.5 - (fill.width - trailing)) / stretch;
    const double tight = over / fill.shrink;
    if (!(penalty > 0)) return tight <= loose;
    return tex_demerits(tight, penalty) + more_demerits <= tex_demerits(loose, 0);
}

// Whether item `item` stood on the page before the break that ended the row of the line
// being filled (a kept space or a hyphen the page broke a word with): at the page's
// breaks, a line closes up for a word of its own row only, never to take up the next
// row's first word (whose row keeps its break).
bool StyledWriter::stood_on_the_lines_row(std::size_t item) const {
    const std::size_t line = lines_.size();
    const auto ends_after = [&](const std::map<std::size_t, std::size_t>& breaks) {
        return std::ranges::any_of(breaks, [&](const auto& at) { return at.second == line && at.first > item; });
    };
    return ends_after(page_breaks_) || ends_after(hyphen_breaks_);
}

// Whether a row of the paragraph but its last ends at its edge on the page (its only row,
// for rows set again from a change on): TeX justified them. Not an entry of an index or
// a list whose rows TeX set ragged, however flush its last row ends (a page number at
// the edge).
bool StyledWriter::rows_reach_the_edge() const {
    const std::size_t rows = paragraph_.rows.size();
    for (std::size_t row = 0; row + 1 < std::max<std::size_t>(rows, 2) && row < rows; ++row)
        if (detail::row_ends_flush(paragraph_, page_runs_, row)) return true;
    return false;
}

// Whether the paragraph shows a row TeX shrank on the page: one whose gaps are narrower
// than the face's space (shrunk_on_page).
bool StyledWriter::page_shows_shrunk_rows() const {
    if (!shrunk_rows_shown_) {
        bool shown = false;
        for (std::size_t row = 0; row < paragraph_.rows.size() && !shown; ++row) shown = shrunk_on_page(row);
        shrunk_rows_shown_ = shown;
    }
    return *shrunk_rows_shown_;
}

// Whether the line being filled reaches the page's break of its own row only past item
// `item`: a kept space the page broke the row at, or a hyphen it broke a word with where
// the row's gaps on the page are narrower than the face's space (shrunk_on_page). The
// word there stood on that row on the page. TeX shrank the row's spaces to hold it, so
// the line may too, rather than push the word onto the next line. A row the page ended
// with a hyphen and did not shrink keeps its break by the hyphen's own rule
// (hyphen_break_in): a word grown before it goes on whole. groff stretches a row's spaces
// but never shrinks them.
bool StyledWriter::holds_to_page_break(std::size_t item) const {
    if (reference().set_by_groff) return false;
    const std::size_t line = lines_.size();
    const auto space = page_breaks_.upper_bound(item);
    const auto hyphen = hyphen_breaks_.upper_bound(item);
    const bool space_first = space != page_breaks_.end() && (hyphen == hyphen_breaks_.end() || space->first < hyphen->first);
    if (space_first) return space->second == line;
    return hyphen != hyphen_breaks_.end() && hyphen->second == line && shrunk_on_page(hyphen->second);
}

// Whether row `row` of the paragraph set its words closer on the page than the face's
// space (the measured one where the face has none of its own, keep_natural_space): TeX
// shrank its spaces to hold them. Not where a gap of the row is narrower than TeX shrinks
// a space (dots a thin space apart, a kern): the writer sets such a gap as a space.
bool StyledWriter::shrunk_on_page(std::size_t row) const {
    if (!flush_ || resized()) return false;
    if (const auto known = shrunk_rows_.find(row); known != shrunk_rows_.end()) return known->second;
    const double size = std::max(reference().size, 1.0);
    const double face = natural_space_.value_or(
        char_advance(advance_context(), GlyphItem{paragraph_.runs.front(), U' ', reference().resource, 0, 0}));
    // The row's words as its text parts them: dots a thin space apart are words of their own.
    const std::vector<PlacedGlyph> glyphs = row_glyphs(row);
    auto words = glyphs_by_words(glyphs, row_text(row));
    const std::vector<double> gaps = words ? gaps_between(glyphs, std::move(*words)).gaps : source_gaps(row).gaps;
    const bool shrunk = set_closer_than_the_face(row) &&
                        std::ranges::all_of(gaps, [&](double g) { return g > 2 * face / 3 - kShrunkBy * size; });
    shrunk_rows_.emplace(row, shrunk);
    return shrunk;
}

// Whether the gaps of row `row` on the page are narrower than the face's space (the
// measured one where the face has none of its own, keep_natural_space).
bool StyledWriter::set_closer_than_the_face(std::size_t row) const {
    const double face = natural_space_.value_or(
        char_advance(advance_context(), GlyphItem{paragraph_.runs.front(), U' ', reference().resource, 0, 0}));
    const double gap = source_gap(row);
    return gap > 0 && gap < face - kShrunkBy * std::max(reference().size, 1.0);
}

// Whether row `row` is set in a typewriter face and its author ended it (ended_rows_): a
// line of code inside the paragraph, short of its edge on the page too.
bool StyledWriter::code_row_ended(std::size_t row) const {
    return row < typewriter_rows_.size() && typewriter_rows_[row] && std::ranges::find(ended_rows_, row) != ended_rows_.end();
}

// Whether the line being filled may end at the page's break of its row: in a flush
// paragraph, where stretched to the paragraph's edge its gaps grow no wider than
// widest_flush_gap, or where the row is a line of code its author ended short.
bool StyledWriter::fills_its_row(const LineFill& fill) const {
    if (!flush_ || code_row_ended(lines_.size())) return true;
    const double missing = break_room(lines_.size()) - fill.width;
    if (!(missing > 0.5)) return true;
    if (!(fill.count > 0)) return false;
    return (fill.spaces + missing) / fill.count <= widest_flush_gap();
}

// The lines, at the page's breaks where that leaves no line past its room and no more
// lines than breaking them greedily does (nor a last line shared with other text off its
// row); broken greedily otherwise. TeX chose its breaks for the whole paragraph: a line
// that keeps its row's break keeps the words the page set on that row, where a greedy
// line would take up the next row's first word.
EditResult<void> StyledWriter::break_lines() {
    mark_spaces_in_face();
    if (auto greedy = fill_lines(Filling::Greedy); !greedy) return greedy;
    if (page_breaks_.empty() && hyphen_breaks_.empty()) return {};
    const bool overfull = overfull_, in_rows = laid_in_rows();
    std::vector<std::vector<GlyphItem>> lines = std::move(lines_);
    std::vector<bool> last = std::move(last_of_paragraph_);
    const std::optional<std::size_t> shared = shared_line_;
    if (auto kept = fill_lines(Filling::AtThePagesBreaks); !kept) return kept;
    if ((overfull_ && !overfull) || lines_.size() > lines.size() || (in_rows && !laid_in_rows())) {
        lines_ = std::move(lines);
        last_of_paragraph_ = std::move(last);
        shared_line_ = shared;
        overfull_ = overfull;
    }
    return {};
}

// The lines, broken as break_lines breaks them; where they do not fit the paragraph's
// rows, broken again with their spaces closed up as far as may_close_up allows.
EditResult<void> StyledWriter::break_into_rows() {
    if (auto broken = break_lines(); !broken) return broken;
    if (!laid_in_rows() && may_close_up()) {
        shrink_ = true;
        if (auto broken = break_lines(); !broken) return broken;
    }
    return {};
}

// The chunks of a line: [k, l) of one run and font, parted where a kern sets a letter apart
// and where the letters of a word kept at its font's widths begin or end.
std::vector<std::pair<std::size_t, std::size_t>> chunks_of(std::span<const GlyphItem> line) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t k = 0; k < line.size();) {
        std::size_t l = k + 1;
        // A letter whose accent another font draws stands alone, the accent drawn from its origin.
        while (l < line.size() && line[l].run == line[k].run && line[l].resource == line[k].resource &&
               line[l].kern == 0 && line[l].own_widths == line[k].own_widths && !line[l].accent &&
               !line[k].accent)
            ++l;
        out.emplace_back(k, l);
        k = l;
    }
    return out;
}

std::string text_of(std::span<const GlyphItem> items) {
    std::string out;
    for (const GlyphItem& g : items) base::append_utf8(out, g.c);
    return out;
}

bool has_right_to_left(std::string_view text) {
    bool rtl = false;
    base::for_each_utf8(text, [&](char32_t c) {
        rtl = rtl || (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
    });
    return rtl;
}

// A stretch [from, to) of a line's chunk, and whether a letter spacing of the line applies
// to it.
struct LetterSpacedPart {
    std::size_t from = 0;
    std::size_t to = 0;
    bool spaced = false;
};

// Chunk [k, l) of a line parted for letter spacing: a word set in several runs or fonts
// (a logo's raised or lowered letters) keeps its letters as set, so its part of the
// chunk takes no spacing, nor does a white that keeps the page's width (GlyphItem::fixed)
// or a word before one (a list's label, set in a box of its own); the rest does, kerned
// letters too (their kerns kept).
std::vector<LetterSpacedPart> letter_spaced_parts(std::span<const GlyphItem> line, std::size_t k, std::size_t l) {
    const auto space = [&](std::size_t i) { return base::is_white_space(line[i].c); };
    const auto spaced = [&](std::size_t i) {
        if (space(i)) return !line[i].fixed;
        std::size_t from = i, to = i + 1;
        while (from > 0 && !space(from - 1)) --from;
        while (to < line.size() && !space(to)) ++to;
        if (to < line.size() && line[to].fixed) return false;
        for (std::size_t j = from + 1; j < to; ++j)
            if (line[j].run != line[from].run || line[j].resource != line[from].resource) return false;
        return true;
    };
    std::vector<LetterSpacedPart> parts;
    for (std::size_t i = k; i < l; ++i) {
        const bool takes = spaced(i);
        if (parts.empty() || parts.back().spaced != takes) parts.push_back({i, i + 1, takes});
        else parts.back().to = i + 1;
    }
    return parts;
}

using detail::row_box;

EditResult<void> StyledWriter::write_chunk(LineWriting& line_out, std::size_t line, std::size_t k, std::size_t l,
                                           double& x, double y, double letter_extra) {
    OperationList& out = line_out.out;
    const std::vector<GlyphItem>& items = lines_[line];
    const std::size_t run_index = items[k].run;
    const TextRun& r = run_at(run_index);
    const TextRun& ref = reference();
    const StyleRange* range = range_of(run_index);
    const std::string& resource = items[k].resource;
    const auto font = font_map_.find(resource);
    if (font == font_map_.end()) return edit_failure("the paragraph font is missing");
    const auto shaped = shaped_.find({line, k});
    const bool is_shaped = shaped != shaped_.end();
    const std::string text = text_of(std::span(items).subspan(k, l - k));

    const double k_scale = std::max(r.scale, 1e-6);
    TextState state = r.state;
    state.font = resource;
    const double s = range && range->font_size ? *range->font_size : style_.font_size ? *style_.font_size : r.size;
    const double f = std::max(s, 0.1) / k_scale / font->second.em;
    state.font_size = f;
    const std::optional<double> spacing = range && range->letter_spacing ? range->letter_spacing : style_.letter_spacing;
    if (spacing) state.char_spacing = *spacing / k_scale;
    const std::optional<double> scaling =
        range && range->horizontal_scaling ? range->horizontal_scaling : style_.horizontal_scaling;
    if (scaling) state.horizontal_scaling = std::clamp(*scaling / 100, 0.1, 10.0);
    if (!is_shaped && !items[k].own_widths)
        if (const auto fit = fits_.find(run_index); fit != fits_.end()) state.horizontal_scaling *= fit->second;
    const std::optional<Rgb> colour = range && range->colour ? range->colour : style_.colour;
    if (colour)
        state.colour = std::make_shared<const std::vector<Operation>>(
            std::vector<Operation>{numbers("rg", {(*colour)[0], (*colour)[1], (*colour)[2]})});

    const auto ref_inverse = ref.ctm.inverse();
    if (!ref_inverse) return edit_failure("the paragraph has a singular transform");
    const geom::Matrix linv = *geom::Matrix{ref.ctm.a, ref.ctm.b, ref.ctm.c, ref.ctm.d, 0, 0}.inverse();
    geom::Matrix m = geom::Matrix::multiply(geom::Matrix::multiply(r.text_matrix, r.ctm), *ref_inverse);
    const geom::Point shift = linv.transform_point(x - r.origin_x, y + rise_of(run_index) - r.baseline);
    m.e += shift.x;
    m.f += shift.y;

    double advance = 0;
    if (!is_shaped) {
        if (!line_out.text_open) out.emplace_back("BT");
        line_out.text_open = true;
        const auto spaces = static_cast<double>(std::ranges::count(text, ' '));
        const double widening = std::max(state.horizontal_scaling * run_horizontal_scale(r), 1e-6);
        if (word_extra_ != 0 && spaces > 0) state.word_spacing += word_extra_ / widening;
        if (letter_extra != 0) state.char_spacing += letter_extra / widening;
        // An accent another font draws over the letter comes first, as TeX draws it, so
        // that a reader takes it into the letter after it; one raised too far for that
        // comes after the letter, which is marked as the accented letter, the accent as
        // nothing to read.
        const std::optional<DrawnAccent>& drawn = items[k].accent;
        const bool marked = drawn && detail::accent_read_apart(*drawn);
        std::optional<OperationList> accent;
        if (drawn) {
            auto shows = accent_shows(*drawn, state, m);
            if (!shows) return std::unexpected(shows.error());
            accent = std::move(*shows);
        }
        if (marked) {
            out.push_back(detail::actual_text_span(utf8_of(drawn->accented)));
        } else if (accent) {
            out.insert(out.end(), accent->begin(), accent->end());
        }
        const OperationList ops = text_state_operations(state);
        out.insert(out.end(), ops.begin(), ops.end());
        out.push_back(matrix_operation("Tm", m));
        // A widened space keeps the gap it was widened to under the line's word spacing.
        std::vector<GlyphItem> chunk(items.begin() + static_cast<std::ptrdiff_t>(k),
                                     items.begin() + static_cast<std::ptrdiff_t>(l));
        // A space of a higher factor takes its share of the line's stretch and its extra
        // white, the word spacing taking the word space's share of it.
        for (GlyphItem& item : chunk) {
            if (item.fixed && item.c == U' ') item.widen -= word_extra_;
            else if (item.widen > 0 && item.c == U' ') item.widen = std::max(item.widen - word_extra_, 0.0);
            else if (item.c == U' ' && item.factor != 1) item.widen = factored_white(item, word_extra_) - word_extra_;
            else if (item.c == U' ')  // a kept gap set back to its face's space, its share of the stretch
                item.widen += item.extra + (share_in_line(line, item, word_extra_) - 1) * word_extra_;
            item.extra = 0;
        }
        auto shows = widened_shows(font->second, chunk, f, cached_space_advance(advance_context(), resource, font->second),
                                   state, widening, page_accent_places(resource));
        if (!shows) return std::unexpected(shows.error());
        out.insert(out.end(), shows->begin(), shows->end());
        if (marked) {
            out.emplace_back("EMC");
            out.push_back(detail::actual_text_span(""));
            out.insert(out.end(), accent->begin(), accent->end());
            out.emplace_back("EMC");
        }
        auto measured = measure_glyph_items(advance_context(), *shaper_, chunk);
        if (!measured) return std::unexpected(measured.error());
        advance = *measured + spaces * word_extra_ + (letter_extra != 0 ? letter_extra * spaced_codes(line, k, l) : 0);
    } else {
        // Each shaped glyph has a text object of its own.
        line_out.close_text();
        const ShapedText& result = *shaped->second.first;
        const std::string& glyph_font = shaped->second.second;
        if (!fonts_.contains_key(glyph_font)) return edit_failure("shaped font is missing");
        state.font = glyph_font;
        // Right-to-left text is read back reversed through an ActualText span by
        // common extractors; its glyph font's ToUnicode carries the text instead.
        const bool span = !has_right_to_left(text);
        if (span) {
            cos::Dictionary props;
            props.set("ActualText", Object::string(cos::encode_text_string(text)));
            out.push_back(Operation("BDC", {Object::name("Span"), Object::from_dictionary(std::move(props))}));
        }
        const OperationList ops = text_state_operations(state);
        double sum = 0;
        for (std::size_t g = 0; g < result.glyphs.size(); ++g) {
            if (g + 1 > 65535) return edit_failure("shaped glyph limit");
            const fonts::ShapedGlyph& glyph = result.glyphs[g];
            const double dv = (sum + f * glyph.x) * state.horizontal_scaling;
            const double dw = f * glyph.y;
            geom::Matrix gm = m;
            gm.e = m.e + m.a * dv + m.c * dw;
            gm.f = m.f + m.b * dv + m.d * dw;
            out.emplace_back("BT");
            out.insert(out.end(), ops.begin(), ops.end());
            out.push_back(matrix_operation("Tm", gm));
            const std::string code{static_cast<char>((g + 1) >> 8), static_cast<char>((g + 1) & 0xFF)};
            out.push_back(Operation("Tj", {content::literal_string(code)}));
            out.emplace_back("ET");
            double chars = 0;
            base::for_each_utf8(glyph.text, [&](char32_t) { chars += 1; });
            sum += state.char_spacing * chars + state.word_spacing * static_cast<double>(std::ranges::count(glyph.text, ' '));
        }
        if (span) out.emplace_back("EMC");
        advance = (sum + f * result.advance) * state.horizontal_scaling * r.scale;
    }

    const std::optional<bool> own_underline =
        underline_by_run_.contains(run_index) ? std::optional(underline_by_run_.at(run_index)) : std::nullopt;
    if (own_underline.value_or(style_.underline.value_or(false))) {
        const std::array<double, 3> c = colour ? *colour : r.color;
        const double z = r.scale * f;
        const double d = 0.12 * z;
        const geom::Point from = linv.transform_point(x - ref.ctm.e, y - ref.ctm.f - d);
        const geom::Point to = linv.transform_point(x + advance - ref.ctm.e, y - ref.ctm.f - d);
        OperationList& stroke = line_out.underlines;
        stroke.push_back(numbers("RG", {c[0], c[1], c[2]}));
        stroke.push_back(numbers("w", {0.06 * z / std::max(std::hypot(ref.ctm.c, ref.ctm.d), 1e-6)}));
        stroke.push_back(numbers("m", {from.x, from.y}));
        stroke.push_back(numbers("l", {to.x, to.y}));
        stroke.emplace_back("S");
    }
    x += advance;
    return {};
}

// The accent over a letter shown at the text matrix `letter` in `state`: the accent's font
// at its size, its show where the page drew it from the letter's origin. The letter's
// show after it sets its own font and matrix again.
EditResult<OperationList> StyledWriter::accent_shows(const DrawnAccent& accent, const TextState& state,
                                                     const geom::Matrix& letter) const {
    const auto font = font_map_.find(accent.resource);
    const auto codes = font == font_map_.end() ? std::nullopt : font->second.encode_text(utf8_of(accent.accent));
    if (!codes) return edit_failure("the accent's own font cannot show " + code_point(accent.accent));
    const double along = accent.along * state.font_size, up = accent.up * state.font_size;
    geom::Matrix m = letter;
    m.e += m.a * along + m.c * up;
    m.f += m.b * along + m.d * up;
    return OperationList{Operation("Tf", {Object::name(accent.resource), number_object(accent.size * state.font_size)}),
                         matrix_operation("Tm", m),
                         Operation("Tj", {content::literal_string(base::as_chars(*codes))})};
}

TextAlign StyledWriter::detected_alignment() const {
    if (style_.alignment) return *style_.alignment == TextAlign::Justify ? TextAlign::Left : *style_.alignment;
    const double size = reference().size;
    // Rows set again from a change on keep the alignment of the paragraph they belong to:
    // a full row of a justified one over the display it ends with is no centred pair, nor
    // a row hung under a list item's text centred over a line below it (display_row).
    if (continued_ && !continued_->centred) return TextAlign::Left;
    return detail::centred_rows(paragraph_, page_runs_, size) ||
                   detail::centred_over_line_beside(paragraph_, page_runs_, size) ||
                   detail::centred_in_text_column(paragraph_, page_runs_, size)
               ? TextAlign::Centre
               : TextAlign::Left;
}

bool StyledWriter::other_text_beside(std::size_t row, Side side) const {
    return detail::other_text_beside(paragraph_, page_runs_, row, side);
}

// The room the whole text has on the first line of a paragraph that begins in the middle
// of another's line (a logo the reading keeps apart ends there), when it fits there
// with the page's margin taken up to 36 points inside the crop box, as a one-run line
// of the single-style writer may grow: the short text stays on the line, where breaking
// it at the paragraph's edge would leave a first and a last row that read as two
// paragraphs. None otherwise.
EditResult<std::optional<double>> StyledWriter::single_line_room() const {
    const auto& rows = paragraph_.rows;
    if (!keeps_positions() || alignment_ != TextAlign::Left || rows.empty() || rows[0].empty() ||
        rows[0].front() >= page_runs_.size() || !other_text_beside(0, Side::Left))
        return std::nullopt;
    // Rows set again from a change inside a paragraph of several rows go on from the text
    // before the change on its line, up to that paragraph's edge.
    if (continued_ && continued_->longer && continued_->longer->rows.size() >= 2) return std::nullopt;
    if (std::ranges::any_of(items_, [](const GlyphItem& g) { return g.c == U'\n'; })) return std::nullopt;
    const geom::Rect crop = content::page_crop_box(reading_->page.dict, document_).transform(turn_);
    const double room = std::min(width_, crop.x1 - 36 - row_box(rows[0], page_runs_).x0);
    auto width = measure_glyph_items(advance_context(), *shaper_, items_);
    if (!width) return std::unexpected(width.error());
    if (!std::isfinite(room) || !(*width <= room + 0.5)) return std::nullopt;
    return room;
}

// Fails where a row of its own left where it is, set again on one line, would run into
// the text or the glyphs beside it on its line (detail::room_on_line), as a table's cell
// is refused.
EditResult<void> StyledWriter::keeps_clear_of_its_line() const {
    if (paragraph_.rows.size() != 1 || lines_.size() != 1 || continued_ || paragraph_.invisible ||
        !detail::same_angle(paragraph_.angle, 0) || !keeps_positions() || style_.offset || alignment_ != TextAlign::Left)
        return {};
    std::vector<TextRun> sources;
    for (std::size_t i : paragraph_.runs)
        if (i < page_runs_.size()) sources.push_back(page_runs_[i]);
    if (sources.empty()) return {};
    const std::optional<detail::RowRoom> room = detail::room_on_line(document_, *reading_, sources);
    if (!room) return {};
    auto width = measure_glyph_items(advance_context(), *shaper_, lines_.front());
    if (!width) return std::unexpected(width.error());
    if (const double over = *width - room->length; over > detail::kCellSlack)
        return edit_failure(detail::row_overrun(*room, over));
    return {};
}

// The room centred rows have on the axis they stand on: the column they were set in, or
// for a row of its own without one, out to 36 points inside the crop box on the nearer
// side and as far on the other, no less than the row's own width.
double StyledWriter::centred_room() const {
    if (const std::optional<double> column = detail::centred_column(paragraph_, page_runs_, reference().size)) return *column;
    if (paragraph_.rows.size() != 1) return paragraph_.bbox.x1 - paragraph_.bbox.x0;
    const geom::Rect crop = content::page_crop_box(reading_->page.dict, document_).transform(turn_);
    const geom::Rect own = row_box(paragraph_.rows.front(), page_runs_);
    const double middle = (own.x0 + own.x1) / 2;
    return std::max(2 * std::min(middle - crop.x0 - 36, crop.x1 - 36 - middle), own.x1 - own.x0);
}

// The room line `line` is broken in. A line that keeps the left edge of its source row
// has the room from there to its right edge: an indented first row, a heading the
// paragraph begins with, or one that begins in the middle of another's line does not
// push the line past the edge (but see single_line_room).
double StyledWriter::break_room(std::size_t line) const {
    const auto& rows = paragraph_.rows;
    if (line == 0 && first_line_room_) return *first_line_room_;
    const std::size_t row = row_of_line(line);
    if (!keeps_positions() || alignment_ != TextAlign::Left || row >= rows.size() || rows[row].empty() ||
        rows[row].front() >= page_runs_.size())
        return width_;
    // A numbered row of a listing runs on along its line like a row of code: a guard made
    // a little wider past the paragraph's widest row is not wrapped under itself.
    const bool numbered = row < numbered_rows_.size() && numbered_rows_[row];
    if ((code_ || numbered) && row < row_ends_.size())
        return std::max(row_ends_[row].x - row_box(rows[row], page_runs_).x0, 1.0);
    if (row == line && row < row_ends_.size() && std::ranges::find(open_rows_, row) != open_rows_.end()) {
        // Short of other text further along its line by a space at least.
        const RowEnd& end = row_ends_[row];
        const double x = end.other ? end.x - 0.3 * std::max(reference().size, 1.0) : end.x;
        const double open = std::max(x, right_edge(line)) - row_box(rows[row], page_runs_).x0;
        if (std::isfinite(open)) return std::max(open, 1.0);
    }
    const double room = right_edge(line) - row_box(rows[row], page_runs_).x0;
    return std::isfinite(room) ? std::clamp(room, 1.0, width_) : width_;
}

// Where each row of a block of code, or of ragged text, may run to: up to the text's right
// edge, never short of the block's own widest row, and up to other text further along its
// line (a note in the margin, a second column).
std::vector<StyledWriter::RowEnd> StyledWriter::row_ends() const {
    const double size = std::max(reference().size, 1.0);
    const RowEnd edge{std::max(text_right_edge(), paragraph_.bbox.x1)};
    // A numbered row runs on to the widest line of the text it stands in: the rows that end
    // together with it may be rows of the listing alike of it.
    const RowEnd listing_edge{
        std::max(edge.x, detail::widest_text_line_end(paragraph_, page_runs_, reference().size))};
    std::vector<RowEnd> out;
    for (std::size_t at = 0; at < paragraph_.rows.size(); ++at) {
        const std::vector<std::size_t>& row = paragraph_.rows[at];
        const geom::Rect own = row_box(row, page_runs_);
        RowEnd end = at < numbered_rows_.size() && numbered_rows_[at] ? listing_edge : edge;
        for (std::size_t i = 0; i < page_runs_.size(); ++i) {
            const TextRun& r = page_runs_[i];
            const bool on_line = r.bbox.y0 < own.y1 - 0.2 * size && r.bbox.y1 > own.y0 + 0.2 * size;
            if (!on_line || !(r.bbox.x0 >= own.x1 - 0.5 * size && r.bbox.x0 < end.x) ||
                base::trim_white_space(r.text).empty() || std::ranges::find(paragraph_.runs, i) != paragraph_.runs.end())
                continue;
            end = {r.bbox.x0, &r};
        }
        out.push_back(end);
    }
    return out;
}

// The right edge of the text the paragraph stands in (text_right_edge).
double StyledWriter::text_right_edge() const {
    return detail::text_right_edge(paragraph_, page_runs_, reference().size);
}

// Why line `line` of a block of code can't be written: its row would have to break.
std::string StyledWriter::code_row_overrun(std::size_t line) const {
    const std::size_t row = row_of_line(line);
    const RowEnd end = row < row_ends_.size() ? row_ends_[row] : RowEnd{paragraph_.bbox.x1};
    const auto number = [](double v) {
        char out[32];
        std::snprintf(out, sizeof out, "%.1f", v);
        return std::string(out);
    };
    if (end.other)
        return "a row of code would run into \u201c" + std::string(base::trim_white_space(end.other->text)) +
               "\u201d at (" + number(end.other->bbox.x0) + ", " + number(end.other->baseline) +
               "); rows of code are not wrapped again";
    return "a row of code would run past the right edge of the text at " + number(end.x) +
           "; rows of code are not wrapped again";
}

// Where line `line` has to end: the paragraph's right edge, or, on a last row whose line
// other text continues, where the row ended.
double StyledWriter::right_edge(std::size_t line) const {
    if (shared_row_ && shared_line_ && line == *shared_line_ && line <= *shared_row_)
        return row_box(paragraph_.rows[*shared_row_], page_runs_).x1;
    if (paragraph_.rows.size() == 1 && column_edge_) return std::max(*column_edge_, paragraph_.bbox.x1);
    if (letter_edges_ && line < lines_.size()) {
        const auto last = std::find_if(lines_[line].rbegin(), lines_[line].rend(),
                                       [](const GlyphItem& g) { return !base::is_white_space(g.c); });
        if (last != lines_[line].rend()) {
            const auto hung = letter_edges_->hung.find({last->resource, last->c});
            const bool own_size = std::fabs(run_at(last->run).size - reference().size) < 0.01 * reference().size;
            if (hung != letter_edges_->hung.end() && own_size) return hung->second;
            if (detail::is_letter_or_number(last->c)) return letter_edges_->letters;
        }
    }
    return paragraph_.bbox.x1;
}

// Whether TeX hangs the character past the column's edge when it ends a row (microtype's
// protrusion): stops, commas, dashes, closing brackets and quotes.
bool hangs_into_margin(char32_t c) {
    return std::u32string_view(U".,;:!?-)]\u2010\u2011\u2013\u2014\u2019\u201D\u2026").find(c) != std::u32string_view::npos;
}

// On a page that hangs punctuation into the margin, the edges its flush rows stop at by the
// character they end in. Of the rows of the paragraph's column that end within a third of
// the size of its right edge (the paragraph's widest row may end in a hung mark, or in a
// letter hung a little), two or more ending in a letter or a digit stop together: the
// letter edge (the edge most of them stop at; of edges as common, the leftmost). The page
// hangs punctuation when a row ending in such a mark reaches past it by a twentieth of the
// size or more. TeX hangs each mark by its own amount (a comma by 1.4 pt, a hyphen by 1.67
// at 10 pt), and its margin kerning hangs some letters a little too (an "y" by 0.37 pt, a
// "k" by 0.27): where the page's rows ending in a character of a face, at the paragraph's
// size, stop together past the letter edge (most of them; of edges as common, the
// leftmost), by a tenth of the size at most for a letter, a rewritten row ending in that
// character stops there. Any other row ending in a letter stops at the letter edge, not
// past it by the overhang of the mark or letter the paragraph's widest row ends in; one
// ending in a mark the page shows at no edge of its own, at the paragraph's edge. So too
// where the paragraph's edge is that of its one row TeX set overfull, past the column the
// other rows stop at (thmtest's "be a negatively curved", 1.4 pt past).
std::optional<StyledWriter::LetterEdges> StyledWriter::letter_edges() const {
    if (!keeps_positions() || alignment_ != TextAlign::Left || !flush_) return std::nullopt;
    const TextRun& ref = reference();
    const double size = std::max(ref.size, 1.0), reach = 0.3 * size, same = 0.05;
    const double edge = paragraph_.bbox.x1;
    struct End {
        double x = 0;
        std::pair<std::string, char32_t> character;  // the resource of its face and its last character
        bool own_size = false;
    };
    std::vector<End> ends;
    std::vector<double> marks, letters;
    for (const TextRun& r : page_runs_) {
        if (r.cell != ref.cell || !(r.bbox.x0 < edge) || !(r.bbox.x1 > edge - reach) || r.bbox.x1 > edge + reach ||
            !ends_its_line(r))
            continue;
        const std::u32string text = base::decode_utf8(base::trim_white_space(r.text));
        if (text.empty()) continue;
        const bool mark = hangs_into_margin(text.back()), letter = detail::is_letter_or_number(text.back());
        if (!mark && !letter) continue;
        (mark ? marks : letters).push_back(r.bbox.x1);
        ends.push_back({r.bbox.x1, {r.resource, text.back()}, std::fabs(r.size - ref.size) < 0.01 * size});
    }
    // Where most of the ends stop together (`least` of them at least); of edges as common,
    // the leftmost.
    const auto most_common = [&](const std::vector<double>& xs, std::size_t least) {
        std::optional<double> found;
        std::size_t most = least - 1;
        for (double x : xs) {
            const auto count = static_cast<std::size_t>(
                std::ranges::count_if(xs, [&](double y) { return std::fabs(y - x) < same; }));
            if (count > most || (count == most && found && x < *found)) {
                most = count;
                found = x;
            }
        }
        return found;
    };
    const std::optional<double> at = most_common(letters, 2);
    // A row TeX set overfull, past its column, is the paragraph's only row ending there, a
    // twentieth of the size or more past where the others stop (rows a device's pixels set
    // end a few tenths of a point apart).
    const bool overfull = at && *at < edge - 0.05 * size &&
                          std::ranges::count_if(letters, [&](double x) { return std::fabs(x - edge) < same; }) == 1;
    if (!at || (!overfull && std::ranges::none_of(marks, [&](double x) { return x > *at + 0.05 * size; })))
        return std::nullopt;
    LetterEdges out{*at, {}};
    for (const End& end : ends) {
        if (!end.own_size || out.hung.contains(end.character)) continue;
        std::vector<double> same_end;
        for (const End& other : ends)
            if (other.character == end.character) same_end.push_back(other.x);
        const double furthest = detail::is_letter_or_number(end.character.second) ? 0.1 * size : reach;
        const std::optional<double> hung = most_common(same_end, 1);
        if (hung && *hung > *at + same && *hung < *at + furthest) out.hung.emplace(end.character, *hung);
    }
    // A paragraph whose rows all stop at the letter edge and that hangs nothing keeps its own.
    if (!(out.letters < edge - same) && out.hung.empty()) return std::nullopt;
    return out;
}

// The right edge of the paragraph's column, when it keeps its rows' places: the edge at or
// right of the paragraph's own where the lines of the most other rows of the page end, two
// at least (text of the same table cell that begins left of the paragraph's right edge;
// of edges as common, the nearest). A paragraph of one row ends where its author stopped,
// short of that edge, and its words have the room up to it; one whose right edge is that
// edge stands in a justified column. A piece its line goes on after (a formula's letters,
// each a run of its own face) ends no line.
std::optional<double> StyledWriter::column_edge() const {
    if (!keeps_positions() || alignment_ != TextAlign::Left) return std::nullopt;
    const double tolerance = 0.25 * std::max(reference().size, 1.0);
    std::vector<const TextRun*> ends = runs_ending_past();
    std::erase_if(ends, [&](const TextRun* r) { return !ends_its_line(*r); });
    std::optional<double> edge;
    std::size_t most = 1;
    for (const TextRun* candidate : ends) {
        std::vector<double> baselines;
        for (const TextRun* r : ends)
            if (std::fabs(r->bbox.x1 - candidate->bbox.x1) < tolerance &&
                std::ranges::none_of(baselines, [&](double b) { return std::fabs(b - r->baseline) < tolerance; }))
                baselines.push_back(r->baseline);
        if (baselines.size() > most || (baselines.size() == most && edge && candidate->bbox.x1 < *edge)) {
            most = baselines.size();
            edge = candidate->bbox.x1;
        }
    }
    return edge;
}

// Whether no other text goes on along the run's line (a piece beside it, or raised or
// lowered from it) within half its size after its end.
bool StyledWriter::ends_its_line(const TextRun& run) const {
    const double reach = 0.5 * std::max(run.size, 1.0);
    return std::ranges::none_of(page_runs_, [&](const TextRun& r) {
        return &r != &run && r.bbox.x0 >= run.bbox.x1 - reach && r.bbox.x0 <= run.bbox.x1 + reach &&
               r.bbox.x1 > run.bbox.x1 &&
               std::min(r.bbox.y1, run.bbox.y1) - std::max(r.bbox.y0, run.bbox.y0) >
                   0.5 * std::min(r.bbox.y1 - r.bbox.y0, run.bbox.y1 - run.bbox.y0);
    });
}

// The runs of other text of the paragraph's table cell that begin left of its right edge
// and end at or right of it.
std::vector<const TextRun*> StyledWriter::runs_ending_past() const {
    const TextRun& ref = reference();
    const double tolerance = 0.25 * std::max(ref.size, 1.0);
    std::vector<const TextRun*> ends;
    for (std::size_t i = 0; i < page_runs_.size(); ++i) {
        const TextRun& r = page_runs_[i];
        if (std::ranges::find(paragraph_.runs, i) != paragraph_.runs.end() || r.cell != ref.cell ||
            !(r.bbox.x0 < paragraph_.bbox.x1) || !(r.bbox.x1 > paragraph_.bbox.x1 - tolerance))
            continue;
        ends.push_back(&r);
    }
    return ends;
}

// A last row shared with the piece that goes on after it keeps its place and its width:
// the break before it is kept (and the line that break ends set flush as before, unless
// its author ended it), and the line written there ends where the row did, so that the
// rest of the line is not written over.
void StyledWriter::keep_shared_row(std::vector<std::size_t>& ended) {
    const auto& rows = paragraph_.rows;
    if (!keeps_positions() || alignment_ != TextAlign::Left || resized() || style_.line_spacing || rows.size() < 2 ||
        !other_text_beside(rows.size() - 1, Side::Right))
        return;
    shared_row_ = rows.size() - 1;
    const std::size_t before = rows.size() - 2;
    const std::vector<std::size_t> at = kept_row_breaks(paragraph_, text_, std::span(&before, 1));
    if (at.empty()) return;
    shared_break_flush_ = std::ranges::find(ended, before) == ended.end();
    if (shared_break_flush_) ended.push_back(before);
    text_ = detail::with_row_breaks_kept(paragraph_, text_, ended);
    shared_break_ = static_cast<std::size_t>(std::ranges::count(std::string_view(text_).substr(0, at.front()), '\n'));
}

// The source row whose baseline line `line` takes: its own at the paragraph's own size,
// the shared last row for the line written there (and no other), unless the lines
// before it took the rows up to it. None for a line past the rows.
std::optional<std::size_t> StyledWriter::source_row(std::size_t line) const {
    if (shared_row_ && shared_line_ && line == *shared_line_ && line <= *shared_row_) return shared_row_;
    if (line < paragraph_.rows.size() && !(shared_row_ && line >= *shared_row_)) return line;
    return std::nullopt;
}

// Whether spaces written in the font take word spacing: a composite font's do not (one
// without a space of its own is written with gaps, which take it).
bool StyledWriter::takes_word_spacing(const std::string& resource) const {
    const auto font = font_map_.find(resource);
    return font != font_map_.end() && !(font->second.is_cid && space_width(font->second));
}

// Whether the lines take the paragraph's rows and no more, none of them past its room.
bool StyledWriter::laid_in_rows() const {
    const std::size_t rows = paragraph_.rows.size();
    if (overfull_) return false;
    if (shared_row_ && shared_line_) return *shared_line_ <= *shared_row_ && lines_.size() == *shared_line_ + 1;
    return lines_.size() <= rows;
}

// Whether lines that do not fit the paragraph's rows may close their spaces up to stay in
// them, as a justified (TeX) line's spaces shrink by a third of their width, rather than
// push a line onto what the page draws below: the paragraph is set flush, or its right
// edge is its column's (a paragraph of one or two rows in a justified column); its lines
// keep their rows at its own size and spacing, and none needs a shaper (whose spaces
// take no word spacing).
bool StyledWriter::may_close_up() const {
    if (!keeps_positions() || alignment_ != TextAlign::Left || resized() || style_.line_spacing ||
        first_char_needing_shaper(text_))
        return false;
    const double tolerance = 0.25 * std::max(reference().size, 1.0);
    return flush_ || (column_edge_ && std::fabs(*column_edge_ - paragraph_.bbox.x1) < tolerance);
}

// Whether the paragraph is set at a size other than its own.
bool StyledWriter::resized() const {
    return style_.font_size && !(std::fabs(*style_.font_size - reference().size) < 0.01);
}

// The source row whose left edge line `line` keeps. At the paragraph's own size a line
// takes the place of its row, and the lines past the rows start where the last did (a
// list item's hanging indent); at a new size the words flow onto other lines, so the
// first line keeps its row's start (an indent, or the end of another paragraph's line)
// and every later line starts where the second row did.
std::size_t StyledWriter::row_of_line(std::size_t line) const {
    if (resized()) return std::min<std::size_t>(line, 1);
    const std::size_t rows = paragraph_.rows.size();
    return source_row(line).value_or(rows > 0 ? std::min(line, rows - 1) : line);
}

// Whether row `row` is a display set centred in the paragraph's column, which keeps its
// middle when its line is set again: a row its author ended (or the paragraph's last),
// standing in from both edges of the column by more than a size, so neither a full row
// nor one ending at the column's edge, whose middle is the column's or that of the row
// above within 0.15 of the size, and whose left edge is not one the paragraph keeps: not
// another row's, not where a word of the row above begins (text hung under it), not the
// edge of a list item's text right of its label. Rows of code keep their columns. Rows
// set again from a change on are judged in the paragraph they belong to.
bool StyledWriter::display_row(std::size_t row) const {
    constexpr double kSameLeft = 0.5;  // points
    const Paragraph& longer = continued_ && continued_->longer ? *continued_->longer : paragraph_;
    const auto& rows = longer.rows;
    const std::size_t kept = rows.size() >= paragraph_.rows.size() ? rows.size() - paragraph_.rows.size() : 0;
    const std::size_t at = row + kept;  // the row in the longer paragraph
    if (!keeps_positions() || alignment_ != TextAlign::Left || resized() || row >= paragraph_.rows.size() ||
        at == 0 || at >= rows.size() || rows[at].empty() || rows[at - 1].empty() ||
        (row < typewriter_rows_.size() && typewriter_rows_[row]))
        return false;
    if (row + 1 != paragraph_.rows.size() && std::ranges::find(ended_rows_, row) == ended_rows_.end()) return false;
    const double size = std::max(reference().size, 1.0);
    const geom::Rect own = row_box(rows[at], page_runs_);
    const geom::Rect above = row_box(rows[at - 1], page_runs_);
    const geom::Rect& column = longer.bbox;
    if (!(own.x0 - column.x0 > size) || !(column.x1 - own.x1 > size)) return false;
    const auto middle = [](const geom::Rect& r) { return (r.x0 + r.x1) / 2; };
    if (!(std::fabs(middle(own) - middle(column)) < 0.15 * size) &&
        !(std::fabs(middle(own) - middle(above)) < 0.15 * size))
        return false;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (r != at && !rows[r].empty() && std::fabs(row_box(rows[r], page_runs_).x0 - own.x0) < kSameLeft) return false;
    if (const std::optional<double> hung = detail::hanging_item_edge(page_runs_, longer);
        hung && std::fabs(*hung - own.x0) < kSameLeft)
        return false;
    std::string_view above_text = longer.raw_text;
    for (std::size_t r = 0; r + 1 < at && !above_text.empty(); ++r) {
        const std::size_t feed = above_text.find('\n');
        above_text = feed == std::string_view::npos ? std::string_view() : above_text.substr(feed + 1);
    }
    const std::vector<PlacedGlyph> glyphs = glyphs_of_runs(rows[at - 1]);
    const std::optional<std::vector<detail::CellWord>> words =
        glyphs_by_words(glyphs, above_text.substr(0, above_text.find('\n')));
    if (!words) return false;
    return std::ranges::none_of(*words, [&](const detail::CellWord& word) {
        return word.first < glyphs.size() && std::fabs(glyphs[word.first].origin.x - own.x0) < kSameLeft;
    });
}

// Whether line `line` takes the place of a display row (display_row) and holds its text
// alone: the line of that row, the first line, a line feed before it or the lines as many
// as the rows, and one after it or the text's end.
bool StyledWriter::sets_display(std::size_t line) const {
    if (line >= lines_.size() || line >= last_of_paragraph_.size() || !last_of_paragraph_[line] ||
        source_row(line) != line)
        return false;
    const bool alone = line == 0 || last_of_paragraph_[line - 1] ||
                       (line + 1 == lines_.size() && lines_.size() == paragraph_.rows.size());
    return alone && display_row(line);
}

// The rows that their author ended (rows_ended_early), where the lines keep their rows'
// left edges, or their middles in a centred paragraph.
std::vector<std::size_t> StyledWriter::rows_ended_early() const {
    if (!keeps_positions() || alignment_ == TextAlign::Right) return {};
    // A block of code set in fixed columns: each row is a line its author ended.
    if (code_ && fixed_columns_) {
        std::vector<std::size_t> rows(paragraph_.rows.size() - 1);
        std::iota(rows.begin(), rows.end(), std::size_t{0});
        return rows;
    }
    // Rows set again from a change on of a paragraph read ragged, which alone do not read
    // so (a block of lines its author ended, too few of them left to tell): their ends are
    // judged in the paragraph they belong to.
    if (continued_ && continued_->longer && continued_->ragged && !detail::rows_set_ragged(paragraph_, page_runs_)) {
        const Paragraph& longer = *continued_->longer;
        const std::size_t kept =
            longer.rows.size() >= paragraph_.rows.size() ? longer.rows.size() - paragraph_.rows.size() : 0;
        std::vector<std::size_t> rows;
        for (std::size_t row : edit::rows_ended_early(longer, page_runs_))
            if (row >= kept && row - kept + 1 < paragraph_.rows.size()) rows.push_back(row - kept);
        return rows;
    }
    return edit::rows_ended_early(paragraph_, page_runs_);
}

// Whether line feed `feed` of the text (counted from 0) ends a line set flush, as the
// paragraph's others are: in the paragraph's own text at its own size, the feed after a
// row its author did not end.
bool StyledWriter::ends_row_set_flush(std::size_t feed) const {
    return source_rows_ && !resized() && std::ranges::find(ended_rows_, feed) == ended_rows_.end();
}

// Whether the rows, set again in place, keep the gaps the page set between their words
// (keeps_row_gaps_): a row set alone (a paragraph of one row, or the last of one set again
// from its change on), not a numbered heading, or rows set ragged, each with its spaces at
// their own width; neither set flush nor ending at their column's edge, where a line's
// spaces stretch or close up to its width and the gaps are the line's, not the author's
// (but for ragged rows whose widest alone ends there, widest_row_alone: the edge other
// text of the page ends at too is where the longest of them stopped, and each row's gaps
// are as uneven as the page set them). Rows set again from a change on of a paragraph
// read ragged are ragged rows, too few of them left to tell alone. Upright rows only:
// turned ones keep the spacing the writer gives every row.
bool StyledWriter::keeps_page_gaps() const {
    if (!detail::same_angle(paragraph_.angle, 0) || stands_flush() || (ends_at_column_edge() && !widest_row_alone()))
        return false;
    if (paragraph_.rows.size() == 1)
        return !detail::section_number(paragraph_.text.substr(0, paragraph_.text.find(' ')));
    return detail::rows_set_ragged(paragraph_, page_runs_) || (continued_ && continued_->ragged);
}

// Whether the paragraph's lines are set flush with its right edge, as justified text
// is: of the rows between the first (which may be indented, or a heading, unless the
// rows continue a paragraph) and the last, at least half end where the paragraph does
// (the others end paragraphs of the source that the reading joined, and their breaks
// are kept). A paragraph of two rows is flush when other text of the page ends where it
// does: the edge of a justified column, so are both rows of one set again from a change
// after a label run in to it (a description list's item of two rows, whose one row at
// the edge reads as the widest of ragged rows); the one row set again of a paragraph's
// rows, when it ended at the paragraph's edge (the page's paragraph went on under it) and
// that paragraph is not set ragged (its widest row ends there). Ragged rows whose widest
// alone reaches the edge are not flush, however few rows are counted.
bool StyledWriter::stands_flush() const {
    const double tolerance = 0.25 * std::max(reference().size, 1.0);
    const auto at_edge = [&](const TextRun* r) { return std::fabs(r->bbox.x1 - paragraph_.bbox.x1) < tolerance; };
    const bool two_rows = paragraph_.rows.size() == 2 &&
                          (!continued_ || (continued_->longer && continued_->longer->rows.size() == 2));
    if (two_rows)
        return keeps_positions() && alignment_ == TextAlign::Left && !resized() &&
               std::ranges::any_of(runs_ending_past(), at_edge);
    if (paragraph_.rows.size() == 1 && continued_)
        return keeps_positions() && alignment_ == TextAlign::Left && !resized() && !continued_->ragged &&
               detail::row_ends_flush(paragraph_, page_runs_, 0);
    const std::size_t first = continued_ ? 0 : 1;
    return keeps_positions() && alignment_ == TextAlign::Left && !widest_row_alone() &&
           (detail::rows_set_flush(paragraph_, page_runs_, first) || runs_on_flush(first));
}

// Whether the rows from `first` to the last that their author did not end (ended_rows_)
// are set flush: some are, half of them at least end at the paragraph's edge, and the
// paragraph is not set ragged. The items of a description list each end a row early, and
// a row of one that runs on to the next is justified all the same.
bool StyledWriter::runs_on_flush(std::size_t first) const {
    const auto& rows = paragraph_.rows;
    if (rows.size() < first + 2 || detail::rows_set_ragged(paragraph_, page_runs_)) return false;
    std::size_t counted = 0, flush = 0;
    for (std::size_t i = first; i + 1 < rows.size(); ++i) {
        if (std::ranges::find(ended_rows_, i) != ended_rows_.end()) continue;
        ++counted;
        if (detail::row_ends_flush(paragraph_, page_runs_, i)) ++flush;
    }
    return counted > 0 && 2 * flush >= counted;
}

// Whether the paragraph's only row at its right edge is its widest
// (widest_row_alone_at_edge; of the longer paragraph, for rows set again from a change on).
bool StyledWriter::widest_row_alone() const {
    return continued_ ? continued_->widest_alone : detail::widest_row_alone_at_edge(paragraph_, page_runs_);
}

// What each space of line `line` takes beyond its own width for the line to grow by
// `missing`; 0 for a line with no space, a shaped piece or one whose spaces the word
// spacing does not widen, or one whose gaps would grow by `cap` or more.
double StyledWriter::space_extra(std::size_t line, double missing, double cap, Stretching stretching) const {
    const std::vector<GlyphItem>& items = lines_[line];
    const double spaces = stretched_spaces(items);
    if (!(spaces > 0) || !(missing > 0)) return 0;
    for (const auto& [k, l] : chunks_of(items))
        if (shaped_.contains({line, k}) || !takes_word_spacing(items[k].resource)) return 0;
    const double extra = stretching == Stretching::Closing ? -word_extra_for(line, -missing) : word_extra_for(line, missing);
    return extra < cap ? extra : 0;
}

// Whether the paragraph's first row begins away from the second's left edge (an indent,
// or the middle of another paragraph's line) and ends at the paragraph's right edge: the
// two rows read as one paragraph only because their right edges line up.
bool StyledWriter::first_line_stands_apart() const {
    const auto& rows = paragraph_.rows;
    if (!keeps_positions() || alignment_ != TextAlign::Left || resized() || rows.size() < 2 || rows[0].empty() ||
        rows[1].empty() || rows[0].front() >= page_runs_.size() || rows[1].front() >= page_runs_.size())
        return false;
    const double size = std::max(reference().size, 1.0);
    const geom::Rect first = row_box(rows[0], page_runs_);
    const geom::Rect second = row_box(rows[1], page_runs_);
    return std::fabs(first.x0 - second.x0) >= size && std::fabs(first.x1 - paragraph_.bbox.x1) < 0.25 * size;
}

// What each space of line `line`, `measured` wide from `start`, takes beyond its own
// width. A flush paragraph's lines but its last reach its right edge, where the gaps grow
// by less than half the size the text is written at, or grow no wider than
// widest_flush_gap (TeX's row of the page stretched as far). A first line that stands apart from the next (see
// first_line_stands_apart) and cannot reach the edge that way still comes within 0.8 of
// the size of it, where the gaps grow by less than 0.6 of the size: left shorter, the page
// reads it as a paragraph of its own. A line of a flush paragraph that holds more than its
// room (the breaking allows half a point, and shrink_ more) closes its spaces up until it
// ends at its edge instead. The last line reaches the edge only where it takes a last row
// set flush on the page (goes_on_flush), its gaps no wider than that row's; short of it
// still, its gaps are that row's.
double StyledWriter::line_extra(std::size_t line, double measured, double start) const {
    const double size = std::max(style_.font_size.value_or(reference().size), 1.0);
    const double missing = right_edge(line) - start - measured;
    if ((flush_ || shrink_) && missing < 0 && !(line == 0 && first_line_room_))
        return -space_extra(line, -missing, 0.5 * size, Stretching::Closing);
    const double spaces = stretched_spaces(lines_[line]);
    if (last_of_paragraph_[line] && goes_on_flush(line)) {
        const double stretch = source_stretch(line);
        if (const double reach = space_extra(line, missing, stretch); reach > 0) return reach;
        // Short of the edge still, its spaces are as wide as its row's on the page.
        return space_extra(line, std::min(missing, (stretch - 0.01) * spaces), stretch);
    }
    if (last_of_paragraph_[line] && display_gaps_ && sets_display(line)) return 0;  // the page's gaps, kept
    // A numbered heading whose row TeX stretched to its column's edge (its title went on
    // below, in the row under it or cut at the line's end) keeps that row's gaps, however
    // much shorter the new title is; a first row of two that TeX shrank to hold the word
    // it breaks at its end closes up as far.
    if (stretched_heading_row(line)) {
        const std::optional<double> gap = title_gap();
        if (!gap || !(spaces > 0)) return 0;
        const double extra = *gap - space_widths(line) / spaces;
        if (extra < 0 && paragraph_.rows.size() > 1)
            return -space_extra(line, -extra * spaces, -extra + 0.01, Stretching::Closing);
        return space_extra(line, std::min(missing, extra * spaces), extra + 0.01);
    }
    if (last_of_paragraph_[line]) return natural_extra(line, missing);
    const double own = spaces > 0 ? space_widths(line) / spaces : 0;
    const double flush = flush_ ? space_extra(line, missing, std::max(0.5 * size, widest_flush_gap() - own)) : 0;
    if (flush > 0 || line != 0 || !first_line_stands_apart()) return flush;
    return space_extra(line, missing - 0.8 * size, 0.6 * size);
}

// The gap row `row` of the paragraph has between its words on the page, by the spaces of
// its runs; 0 when not known.
double StyledWriter::source_gap(std::size_t row) const {
    if (row >= paragraph_.rows.size()) return 0;
    double gaps = 0, spaces = 0;
    for (std::size_t index : paragraph_.rows[row]) {
        if (index >= page_runs_.size() || !(page_runs_[index].gaps > 0)) continue;
        gaps += page_runs_[index].gaps;
        spaces += static_cast<double>(std::ranges::count(page_runs_[index].text, ' '));
    }
    return spaces > 0 ? gaps / spaces : 0;
}

// How wide a gap of a flush line stretched to the paragraph's edge may grow: to 0.45 of
// the size, or the paragraph's widest on the page where wider (past that a reader takes a
// gap for text set apart, see spread_stretch), within what the measured widths of a row's
// letters may miss the page's by.
double StyledWriter::widest_flush_gap() const {
    const double size = std::max(reference().size, 1.0);
    return std::max(0.45 * size, widest_source_gap()) + 0.05 * size;
}

// The middle of the gaps between the words of the row line `line` sets again, at the
// paragraph's own size: the white a justified row's stretch gave its spaces, where a
// label's or a word's of another face stand apart from them (source_gap takes them all
// as one). 0 when none is known.
double StyledWriter::middle_row_gap(std::size_t line) const {
    const std::optional<std::size_t> row = source_row(line);
    if (!row || resized() || *row >= paragraph_.rows.size()) return 0;
    std::vector<double> gaps;
    for (double gap : source_gaps(*row).gaps)
        if (std::isfinite(gap) && gap > 0) gaps.push_back(gap);
    if (gaps.empty()) return 0;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::ranges::nth_element(gaps, middle);
    return *middle;
}

// The widest gap a row of the paragraph has between its words on the page; 0 when none
// is known.
double StyledWriter::widest_source_gap() const {
    double widest = 0;
    for (std::size_t row = 0; row < paragraph_.rows.size(); ++row) widest = std::max(widest, source_gap(row));
    return widest;
}

// What the `count` spaces, `spaces` wide, of line `line` of a flush paragraph at its own
// size may close up by to hold the words its row held: down to the gaps the row has on
// the page, where its spaces were set closer than their own width (TeX shrinks a row's
// spaces by up to a third rather than break it earlier); 0 otherwise.
double StyledWriter::closing_to_source(std::size_t line, double spaces, double count) const {
    const std::optional<std::size_t> row = source_row(line);
    if (!flush_ || resized() || !row || !(count > 0)) return 0;
    const double gap = source_gap(*row);
    return gap > 0 ? std::clamp(spaces - count * gap, 0.0, spaces / 3) : 0;
}

// Whether the last line `line` takes the paragraph's last row, which stood flush with its
// edge on the page, the text there going on under it (the reading ended the paragraph at
// a row in another face or size), so that the line ends at the edge as well.
bool StyledWriter::goes_on_flush(std::size_t line) const {
    const std::optional<std::size_t> row = source_row(line);
    return flush_ && !resized() && line + 1 == lines_.size() && row && *row + 1 == paragraph_.rows.size() &&
           !(shared_row_ && *row == *shared_row_) && detail::row_ends_flush(paragraph_, page_runs_, *row);
}

// Whether line `line` sets again the one row of a numbered heading that runs on along its
// line (heading_end_) and that the page set out to its justified column's edge, or the
// first row of a numbered heading broken over two, its title going on under itself
// (hanging_heading_edge), when the line is not the heading's last.
bool StyledWriter::stretched_heading_row(std::size_t line) const {
    if (resized() || line != 0) return false;
    if (heading_end_) return lines_.size() == 1 && paragraph_.rows.size() == 1 && ends_at_column_edge();
    return lines_.size() > 1 && !continued_ && source_row(line) == std::optional<std::size_t>(0) &&
           detail::row_ends_flush(paragraph_, page_runs_, 0) && detail::hanging_heading_edge(page_runs_, paragraph_);
}

// The white between the words of a numbered heading's title in its first row as the
// page set it, the middle one (the white after the number, a quad, left out); none for a
// row of fewer than two words after its number.
std::optional<double> StyledWriter::title_gap() const {
    const RowGaps source = source_gaps(0);
    if (source.words.size() != source.gaps.size() + 1 || source.words.size() < 3) return std::nullopt;
    std::vector<double> gaps;
    for (std::size_t k = 1; k < source.gaps.size(); ++k)
        if (std::isfinite(source.gaps[k])) gaps.push_back(source.gaps[k]);
    if (gaps.empty()) return std::nullopt;
    const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::ranges::nth_element(gaps, middle);
    return *middle;
}

// The number a paragraph of one row opens with, set apart from its title (a section
// heading); none for any other paragraph.
std::optional<std::string> StyledWriter::numbered_row_heading() const {
    if (paragraph_.rows.size() != 1) return std::nullopt;
    const RowGaps source = source_gaps(0);
    if (source.words.size() < 3 || source.gaps.empty() || !detail::section_number(source.words.front()))
        return std::nullopt;
    return std::string(source.words.front());
}

// Whether the paragraph ends at the edge of the justified column it stands in.
bool StyledWriter::ends_at_column_edge() const {
    const std::optional<double> edge = column_edge();
    return edge && std::fabs(*edge - paragraph_.bbox.x1) < 0.25 * std::max(reference().size, 1.0);
}

// How much more than its own width a space of line `line` may take: up to the gap its
// source row had on the page, a hundredth of a point over (none past the rows).
double StyledWriter::source_stretch(std::size_t line) const {
    const std::optional<std::size_t> row = source_row(line);
    const double spaces = stretched_spaces(lines_[line]);
    if (!row || !(spaces > 0)) return 0;
    return std::max(source_gap(*row) - space_widths(line) / spaces + 0.01, 0.0);
}

// What the spaces of line `line` that a line's stretch widens take at their own width.
double StyledWriter::space_widths(std::size_t line) const {
    const AdvanceContext context = advance_context();
    double widths = 0;
    for (const GlyphItem& item : lines_[line])
        if (stretched_space(item)) widths += char_advance(context, item);
    return widths;
}

// The codes a letter spacing applies to in items [k, l) of line `line`, as its font
// writes them (a ligature is one code, a space written as a gap one too).
double StyledWriter::spaced_codes(std::size_t line, std::size_t k, std::size_t l) const {
    const std::vector<GlyphItem>& items = lines_[line];
    const auto font = font_map_.find(items[k].resource);
    if (font == font_map_.end()) return 0;
    const std::string text = text_of(std::span(items).subspan(k, l - k));
    const double space = cached_space_advance(advance_context(), font->first, font->second);
    // A letter spacing adds its amount once for each code shown, whatever the size.
    return text_width(font->second, text, 1, space, 1, 0) - text_width(font->second, text, 1, space, 0, 0);
}

// How line `line` takes `word_extra` more for each of its spaces. Gaps between words
// wider than 0.45 of the size (or the paragraph's widest on the page, or the middle gap
// of the row the line sets again, when wider) read as parted text: a reader of the
// page's layout sets a row's raised or lowered pieces apart from it. What a stretched
// line's gaps would take beyond that goes to its letters instead, up to 0.05 of the size
// each, the letters of words set in several runs or fonts (logos) apart.
StyledWriter::LineStretch StyledWriter::spread_stretch(std::size_t line, double word_extra) const {
    const std::vector<GlyphItem>& items = lines_[line];
    const double spaces = stretched_spaces(items);
    if (!(word_extra > 0) || !(spaces > 0)) return {word_extra, 0};
    const double widths = space_widths(line);
    const double size = std::max(style_.font_size.value_or(reference().size), 1.0);
    const double widest = std::max({0.45 * size, widest_source_gap(), middle_row_gap(line)});
    const double taken = spaces_take(line, word_extra);
    const double surplus = widths + taken - widest * spaces;
    if (!(surplus > 0)) return {word_extra, 0};
    double codes = 0;
    bool spaced_last = false;  // whether the line's last letter takes the spacing
    for (const auto& [k, l] : chunks_of(items))
        for (const LetterSpacedPart& part : letter_spaced_parts(items, k, l)) {
            if (part.spaced) codes += spaced_codes(line, part.from, part.to);
            spaced_last = part.spaced;
        }
    // A gap as read takes the spacing after the word's last letter and its space's own:
    // each letter takes what leaves the gaps no wider than that with it.
    if (!(codes > 2 * spaces)) return {word_extra, 0};
    const double letter = std::min(surplus / (codes - 2 * spaces), 0.05 * size);
    // The spacing after the line's last letter moves no ink: the row's last glyph ends at
    // the edge when its spaces give up what the other letters take.
    const double drawn = spaced_last ? codes - 1 : codes;
    return {stretches_unevenly(items) || line_takes_shares(line, word_extra) ? word_extra_for(line, taken - letter * drawn) : word_extra - letter * drawn / spaces,
            letter};
}

// A line set at its natural width, its spaces neither stretched nor shrunk to an edge,
// writes its word spaces at the face's own width: the fit its run's letters take
// (fit_factors) holds the kerns TeX set inside the run's words, which are no part of a
// space, and a space fitted with them comes out a few hundredths of a point narrow. The
// line's new width, where it changes and the line still ends short of its edge (`missing`
// is what it had to the edge before); none otherwise. A space set to a gap of the page, or
// after a sentence's end, has its white by its own step.
EditResult<std::optional<double>> StyledWriter::spaces_at_own_width(std::size_t line, double missing) {
    constexpr double kOverEdge = 0.01;  // user space
    // A shaped piece keeps the chunks it was shaped in.
    if (std::ranges::any_of(shaped_, [&](const auto& shaped) { return shaped.first.first == line; }))
        return std::optional<double>();
    std::vector<GlyphItem> items = lines_[line];
    bool changed = false;
    for (GlyphItem& item : items) {
        const auto fit = fits_.find(item.run);
        if (!stretched_space(item) || item.factor != 1 || item.widen != 0 || item.own_widths || fit == fits_.end() ||
            fit->second == 1)
            continue;
        item.own_widths = true;
        changed = true;
    }
    if (!changed) return std::optional<double>();
    const auto before = measure_glyph_items(advance_context(), *shaper_, lines_[line]);
    if (!before) return std::unexpected(before.error());
    const auto width = measure_glyph_items(advance_context(), *shaper_, items);
    if (!width) return std::unexpected(width.error());
    if (*width - *before > std::max(missing, 0.0) + kOverEdge) return std::optional<double>();
    lines_[line] = std::move(items);
    return std::optional<double>(*width);
}

EditResult<OperationList> StyledWriter::block() {
    const TextRun& ref = reference();
    const AdvanceContext context = advance_context();
    std::vector<double> line_widths;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto width = measure_glyph_items(context, *shaper_, lines_[i]);
        if (!width) return std::unexpected(width.error());
        line_widths.push_back(*width);
        for (const auto& [k, l] : chunks_of(lines_[i])) {
            const std::string text = text_of(std::span(lines_[i]).subspan(k, l - k));
            auto shaped = shaper_->shape(lines_[i][k].resource, text);
            if (!shaped) return std::unexpected(shaped.error());
            if (!*shaped) continue;
            fonts::ShapedRow row{(*shaped)->glyphs, (*shaped)->advance};
            auto embedded = fonts::embed_type0_font(document_, fonts_, (*shaped)->program.view(),
                                                    after_subset_prefix((*shaped)->base_font),
                                                    fonts::shaped_row_mappings(row));
            if (!embedded) return edit_failure(embedded.error());
            shaped_[{i, k}] = {*shaped, *embedded};
        }
    }

    OperationList out{Operation("q")};
    auto cover = paragraph_cover_operations(paragraph_, page_runs_, style_, ref.ctm);
    if (!cover) return std::unexpected(cover.error());
    out.insert(out.end(), cover->begin(), cover->end());
    const auto linv = geom::Matrix{ref.ctm.a, ref.ctm.b, ref.ctm.c, ref.ctm.d, 0, 0}.inverse();
    if (!linv) return edit_failure("the paragraph is drawn in a space it cannot be edited in");
    const geom::Point offset = style_.offset.value_or(geom::Point{});
    const geom::Point move = linv->transform_point(offset.x, offset.y);
    out.push_back(numbers("cm", {1, 0, 0, 1, move.x, move.y}));

    const bool keep_positions = keeps_positions();
    const TextAlign alignment = alignment_;
    const auto& rows = paragraph_.rows;
    double pitch = 1.5 * ref.size;
    for (std::size_t i = rows.size(); i-- > 1;) {
        const auto& a = rows[i - 1];
        const auto& b = rows[i];
        if (a.empty() || b.empty() || a.front() >= page_runs_.size() || b.front() >= page_runs_.size()) continue;
        const double gap = page_runs_[detail::row_main_run(a, page_runs_)].baseline -
                           page_runs_[detail::row_main_run(b, page_runs_)].baseline;
        if (gap != 0) {
            pitch = std::fabs(gap);
            break;
        }
    }
    const double spacing = std::clamp(style_.line_spacing.value_or(1.5), 0.5, 5.0);
    const bool sized = style_.line_spacing || style_.font_size;
    // A new size without a line spacing keeps the source's leading in proportion to the
    // size, as the plain rewrite does, so that the lines stand as far apart as the
    // source's did for their size.
    double leading = pitch;
    if (style_.font_size)
        leading = ref.size > 0 && std::isfinite(ref.size) ? pitch * *style_.font_size / ref.size : 1.5 * *style_.font_size;
    const auto line_box = [&](std::size_t line) {
        const std::size_t row = row_of_line(line);
        return row < rows.size() && !rows[row].empty() ? row_box(rows[row], page_runs_)
                                                        : geom::Rect{paragraph_.bbox.x0, 0, paragraph_.bbox.x1, 0};
    };
    double y = ref.baseline;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::optional<std::size_t> row = source_row(i);
        const std::size_t main = row && !rows[*row].empty() ? detail::row_main_run(rows[*row], page_runs_) : page_runs_.size();
        const TextRun* source = main < page_runs_.size() ? &page_runs_[main] : nullptr;
        if (!sized && source) y = source->baseline;
        const geom::Rect box = line_box(i);
        const double start = keep_positions ? box.x0 : paragraph_.bbox.x0;
        const double room = keep_positions ? box.x1 - box.x0 : width_;
        const auto line_start = [&](double width) {
            double at = start;
            if (keep_positions && row && *row < row_leads_.size()) at += row_leads_[*row];
            if (alignment == TextAlign::Right) at += room - width;
            else if (alignment == TextAlign::Centre) at += (room - width) / 2;
            else if (sets_display(i)) at = box.x0 + (room - width) / 2;  // on the display's own middle
            return at;
        };
        double x = line_start(line_widths[i]);
        if (closing_from_face(i, right_edge(i) - x - line_widths[i])) {
            auto width = measure_glyph_items(context, *shaper_, lines_[i]);
            if (!width) return std::unexpected(width.error());
            line_widths[i] = *width;
            x = line_start(line_widths[i]);
        }
        const LineStretch stretch = spread_stretch(i, line_extra(i, line_widths[i], x));
        if (stretch.word == 0 && stretch.letter == 0) {
            // A centred line grows to both sides, within the room it was broken in.
            const double missing = alignment == TextAlign::Centre ? break_room(i) - line_widths[i]
                                                                  : right_edge(i) - x - line_widths[i];
            auto natural = spaces_at_own_width(i, missing);
            if (!natural) return std::unexpected(natural.error());
            if (*natural) {
                line_widths[i] = **natural;
                x = line_start(line_widths[i]);
            }
        }
        word_extra_ = stretch.word;
        LineWriting line{out, false, {}};
        for (const auto& [k, l] : chunks_of(lines_[i])) {
            if (k > 0) x += lines_[i][k].kern;
            if (stretch.letter == 0) {
                if (auto written = write_chunk(line, i, k, l, x, y, 0); !written) return std::unexpected(written.error());
                continue;
            }
            for (const LetterSpacedPart& part : letter_spaced_parts(lines_[i], k, l))
                if (auto written = write_chunk(line, i, part.from, part.to, x, y, part.spaced ? stretch.letter : 0); !written)
                    return std::unexpected(written.error());
        }
        line.close_text();
        if (!style_.line_spacing) y -= leading;
        else y -= (style_.font_size ? *style_.font_size : source ? source->size : ref.size) * spacing;
    }
    out.emplace_back("Q");
    if (auto framed = write_text_frame(out, paragraph_, style_, ref.ctm); !framed) return std::unexpected(framed.error());
    return out;
}

// Whether the runs the continued rows carry can go in front of the page with them: drawn
// again by the operations of the text object the rows begin in, up to the rows' first
// show (carried_ holds them then).
bool StyledWriter::carry_in_front() {
    if (!continued_ || continued_->carried.empty() || !reading_) return false;
    const TextRun& ref = reference();
    if (ref.ops.empty()) return false;
    Carried carried;
    carried.from = static_cast<std::size_t>(ref.text_object);
    for (std::size_t index : continued_->carried) {
        if (index >= page_runs_.size() || page_runs_[index].text_object != ref.text_object) return false;
        carried.shows.insert(page_runs_[index].ops.begin(), page_runs_[index].ops.end());
    }
    std::optional<OperationList> drawn =
        shows_drawn_again(reading_->operations, carried.from, ref.ops.front(), carried.shows);
    if (!drawn) return false;
    carried.operations = std::move(*drawn);
    carried_ = std::move(carried);
    return true;
}

EditResult<std::optional<std::string>> StyledWriter::place(OperationList written) {
    const detail::PageReading& reading = *reading_;
    const std::span<const Operation> operations = reading.operations;
    std::vector<TextRun> sources;
    for (std::size_t index : paragraph_.runs)
        if (index < page_runs_.size()) sources.push_back(page_runs_[index]);
    std::unordered_set<std::size_t> removed = overlapping_run_operations(page_runs_, sources);
    for (const TextRun& run : sources) removed.insert(run.ops.begin(), run.ops.end());
    const TextRun& ref = reference();
    const std::size_t bt = static_cast<std::size_t>(ref.text_object);
    const std::size_t at = ref.ops.empty() ? bt : ref.ops.front();
    if (at >= operations.size() || bt >= operations.size()) return edit_failure("the page's content changed");

    cos::Object contents;
    // A paragraph that grows, or that the page paints a box under part of, goes in front
    // of the rest of the page.
    if ((lines_.size() > paragraph_.rows.size() || detail::paints_under_later_glyphs(document_, reading, sources)) && !paragraph_.invisible) {
        std::size_t from = at;
        if (carried_) {
            removed.insert(carried_->shows.begin(), carried_->shows.end());
            from = carried_->from;
            written.insert(written.begin(), carried_->operations.begin(), carried_->operations.end());
        }
        auto plan = blank_text_operations(document_, operations, fonts_, removed);
        if (!plan) return std::unexpected(plan.error());
        auto expanded = expand_paragraph_to_foreground(document_, reading.pieces, reading.content, operations, from,
                                                       std::move(*plan), written);
        if (!expanded) return std::unexpected(expanded.error());
        contents = std::move(*expanded);
    } else {
        const bool kept = bt <= at && kept_text_before(operations.subspan(bt, at - bt), removed, bt);
        std::map<std::size_t, OperationList> edits = detail::removed_operation_edits(document_, reading, removed);
        OperationList inserted;
        if (kept) inserted.emplace_back("ET");
        inserted.insert(inserted.end(), written.begin(), written.end());
        const OperationList restoring = text_state_operations(kept ? ref.state : ref.start_state);
        inserted.insert(inserted.end(), restoring.begin(), restoring.end());
        const std::size_t target = kept ? at : bt;
        if (kept) {
            inserted.emplace_back("BT");
            const OperationList moves = detail::line_moves_of(operations.subspan(bt, at - bt));
            inserted.insert(inserted.end(), moves.begin(), moves.end());
            // The target is the paragraph's first show, removed: its line move stays.
            OperationList& moved = edits[target];
            inserted.insert(inserted.end(), moved.begin(), moved.end());
        } else {
            Operation begin = operations[bt];
            begin.range = {};
            inserted.push_back(std::move(begin));
        }
        edits[target] = std::move(inserted);
        const std::vector<base::ByteVec> data = splice_content_edits(reading.content, operations, std::move(edits));
        auto rebuilt = rebuild_page_contents(document_, reading.pieces, data);
        if (!rebuilt) return std::unexpected(rebuilt.error());
        contents = std::move(*rebuilt);
    }
    cos::Dictionary resources = reading.resources;
    resources.set("Font", Object::from_dictionary(fonts_));
    if (auto stored = store_page_contents(document_, reading.page.id, std::move(contents), &resources); !stored)
        return std::unexpected(stored.error());
    return substitute_;
}

EditResult<std::optional<std::string>> StyledWriter::run(std::optional<std::string_view> text) {
    if (paragraph_.runs.empty() || paragraph_.runs.front() >= page_runs_.size())
        return edit_failure("the paragraph has no source runs");
    runs_.assign(page_runs_.begin(), page_runs_.end());
    keep_pieces_off_baseline();
    source_rows_ = !text || *text == paragraph_.text;
    text_ = source_rows_ ? paragraph_.raw_text : std::string(*text);
    if (text_.size() > kMaxReplacementBytes) return edit_failure("the replacement text is too large");
    if (text_ == paragraph_.raw_text && style_.empty()) return std::optional<std::string>();
    alignment_ = detected_alignment();
    auto reading = detail::read_page(document_, page_);
    if (!reading) return std::unexpected(reading.error());
    reading_ = std::move(*reading);
    const bool kept_in_place = keeps_positions() && alignment_ == TextAlign::Left && !resized();
    typewriter_ = kept_in_place && detail::set_in_typewriter(page_runs_, paragraph_);
    fixed_columns_ = kept_in_place && !typewriter_ && set_in_fixed_columns();
    typewriter_ = typewriter_ || fixed_columns_;
    code_ = typewriter_ && paragraph_.rows.size() >= 2;
    std::vector<std::size_t> ended = rows_ended_early();
    ended_rows_ = ended;
    open_rows_.clear();
    if (!code_ && (detail::rows_set_ragged(paragraph_, page_runs_) || (continued_ && continued_->ragged)))
        for (std::size_t row : ended)
            if (!kept_row_breaks(paragraph_, text_, std::span(&row, 1)).empty()) open_rows_.push_back(row);
    keeps_row_gaps_ = kept_in_place && !typewriter_ && keeps_page_gaps();
    typewriter_rows_.clear();
    numbered_rows_.clear();
    for (const std::vector<std::size_t>& row : paragraph_.rows) {
        typewriter_rows_.push_back(typewriter_ || (kept_in_place && detail::row_in_typewriter(page_runs_, row)));
        numbered_rows_.push_back(kept_in_place && detail::listing_number(page_runs_, row).has_value());
    }
    const std::string unbroken = text_;
    keep_shared_row(ended);
    // A line of code, and a row its author ended in centred rows of one face and size (an
    // author over the date), keeps its break whatever changed beside it.
    const auto one_face = [&] {
        const auto& rows = paragraph_.rows;
        return std::ranges::all_of(rows, [&](const std::vector<std::size_t>& row) {
            const TextRun& a = page_runs_[detail::row_main_run(rows.front(), page_runs_)];
            const TextRun& b = page_runs_[detail::row_main_run(row, page_runs_)];
            return a.base_font == b.base_font && std::fabs(a.size - b.size) < 0.01 * std::max(a.size, 1.0);
        });
    };
    const bool centred_kept = alignment_ == TextAlign::Centre && one_face();
    const BreaksKept kept =
        (code_ || centred_kept) && !shared_break_ ? BreaksKept::WithTheirSpace : BreaksKept::WithTheTextAround;
    fed_rows_.clear();
    if (!shared_break_) {
        if (!source_rows_ && text_.find('\n') == std::string::npos)
            for (std::size_t row : ended)
                if (!kept_row_breaks(paragraph_, text_, std::span(&row, 1), kept).empty()) fed_rows_.push_back(row);
        text_ = detail::with_row_breaks_kept(paragraph_, text_, ended, kept);
    }
    if (std::ranges::find(typewriter_rows_, true) != typewriter_rows_.end() ||
        std::ranges::find(numbered_rows_, true) != numbered_rows_.end())
        find_feed_rows(unbroken, ended, kept);

    if (auto pieces = make_pieces(); !pieces) return std::unexpected(pieces.error());
    fonts_ = reading_->fonts;
    shaper_ = std::make_unique<SourceShaper>(document_, fonts_);
    if (auto read = read_fonts(); !read) return std::unexpected(read.error());
    if (auto checked = check_paragraph_numbers(style_); !checked) return std::unexpected(checked.error());
    if (auto assigned = assign_fonts(); !assigned) return std::unexpected(assigned.error());
    write_word_spaces_in_text_face();
    keep_gaps_beside_other_faces();
    keep_page_codes();
    keep_word_kerns();
    // A space written with the word before it takes that word's scale: the gaps a row
    // keeps are measured with the scales its runs are written at.
    if (keeps_row_gaps_ || keeps_centred_gaps()) fit_factors();
    // The page's breaks are found first: a line of code whose row a break ends keeps its
    // gaps by them.
    find_hyphen_breaks();
    find_page_breaks();
    keep_wide_gaps();
    keep_ended_row_gaps();
    keep_last_row_gaps();
    keep_display_gaps();
    keep_label_gap();
    keep_heading_gap();
    keep_item_label_gaps();
    keep_gaps_at_page_breaks();
    keep_line_number_gaps();
    const bool heading = keep_number_gap();

    column_edge_ = column_edge();
    // An upright heading runs on along its line as far as its column goes, and is not wrapped.
    if (heading && detail::same_angle(paragraph_.angle, 0))
        if (const std::optional<detail::RowEnd> end = detail::row_end_on_right(paragraph_, page_runs_)) {
            heading_end_ = end;
            column_edge_ = end->x;
        }
    if (code_ || !open_rows_.empty() || std::ranges::find(numbered_rows_, true) != numbered_rows_.end())
        row_ends_ = row_ends();
    double base = right_edge(paragraph_.rows.size()) - paragraph_.bbox.x0;
    if (paragraph_.invisible || std::isnan(base)) {
        const geom::Rect crop = content::page_crop_box(reading_->page.dict, document_).transform(turn_);
        const double dx = style_.offset ? style_.offset->x : 0;
        const double second = crop.x1 - 36 - (paragraph_.bbox.x0 + dx);
        base = std::isnan(base) ? second : std::max(base, second);
    }
    if (keeps_positions() && alignment_ == TextAlign::Centre) base = std::max(base, centred_room());
    width_ = std::clamp(style_.width.value_or(base), 1.0, 14400.0);
    if (std::isnan(width_)) width_ = 1;
    fit_factors();
    keep_code_letters();
    keep_sentence_spaces();
    flush_ = stands_flush();
    letter_edges_ = letter_edges();
    keep_formula_spaces();
    if (auto stacked = keep_stacked_scripts(); !stacked) return std::unexpected(stacked.error());
    auto single = single_line_room();
    if (!single) return std::unexpected(single.error());
    first_line_room_ = *single;
    if (auto broken = break_into_rows(); !broken) return std::unexpected(broken.error());
    if (auto natural = set_spaces_at_natural_width(); !natural) return std::unexpected(natural.error());
    keep_gaps_of_whole_rows();
    if (heading_end_ && (lines_.size() > 1 || overfull_) &&
        std::ranges::none_of(items_, [](const GlyphItem& g) { return g.c == U'\n'; }))
        return edit_failure(detail::heading_overrun(*heading_end_));
    if (auto clear = keeps_clear_of_its_line(); !clear) return std::unexpected(clear.error());
    if (continued_ && lines_.size() > paragraph_.rows.size() && !carry_in_front()) {
        continued_->outgrown = true;
        return std::optional<std::string>();
    }
    auto written = block();
    if (!written) return std::unexpected(written.error());
    return place(std::move(*written));
}

}  // namespace

EditResult<std::optional<std::string>> detail::write_styled_paragraph_with_rises(
    cos::Document& document, std::uint64_t page, const Paragraph& paragraph, std::span<const TextRun> runs,
    std::span<const std::vector<RunRise>> rises, std::optional<std::string_view> text, const ParagraphStyle& style,
    ContinuedRows* continued) {
    if (drawn_by_form(runs, paragraph.runs)) return edit_failure(std::string(kFormTextReason));
    if (detail::same_angle(paragraph.angle, 0)) {
        StyledWriter writer(document, page, paragraph, runs, rises, style, geom::Matrix::identity(), continued);
        return writer.run(text);
    }
    // Turned text is laid out along its own baseline. The writer places what it writes
    // relative to the runs' own transforms, so the turn drops out of the written operations.
    const UprightParagraph upright = upright_paragraph(paragraph, runs);
    ParagraphStyle turned_style = style;
    if (turned_style.offset) turned_style.offset = upright.turn.transform_point(*turned_style.offset);
    StyledWriter writer(document, page, upright.paragraph, upright.runs, rises, turned_style, upright.turn, continued);
    return writer.run(text);
}

detail::UprightParagraph detail::upright_paragraph(const Paragraph& paragraph, std::span<const TextRun> runs) {
    if (same_angle(paragraph.angle, 0)) return {paragraph, {runs.begin(), runs.end()}, geom::Matrix::identity()};
    UprightParagraph out{paragraph, {}, upright_turn(paragraph.angle)};
    out.runs.reserve(runs.size());
    for (const TextRun& run : runs) out.runs.push_back(turned_run(run, paragraph.angle));
    out.paragraph.bbox = row_box(paragraph.runs, out.runs);
    if (out.paragraph.frame) out.paragraph.frame = out.paragraph.frame->transform(out.turn);
    return out;
}

EditResult<std::optional<std::string>> write_styled_paragraph(cos::Document& document, std::uint64_t page,
                                                              const Paragraph& paragraph, std::span<const TextRun> runs,
                                                              std::optional<std::string_view> text,
                                                              const ParagraphStyle& style) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    const detail::RisenRuns read = detail::runs_with_rises(document, *reading);
    // The rises go by the runs only when the caller read the page as it is.
    const bool same = read.runs.size() == runs.size() &&
                      std::ranges::equal(read.runs, runs, {}, &TextRun::text, &TextRun::text);
    return detail::write_styled_paragraph_with_rises(document, page, paragraph, runs,
                                                     same ? std::span(read.rises) : std::span<const std::vector<detail::RunRise>>(),
                                                     text, style);
}

}  // namespace zantorel::edit

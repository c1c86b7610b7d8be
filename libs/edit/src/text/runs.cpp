// Page text runs: the text operations of a page joined along their baselines.
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <ranges>
#include <set>

#include "reading.hpp"
#include "zantorel/content/layers.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/info.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;

bool is_blank(std::string_view text) {
    bool blank = true;
    base::for_each_utf8(text, [&](char32_t c) { blank = blank && base::is_white_space(c); });
    return blank;
}

bool all_rtl_letters(std::string_view text) {
    bool all = true;
    base::for_each_utf8(text, [&](char32_t c) { all = all && is_rtl_char(c); });
    return all;
}

bool starts_with_space(std::string_view text) { return !text.empty() && text.front() == ' '; }
bool ends_with_space(std::string_view text) { return !text.empty() && text.back() == ' '; }

double number_or(double v, double other) { return std::isnan(v) ? other : v; }

geom::Rect union_keeping_numbers(const geom::Rect& a, const geom::Rect& b) {
    const auto low = [](double x, double y) { return std::min(number_or(x, y), number_or(y, x)); };
    const auto high = [](double x, double y) { return std::max(number_or(x, y), number_or(y, x)); };
    return {low(a.x0, b.x0), low(a.y0, b.y0), high(a.x1, b.x1), high(a.y1, b.y1)};
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

bool same_colour_operations(std::span<const Operation> a, std::span<const Operation> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].op != b[i].op || a[i].operands != b[i].operands) return false;
    return true;
}

double area(const geom::Rect& r) { return std::max(0.0, (r.x1 - r.x0) * (r.y1 - r.y0)); }

double intersection_area(const geom::Rect& a, const geom::Rect& b) {
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0;
}

// Whether one run's text is a copy of some of the other's, white space aside: a copy
// drawn over a run repeats its letters.
bool repeats_text(std::string_view a, std::string_view b) {
    const auto letters = [](std::string_view text) {
        std::string out;
        base::for_each_utf8(text, [&](char32_t c) {
            if (!base::is_white_space(c)) base::append_utf8(out, c);
        });
        return out;
    };
    const std::string x = letters(a), y = letters(b);
    return !x.empty() && !y.empty() && (x.find(y) != std::string::npos || y.find(x) != std::string::npos);
}

// Whether r is a copy of t drawn over it (or t of r): at its size, with its letters, on
// its baseline. A smaller piece kerned into a run (a logo's raised letter) is not.
bool drawn_over(const TextRun& r, const TextRun& t) {
    if (!(std::fabs(r.size - t.size) <= 0.02 * std::max(r.size, t.size)) || !repeats_text(r.text, t.text)) return false;
    const double m = std::min(area(r.bbox), area(t.bbox));
    if (!(m > 0) || !(intersection_area(r.bbox, t.bbox) / m > 0.5)) return false;
    const geom::Matrix tm = geom::Matrix::multiply(t.text_matrix, t.ctm);
    double theta = std::atan2(tm.b, tm.a);
    if (!std::isfinite(theta)) theta = 0;
    const double d = (r.baseline - t.baseline) * std::cos(theta) - (r.origin_x - t.origin_x) * std::sin(theta);
    return std::isfinite(d) && std::fabs(d) < 0.3 * std::max(std::min(r.size, t.size), 1.0);
}

bool same_font(const TextRun& run, const TextOperation& op) {
    if (run.resource == base::utf8_lossy(op.font_resource)) return true;
    return run.fallback_base && op.fallback_base && *run.fallback_base == *op.fallback_base;
}

std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

// A baseline this close to the run's is the run's own.
constexpr double kSameBaseline = 1e-3;

// How far along the line an operation joined to a run after `gap` is kerned against the
// letter before it: none when a word space parts them.
double kern_of_join(double gap, double size) {
    return std::isfinite(gap) && !is_word_gap(gap, size) && std::fabs(gap) >= kSameBaseline ? gap : 0;
}

// Keeps where the operation's text, just joined to the end of the run `gap` after the
// operation before it, stands off the run's baseline, and its kern at either end of such
// a stretch. Only for text drawn upright: the rise is a height on the page.
void note_rise(std::vector<detail::RunRise>& rises, const TextRun& run, const TextOperation& op, double gap) {
    const double rise = op.start_y - run.baseline;
    if (op.text.empty() || op.text.size() > run.text.size() || !std::isfinite(rise) || !detail::drawn_upright(run))
        return;
    const std::size_t end = run.text.size(), start = end - op.text.size();
    const bool follows = !rises.empty() && rises.back().end == start;
    const double kern = kern_of_join(gap, run.size);
    if (std::fabs(rise) < kSameBaseline) {
        if (follows) rises.back().kern_after = kern;
        return;
    }
    if (follows && std::fabs(rises.back().rise - rise) < kSameBaseline && kern == 0)
        rises.back().end = end;
    else
        rises.push_back({start, end, rise, kern});
}

// Keeps the kerns set inside an operation whose text [start, end) of its run stands on
// the run's baseline: each starts a stretch on the baseline to the operation's end, so a
// rewrite that keeps the letters on both sides of it sets them as far apart.
void note_kerns(std::vector<detail::RunRise>& rises, std::size_t start, std::size_t end,
                std::span<const TextKern> kerns) {
    for (const TextKern& k : kerns)
        if (k.at > 0 && start + k.at < end && std::isfinite(k.width)) rises.push_back({start + k.at, end, 0, k.width});
}

bool upright_baseline(const geom::Matrix& m) { return m.b == 0 && m.a > 0; }

// Whether two operations' baselines run the same way on the page; any two upright ones do.
bool same_baseline_direction(const TextOperation& prev, const TextOperation& op) {
    const geom::Matrix a = geom::Matrix::multiply(prev.text_matrix, prev.state.ctm);
    const geom::Matrix b = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    return (upright_baseline(a) && upright_baseline(b)) || detail::same_direction(a.a, a.b, b.a, b.b);
}

// Gives the run a text reordered from the one it was read with; its rises counted
// bytes of the old order and go with it.
void set_reordered_text(TextRun& run, std::vector<detail::RunRise>& rises, std::string text) {
    if (text != run.text) rises.clear();
    run.text = std::move(text);
}

// The operation's text [start, end) without the white space at its ends, and where that
// stands in the text.
std::string_view trimmed_part(std::string_view text, std::size_t& start) {
    const std::string_view trimmed = base::trim_white_space(text);
    start += trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - text.data());
    return trimmed;
}

// The piece of an upright operation between two of its gutters: its text from byte
// `start` to `end` and its glyphs from `from` to `to` along the baseline (text space, from
// where its first glyph is drawn). The last piece keeps the white space the operation ends
// with, as the operation would: the next string drawn right after it stands a word apart.
TextOperation operation_part(const TextOperation& op, std::size_t start, std::size_t end, double from, double to) {
    TextOperation part = op;
    std::string_view kept = trimmed_part(std::string_view(op.text).substr(start, end - start), start);
    if (!kept.empty() && end >= op.text.size()) kept = std::string_view(op.text).substr(start);
    part.text = std::string(kept);
    part.extra_operations.clear();
    part.glyphs.clear();
    part.gutters.clear();
    part.kerns.clear();
    for (const TextKern& k : op.kerns)
        if (k.at > start && k.at < start + part.text.size()) part.kerns.push_back({k.at - start, k.width});
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    const double x0 = m.transform_point(from, 0).x, x1 = m.transform_point(to, 0).x;
    part.box.x0 = part.along_box.x0 = x0;
    part.box.x1 = part.along_box.x1 = x1;
    part.start_x = x0;
    part.end_x = x1;
    part.text_matrix = geom::Matrix::multiply(geom::Matrix::translate(from, 0), op.text_matrix);
    part.advance = to - from;
    part.gaps = 0;
    std::size_t letters = 0;
    base::for_each_utf8(part.text, [&](char32_t) { ++letters; });
    part.glyph_count = letters;
    return part;
}

bool upright_operation(const TextOperation& op) {
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    return m.a > 0 && m.b == 0 && m.c == 0 && m.d > 0;
}

// How close, in points, the cells of one column start or end (TeX sets them at one place).
constexpr double kSameColumnEdge = 0.1;

// A piece of an operation between two of its gutters, and the white around it: from
// where the piece before it ends to where the piece after it begins (unbounded at the
// operation's ends). User space x.
struct Piece {
    double x0 = 0, x1 = 0;
    double white_left = 0, white_right = 0;
};

// The pieces of an upright operation between its gutters, in their order along the
// baseline: `along` gets each piece's start and end along it from the first glyph.
std::vector<Piece> pieces_between_gutters(const TextOperation& op, std::vector<std::pair<double, double>>& along) {
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    const auto x_at = [&](double a) { return m.transform_point(a, 0).x; };
    along.assign(1, {0, 0});
    for (const TextGutter& g : op.gutters) {
        along.back().second = g.end;
        along.emplace_back(g.start, 0);
    }
    along.back().second = (op.box.x1 - m.e) / m.a;
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Piece> pieces;
    pieces.reserve(along.size());
    for (std::size_t j = 0; j < along.size(); ++j)
        pieces.push_back({x_at(along[j].first), x_at(along[j].second), j > 0 ? x_at(along[j - 1].second) : -inf,
                          j + 1 < along.size() ? x_at(along[j + 1].first) : inf});
    return pieces;
}

// A paragraph of one row the page reads apart, and the size of its text.
struct ReadCell {
    geom::Rect box;
    double size = 0;
};

// A string set with gutters on the page that never reads apart (code, in a typewriter
// face): its pieces between them, its baseline and size. Such strings in a table's body
// rows show its column edges where their pieces after a gutter begin, or before one end,
// at one place row after row. A table's row of text set as one string between drawn
// rules shows them too, its last piece by its end as well (a column of figures set flush
// right ends at one place, where a line of code ends anywhere).
struct GutteredString {
    std::vector<Piece> pieces;
    double baseline = 0;
    double size = 0;
    bool last_end_lines_up = false;
};

std::vector<GutteredString> code_strings(std::span<const TextOperation> operations) {
    std::vector<GutteredString> out;
    std::vector<std::pair<double, double>> along;
    for (const TextOperation& op : operations)
        if (!op.gutters.empty() && upright_operation(op) && font_family_class(op.font_name) == StandardFamily::Courier)
            out.push_back({pieces_between_gutters(op, along), op.start_y, op.font_size});
    return out;
}

// The rows that line up with a piece: those of cells by the bottoms of their boxes, those
// of strings by their baselines, a string's counted only where no cell counted stands on
// its line (a string read as a cell counts once).
struct LinedRows {
    std::set<double> cells, strings;
    std::vector<std::pair<double, double>> cell_extents;
    void add_cell(const geom::Rect& box) {
        if (cells.insert(box.y0).second) cell_extents.emplace_back(box.y0, box.y1);
    }
    std::size_t size() const {
        const auto on_cell = [&](double y) {
            return std::ranges::any_of(cell_extents, [&](const auto& e) { return y >= e.first && y <= e.second; });
        };
        return cells.size() + static_cast<std::size_t>(std::ranges::count_if(strings, [&](double y) { return !on_cell(y); }));
    }
};

// Whether a cell stands on a line other than the operation's, in its size.
bool on_another_row(const ReadCell& cell, const TextOperation& op) {
    return std::fabs(cell.size - op.font_size) < 0.01 * op.font_size &&
           (op.start_y < cell.box.y0 || op.start_y > cell.box.y1);
}

// Whether a string stands on a line other than the operation's, in a size near its own
// (a table's head and its body rows, or a column of code, differ by a size or two).
bool on_another_row(const GutteredString& string, const TextOperation& op) {
    constexpr double kNearSize = 0.25;
    return std::fabs(string.size - op.font_size) < kNearSize * op.font_size &&
           std::fabs(string.baseline - op.start_y) > 0.5 * op.font_size;
}

// Adds to `rows` the rows of the cells the page reads apart that line up with the
// piece: paragraphs of one row in the operation's size above or below it, inside the
// white around the piece, starting where it starts or ending where it ends (cells of the
// column the other rows of its table read apart); and the rows of strings whose pieces,
// inside that white, begin after a gutter where the piece starts or end before one where
// it ends. The operation's first piece counts by its end alone.
void rows_lining_up(std::span<const ReadCell> cells, std::span<const GutteredString> strings, const Piece& piece,
                    bool first, const TextOperation& op, LinedRows& rows) {
    const auto lines_up = [&](double x0, double x1, bool by_start, bool by_end) {
        return x0 > piece.white_left && x1 < piece.white_right &&
               ((by_start && !first && std::fabs(x0 - piece.x0) < kSameColumnEdge) ||
                (by_end && std::fabs(x1 - piece.x1) < kSameColumnEdge));
    };
    for (const ReadCell& cell : cells)
        if (on_another_row(cell, op) && lines_up(cell.box.x0, cell.box.x1, true, true))
            rows.add_cell(cell.box);
    for (const GutteredString& string : strings) {
        if (!on_another_row(string, op)) continue;
        for (std::size_t j = 0; j < string.pieces.size(); ++j) {
            const Piece& other = string.pieces[j];
            if (lines_up(other.x0, other.x1, j > 0, j + 1 < string.pieces.size() || string.last_end_lines_up)) {
                rows.strings.insert(string.baseline);
                break;
            }
        }
    }
}

// How many rows of the cells the page reads apart begin where the piece begins, on lines
// other than the operation's, inside the white around it: a column of the table those
// rows' cells open, which the piece opens too.
std::size_t rows_beginning_with(std::span<const ReadCell> cells, const Piece& piece, const TextOperation& op) {
    std::set<double> rows;
    for (const ReadCell& cell : cells)
        if (on_another_row(cell, op) && cell.box.x0 > piece.white_left && cell.box.x1 < piece.white_right &&
            std::fabs(cell.box.x0 - piece.x0) < kSameColumnEdge)
            rows.insert(cell.box.y0);
    return rows.size();
}

// How many rows read one cell across the white from `left` to `right` (rows set as one
// string read whole there).
std::size_t rows_across(std::span<const ReadCell> cells, double left, double right, const TextOperation& op) {
    std::set<double> rows;
    for (const ReadCell& cell : cells)
        if (on_another_row(cell, op) && cell.box.x0 < left && cell.box.x1 > right) rows.insert(cell.box.y0);
    return rows.size();
}

// Whether the text holds dot leaders (four dots or more, spaced or not).
bool holds_leaders(std::string_view text) {
    std::size_t dots = 0;
    for (char c : text) {
        if (c == '.') ++dots;
        else if (c != ' ') dots = 0;
        if (dots >= kFewestLeaderDots) return true;
    }
    return false;
}

bool is_figure(char c) { return c >= '0' && c <= '9'; }

// Whether a word is a number of figures and dots beginning with a figure ("3", "3.1").
bool figures_and_dots(std::string_view word) {
    return !word.empty() && is_figure(word.front()) &&
           std::ranges::all_of(word, [](char c) { return is_figure(c) || c == '.'; });
}

// Whether the operation sets an entry of a table of contents, whose number, title and page
// number read as one row of cells: it holds dot leaders, or it opens with a section's
// number and ends with a page number after its last gutter, words between.
bool sets_contents_entry(const TextOperation& op) {
    if (holds_leaders(op.text)) return true;
    const std::string_view text = op.text;
    const std::string_view first = text.substr(0, text.find(' '));
    const std::string_view last = base::trim_white_space(text.substr(std::min(op.gutters.back().at, text.size())));
    const bool letters = std::ranges::any_of(text, [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    return figures_and_dots(first) && !last.empty() && std::ranges::all_of(last, is_figure) && letters;
}

// Whether the operation may be parted at its gutters: upright text with gutters, drawn
// without an ActualText, no entry of a table of contents and no code (a typewriter face,
// which lines its text up with spaces).
bool may_part(const TextOperation& op) {
    return !op.gutters.empty() && upright_operation(op) && !op.from_actual_text && op.extra_operations.empty() &&
           !sets_contents_entry(op) && font_family_class(op.font_name) != StandardFamily::Courier;
}

// Whether the text holds a letter or a figure (or a character outside ASCII).
bool holds_word(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c & 0x80) != 0;
    });
}

// Whether each piece of the operation between its gutters holds a letter or a figure (or
// a character outside ASCII): a sign set between a table's columns as their decoration
// (longtable's "*" each side of a row) is no cell of its own, and its row reads whole.
bool pieces_hold_words(const TextOperation& op) {
    const auto word = holds_word;
    std::size_t start = 0;
    for (const TextGutter& g : op.gutters) {
        const std::size_t end = std::min(g.at, op.text.size());
        if (end > start && !word(std::string_view(op.text).substr(start, end - start))) return false;
        start = std::max(start, end);
    }
    return word(std::string_view(op.text).substr(start));
}

// Whether the piece of text is a page number: figures, or a roman numeral in lower case,
// six at most (the number a contents entry ends in at the right).
bool page_number_piece(std::string_view text) {
    constexpr std::size_t kLongestNumber = 6;
    const std::string_view kept = base::trim_white_space(text);
    const bool figures = std::ranges::all_of(kept, [](char c) { return c >= '0' && c <= '9'; });
    const bool roman = std::ranges::all_of(kept, [](char c) { return std::string_view("ivxlc").contains(c); });
    return !kept.empty() && kept.size() <= kLongestNumber && (figures || roman);
}

// Whether drawn rules close the box in as a table's row: horizontal rules over it and
// under it that run across its width (a table's top, middle and bottom rules), or
// vertical rules left and right of it that run past its height (a table's outer frame).
bool between_rules(std::span<const Ruling> rulings, const geom::Rect& box) {
    constexpr double kSlack = 0.25;
    bool over = false, under = false, left = false, right = false;
    const double middle = (box.y0 + box.y1) / 2;
    for (const Ruling& r : rulings) {
        if (r.vertical) {
            if (!(r.low <= middle && r.high >= middle)) continue;
            left = left || r.position < box.x0;
            right = right || r.position > box.x1;
        } else if (r.low <= box.x0 + kSlack && r.high >= box.x1 - kSlack) {
            over = over || r.position >= box.y1;
            under = under || r.position <= box.y0;
        }
    }
    return (over && under) || (left && right);
}

// Whether a string of text (not code) may show its table's columns to the rows around it:
// it may part, each of its pieces holds a word, it lies between drawn rules, and its last
// piece is no page number. A contents entry has dot leaders or a page number at its right
// and no rules around it.
bool table_text_row(const TextOperation& op, std::span<const Ruling> rulings) {
    if (!may_part(op) || rulings.empty() || !pieces_hold_words(op)) return false;
    const std::size_t last = std::min(op.gutters.back().at, op.text.size());
    return !page_number_piece(std::string_view(op.text).substr(last)) && between_rules(rulings, op.box);
}

// How many pieces of `string` start or end where a piece of another of `strings` does, on
// another row and inside the white around it.
std::size_t pieces_lined_up(const GutteredString& string, std::span<const GutteredString> strings) {
    const auto meets = [&](const Piece& piece, const GutteredString& other) {
        return std::fabs(other.size - string.size) < 0.25 * string.size &&
               std::fabs(other.baseline - string.baseline) > 0.5 * string.size &&
               std::ranges::any_of(other.pieces, [&](const Piece& o) {
                   const bool same_start = std::fabs(o.x0 - piece.x0) < kSameColumnEdge;
                   const bool same_end = std::fabs(o.x1 - piece.x1) < kSameColumnEdge;
                   return o.x0 > piece.white_left && o.x1 < piece.white_right && (same_start || same_end);
               });
    };
    return static_cast<std::size_t>(std::ranges::count_if(string.pieces, [&](const Piece& piece) {
        return std::ranges::any_of(strings, [&](const GutteredString& other) { return meets(piece, other); });
    }));
}

// The strings of text set as a table's rows (table_text_row) whose cells start or end
// where those of other such rows do in two places at least: the rows of a table of text
// whose every row is one string show its columns to each other.
std::vector<GutteredString> table_strings(std::span<const TextOperation> operations, std::span<const Ruling> rulings) {
    constexpr std::size_t kFewestPlaces = 2;
    std::vector<GutteredString> rows;
    std::vector<std::pair<double, double>> along;
    for (const TextOperation& op : operations)
        if (table_text_row(op, rulings))
            rows.push_back({pieces_between_gutters(op, along), op.start_y, op.font_size, true});
    std::vector<GutteredString> out;
    for (const GutteredString& row : rows)
        if (pieces_lined_up(row, rows) >= kFewestPlaces) out.push_back(row);
    return out;
}

// A string of text set as a table's row whose last cell is one of a column set flush
// right (figures or a word pushed to the column's right edge), and the operation that
// draws it.
struct FlushRightRow {
    GutteredString string;
    std::size_t operation = 0;
};

bool same_size(double a, double b) { return std::fabs(a - b) < 0.01 * b; }

// Whether `op` goes on the row `prev` draws: the next string, upright text in its size on
// its baseline, after it, neither with gutters of its own (a row one text object draws,
// or one whose cell a rewrite drew in a text object of its own).
bool goes_on_row(const TextOperation& prev, const TextOperation& op) {
    const auto plain = [](const TextOperation& o) {
        return o.gutters.empty() && upright_operation(o) && !o.from_actual_text && o.extra_operations.empty() &&
               holds_word(o.text) && font_family_class(o.font_name) != StandardFamily::Courier;
    };
    return plain(prev) && plain(op) && same_size(op.font_size, prev.font_size) &&
           std::fabs(op.start_y - prev.start_y) < 0.01 * op.font_size && op.start_x > prev.end_x - 0.01 * op.font_size;
}

// The rows drawn with strings of their own on one baseline, each moved to its place
// after the one before it, parted where a string stands a gutter's white on
// from the one before it: each row ending in the piece after such a white, and the
// operation that begins that piece. A row ending in a page number is a contents entry.
std::vector<FlushRightRow> rows_moved_across_gutters(std::span<const TextOperation> operations) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<FlushRightRow> rows;
    for (std::size_t i = 0; i < operations.size();) {
        std::size_t end = i + 1;
        while (end < operations.size() && goes_on_row(operations[end - 1], operations[end])) ++end;
        const TextOperation& first = operations[i];
        GutteredString row{{}, first.start_y, first.font_size, true};
        std::size_t last = i;
        for (std::size_t k = i; k < end; ++k) {
            const TextOperation& op = operations[k];
            if (k == i || op.start_x - operations[k - 1].end_x >= kGutterGap * op.font_size * (1 - 1e-3)) {
                if (!row.pieces.empty()) row.pieces.back().white_right = op.box.x0;
                row.pieces.push_back({op.box.x0, op.box.x1, row.pieces.empty() ? -inf : row.pieces.back().x1, inf});
                last = k;
            } else {
                row.pieces.back().x1 = std::max(row.pieces.back().x1, op.box.x1);
            }
        }
        std::string last_piece;
        for (std::size_t k = last; k < end; ++k) last_piece += operations[k].text;
        if (row.pieces.size() > 1 && !page_number_piece(last_piece))
            rows.push_back({std::move(row), operations[last].operation});
        i = end;
    }
    return rows;
}

// The strings of text (not code) that set a table's rows ending in a column set flush
// right: in three rows or more a string (or the strings of one row moved across a gutter,
// rows_moved_across_gutters), its every piece a word, starts at one place and its last
// piece, after a gutter, ends at one place and is no page number (a contents entry's);
// those last pieces start at more than one place, and no other row of their size ends
// where the column does (the lines of a justified paragraph end at its edge, a white
// stretched in a few of them or not).
std::vector<FlushRightRow> flush_right_rows(std::span<const TextOperation> operations) {
    constexpr std::size_t kFewestRows = 3;
    constexpr double kSameEdge = 0.5;  // points
    std::vector<FlushRightRow> rows = rows_moved_across_gutters(operations);
    std::vector<std::pair<double, double>> along;
    for (const TextOperation& op : operations)
        if (may_part(op) && pieces_hold_words(op) &&
            !page_number_piece(std::string_view(op.text).substr(std::min(op.gutters.back().at, op.text.size()))))
            rows.push_back({{pieces_between_gutters(op, along), op.start_y, op.font_size, true}, op.operation});
    std::vector<FlushRightRow> out;
    for (const FlushRightRow& row : rows) {
        const GutteredString& s = row.string;
        std::set<double> baselines;
        bool ragged = false;
        for (const FlushRightRow& other : rows) {
            const GutteredString& o = other.string;
            if (!same_size(o.size, s.size) || std::fabs(o.pieces.front().x0 - s.pieces.front().x0) >= kSameColumnEdge ||
                std::fabs(o.pieces.back().x1 - s.pieces.back().x1) >= kSameColumnEdge)
                continue;
            baselines.insert(o.baseline);
            ragged = ragged || std::fabs(o.pieces.back().x0 - s.pieces.back().x0) >= kSameColumnEdge;
        }
        const auto ends_there = [&](const TextOperation& op) {
            return same_size(op.font_size, s.size) && std::fabs(op.box.x1 - s.pieces.back().x1) < kSameEdge &&
                   std::ranges::none_of(baselines, [&](double y) { return std::fabs(y - op.start_y) < 0.5 * s.size; });
        };
        if (baselines.size() >= kFewestRows && ragged && std::ranges::none_of(operations, ends_there))
            out.push_back(row);
    }
    return out;
}

// Marks the pieces of parted rows (`parts`, indices into `operations`) that share their
// baseline with the pieces of another parted row: two tables set side by side, each
// table's row a string of its own, such as two tables of commands under one head.
void mark_tables_side_by_side(std::vector<TextOperation>& operations, std::span<const std::size_t> parts) {
    constexpr double kSameLine = 0.5;  // points between baselines
    for (std::size_t a : parts)
        operations[a].beside_table = std::ranges::any_of(parts, [&](std::size_t b) {
            return operations[b].operation != operations[a].operation &&
                   std::fabs(operations[b].start_y - operations[a].start_y) < kSameLine;
        });
}

// The operations with each one that sets a table's row as one string parted at those of
// its gutters where a cell of its table's columns begins or ends (where the page reads
// a cell of one row apart above or below it: `cells`, or where the strings of code of
// other rows have a gutter at the same place), a piece a cell: the parts share the
// operation, and the reading keeps them apart as it keeps cells drawn by operations of
// their own (only those that may_part). A head row set as one string over body rows of
// code parts at the code's columns, each such cell apart from the one before it
// (opens_code_column). A table whose every row is one string of text between drawn rules
// parts where the strings of its other rows line up (table_strings), each cell apart
// from the one before it as well; so does a piece parted where cells of two other rows
// begin as it begins (amsldoc's ")" and "(b)" of two columns in one string).
std::vector<TextOperation> parted_at_gutters(std::vector<TextOperation> operations, std::span<const ReadCell> cells,
                                             std::span<const Ruling> rulings) {
    const std::vector<GutteredString> code = code_strings(operations);
    std::vector<GutteredString> code_and_table = code;
    std::ranges::copy(table_strings(operations, rulings), std::back_inserter(code_and_table));
    const std::vector<FlushRightRow> flush_right = flush_right_rows(operations);
    std::vector<GutteredString> code_and_flush_right = code;
    for (const FlushRightRow& row : flush_right) code_and_flush_right.push_back(row.string);
    const auto ends_flush_right = [&](const TextOperation& op) {
        return std::ranges::any_of(flush_right, [&](const FlushRightRow& row) { return row.operation == op.operation; });
    };
    std::vector<TextOperation> out;
    out.reserve(operations.size());
    std::vector<std::pair<double, double>> pieces;
    std::vector<std::size_t> parts;  // the pieces of parted rows in `out`
    for (TextOperation& op : operations) {
        if (!may_part(op)) {
            // A string moved across a gutter to the column set flush right stands apart
            // from the one before it on its row.
            if (op.gutters.empty() && ends_flush_right(op)) op.opens_code_column = true;
            out.push_back(std::move(op));
            continue;
        }
        const std::vector<Piece> placed = pieces_between_gutters(op, pieces);
        const std::span<const GutteredString> strings = table_text_row(op, rulings) ? code_and_table
                                                        : ends_flush_right(op)      ? code_and_flush_right
                                                                                    : code;
        // A gutter parts the row where cells or strings of code of two other rows at least
        // line up with the piece before it or the piece after it, and a fourth as many rows or
        // more as read one cell across it (strings set whole as this one is, which other
        // rows' cells may part): a column the table reads apart, where a demonstration
        // table whose rows are strings but for a few reads whole.
        constexpr std::size_t kFewestRows = 2, kRowsAcrossPerRowApart = 4;
        std::size_t code_rows = 0, rows_begun = 0;
        const auto parts_there = [&](std::size_t k) {
            LinedRows rows;
            rows_lining_up(cells, strings, placed[k], k == 0, op, rows);
            rows_lining_up(cells, strings, placed[k + 1], false, op, rows);
            code_rows = rows.strings.size();
            rows_begun = rows_beginning_with(cells, placed[k + 1], op);
            return rows.size() >= kFewestRows &&
                   kRowsAcrossPerRowApart * rows.size() >= rows_across(cells, placed[k].x1, placed[k + 1].x0, op);
        };
        bool opens_code_column = false;
        std::size_t start = 0, piece = 0;
        double from = 0;
        for (std::size_t k = 0; k < op.gutters.size(); ++k) {
            const TextGutter& g = op.gutters[k];
            // White space before the gutter is no cell: a string that opens with a space and a
            // move to the text's edge (a tagged paragraph's first row written again after its
            // tag) goes on from the tag before it.
            if (g.at <= start || g.at > op.text.size() || is_blank(std::string_view(op.text).substr(start, g.at - start)) ||
                !parts_there(k))
                continue;
            if (TextOperation part = operation_part(op, start, g.at, from, pieces[k].second); !part.text.empty()) {
                part.opens_code_column = opens_code_column;
                parts.push_back(out.size());
                out.push_back(std::move(part));
            }
            opens_code_column = code_rows >= kFewestRows || rows_begun >= kFewestRows;
            start = g.at;
            from = g.start;
            piece = k + 1;
        }
        if (piece == 0) {
            out.push_back(std::move(op));
            continue;
        }
        if (TextOperation part = operation_part(op, start, op.text.size(), from, pieces.back().second);
            !part.text.empty()) {
            part.opens_code_column = opens_code_column;
            parts.push_back(out.size());
            out.push_back(std::move(part));
        }
    }
    mark_tables_side_by_side(out, parts);
    return out;
}

// The gutters and word whites of `op` that stand inside its part from byte `start` to
// `end`, `from` along its baseline, counted from where the part begins.
void keep_whites_within(TextOperation& part, const TextOperation& op, std::size_t start, std::size_t end, double from) {
    std::size_t first = start;
    trimmed_part(std::string_view(op.text).substr(start, end - start), first);
    const auto within = [&](std::span<const TextGutter> whites, std::vector<TextGutter>& kept) {
        for (const TextGutter& g : whites)
            if (g.at > first && g.at < first + part.text.size()) kept.push_back({g.at - first, g.end - from, g.start - from});
    };
    within(op.gutters, part.gutters);
    within(op.word_whites, part.word_whites);
}

// Whether a vertical rule of `rulings` runs through the white from `left` to `right`
// (user space x) on the line at height `y`, clear of the ink on both sides.
bool ruled_through(std::span<const Ruling> rulings, double left, double right, double y) {
    constexpr double kClear = 0.1;  // points from the ink
    return std::ranges::any_of(rulings, [&](const Ruling& r) {
        return r.vertical && r.low <= y && r.high >= y && r.position > left + kClear && r.position < right - kClear;
    });
}

// Whether the operation may be parted where a rule crosses it, as a table's row that
// Ghostscript draws as one string, its cells set apart by word or letter spacing across
// the column rules between them: upright text drawn without an ActualText, no entry of a
// table of contents (its leaders may run up to a rule beside the page numbers).
bool may_part_at_rules(const TextOperation& op) {
    return op.word_whites.size() > 0 && upright_operation(op) && !op.from_actual_text && op.extra_operations.empty() &&
           !holds_leaders(op.text);
}

// Whether a vertical rule of `rulings` runs through the white before word `white` of the
// operation.
bool ruled_white(const TextOperation& op, const TextGutter& white, std::span<const Ruling> rulings) {
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    return ruled_through(rulings, m.transform_point(white.end, 0).x, m.transform_point(white.start, 0).x,
                         (op.box.y0 + op.box.y1) / 2);
}

// Marks each operation that a vertical rule of `rulings` crosses between two of its words.
void mark_across_rules(std::span<TextOperation> operations, std::span<const Ruling> rulings) {
    std::vector<Ruling> vertical;
    std::ranges::copy_if(rulings, std::back_inserter(vertical), &Ruling::vertical);
    if (vertical.empty()) return;
    for (TextOperation& op : operations) {
        if (!may_part_at_rules(op)) continue;
        const double middle = (op.box.y0 + op.box.y1) / 2;
        const auto crosses_box = [&](const Ruling& r) {
            return r.low <= middle && r.high >= middle && r.position > op.box.x0 && r.position < op.box.x1;
        };
        if (std::ranges::none_of(vertical, crosses_box)) continue;
        op.across_rule = std::ranges::any_of(op.word_whites, [&](const TextGutter& w) { return ruled_white(op, w, vertical); });
    }
}

// The operations with each one whose words a vertical rule of the page crosses between
// them (marked by mark_across_rules) parted there, a piece a cell.
std::vector<TextOperation> parted_at_rules(std::vector<TextOperation> operations, std::span<const Ruling> rulings) {
    std::vector<TextOperation> out;
    out.reserve(operations.size());
    for (TextOperation& op : operations) {
        if (!op.across_rule) {
            out.push_back(std::move(op));
            continue;
        }
        const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
        std::size_t start = 0;
        double from = 0;
        bool parted = false;
        for (const TextGutter& w : op.word_whites) {
            if (w.at <= start || w.at > op.text.size() || !ruled_white(op, w, rulings)) continue;
            if (TextOperation part = operation_part(op, start, w.at, from, w.end); !part.text.empty()) {
                keep_whites_within(part, op, start, w.at, from);
                out.push_back(std::move(part));
            }
            start = w.at;
            from = w.start;
            parted = true;
        }
        if (!parted) {
            out.push_back(std::move(op));
            continue;
        }
        if (TextOperation part = operation_part(op, start, op.text.size(), from, (op.box.x1 - m.e) / m.a);
            !part.text.empty()) {
            keep_whites_within(part, op, start, op.text.size(), from);
            out.push_back(std::move(part));
        }
    }
    return out;
}

}  // namespace

namespace detail {

std::vector<bool> in_hidden_layer(const cos::Document& document, std::span<const content::Operation> operations,
                                  const cos::Dictionary& resources) {
    std::vector<bool> hidden(operations.size(), false);
    const std::vector<cos::ObjectId> groups = content::layers_off_in_view(document);
    if (groups.empty()) return hidden;
    const cos::Object* properties_value = resources.get("Properties");
    const cos::ObjectRef properties_holder = properties_value ? document.resolve(*properties_value) : nullptr;
    const cos::Dictionary* properties = properties_holder ? properties_holder->as_dictionary() : nullptr;
    std::vector<bool> open;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const content::Operation& op = operations[i];
        const bool inside = !open.empty() && open.back();
        if (op.is("BMC") || op.is("BDC")) {
            bool off = inside;
            if (!off && op.is("BDC") && op.operands.size() >= 2 && op.name_operand(0) == "OC") {
                const cos::Object& value = op.operands[1];
                if (const auto name = value.as_name()) {
                    const cos::Object* entry = properties ? properties->get(*name) : nullptr;
                    off = entry && content::oc_is_hidden(document, groups, *entry);
                } else {
                    off = content::oc_is_hidden(document, groups, value);
                }
            }
            open.push_back(off);
        } else if (op.is("EMC")) {
            if (!open.empty()) open.pop_back();
        }
        hidden[i] = inside;
    }
    return hidden;
}

bool form_in_hidden_layer(const cos::Document& document, const cos::Dictionary& form) {
    const cos::Object* oc = form.get("OC");
    return oc && content::oc_is_hidden(document, content::layers_off_in_view(document), *oc);
}

TextRun run_from_operation(TextOperation&& op, std::optional<geom::Rect> cell, std::uint64_t source) {
    TextRun run;
    run.cell = cell;
    run.ruled_row = op.across_rule;
    run.block = op.block;
    run.resource = base::utf8_lossy(op.font_resource);
    run.base_font = std::move(op.font_name);
    run.ops.push_back(op.operation);
    run.ops.insert(run.ops.end(), op.extra_operations.begin(), op.extra_operations.end());
    run.state = text_state_snapshot(op.state);
    run.start_state = text_state_snapshot(op.bt_state);
    run.text_matrix = op.text_matrix;
    run.line_matrix = op.line_matrix;
    run.ctm = op.state.ctm;
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    run.scale = std::hypot(m.c, m.d);
    run.em = op.em;
    run.turned_over = op.turned_over;
    run.x_height = op.x_height;
    run.x_height_slack = op.state.x_height_slack;
    run.baseline = op.start_y;
    run.origin_x = op.start_x;
    run.gaps = op.gaps;
    run.text_object = op.bt_operation;
    run.bbox = op.box;
    run.along_box = op.along_box;
    run.size = op.font_size;
    run.color = last_fill_rgb(*op.state.colour);
    run.bold = op.bold;
    run.italic = op.italic;
    run.source = source;
    run.decoded = op.all_codes_mapped;
    run.indic = op.visual_indic;
    run.rtl_actual_text = op.actual_text_rtl;
    run.actual_text = op.from_actual_text;
    run.opens_code_column = op.opens_code_column;
    run.beside_table = op.beside_table;
    if (op.fallback_base) run.font_identity = *op.fallback_base;
    run.fallback_base = std::move(op.fallback_base);
    run.actual_text_markers = std::move(op.actual_text_markers);
    run.text = std::move(op.text);
    run.accent_places = std::move(op.accent_places);
    return run;
}

BaselineStep step_along_baseline(const TextOperation& prev, const TextOperation& op) {
    const geom::Matrix m = geom::Matrix::multiply(prev.text_matrix, prev.state.ctm);
    const double length = std::hypot(m.a, m.b);
    if (upright_baseline(m) || !(length > 0)) return {op.start_x - prev.end_x, op.start_y - prev.start_y};
    const double ux = m.a / length, uy = m.b / length;
    const double dx = op.start_x - prev.end_x, dy = op.start_y - prev.end_y;
    const double across_x = op.start_x - prev.start_x, across_y = op.start_y - prev.start_y;
    return {dx * ux + dy * uy, across_y * ux - across_x * uy};
}

bool continues_run(const TextRun& run, const TextOperation& prev, const TextOperation& op) {
    if (op.block != run.block || op.actual_text_rtl != run.rtl_actual_text) return false;
    if (op.text_object != prev.text_object && !run_accepts_operation(run, op)) return false;
    if (!is_blank(op.text)) {
        if (!same_font(run, op) || !(std::fabs(op.font_size - run.size) < 0.01) || op.bold != run.bold ||
            op.italic != run.italic || last_fill_rgb(*op.state.colour) != run.color)
            return false;
    }
    if (!same_baseline_direction(prev, op)) return false;
    const double s = std::max(prev.font_size, 1.0);
    const auto [gap, across] = step_along_baseline(prev, op);
    if (!(std::fabs(across) < 0.3 * s) || !(gap > -s)) return false;
    const double limit = op.text_object == prev.text_object ? 3.0 * s : 1.5 * s;
    return gap < limit;
}

void join_operation(TextRun& run, TextOperation& op, double gap) {
    if (is_word_gap(gap, run.size) && !ends_with_space(run.text) && !starts_with_space(op.text)) run.text += ' ';
    if (is_word_gap(gap, run.size)) run.gaps += gap;
    run.gaps += op.gaps;
    run.text += op.text;
    run.bbox = union_keeping_numbers(run.bbox, op.box);
    run.along_box = run.along_box ? union_keeping_numbers(*run.along_box, op.along_box) : op.along_box;
    run.ops.push_back(op.operation);
    run.ops.insert(run.ops.end(), op.extra_operations.begin(), op.extra_operations.end());
    run.accent_places.insert(run.accent_places.end(), op.accent_places.begin(), op.accent_places.end());
    run.ruled_row = run.ruled_row || op.across_rule;
    run.actual_text_markers.insert(run.actual_text_markers.end(), op.actual_text_markers.begin(),
                                   op.actual_text_markers.end());
    run.decoded = run.decoded && op.all_codes_mapped;
    run.indic = run.indic || op.visual_indic;
    run.actual_text = run.actual_text || op.from_actual_text;
}

// How far an accent may sit below its letter's baseline, as a fraction of the size, and
// still be read over the letter: German setups for TeX's older fonts lower an umlaut
// over a small letter by about 0.04 em so its dots sit nearer the letter; an accent set
// under a letter goes down by far more than this.
constexpr double kLoweredAccent = 0.1;

bool take_accent_into_letter(TextRun& run, const TextOperation& accent, TextOperation& op,
                             std::vector<RunRise>* rises, double spaced_white) {
    if (accent.glyph_count != 1 || accent.from_actual_text || op.from_actual_text || run.ops.empty() ||
        run.ops.back() != accent.operation || run.text.empty() || op.text.empty())
        return false;
    // The accent: the run's last character, drawn by the operation before.
    std::size_t accent_at = run.text.size() - 1;
    while (accent_at > 0 && (static_cast<unsigned char>(run.text[accent_at]) & 0xC0) == 0x80) --accent_at;
    const base::Utf8Char mark = base::decode_utf8(run.text, accent_at);
    const base::Utf8Char letter = base::decode_utf8(op.text, 0);
    if (!mark.valid || !letter.valid || accent_at + mark.length != run.text.size()) return false;
    // Raised as TeX raises an accent over a capital, on the letter's baseline, or lowered
    // a little as a German umlaut is; never set under the letter.
    const double size = std::max(op.font_size, 1.0);
    if (!(step_along_baseline(accent, op).across <= kLoweredAccent * size)) return false;
    const double letter_start = op.along_box.x0;
    const auto composed = fonts::accent_over_letter({mark.c, accent.along_box.x0, accent.along_box.x1},
                                                    {letter.c, letter_start, letter_start + op.first_glyph_width});
    if (!composed || composed->letter_first) return false;
    // The accent's place over the letter, in the letter's text space.
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    const auto inverse = geom::Matrix{m.a, m.b, m.c, m.d, 0, 0}.inverse();
    if (inverse && op.state.font_size > 0) {
        const geom::Point offset = inverse->transform_point(accent.start_x - op.start_x, accent.start_y - op.start_y);
        op.accent_places.insert(op.accent_places.begin(),
                                AccentPlace{letter.c, fonts::spacing_accent(mark.c).value_or(mark.c),
                                            offset.x / op.state.font_size, offset.y / op.state.font_size});
    }
    // The white from the glyph before the accent to the letter, along the baseline.
    const double accent_advance = std::hypot(accent.end_x - accent.start_x, accent.end_y - accent.start_y);
    const double letter_white = spaced_white + accent_advance + step_along_baseline(accent, op).along;
    if (spaced_white > 0 && accent_at > 0 && run.text[accent_at - 1] == ' ' && !is_word_gap(letter_white, size)) {
        --accent_at;
        run.gaps -= spaced_white;
    }
    run.text.resize(accent_at);
    if (rises && !rises->empty() && rises->back().end > accent_at) {
        if (rises->back().start >= accent_at) rises->pop_back();
        else rises->back().end = accent_at;
    }
    std::string text;
    for (char32_t c : composed->text()) base::append_utf8(text, c);
    op.text = text + op.text.substr(letter.length);
    for (TextKern& k : op.kerns) k.at = k.at + text.size() - letter.length;
    for (TextGutter& g : op.gutters) g.at = g.at + text.size() - letter.length;
    for (TextGutter& w : op.word_whites) w.at = w.at + text.size() - letter.length;
    return true;
}

bool take_accent_after_letter(TextRun& run, const TextOperation& letters, const TextOperation& accent,
                              std::vector<RunRise>* rises) {
    if (accent.glyph_count != 1 || accent.from_actual_text || letters.from_actual_text || run.ops.empty() ||
        run.ops.back() != letters.operation || run.text.empty() || accent.text.empty())
        return false;
    const base::Utf8Char mark = base::decode_utf8(accent.text, 0);
    if (!mark.valid || mark.length != accent.text.size()) return false;
    // The letter: the run's last character, the last glyph the show before drew.
    std::size_t letter_at = run.text.size() - 1;
    while (letter_at > 0 && (static_cast<unsigned char>(run.text[letter_at]) & 0xC0) == 0x80) --letter_at;
    const base::Utf8Char letter = base::decode_utf8(run.text, letter_at);
    if (!letter.valid || letter_at + letter.length != run.text.size()) return false;
    // Over the letter or a little lowered, as an accent set before its letter is.
    const double size = std::max(letters.font_size, 1.0);
    const double up = step_along_baseline(letters, accent).across;
    if (!(up >= -kLoweredAccent * size && up <= size)) return false;
    const double letter_end = letters.along_box.x1, letter_start = letter_end - letters.last_glyph_width;
    const auto composed = fonts::accent_over_letter({letter.c, letter_start, letter_end},
                                                    {mark.c, accent.along_box.x0, accent.along_box.x1});
    if (!composed || !composed->letter_first) return false;
    std::string text;
    for (char32_t c : composed->text()) base::append_utf8(text, c);
    const std::size_t old_size = run.text.size();
    run.text.replace(letter_at, letter.length, text);
    if (rises && !rises->empty() && rises->back().end == old_size) rises->back().end = run.text.size();
    run.ops.push_back(accent.operation);
    run.bbox = union_keeping_numbers(run.bbox, accent.box);
    if (run.along_box) run.along_box = union_keeping_numbers(*run.along_box, accent.along_box);
    if (letters.font_size > 0)
        run.accent_places.push_back({letter.c, fonts::spacing_accent(mark.c).value_or(mark.c),
                                     (accent.along_box.x0 - letter_start) / letters.font_size, up / letters.font_size});
    return true;
}

std::optional<fonts::AccentOverLetter> accent_of_other_font_over(const TextOperation& accent, char32_t mark,
                                                               const TextOperation& op) {
    if (accent.font_resource == op.font_resource || accent.from_actual_text || op.from_actual_text ||
        op.text.empty() || accent.block != op.block || !(accent.state.font_size > 0) || !(op.state.font_size > 0))
        return std::nullopt;
    const base::Utf8Char letter = base::decode_utf8(op.text, 0);
    if (!letter.valid) return std::nullopt;
    // On the letter's baseline, a little under it or over it, at most the letter's size up.
    const double size = std::max(op.font_size, 1.0);
    const double raised = -step_along_baseline(accent, op).across;
    if (!(raised >= -kLoweredAccent * size && raised <= size)) return std::nullopt;
    const double letter_start = op.along_box.x0;
    const auto composed = fonts::accent_over_letter({mark, accent.along_box.x0, accent.along_box.x1},
                                                    {letter.c, letter_start, letter_start + op.first_glyph_width});
    if (!composed || composed->letter_first || composed->mark != 0) return std::nullopt;
    return composed;
}

std::optional<DrawnAccent> take_accent_of_other_font(TextRun& run, std::vector<RunRise>* rises,
                                                     const TextOperation& accent, TextOperation& op) {
    if (accent.glyph_count != 1 || run.ops.empty() || run.ops.back() != accent.operation || run.text.empty())
        return std::nullopt;
    std::size_t accent_at = run.text.size() - 1;
    while (accent_at > 0 && (static_cast<unsigned char>(run.text[accent_at]) & 0xC0) == 0x80) --accent_at;
    const base::Utf8Char mark = base::decode_utf8(run.text, accent_at);
    if (!mark.valid || accent_at + mark.length != run.text.size()) return std::nullopt;
    const auto composed = accent_of_other_font_over(accent, mark.c, op);
    if (!composed) return std::nullopt;
    const base::Utf8Char letter = base::decode_utf8(op.text, 0);
    // The accent's offset in the letter's text space.
    const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
    const auto inverse = geom::Matrix{m.a, m.b, m.c, m.d, 0, 0}.inverse();
    if (!inverse) return std::nullopt;
    const geom::Point offset = inverse->transform_point(accent.start_x - op.start_x, accent.start_y - op.start_y);
    DrawnAccent drawn{composed->accented, letter.c, mark.c, base::utf8_lossy(accent.font_resource),
                      offset.x / op.state.font_size, offset.y / op.state.font_size,
                      accent.state.font_size / op.state.font_size, accent.operation};
    run.text.resize(accent_at);
    run.ops.pop_back();
    // The run ends where the accent began (a show that drew its last letters and then the
    // accent stays the run's for those letters).
    if (accent.box.x0 > run.bbox.x0) run.bbox.x1 = std::min(run.bbox.x1, accent.box.x0);
    if (run.along_box && accent.along_box.x0 > run.along_box->x0)
        run.along_box->x1 = std::min(run.along_box->x1, accent.along_box.x0);
    if (rises && !rises->empty() && rises->back().end > accent_at) {
        if (rises->back().start >= accent_at) rises->pop_back();
        else rises->back().end = accent_at;
    }
    std::string text;
    base::append_utf8(text, composed->accented);
    op.text = text + op.text.substr(letter.length);
    for (TextKern& k : op.kerns) k.at = k.at + text.size() - letter.length;
    for (TextGutter& g : op.gutters) g.at = g.at + text.size() - letter.length;
    for (TextGutter& w : op.word_whites) w.at = w.at + text.size() - letter.length;
    return drawn;
}

std::vector<TextOperation> parted_before_accents(const cos::Document& document, const PageReading& reading,
                                                 std::vector<TextOperation> operations) {
    std::optional<std::vector<TextOperation>> placed;  // walked again only where a show may part
    std::vector<TextOperation> out;
    out.reserve(operations.size());
    for (std::size_t i = 0; i < operations.size(); ++i) {
        TextOperation& op = operations[i];
        const auto keep = [&] { out.push_back(std::move(op)); };
        if (i + 1 >= operations.size() || op.glyph_count < 2 || op.from_actual_text || !upright_operation(op) ||
            op.text.empty()) {
            keep();
            continue;
        }
        std::size_t accent_at = op.text.size() - 1;
        while (accent_at > 0 && (static_cast<unsigned char>(op.text[accent_at]) & 0xC0) == 0x80) --accent_at;
        const base::Utf8Char mark = base::decode_utf8(op.text, accent_at);
        if (!mark.valid || accent_at == 0 || !fonts::accent_over_letter({mark.c, 0, 1}, {U'a', 0, 1})) {
            keep();
            continue;
        }
        if (!placed) placed = placed_operations(document, reading);
        const auto glyphs = std::ranges::find_if(*placed, [&](const TextOperation& p) {
            return p.operation == op.operation && p.text == op.text && p.glyphs.size() == op.glyph_count;
        });
        const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
        if (glyphs == placed->end() || !(m.a > 0)) {
            keep();
            continue;
        }
        // The accent's glyph along the baseline, in text space from where the first glyph is drawn.
        const PlacedGlyph& last = glyphs->glyphs.back();
        const double from = (last.origin.x - m.e) / m.a, to = from + last.width / m.a;
        TextOperation accent = operation_part(op, accent_at, op.text.size(), from, to);
        accent.start_y = op.start_y;
        if (accent.text != op.text.substr(accent_at) || !accent_of_other_font_over(accent, mark.c, operations[i + 1])) {
            keep();
            continue;
        }
        // The letters before it end where their last glyph does: the white up to the
        // accent (a word space) stays between them and the accented letter.
        const PlacedGlyph& letters_end = glyphs->glyphs[glyphs->glyphs.size() - 2];
        const double end = std::min(from, (letters_end.origin.x + letters_end.width - m.e) / m.a);
        TextOperation before = operation_part(op, 0, accent_at, 0, end);
        before.extra_operations = op.extra_operations;
        keep_whites_within(before, op, 0, accent_at, 0);
        if (before.text.empty()) {
            keep();
            continue;
        }
        out.push_back(std::move(before));
        out.push_back(std::move(accent));
    }
    return out;
}

void keep_drawn_accent(TextRun& run, const TextOperation& accent, DrawnAccent drawn) {
    run.ops.insert(run.ops.begin() + 1, accent.operation);
    run.bbox = union_keeping_numbers(run.bbox, accent.box);
    run.drawn_accents.push_back(std::move(drawn));
}

void begin_run_with_accent(TextRun& run, const TextRun& accent) {
    run.ops.insert(run.ops.begin(), accent.ops.begin(), accent.ops.end());
    run.bbox = union_keeping_numbers(run.bbox, accent.bbox);
    if (run.along_box && accent.along_box) run.along_box = union_keeping_numbers(*run.along_box, *accent.along_box);
}

namespace {

// Whether op continues the run in the line finder: the same content stream and
// table cell besides, and invisible text no further than 0.6 × size on.
bool joins(const TextRun& run, const TextOperation& prev, const TextOperation& op, std::size_t prev_piece,
           std::size_t piece, const std::optional<geom::Rect>& cell) {
    // The pieces of one operation parted at its gutters stay apart, and so do the cells of
    // two tables set side by side: the last cell of one table's row and the first of the
    // next table's, a gutter's white between.
    if (prev.operation == op.operation) return false;
    if (prev_piece != piece || cell != run.cell || !continues_run(run, prev, op)) return false;
    const double s = std::max(prev.font_size, 1.0);
    if (op.opens_code_column && step_along_baseline(prev, op).along >= kGutterGap * s * (1 - 1e-3)) return false;
    if (prev.beside_table && op.beside_table && step_along_baseline(prev, op).along >= kGutterGap * s * (1 - 1e-3))
        return false;
    return !(step_along_baseline(prev, op).along >= 0.6 * s && op.state.render_mode == 3);
}

}  // namespace

EditResult<PageReading> read_page(const cos::Document& document, std::uint64_t page) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    PageReading reading{std::move(*entry), {}, {}, {}, {}, {}};
    if (const cos::Object* resources = reading.page.dict.get("Resources")) {
        const cos::ObjectRef resolved = document.resolve(*resources);
        if (resolved && resolved->kind() == cos::ObjectKind::Dictionary) reading.resources = *resolved->as_dictionary();
    }
    if (const cos::Object* fonts = reading.resources.get("Font")) {
        const cos::ObjectRef resolved = document.resolve(*fonts);
        if (resolved && resolved->kind() == cos::ObjectKind::Dictionary) reading.fonts = *resolved->as_dictionary();
    }
    reading.pieces = page_content_pieces(document, reading.page.dict);
    reading.content = join_content_pieces(reading.pieces);
    reading.operations = content::parse_content_from_vec(reading.content.bytes).operations;
    return reading;
}

namespace {

// Gives the mark of a row of a ruled table's cells to the other upright runs on the
// baseline of a marked run, between the outermost vertical rules across its line: the
// row's other cells, drawn by operations of their own.
void spread_ruled_rows(std::vector<TextRun>& runs, std::span<const Ruling> rulings) {
    constexpr double kSameBaseline = 0.5;  // points
    struct RuledLine {
        double baseline = 0, left = 0, right = 0;
    };
    std::vector<RuledLine> lines;
    for (const TextRun& run : runs) {
        if (!run.ruled_row) continue;
        const double y = (run.bbox.y0 + run.bbox.y1) / 2;
        RuledLine line{run.baseline, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (const Ruling& r : rulings)
            if (r.vertical && r.low <= y && r.high >= y) {
                line.left = std::min(line.left, r.position);
                line.right = std::max(line.right, r.position);
            }
        if (line.left < line.right) lines.push_back(line);
    }
    if (lines.empty()) return;
    for (TextRun& run : runs)
        if (!run.ruled_row && detail::same_angle(run_angle_degrees(run), 0))
            run.ruled_row = std::ranges::any_of(lines, [&](const RuledLine& line) {
                return std::fabs(line.baseline - run.baseline) < kSameBaseline && run.bbox.x0 >= line.left &&
                       run.bbox.x1 <= line.right;
            });
}

// The table cell each operation stands in. A cell that holds the middle of text the
// rulings give no such cell is none: the lines a page draws round its whole text area
// (a frame showing its layout) meet a table's rules inside it, and close a box round the
// text under some of its words but not round the others of their lines.
std::vector<std::optional<geom::Rect>> cells_of(std::span<const Ruling> rulings,
                                                std::span<const TextOperation> operations) {
    std::vector<std::optional<geom::Rect>> cells(operations.size());
    if (rulings.empty()) return cells;
    std::vector<geom::Rect> distinct;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        cells[i] = table_cell_around(rulings, operations[i].box);
        if (cells[i] && std::ranges::find(distinct, *cells[i]) == distinct.end()) distinct.push_back(*cells[i]);
    }
    if (saturating_product(operations.size(), distinct.size()) > kMaxCellPairs) return cells;
    for (const geom::Rect& cell : distinct) {
        const bool holds_other_text = std::ranges::any_of(std::views::iota(std::size_t{0}, operations.size()), [&](std::size_t i) {
            const geom::Rect& b = operations[i].box;
            const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
            return cells[i] != cell && !is_blank(operations[i].text) && cx > cell.x0 && cx < cell.x1 && cy > cell.y0 &&
                   cy < cell.y1;
        });
        if (!holds_other_text) continue;
        for (std::optional<geom::Rect>& c : cells)
            if (c == cell) c.reset();
    }
    return cells;
}

// The runs of the reading's text operations, and their rises.
RisenRuns risen_runs(const PageReading& reading, std::vector<TextOperation> operations) {
    std::vector<Ruling> rulings = collect_rulings(reading.operations);
    if (saturating_product(operations.size(), rulings.size()) > kMaxCellPairs) rulings.clear();
    const std::vector<std::optional<geom::Rect>> cells = cells_of(rulings, operations);

    RisenRuns out;
    std::vector<TextRun>& runs = out.runs;
    const TextOperation* prev = nullptr;
    std::size_t prev_piece = 0;
    double prev_spaced_white = 0;  // the white the run took prev after, where that put a space before it
    for (std::size_t at = 0; at < operations.size(); ++at) {
        TextOperation& op = operations[at];
        const std::optional<geom::Rect>& cell = cells[at];
        if (op.actual_text_rtl && op.glyph_count == 1 && all_rtl_letters(op.text)) {
            op.text = visual_order_text(op.text);
            op.actual_text_rtl = false;
        }
        const std::size_t piece = op.operation < reading.operations.size()
                                      ? reading.content.stream_span(reading.operations[op.operation]).first
                                      : 0;
        const double gap = prev ? step_along_baseline(*prev, op).along : 0;
        const bool joined = prev && !runs.empty() && joins(runs.back(), *prev, op, prev_piece, piece, cell);
        double spaced_white = 0;
        if (joined && take_accent_into_letter(runs.back(), *prev, op, &out.rises.back(), prev_spaced_white) &&
            runs.back().text.empty()) {
            // The accent began the run: the letter begins it, on its own baseline.
            const TextRun accent = std::move(runs.back());
            const std::vector<TextKern> kerns = std::move(op.kerns);
            runs.back() = run_from_operation(std::move(op), cell, piece);
            begin_run_with_accent(runs.back(), accent);
            out.rises.back().clear();
            note_kerns(out.rises.back(), 0, runs.back().text.size(), kerns);
        } else if (joined && take_accent_after_letter(runs.back(), *prev, op, &out.rises.back())) {
            // The accent went into the letter drawn before it.
        } else if (joined) {
            spaced_white = is_word_gap(gap, runs.back().size) && !ends_with_space(runs.back().text) &&
                                   !starts_with_space(op.text)
                               ? gap
                               : 0;
            join_operation(runs.back(), op, gap);
            note_rise(out.rises.back(), runs.back(), op, gap);
            const TextRun& run = runs.back();
            if (op.text.size() <= run.text.size() && std::fabs(op.start_y - run.baseline) < kSameBaseline)
                note_kerns(out.rises.back(), run.text.size() - op.text.size(), run.text.size(), op.kerns);
        } else {
            // An accent drawn by a show of its own in another font over the letter that
            // begins this run: the run reads the accented letter, and keeps the accent.
            std::optional<DrawnAccent> drawn;
            if (prev && !runs.empty() && prev_piece == piece && runs.back().cell == cell)
                drawn = take_accent_of_other_font(runs.back(), &out.rises.back(), *prev, op);
            const std::vector<TextKern> kerns = std::move(op.kerns);
            runs.push_back(run_from_operation(std::move(op), cell, piece));
            out.rises.emplace_back();
            note_kerns(out.rises.back(), 0, runs.back().text.size(), kerns);
            if (drawn) keep_drawn_accent(runs.back(), *prev, std::move(*drawn));
        }
        prev = &op;
        prev_piece = piece;
        prev_spaced_white = spaced_white;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TextRun& run = runs[i];
        if (run.rtl_actual_text) continue;
        if (run.indic && !run.actual_text) set_reordered_text(run, out.rises[i], indic_visual_to_logical(run.text));
        set_reordered_text(run, out.rises[i], logical_order_from_visual(run.text));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (is_blank(runs[i].text)) continue;
        if (kept != i) {
            runs[kept] = std::move(runs[i]);
            out.rises[kept] = std::move(out.rises[i]);
        }
        ++kept;
    }
    runs.resize(kept);
    out.rises.resize(kept);
    for (TextRun& run : runs)
        if (detail::same_angle(run_angle_degrees(run), 0)) run.rule_above = rule_over(rulings, run.bbox, run.size);
    spread_ruled_rows(runs, rulings);
    assign_text_frames(reading.operations, runs);
    return out;
}

// The paragraphs of one row that the runs of the operations read as, with their sizes.
std::vector<ReadCell> cells_read(const PageReading& reading, const std::vector<TextOperation>& operations) {
    std::vector<ReadCell> cells;
    for (const Paragraph& p : detect_paragraphs(risen_runs(reading, operations).runs, true))
        if (p.rows.size() == 1) cells.push_back({p.bbox, p.size});
    return cells;
}

// The operations parted at their gutters (parted_at_gutters) by the cells the page reads
// with its strings whole, then again by those it reads with them parted, while that
// parts more: rows set as one string that cross a column read whole at first, and part
// where the other strings' cells read apart.
std::vector<TextOperation> parted_until_settled(const PageReading& reading, const std::vector<TextOperation>& whole,
                                                std::span<const Ruling> rulings) {
    constexpr int kPasses = 3;
    std::vector<TextOperation> parted = whole;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::vector<TextOperation> next = parted_at_gutters(whole, cells_read(reading, parted), rulings);
        const bool settled = next.size() == parted.size();
        parted = std::move(next);
        if (settled) break;
    }
    return parted;
}

}  // namespace

namespace {

// Whether a font resource gives its glyphs the encoding groff's PDF writer gives the
// standard fonts it does not embed: differences from code 0 on that begin with the
// letters outside ASCII it sets first.
bool in_groff_encoding(const cos::Document& document, const cos::Object& font) {
    static constexpr std::string_view kFirstNames[] = {"asciicircum", "asciitilde", "Scaron",    "Zcaron", "scaron",
                                                       "zcaron",      "Ydieresis",  "trademark", "quotesingle", "Euro"};
    const auto dict = document.resolved_dictionary(font);
    const cos::Object* value = dict ? dict->get("Encoding") : nullptr;
    const auto encoding = value ? document.resolved_dictionary(*value) : std::nullopt;
    const cos::Object* differences_value = encoding ? encoding->get("Differences") : nullptr;
    const cos::ObjectRef differences = differences_value ? document.resolve(*differences_value) : cos::ObjectRef();
    const cos::Array* items = differences_value ? differences->as_array() : nullptr;
    if (!items || items->size() <= std::size(kFirstNames) || (*items)[0].as_integer() != 0) return false;
    for (std::size_t i = 0; i < std::size(kFirstNames); ++i)
        if ((*items)[i + 1].as_name() != kFirstNames[i]) return false;
    return true;
}

// Whether groff set the page: the document's Info names it as the program that made it,
// or, where the Info is gone, every font of the page is in groff's own encoding.
bool set_by_groff(const cos::Document& document, const PageReading& reading) {
    if (std::ranges::any_of(std::array{"Creator", "Producer"}, [&](const char* key) {
            const std::optional<std::string> text = cos::info_text(document, key);
            return text && text->find("groff") != std::string::npos;
        }))
        return true;
    if (cos::info_text(document, "Creator") || cos::info_text(document, "Producer") || reading.fonts.empty())
        return false;
    return std::ranges::all_of(reading.fonts, [&](const cos::DictEntry& entry) {
        return in_groff_encoding(document, entry.second);
    });
}

// Text drawn inside a hidden layer reads as invisible text, as text drawn with render mode 3.
void mark_hidden_layers(const std::vector<bool>& hidden, std::vector<TextOperation>& operations) {
    for (TextOperation& op : operations) {
        if (op.operation >= hidden.size() || !hidden[op.operation]) continue;
        op.state.render_mode = 3;
        for (PlacedGlyph& glyph : op.glyphs) glyph.shown = false;
    }
}

// The text of the forms the page's content draws (`calls`, those in a layer that is off
// left out), as a reader shows it, after the page's own runs: each run names the Do that
// draws it and holds no operation of the page, so that edits of the page's text never
// reach into it. A run never goes on from one form into another, nor from a form into
// the page's text.
void append_form_runs(const cos::Document& document, const PageReading& reading,
                      std::span<const FormInvocation> calls, const std::vector<bool>& hidden, RisenRuns& out) {
    if (calls.empty()) return;
    RunAssembly assembly(document, reading.pieces.size());
    for (const FormInvocation& call : calls) {
        if (call.operation < hidden.size() && hidden[call.operation]) continue;
        const std::size_t first = assembly.runs.size();
        expand_form_text(assembly, reading.resources, call.name, call.state);
        for (std::size_t i = first; i < assembly.runs.size(); ++i) assembly.runs[i].form_call = call.operation;
    }
    const std::uint64_t past_page = reading.operations.size();
    for (TextRun& run : assembly.runs) {
        if (!run.rtl_actual_text) {
            if (run.indic && !run.actual_text) run.text = indic_visual_to_logical(run.text);
            run.text = logical_order_from_visual(run.text);
        }
        if (is_blank(run.text)) continue;
        // Numbers of the form's operations, which name none of the page's.
        run.ops.clear();
        run.actual_text_markers.clear();
        for (DrawnAccent& drawn : run.drawn_accents) drawn.operation.reset();
        run.text_object = run.text_object > std::numeric_limits<std::uint64_t>::max() - past_page
                              ? std::numeric_limits<std::uint64_t>::max()
                              : past_page + run.text_object;
        out.runs.push_back(std::move(run));
        out.rises.emplace_back();
    }
}

}  // namespace

bool drawn_by_form(std::span<const TextRun> runs, std::span<const std::size_t> chosen) {
    return std::ranges::any_of(chosen, [&](std::size_t i) { return i < runs.size() && runs[i].form_call; });
}

RisenRuns runs_with_rises(const cos::Document& document, const PageReading& reading, bool part_cells) {
    FontCache cache;
    TextWalkRecord record;
    std::vector<FormInvocation> calls;
    std::vector<TextOperation> operations =
        walk_text_operations(document, reading.operations, reading.fonts, cache, record, &calls, true);
    const std::vector<bool> hidden = in_hidden_layer(document, reading.operations, reading.resources);
    mark_hidden_layers(hidden, operations);
    const std::vector<Ruling> rulings = collect_rulings(reading.operations);
    // A highlight under words of running text is no column rule through their white.
    const std::vector<Ruling> column_rules = collect_rulings(reading.operations, Grounds::LinedUp);
    if (saturating_product(operations.size(), column_rules.size()) <= kMaxCellPairs) {
        mark_across_rules(operations, column_rules);
        // The parts share the operation and keep its gutters, which may part them further.
        if (part_cells) operations = parted_at_rules(std::move(operations), column_rules);
    }
    if (part_cells && (std::ranges::any_of(operations, may_part) || !rows_moved_across_gutters(operations).empty()))
        operations = parted_until_settled(reading, operations, rulings);
    RisenRuns out = risen_runs(reading, parted_before_accents(document, reading, std::move(operations)));
    append_form_runs(document, reading, calls, hidden, out);
    if (set_by_groff(document, reading))
        for (TextRun& run : out.runs) run.set_by_groff = true;
    return out;
}

SharedOperations shared_operations(std::span<const TextRun> runs, std::span<const std::size_t> chosen) {
    std::unordered_set<std::size_t> own;
    for (std::size_t i : chosen)
        if (i < runs.size()) own.insert(runs[i].ops.begin(), runs[i].ops.end());
    SharedOperations shared = SharedOperations::None;
    std::unordered_set<std::size_t> seen;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool is_chosen = std::ranges::find(chosen, i) != chosen.end();
        for (std::size_t op : std::unordered_set<std::size_t>(runs[i].ops.begin(), runs[i].ops.end())) {
            if (!own.contains(op)) continue;
            if (!is_chosen) return SharedOperations::Outside;
            // An accent that ends a show of other letters and stands over the letter
            // after it: the letter's run and the run of those letters, both chosen, are
            // rewritten together, as running text, not as cells.
            const bool accent_of_run = std::ranges::any_of(
                runs[i].drawn_accents, [&](const DrawnAccent& drawn) { return drawn.operation == op; });
            if (accent_of_run) continue;
            if (!seen.insert(op).second) shared = SharedOperations::Within;
        }
    }
    return shared;
}

std::string shared_operation_reason(std::span<const TextRun> runs, std::span<const std::size_t> chosen) {
    enum class Sharing { Cells, OwnAccent, OthersAccent };
    const auto accent_drawn_by = [](const TextRun& run, std::size_t op) {
        return std::ranges::any_of(run.drawn_accents, [&](const DrawnAccent& drawn) { return drawn.operation == op; });
    };
    std::optional<Sharing> found;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (std::ranges::find(chosen, i) != chosen.end()) continue;
        for (std::size_t c : chosen) {
            if (c >= runs.size()) continue;
            for (std::size_t op : runs[c].ops) {
                if (std::ranges::find(runs[i].ops, op) == runs[i].ops.end()) continue;
                const Sharing sharing = accent_drawn_by(runs[c], op)   ? Sharing::OwnAccent
                                        : accent_drawn_by(runs[i], op) ? Sharing::OthersAccent
                                                                       : Sharing::Cells;
                if (sharing == Sharing::Cells) return std::string(kSharedOperationReason);
                if (!found) found = sharing;
            }
        }
    }
    if (found == Sharing::OwnAccent)
        return "the accent over its letter is drawn in one piece with the text before it; changing the letter alone "
               "would remove that text (rewrite the paragraph instead)";
    if (found == Sharing::OthersAccent)
        return "the text is drawn in one piece with the accent over the letter after it; changing it alone would "
               "remove that accent (rewrite the paragraph instead)";
    return std::string(kSharedOperationReason);
}

std::vector<TextRun> runs_of(const cos::Document& document, const PageReading& reading) {
    return runs_with_rises(document, reading).runs;
}

const RunRise* rise_stretch_at(std::span<const RunRise> rises, std::size_t at) {
    for (const RunRise& r : rises)
        if (r.start <= at && at < r.end) return &r;
    return nullptr;
}

std::vector<AccentPlace> accent_places_in(std::span<const TextRun* const> runs, std::string_view resource) {
    std::vector<AccentPlace> out;
    for (const TextRun* run : runs)
        if (run && run->resource == resource)
            out.insert(out.end(), run->accent_places.begin(), run->accent_places.end());
    return out;
}

}  // namespace detail

EditResult<std::vector<TextRun>> read_text_runs(const cos::Document& document, std::uint64_t page) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    return detail::runs_of(document, *reading);
}

EditResult<std::vector<std::vector<TextRise>>> read_text_rises(const cos::Document& document, std::uint64_t page) {
    auto reading = detail::read_page(document, page);
    if (!reading) return std::unexpected(reading.error());
    return detail::runs_with_rises(document, *reading).rises;
}

double kerns_of(std::span<const TextRise> stretches) {
    double sum = 0;
    for (const TextRise& r : stretches) sum += r.kern_before + r.kern_after;
    return sum;
}

bool run_accepts_operation(const TextRun& run, const TextOperation& op) {
    if (run.block != op.block) return false;
    const geom::Matrix& a = run.text_matrix;
    const geom::Matrix& b = op.text_matrix;
    if (!near(a.a, b.a) || !near(a.b, b.b) || !near(a.c, b.c) || !near(a.d, b.d)) return false;
    const geom::Matrix& c = run.ctm;
    const geom::Matrix& d = op.state.ctm;
    if (!near(c.a, d.a) || !near(c.b, d.b) || !near(c.c, d.c) || !near(c.d, d.d) || !near(c.e, d.e) || !near(c.f, d.f))
        return false;
    const TextState& s = run.state;
    const TextWalkState& t = op.state;
    if (!near(s.char_spacing, t.char_spacing) || !near(s.word_spacing, t.word_spacing) ||
        !near(s.horizontal_scaling, t.horizontal_scaling) || !near(s.rise, t.rise))
        return false;
    return same_colour_operations(s.colour_operations(), *t.colour);
}

std::unordered_set<std::size_t> overlapping_run_operations(std::span<const TextRun> runs,
                                                           std::span<const TextRun> selected) {
    std::unordered_set<std::size_t> out;
    for (const TextRun& r : runs) {
        for (const TextRun& t : selected) {
            if (!drawn_over(r, t)) continue;
            out.insert(r.ops.begin(), r.ops.end());
            break;
        }
    }
    return out;
}

double run_line_height(const TextRun& run) {
    if (run.state.leading > 0) return run.state.leading * run.scale;
    return 1.2 * run.size;
}

geom::Point run_start_point(const TextRun& run) { return {run.origin_x, run.baseline}; }

}  // namespace zantorel::edit

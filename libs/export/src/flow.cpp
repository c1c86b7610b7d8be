// The reading-order flow of the pages and the tables found from aligned text.
#include <algorithm>
#include <cmath>
#include <compare>
#include <functional>
#include <map>
#include <numeric>

#include "zantorel/base/utf8.hpp"
#include "zantorel/export/page.hpp"

namespace zantorel::exports {
namespace {

constexpr double T = kAlignTolerance;

std::string trimmed(const std::string& text) { return std::string(base::trim_white_space(text)); }

bool is_candidate(const TextItem& item) {
    return item.size * 5 >= item.y1 - item.y0 && !base::trim_white_space(item.text).empty();
}

struct Cluster {
    double mean = 0;
    std::vector<std::size_t> members;
};

struct RowEntry {
    std::size_t column = 0;
    std::size_t item = 0;
};
using Row = std::vector<RowEntry>;

// Items sorted by top edge descending, then left edge ascending, stably.
std::vector<std::size_t> reading_order(const std::vector<TextItem>& texts) {
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto y = std::strong_order(texts[b].y1, texts[a].y1);
        if (y != 0) return y < 0;
        return std::strong_order(texts[a].x0, texts[b].x0) < 0;
    });
    return order;
}

std::vector<Cluster> column_candidates(const std::vector<TextItem>& texts) {
    std::vector<std::pair<double, std::size_t>> starts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (is_candidate(texts[i])) starts.emplace_back(texts[i].x0, i);
    std::stable_sort(starts.begin(), starts.end(),
                     [](const auto& a, const auto& b) { return std::strong_order(a.first, b.first) < 0; });
    std::vector<Cluster> clusters;
    for (const auto& [x0, index] : starts) {
        if (!clusters.empty() && std::abs(x0 - clusters.back().mean) <= T) {
            auto& last = clusters.back();
            const double n = static_cast<double>(last.members.size());
            last.mean = (x0 + last.mean * n) / (n + 1);
            last.members.push_back(index);
        } else {
            clusters.push_back({x0, {index}});
        }
    }
    std::erase_if(clusters, [](const Cluster& c) { return c.members.size() <= 1; });
    return clusters;
}

bool overlaps_vertically(const TextItem& a, const TextItem& b) {
    const double overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return overlap > 0.5 * std::min(a.y1 - a.y0, b.y1 - b.y0);
}

// The cells of a table row begin on one line: a short item beside a taller one only
// shares its row when their tops meet (a heading beside the middle of a paragraph
// in the next column does not). A block of turned text stands among the upright
// text with no size of its own: the other's counts.
bool tops_meet(const TextItem& a, const TextItem& b) {
    const double size = a.size > 0 && b.size > 0 ? std::min(a.size, b.size) : std::max(a.size, b.size);
    return std::abs(a.y1 - b.y1) <= std::max(T, 0.6 * size);
}

// The column a span of x stands in between the gutters, or none when it reaches across one.
PageColumn column_of_span(double x0, double x1, const std::vector<double>& gutters) {
    std::size_t column = 0;
    while (column < gutters.size() && x0 >= gutters[column]) ++column;
    if (column < gutters.size() && x1 > gutters[column]) return std::nullopt;
    return column;
}

std::vector<Row> find_rows(const std::vector<TextItem>& texts, const std::vector<Cluster>& columns) {
    std::vector<Row> rows;
    for (const std::size_t i : reading_order(texts)) {
        const auto& item = texts[i];
        if (!is_candidate(item)) continue;
        const auto column = std::find_if(columns.begin(), columns.end(),
                                          [&](const Cluster& c) { return c.mean >= item.x0 - T; });
        if (column == columns.end() || std::abs(column->mean - item.x0) > T) continue;
        const RowEntry entry{static_cast<std::size_t>(column - columns.begin()), i};
        const TextItem* first = rows.empty() ? nullptr : &texts[rows.back().front().item];
        if (first && overlaps_vertically(*first, item) && tops_meet(*first, item)) rows.back().push_back(entry);
        else rows.push_back({entry});
    }
    return rows;
}

bool is_table_row(const Row& row) {
    for (const auto& e : row)
        if (e.column != row.front().column) return true;
    return false;
}

// The column starts of the rows: the means of the items' own columns, ascending,
// each dropped when within the tolerance of the last one kept.
std::vector<double> positions_of(const std::vector<const Row*>& rows, const std::vector<std::optional<double>>& own) {
    std::vector<double> means;
    for (const auto* row : rows)
        for (const auto& e : *row)
            if (own[e.item]) means.push_back(*own[e.item]);
    std::sort(means.begin(), means.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    std::vector<double> kept;
    for (const double m : means)
        if (kept.empty() || std::abs(m - kept.back()) > T) kept.push_back(m);
    return kept;
}

bool crosses_a_start(const TextItem& item, const std::vector<double>& positions) {
    return std::any_of(positions.begin(), positions.end(),
                       [&](double p) { return item.x0 + T < p && p < item.x1 - T; });
}

// A one-item row next to a run joins the table when it starts at a column and
// reaches across a later column start.
bool spans_columns(const Row& row, const std::vector<TextItem>& texts, const std::vector<double>& positions) {
    if (row.size() != 1) return false;
    const auto& item = texts[row.front().item];
    const bool starts_at_column =
        std::any_of(positions.begin(), positions.end(), [&](double p) { return std::abs(item.x0 - p) <= T; });
    return starts_at_column && crosses_a_start(item, positions);
}

// A row's cells, and for each item placed its slot, so that the table can be
// checked before its items are taken.
struct RowCells {
    std::vector<TableCell> cells;
    std::vector<std::pair<std::size_t, std::size_t>> placed;  // (item, slot)
    std::vector<std::size_t> cell_slots;                      // where each cell starts
};

RowCells row_cells(const Row& row, const std::vector<TextItem>& texts, const std::vector<double>& positions) {
    const std::size_t count = positions.size();
    RowCells out;
    std::vector<std::optional<TableCell>> slots(count);
    for (const auto& e : row) {
        const auto& item = texts[e.item];
        const auto at = std::find_if(positions.begin(), positions.end(),
                                     [&](double p) { return std::abs(item.x0 - p) <= T; });
        if (at == positions.end()) continue;
        const auto slot = static_cast<std::size_t>(at - positions.begin());
        unsigned span = 1;
        for (std::size_t k = slot + 1; k < count; ++k)
            if (item.x0 + T < positions[k] && positions[k] < item.x1 - T) ++span;
        const std::string text = trimmed(item.text);
        if (!slots[slot]) slots[slot] = TableCell{text, item.size, item.color, span, item.bold, item.italic};
        else slots[slot]->text += " " + text;
        out.placed.emplace_back(e.item, slot);
    }
    auto& cells = out.cells;
    for (std::size_t j = 0; j < count;) {
        out.cell_slots.push_back(j);
        if (!slots[j]) {
            cells.emplace_back();
            ++j;
            continue;
        }
        TableCell cell = *slots[j];
        cell.span = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(count - j, cell.span)));
        j += cell.span;
        cells.push_back(std::move(cell));
    }
    const auto spanning = [&] {
        return std::any_of(cells.begin(), cells.end(), [](const TableCell& c) { return c.span >= 2; });
    };
    while (!cells.empty() && cells.back().text.empty() && spanning()) {
        cells.pop_back();
        out.cell_slots.pop_back();
    }
    return out;
}

// Whether every item lies inside the columns of the cell that holds it: a column
// narrower than its text (an item added to a cell begun by a shorter one) would
// wrap that text a few letters a line.
bool items_fit_their_cells(const RowCells& row, const std::vector<TextItem>& texts, const std::vector<double>& positions) {
    for (const auto& [item, slot] : row.placed) {
        std::size_t cell = 0;
        while (cell + 1 < row.cell_slots.size() && row.cell_slots[cell + 1] <= slot) ++cell;
        if (cell >= row.cells.size() || row.cell_slots[cell] != slot) return false;
        const std::size_t end = slot + row.cells[cell].span;
        if (end < positions.size() && texts[item].x1 > positions[end] + T) return false;
    }
    return true;
}

std::optional<DetectedTable> accept_table(const std::vector<const Row*>& rows, const std::vector<TextItem>& texts,
                                          const std::vector<std::optional<double>>& own, std::vector<bool>& used) {
    if (rows.size() < 2) return std::nullopt;
    const auto positions = positions_of(rows, own);
    const bool accepted = (positions.size() == 2 && rows.size() > 2) || (positions.size() >= 3 && positions.size() <= 63);
    if (!accepted) return std::nullopt;
    std::vector<RowCells> cells;
    std::vector<std::size_t> starts(positions.size(), 0);  // rows with a cell beginning at each column
    for (const auto* row : rows) {
        cells.push_back(row_cells(*row, texts, positions));
        if (!items_fit_their_cells(cells.back(), texts, positions)) return std::nullopt;
        for (std::size_t c = 0; c < cells.back().cells.size(); ++c)
            if (!cells.back().cells[c].text.empty()) ++starts[cells.back().cell_slots[c]];
    }
    // Every column holds cells of several rows; a start only one row has is a
    // paragraph's indent or a word's place, not a column.
    if (std::any_of(starts.begin(), starts.end(), [](std::size_t n) { return n < 2; })) return std::nullopt;
    DetectedTable table;
    table.columns = positions;
    table.x0 = positions.front();
    bool first = true;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto* row = rows[r];
        for (const auto& placed : cells[r].placed) used[placed.first] = true;
        table.rows.push_back(std::move(cells[r].cells));
        for (const auto& e : *row) {
            const auto& item = texts[e.item];
            table.y0 = first ? item.y0 : std::min(table.y0, item.y0);
            table.y1 = first ? item.y1 : std::max(table.y1, item.y1);
            table.x1 = first ? item.x1 : std::max(table.x1, item.x1);
            first = false;
        }
    }
    table.x1 += 4;
    return table;
}

}  // namespace

TableDetection detect_tables(const std::vector<TextItem>& texts) {
    TableDetection result;
    result.used.assign(texts.size(), false);
    const auto columns = column_candidates(texts);
    if (columns.size() < 2) return result;
    std::vector<std::optional<double>> own(texts.size());
    for (const auto& c : columns)
        for (const auto m : c.members) own[m] = c.mean;
    const auto rows = find_rows(texts, columns);

    for (std::size_t start = 0; start < rows.size();) {
        if (!is_table_row(rows[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < rows.size() && is_table_row(rows[end])) ++end;
        std::vector<const Row*> run;
        for (std::size_t r = start; r < end; ++r) run.push_back(&rows[r]);
        const auto run_positions = positions_of(run, own);
        std::vector<const Row*> candidate;
        if (start > 0 && spans_columns(rows[start - 1], texts, run_positions)) candidate.push_back(&rows[start - 1]);
        candidate.insert(candidate.end(), run.begin(), run.end());
        if (end < rows.size() && spans_columns(rows[end], texts, run_positions)) candidate.push_back(&rows[end]);
        if (auto table = accept_table(candidate, texts, own, result.used)) result.tables.push_back(std::move(*table));
        start = end;
    }
    return result;
}

namespace {

// The item with its box turned by `degrees` counter-clockwise about the origin: the
// box that takes the turned box.
TextItem turned_box(const TextItem& item, double degrees, double rotation) {
    const double radians = degrees * M_PI / 180.0, c = std::cos(radians), s = std::sin(radians);
    TextItem out = item;
    out.rotation = rotation;
    bool first = true;
    for (const double x : {item.x0, item.x1})
        for (const double y : {item.y0, item.y1}) {
            const double u = x * c - y * s, v = x * s + y * c;
            out.x0 = first ? u : std::min(out.x0, u);
            out.x1 = first ? u : std::max(out.x1, u);
            out.y0 = first ? v : std::min(out.y0, v);
            out.y1 = first ? v : std::max(out.y1, v);
            first = false;
        }
    return out;
}

}  // namespace

TextItem in_own_frame(const TextItem& item, double turn) { return turned_box(item, -turn, 0); }

TextItem on_page(const TextItem& item, double turn) { return turned_box(item, turn, turn); }

double turn_degrees(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    double r = std::fmod(degrees, 360.0);
    if (r > 180) r -= 360;
    else if (r <= -180) r += 360;
    return r + 0.0;
}

bool is_turned(double degrees) { return std::abs(turn_degrees(degrees)) > 0.1; }

std::vector<StyledText> styled_text(const TextItem& item) {
    const std::string_view text = item.text;
    bool covers = !item.runs.empty();
    std::size_t at = 0;
    for (const auto& run : item.runs) {
        covers = covers && run.begin == at && run.end > run.begin && run.end <= text.size();
        at = run.end;
    }
    if (!covers || at != text.size()) return {StyledText{text, item.size, item.color, item.bold, item.italic}};
    std::vector<StyledText> out;
    for (const auto& run : item.runs)
        out.push_back({text.substr(run.begin, run.end - run.begin), run.size, run.color, run.bold, run.italic});
    return out;
}

std::int64_t round_to_i64(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 9223372036854775807.0) return INT64_MAX;
    if (r <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<std::int64_t>(r);
}

double body_font_size(std::span<const ExportPage> pages) {
    std::vector<std::pair<std::int64_t, std::uint64_t>> weights;  // in order first seen
    for (const auto& page : pages)
        for (const auto& item : page.texts) {
            const auto key = round_to_i64(item.size * 2);
            auto at = std::find_if(weights.begin(), weights.end(), [&](const auto& w) { return w.first == key; });
            if (at == weights.end()) weights.emplace_back(key, item.text.size());
            else at->second += item.text.size();
        }
    if (weights.empty()) return 11.0;
    auto best = weights.begin();
    for (auto it = weights.begin(); it != weights.end(); ++it)
        if (it->second >= best->second) best = it;
    return static_cast<double>(best->first) * 0.5;
}

HeadingLevel heading_level(const TextItem& item, double body) {
    if (item.text.size() > 199) return HeadingLevel::Body;
    if (item.size >= 1.6 * body) return HeadingLevel::One;
    if (item.size >= 1.25 * body) return HeadingLevel::Two;
    if (item.text.size() < 80 && item.size >= body && item.bold && !item.text.empty() && item.text.back() != '.')
        return HeadingLevel::Two;
    return HeadingLevel::Body;
}

namespace {

// Gutter search: the shares of the text on either side and across, of the text's
// height a side with less text runs down, the height of a paragraph of several lines
// in font sizes, the share of a side's items whose tops meet the other side's (as
// a table's rows do), and for columns of one measure the gutter's width beside theirs
// and the share of a side's items that reach its right edge. Columns are searched
// within columns down to a few levels.
constexpr double kSideShare = 0.2;
constexpr double kThinSideShare = 0.05;
constexpr double kSideHeight = 0.5;
constexpr double kAcrossShare = 0.15;
constexpr double kManyLines = 2.5;
constexpr double kLinedUp = 0.5;
constexpr double kGutterShare = 0.25;
constexpr double kFilledShare = 0.5;
constexpr std::size_t kMaxGutterItems = 4000;
constexpr int kMaxColumnDepth = 3;

enum class Side : std::uint8_t { Left, Right, Across };

Side side_of(double x0, double x1, double gutter) {
    if (x1 <= gutter) return Side::Left;
    if (x0 >= gutter) return Side::Right;
    return Side::Across;
}

// A table's cells of one row begin and end on its lines; paragraphs of columns set on
// one grid of lines (as balanced columns are) often begin on the same line and end on
// others.
bool lined_up(const std::vector<const TextItem*>& few, const std::vector<const TextItem*>& many) {
    std::size_t met = 0;
    for (const auto* a : few)
        if (std::any_of(many.begin(), many.end(), [&](const TextItem* b) {
                return std::abs(a->y1 - b->y1) <= 1.5 && std::abs(a->y0 - b->y0) <= 1.5;
            }))
            ++met;
    return static_cast<double>(met) > kLinedUp * static_cast<double>(few.size());
}

double share_in_paragraphs(const std::vector<const TextItem*>& side) {
    double all = 0, tall = 0;
    for (const auto* t : side) {
        all += static_cast<double>(t->text.size());
        if (t->y1 - t->y0 >= kManyLines * t->size) tall += static_cast<double>(t->text.size());
    }
    return all > 0 ? tall / all : 0;
}

double bytes_of(const std::vector<const TextItem*>& items) {
    double bytes = 0;
    for (const auto* t : items) bytes += static_cast<double>(t->text.size());
    return bytes;
}

// From the lowest bottom to the highest top of the items.
double height_of(const std::vector<const TextItem*>& items) {
    if (items.empty()) return 0;
    double lo = items.front()->y0, hi = items.front()->y1;
    for (const auto* t : items) {
        lo = std::min(lo, t->y0);
        hi = std::max(hi, t->y1);
    }
    return hi - lo;
}

// From the leftmost left edge to the rightmost right edge of the items (none empty).
std::pair<double, double> across_of(const std::vector<const TextItem*>& items) {
    double lo = items.front()->x0, hi = items.front()->x1;
    for (const auto* t : items) {
        lo = std::min(lo, t->x0);
        hi = std::max(hi, t->x1);
    }
    return {lo, hi};
}

// The bytes drawn out of turn if the file draws the left side's text whole and then
// the right side's: at the best point of the page's order, the left side's bytes
// drawn after it and the right side's drawn before it. None where it draws a table's
// cells row by row; a few where it draws a title's pieces over the columns before
// both or after both (a column's labels set out in the gutter are drawn with their
// column).
double drawn_out_of_turn(const std::vector<const TextItem*>& left, const std::vector<const TextItem*>& right) {
    std::vector<std::pair<const TextItem*, bool>> drawn;  // (item, on the right)
    for (const auto* t : left) drawn.emplace_back(t, false);
    for (const auto* t : right) drawn.emplace_back(t, true);
    const std::less<const TextItem*> earlier;
    const auto before = [&](const auto& a, const auto& b) { return earlier(a.first, b.first); };
    // Each side keeps the page's order: the two merge.
    const auto middle = drawn.begin() + static_cast<std::ptrdiff_t>(left.size());
    if (std::is_sorted(drawn.begin(), middle, before) && std::is_sorted(middle, drawn.end(), before))
        std::inplace_merge(drawn.begin(), middle, drawn.end(), before);
    else
        std::sort(drawn.begin(), drawn.end(), before);
    // With the point before the first item, the whole left side is out of turn.
    double out = bytes_of(left), fewest = out;
    for (const auto& [t, on_right] : drawn) {
        out += (on_right ? 1.0 : -1.0) * static_cast<double>(t->text.size());
        fewest = std::min(fewest, out);
    }
    return fewest;
}

// Whether the file draws one side whole before the other, but for a few bytes.
constexpr double kOutOfTurnShare = 0.05;

bool drawn_one_after_the_other(const std::vector<const TextItem*>& left, const std::vector<const TextItem*>& right) {
    return drawn_out_of_turn(left, right) <= kOutOfTurnShare * (bytes_of(left) + bytes_of(right));
}

// The span of the side's own column: from the left edge most of its items begin at to
// the rightmost end of those items, so that a page number or a figure's label beside
// the column does not count (none empty).
std::pair<double, double> column_span_of(const std::vector<const TextItem*>& items) {
    std::vector<double> starts;
    for (const auto* t : items) starts.push_back(t->x0);
    std::sort(starts.begin(), starts.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    double start = starts.front();
    std::size_t most = 0;
    for (std::size_t i = 0, j = 0; i < starts.size(); ++i) {
        while (j < starts.size() && starts[j] <= starts[i] + T) ++j;
        if (j - i > most) {
            most = j - i;
            start = starts[i];
        }
    }
    double end = start;
    for (const auto* t : items)
        if (t->x0 >= start && t->x0 <= start + T) end = std::max(end, t->x1);
    return {start, end};
}

// Whether two sides are columns of one measure, as a page set in columns has them:
// as wide as each other, the gutter narrow beside them, and either most of each
// side's items ending at its right edge (justified lines, contents entries ending in
// their page numbers), or the items of the two not lined up row by row (a change
// history's entries of one, two or three rows); or one side drawn whole before the
// other, their own columns about as wide as each other and the gutter no wider than
// they are (an index's short entries, all on the page's grid; two blocks of code set
// apart under a title; two pictures of slides). Such columns may hold short lines
// only, even all on one grid, as a table's cells are; a table's columns seldom match
// each other so, and its cells are drawn row by row.
bool one_measure(const std::vector<const TextItem*>& left, const std::vector<const TextItem*>& right) {
    if (left.size() < 2 || right.size() < 2) return false;
    const auto [l0, l1] = across_of(left);
    const auto [r0, r1] = across_of(right);
    const double width = std::min(l1 - l0, r1 - r0);
    if (std::abs((l1 - l0) - (r1 - r0)) <= T && r0 - l1 <= kGutterShare * width) {
        const auto filled = [](const std::vector<const TextItem*>& side, double edge) {
            const auto n = std::count_if(side.begin(), side.end(), [&](const TextItem* t) { return t->x1 >= edge - T; });
            return static_cast<double>(n) >= kFilledShare * static_cast<double>(side.size());
        };
        if (filled(left, l1) && filled(right, r1)) return true;
        if (!(left.size() <= right.size() ? lined_up(left, right) : lined_up(right, left))) return true;
    }
    if (!drawn_one_after_the_other(left, right)) return false;
    // Ragged entries end short of the column's edge, each column at its own longest.
    constexpr double kRaggedShare = 2.0 / 3.0;
    const auto [a0, a1] = column_span_of(left);
    const auto [b0, b1] = column_span_of(right);
    const double narrower = std::min(a1 - a0, b1 - b0), wider = std::max(a1 - a0, b1 - b0);
    return narrower >= kRaggedShare * wider && b0 - a1 <= narrower;
}

// Whether a side holds enough of the text to be a column: a fifth of it, or less
// (a column mostly of figures, whose labels are short) running down half its height.
bool is_column_side(const std::vector<const TextItem*>& side, double total, double height) {
    const double bytes = bytes_of(side);
    if (bytes >= kSideShare * total) return true;
    return bytes >= kThinSideShare * total && height_of(side) >= kSideHeight * height;
}

// The best single gutter among the items: the one with the most text on its lesser
// side (by bytes).
std::optional<double> best_gutter(const std::vector<const TextItem*>& texts) {
    if (texts.size() < 4 || texts.size() > kMaxGutterItems) return std::nullopt;
    const double total = bytes_of(texts), height = height_of(texts);
    const auto [lo, hi] = across_of(texts);
    if (!(total > 0) || !(hi - lo > 0)) return std::nullopt;
    std::optional<double> best;
    double best_score = 0;
    for (const auto* edge : texts) {
        const double g = edge->x1;
        if (!(g > lo + 0.2 * (hi - lo) && g < lo + 0.8 * (hi - lo))) continue;
        double across = 0, right_start = hi;
        for (const auto* t : texts) {
            if (t->x1 <= g) continue;
            if (t->x0 >= g + T) right_start = std::min(right_start, t->x0);
            else across += static_cast<double>(t->text.size());
        }
        if (across > kAcrossShare * total) continue;
        const double middle = (g + right_start) / 2;
        std::vector<const TextItem*> l, r;
        for (const auto* t : texts) {
            const Side side = side_of(t->x0, t->x1, middle);
            if (side == Side::Left) l.push_back(t);
            else if (side == Side::Right) r.push_back(t);
        }
        // Text drawn out of turn with its side's column reads in the other one: it
        // counts against the gutter on both sides.
        double score = std::min(bytes_of(l), bytes_of(r));
        if (best && score <= best_score) continue;
        const double out_of_turn = drawn_out_of_turn(l, r);
        if (out_of_turn <= kOutOfTurnShare * (bytes_of(l) + bytes_of(r))) score -= 2 * out_of_turn;
        if (best && score <= best_score) continue;
        if (!is_column_side(l, total, height) || !is_column_side(r, total, height)) continue;
        if (!one_measure(l, r)) {
            if (std::max(share_in_paragraphs(l), share_in_paragraphs(r)) < 0.3) continue;
            if (l.size() <= r.size() ? lined_up(l, r) : lined_up(r, l)) continue;
        }
        best = middle;
        best_score = score;
    }
    return best;
}

// The gutters among the items, ascending: the best one, and those each side has of
// its own.
void find_gutters(const std::vector<const TextItem*>& texts, int depth, std::vector<double>& out) {
    if (depth > kMaxColumnDepth) return;
    const auto gutter = best_gutter(texts);
    if (!gutter) return;
    std::vector<const TextItem*> l, r;
    for (const auto* t : texts) {
        const Side side = side_of(t->x0, t->x1, *gutter);
        if (side == Side::Left) l.push_back(t);
        else if (side == Side::Right) r.push_back(t);
    }
    find_gutters(l, depth + 1, out);
    out.push_back(*gutter);
    find_gutters(r, depth + 1, out);
}

// The column an item stands in between the gutters, or none when it reaches across one.
PageColumn column_of(const TextItem& t, const std::vector<double>& gutters) {
    return column_of_span(t.x0, t.x1, gutters);
}

// Columns under or over text set across the page (two pictures of slides under the
// code that makes them): the gutter of the items below the lowest item across the
// middle of the page's text, or above the highest, where nothing of the rest of the
// page stands wholly right of it, so that the rest reads as it does without one.
std::optional<double> band_gutter(const std::vector<const TextItem*>& texts) {
    if (texts.empty()) return std::nullopt;
    const auto [lo, hi] = across_of(texts);
    const double middle = (lo + hi) / 2;
    const TextItem *lowest = nullptr, *highest = nullptr;
    for (const auto* t : texts) {
        if (side_of(t->x0, t->x1, middle) != Side::Across) continue;
        if (!lowest || t->y0 < lowest->y0) lowest = t;
        if (!highest || t->y1 > highest->y1) highest = t;
    }
    if (!lowest) return std::nullopt;
    for (const bool below : {true, false}) {
        std::vector<const TextItem*> band, rest;
        for (const auto* t : texts)
            (below ? t->y1 <= lowest->y0 : t->y0 >= highest->y1) ? band.push_back(t) : rest.push_back(t);
        const auto gutter = best_gutter(band);
        if (gutter && std::none_of(rest.begin(), rest.end(), [&](const TextItem* t) {
                return side_of(t->x0, t->x1, *gutter) == Side::Right;
            }))
            return gutter;
    }
    return std::nullopt;
}

}  // namespace

std::vector<double> column_gutters(const std::vector<TextItem>& texts) {
    std::vector<const TextItem*> items;
    for (const auto& t : texts) items.push_back(&t);
    std::vector<double> gutters;
    find_gutters(items, 1, gutters);
    if (gutters.empty())
        if (const auto gutter = band_gutter(items)) gutters.push_back(*gutter);
    return gutters;
}

std::vector<bool> watermarks(const ExportPage& page) {
    std::vector<bool> marks(page.texts.size(), false);
    const double body = body_font_size(std::span<const ExportPage>(&page, 1));
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        const auto& t = page.texts[i];
        const std::string_view word = base::trim_white_space(t.text);
        const bool one_word = !word.empty() && std::none_of(word.begin(), word.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        if (!is_turned(t.rotation) || !one_word || !(t.size >= 2 * std::max(body, 1.0))) continue;
        for (std::size_t j = 0; j < page.texts.size() && !marks[i]; ++j) {
            const auto& o = page.texts[j];
            const double w = std::min(t.x1, o.x1) - std::max(t.x0, o.x0), h = std::min(t.y1, o.y1) - std::max(t.y0, o.y0);
            marks[i] = j != i && w > 0.5 && h > 0.5;
        }
    }
    return marks;
}

double unturned_width(double box_width, double box_height, double height, double clockwise) {
    const double radians = clockwise * M_PI / 180.0;
    const double S = std::abs(std::sin(radians)), C = std::abs(std::cos(radians));
    return C >= S ? (box_width - height * S) / C : (box_height - C * height) / S;
}

WatermarkShape watermark_shape(const TextItem& item) {
    // How tall a word's letters stand in its font size, from the descenders to the
    // tops of the tall letters.
    constexpr double kLetterHeight = 0.75;
    static constexpr double kLargest = 31680;  // points, far beyond any page
    const auto finite = [](double v, double fallback) { return std::isfinite(v) ? std::clamp(v, -kLargest, kLargest) : fallback; };
    WatermarkShape shape;
    double r = std::fmod(-finite(item.rotation, 0), 360.0);
    if (r < 0) r += 360.0;
    shape.clockwise = r + 0.0;
    shape.cx = finite(0.5 * (item.x0 + item.x1), 0);
    shape.cy = finite(0.5 * (item.y0 + item.y1), 0);
    shape.height = std::max(finite(kLetterHeight * item.size, 1), 1.0);
    shape.width = std::max(finite(unturned_width(item.x1 - item.x0, item.y1 - item.y0, shape.height, r), 1), 1.0);
    return shape;
}

namespace {

// The tables among some of the page's items, their `used` flags set in the page's.
void find_tables_among(const ExportPage& page, const std::vector<std::size_t>& members, TableDetection& out) {
    std::vector<TextItem> items;
    for (const auto m : members) items.push_back(page.texts[m]);
    auto found = detect_tables(items);
    for (std::size_t k = 0; k < members.size(); ++k)
        if (found.used[k]) out.used[members[k]] = true;
    for (auto& t : found.tables) out.tables.push_back(std::move(t));
}

}  // namespace

namespace {

// The page's upright items in reading order, its watermarks (`marks`) apart.
PageOrder order_upright(const ExportPage& page, const std::vector<bool>& marks) {
    PageOrder order;
    std::vector<TextItem> read;  // the page's text but its watermarks
    std::vector<std::size_t> read_index;
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        if (marks[i]) {
            order.watermarks.push_back(i);
            continue;
        }
        read.push_back(page.texts[i]);
        read_index.push_back(i);
    }
    order.gutters = column_gutters(read);
    const auto& gutters = order.gutters;
    order.tables.used.assign(page.texts.size(), false);
    // Tables within each column, and among the items across them.
    std::map<PageColumn, std::vector<std::size_t>> by_column;
    for (const auto i : read_index) by_column[column_of(page.texts[i], gutters)].push_back(i);
    for (const auto& [column, members] : by_column) find_tables_among(page, members, order.tables);
    struct Keyed {
        double y, x, x1;
        PagePart part;
    };
    std::vector<Keyed> blocks;
    for (const auto i : read_index)
        if (!order.tables.used[i])
            blocks.push_back({page.texts[i].y1, page.texts[i].x0, page.texts[i].x1, {PagePartKind::Paragraph, i}});
    for (std::size_t i = 0; i < order.tables.tables.size(); ++i) {
        const auto& t = order.tables.tables[i];
        blocks.push_back({t.y1, t.x0, t.x1, {PagePartKind::Table, i}});
    }
    for (std::size_t i = 0; i < page.images.size(); ++i) {
        const auto& image = page.images[i];
        blocks.push_back({image.y1, image.x0, image.x1, {PagePartKind::Image, i}});
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const Keyed& a, const Keyed& b) {
        const auto y = std::strong_order(b.y, a.y);
        if (y != 0) return y < 0;
        return std::strong_order(a.x, b.x) < 0;
    });
    // Paragraphs that begin on one line read left to right even where a taller
    // glyph (a bracket, a capital) puts the right one's top a little higher.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        for (std::size_t j = i; j > 0; --j) {
            const Keyed& a = blocks[j - 1];
            const Keyed& b = blocks[j];
            if (a.part.kind != PagePartKind::Paragraph || b.part.kind != PagePartKind::Paragraph) break;
            const TextItem& ta = page.texts[a.part.index];
            const TextItem& tb = page.texts[b.part.index];
            if (!(tb.x1 <= ta.x0 && tops_meet(ta, tb) && overlaps_vertically(ta, tb))) break;
            std::swap(blocks[j - 1], blocks[j]);
        }
    if (gutters.empty()) {
        for (const auto& b : blocks) order.parts.push_back(b.part);
        return order;
    }
    // Each column in turn, down to each item across them.
    std::vector<std::vector<PagePart>> columns(gutters.size() + 1);
    const auto flush = [&] {
        for (auto& column : columns) {
            order.parts.insert(order.parts.end(), column.begin(), column.end());
            column.clear();
        }
    };
    for (auto b : blocks) {
        b.part.column = column_of_span(b.x, b.x1, gutters);
        if (!b.part.column) {
            flush();
            order.parts.push_back(b.part);
        } else {
            columns[*b.part.column].push_back(b.part);
        }
    }
    flush();
    return order;
}

// The items of a page turned by one angle (whole degrees), read in their own frame,
// and the box they take on the page.
struct TurnedGroup {
    std::vector<std::size_t> members;  // into the page's texts
    PageOrder order;                   // over the group's own page
    TextItem place;                    // its box on the page, standing for it among the upright text
};

TurnedGroup read_turned(const ExportPage& page, long turn, std::vector<std::size_t> members) {
    TurnedGroup group{std::move(members), {}, {}};
    ExportPage own{{}, {}, page.width, page.height};
    bool first = true;
    for (const auto i : group.members) {
        const TextItem& t = page.texts[i];
        own.texts.push_back(in_own_frame(t, static_cast<double>(turn)));
        TextItem& p = group.place;
        p.x0 = first ? t.x0 : std::min(p.x0, t.x0);
        p.y0 = first ? t.y0 : std::min(p.y0, t.y0);
        p.x1 = first ? t.x1 : std::max(p.x1, t.x1);
        p.y1 = first ? t.y1 : std::max(p.y1, t.y1);
        first = false;
    }
    // A block of no size of text: no table's cell, no heading, no weight in the
    // column search beyond its box.
    group.place.text = "*";
    group.place.size = 0;
    group.order = order_upright(own, std::vector<bool>(own.texts.size(), false));
    return group;
}

// Adds a group's reading to the page's, its indices made the page's. Its columns
// are its own: its blocks flow one by one, in the page's column its box stands in
// (a mirrored letter of a logo inside a column's line), else across the columns.
void append_turned(PageOrder& out, TurnedGroup& group, PageColumn column) {
    const std::size_t tables = out.tables.tables.size();
    for (auto& table : group.order.tables.tables) out.tables.tables.push_back(std::move(table));
    for (std::size_t k = 0; k < group.members.size(); ++k)
        if (group.order.tables.used[k]) out.tables.used[group.members[k]] = true;
    for (PagePart part : group.order.parts) {
        if (part.kind == PagePartKind::Paragraph) part.index = group.members[part.index];
        else if (part.kind == PagePartKind::Table) part.index += tables;
        part.column = column;
        out.parts.push_back(part);
    }
}

}  // namespace

PageOrder order_page(const ExportPage& page) {
    const auto marks = watermarks(page);
    std::vector<std::size_t> upright;
    std::map<long, std::vector<std::size_t>> turned;  // by whole degrees
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        if (marks[i]) continue;
        const long turn = std::lround(turn_degrees(page.texts[i].rotation));
        if (turn == 0) upright.push_back(i);
        else turned[turn].push_back(i);
    }
    if (turned.empty()) return order_upright(page, marks);
    // Text turned on the page reads along its own lines: each angle's text is read in
    // its own frame, and read where its box stands among the upright text.
    std::vector<TurnedGroup> groups;
    for (auto& [turn, members] : turned) groups.push_back(read_turned(page, turn, std::move(members)));
    ExportPage shown{{}, page.images, page.width, page.height};
    for (const auto i : upright) shown.texts.push_back(page.texts[i]);
    for (const auto& group : groups) shown.texts.push_back(group.place);
    PageOrder read = order_upright(shown, std::vector<bool>(shown.texts.size(), false));
    PageOrder order;
    order.tables.used.assign(page.texts.size(), false);
    for (std::size_t i = 0; i < page.texts.size(); ++i)
        if (marks[i]) order.watermarks.push_back(i);
    order.tables.tables = std::move(read.tables.tables);
    for (std::size_t k = 0; k < upright.size(); ++k)
        if (read.tables.used[k]) order.tables.used[upright[k]] = true;
    order.gutters = std::move(read.gutters);
    for (const PagePart& part : read.parts) {
        if (part.kind != PagePartKind::Paragraph) order.parts.push_back(part);
        else if (part.index < upright.size()) order.parts.push_back({part.kind, upright[part.index], part.column});
        else append_turned(order, groups[part.index - upright.size()], part.column);
    }
    return order;
}

namespace {

struct Box {
    double x0, y0, x1, y1;
};

std::int64_t to_twips(double v) {
    if (!std::isfinite(v)) return 12240;
    return std::clamp<std::int64_t>(round_to_i64(v * 20), 144, 31680);
}

// The narrower of the page's own side margins and of its top and bottom ones, in
// twips: how close its text and pictures come to its edges (none for an empty page).
struct OwnMargins {
    std::optional<std::int64_t> horizontal, vertical;
};

OwnMargins own_margins(const ExportPage& page) {
    std::optional<Box> content;
    const auto take = [&](const Box& b) {
        if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) return;
        if (!content) content = b;
        else content = Box{std::min(content->x0, b.x0), std::min(content->y0, b.y0), std::max(content->x1, b.x1),
                           std::max(content->y1, b.y1)};
    };
    for (const auto& t : page.texts) take(Box{t.x0, t.y0, t.x1, t.y1});
    for (const auto& i : page.images) take(Box{i.x0, i.y0, i.x1, i.y1});
    if (!content || !std::isfinite(page.width) || !std::isfinite(page.height)) return {};
    const double h = std::min(content->x0, page.width - content->x1), v = std::min(content->y0, page.height - content->y1);
    return {round_to_i64(std::max(h, 0.0) * 20), round_to_i64(std::max(v, 0.0) * 20)};
}

// At most an eighth of the side and an inch; closer to the edge, down to a quarter
// inch, where the page's own content comes closer, so that a page's text finds
// about the room it had.
std::int64_t margin(std::int64_t side, std::optional<std::int64_t> own) {
    const std::int64_t usual = std::min<std::int64_t>(side / 8, 1440);
    if (!own || *own >= usual) return usual;
    return std::max(*own, std::min<std::int64_t>(usual, 360));
}

}  // namespace

PageMargins flow_page_margins(const ExportPage& page) {
    const auto w = to_twips(page.width), h = to_twips(page.height);
    const auto own = own_margins(page);
    return {w, h, margin(w, own.horizontal), margin(h, own.vertical)};
}

PageColumn column_of_block(const FlowBlock& block) {
    if (const auto* p = std::get_if<ParagraphBlock>(&block)) return p->column;
    if (const auto* t = std::get_if<TableBlock>(&block)) return t->column;
    if (const auto* i = std::get_if<ImageBlock>(&block)) return i->column;
    return std::nullopt;
}

std::vector<ColumnBand> column_bands(const std::vector<FlowBlock>& flow) {
    std::vector<ColumnBand> bands;
    for (std::size_t b = 0; b < flow.size(); ++b) {
        const auto column = column_of_block(flow[b]);
        if (!column) continue;
        if (bands.empty() || bands.back().end != b) bands.push_back({b, b, 0});
        bands.back().end = b + 1;
        bands.back().columns = std::max(bands.back().columns, *column + 1);
    }
    // Blocks of one column alone between blocks across the page (a running head's
    // left part) flow as they are.
    std::erase_if(bands, [&](const ColumnBand& band) {
        for (std::size_t b = band.begin + 1; b < band.end; ++b)
            if (column_of_block(flow[b]) != column_of_block(flow[band.begin])) return false;
        return true;
    });
    return bands;
}

std::vector<FlowBlock> layout_flow(std::span<const ExportPage> pages) {
    const double body = body_font_size(pages);
    std::vector<FlowBlock> flow;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& page = pages[p];
        if (p > 0) flow.emplace_back(PageBreakBlock{});
        auto order = order_page(page);
        for (const auto mark : order.watermarks) flow.emplace_back(WatermarkBlock{&page.texts[mark]});
        for (const auto& part : order.parts) {
            switch (part.kind) {
                case PagePartKind::Paragraph:
                    flow.emplace_back(ParagraphBlock{&page.texts[part.index], heading_level(page.texts[part.index], body),
                                                     part.column});
                    break;
                case PagePartKind::Table:
                    flow.emplace_back(TableBlock{std::move(order.tables.tables[part.index]), part.column});
                    break;
                case PagePartKind::Image: flow.emplace_back(ImageBlock{&page.images[part.index], part.column}); break;
            }
        }
    }
    return flow;
}

}  // namespace zantorel::exports

// The reading-order flow of the pages and the tables found from aligned text.
#include <algorithm>
#include <cmath>
#include <compare>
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

std::vector<Row> find_rows(const std::vector<TextItem>& texts, const std::vector<Cluster>& columns) {
    std::vector<Row> rows;
    for (const std::size_t i : reading_order(texts)) {
        const auto& item = texts[i];
        if (!is_candidate(item)) continue;
        const auto column = std::find_if(columns.begin(), columns.end(),
                                          [&](const Cluster& c) { return c.mean >= item.x0 - T; });
        if (column == columns.end() || std::abs(column->mean - item.x0) > T) continue;
        const RowEntry entry{static_cast<std::size_t>(column - columns.begin()), i};
        if (!rows.empty() && overlaps_vertically(texts[rows.back().front().item], item)) rows.back().push_back(entry);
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

std::vector<TableCell> row_cells(const Row& row, const std::vector<TextItem>& texts, const std::vector<double>& positions,
                                 std::vector<bool>& used) {
    const std::size_t count = positions.size();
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
        used[e.item] = true;
    }
    std::vector<TableCell> cells;
    for (std::size_t j = 0; j < count;) {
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
    while (!cells.empty() && cells.back().text.empty() && spanning()) cells.pop_back();
    return cells;
}

std::optional<DetectedTable> accept_table(const std::vector<const Row*>& rows, const std::vector<TextItem>& texts,
                                          const std::vector<std::optional<double>>& own, std::vector<bool>& used) {
    if (rows.size() < 2) return std::nullopt;
    const auto positions = positions_of(rows, own);
    const bool accepted = (positions.size() == 2 && rows.size() > 2) || (positions.size() >= 3 && positions.size() <= 63);
    if (!accepted) return std::nullopt;
    DetectedTable table;
    table.columns = positions;
    table.x0 = positions.front();
    bool first = true;
    for (const auto* row : rows) {
        table.rows.push_back(row_cells(*row, texts, positions, used));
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

std::vector<FlowBlock> layout_flow(std::span<const ExportPage> pages) {
    const double body = body_font_size(pages);
    std::vector<FlowBlock> flow;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& page = pages[p];
        if (p > 0) flow.emplace_back(PageBreakBlock{});
        auto tables = detect_tables(page.texts);
        struct Keyed {
            double y, x;
            FlowBlock block;
        };
        std::vector<Keyed> blocks;
        for (std::size_t i = 0; i < page.texts.size(); ++i)
            if (!tables.used[i])
                blocks.push_back({page.texts[i].y1, page.texts[i].x0,
                                  ParagraphBlock{&page.texts[i], heading_level(page.texts[i], body)}});
        for (auto& table : tables.tables) {
            const double y = table.y1, x = table.x0;
            blocks.push_back({y, x, TableBlock{std::move(table)}});
        }
        for (const auto& image : page.images) blocks.push_back({image.y1, image.x0, ImageBlock{&image}});
        std::stable_sort(blocks.begin(), blocks.end(), [](const Keyed& a, const Keyed& b) {
            const auto y = std::strong_order(b.y, a.y);
            if (y != 0) return y < 0;
            return std::strong_order(a.x, b.x) < 0;
        });
        for (auto& k : blocks) flow.push_back(std::move(k.block));
    }
    return flow;
}

}  // namespace zantorel::exports

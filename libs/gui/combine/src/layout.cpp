#include "zantorel/gui/combine/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"

namespace zantorel::gui::combine {

namespace {

std::string filled(std::string_view english, std::initializer_list<i18n::Placeholder> arguments) {
    return i18n::fill_placeholders(i18n::tr(english), arguments);
}

// The characters of a text, as byte ranges.
std::vector<std::size_t> char_starts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

}  // namespace

// --- columns ---------------------------------------------------------------------------------

std::string_view column_label(SortKey key) {
    switch (key) {
        case SortKey::Name: return "File name";
        case SortKey::Pages: return "Pages";
        case SortKey::Size: return "Size";
        case SortKey::Modified: return "Modified";
        case SortKey::Warnings: return "Warnings";
    }
    return "";
}

float columns_available_width(float area_width, float item_spacing) {
    return area_width - kHandleColumn - 6 * item_spacing;
}

std::array<float, 5> default_column_widths(float available) {
    const float rest = std::max(available - 364, 260.0f);
    return {std::max(0.55f * rest, 140.0f), 170, 84, 110, std::max(0.45f * rest, 120.0f)};
}

std::array<float, 5> column_widths_for_frame(CombineState& state, const settings::CombineColumns& columns,
                                             float available) {
    if (columns.widths) return *columns.widths;
    if (std::abs(available - state.available_width) > 1) {
        state.available_width = available;
        ++state.table_generation;
    }
    return default_column_widths(available);
}

bool move_column(settings::CombineColumns& columns, SortKey dragged, SortKey target, bool after) {
    if (dragged == target) return false;
    std::vector<SortKey> rest;
    for (SortKey key : columns.order)
        if (key != dragged) rest.push_back(key);
    auto at = std::ranges::find(rest, target);
    std::size_t index = at == rest.end() ? rest.size() : static_cast<std::size_t>(at - rest.begin()) + (after ? 1 : 0);
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(index), dragged);
    if (rest.size() != 5) return false;
    std::array<SortKey, 5> order;
    std::ranges::copy(rest, order.begin());
    if (order == columns.order) return false;
    columns.order = order;
    return true;
}

void reset_columns(settings::CombineColumns& columns, CombineState& state) {
    columns.order = settings::CombineColumns::kDefaultOrder;
    columns.widths.reset();
    state.available_width = 0;
}

bool remember_column_widths(settings::CombineColumns& columns, const std::array<float, 5>& handed,
                            const std::array<float, 5>& reported) {
    for (std::size_t i = 0; i < 5; ++i)
        if (std::abs(handed[i] - reported[i]) > 0.5f) {
            columns.widths = reported;
            return true;
        }
    return false;
}

// --- grid ------------------------------------------------------------------------------------

float grid_zoom(float zoom) { return std::isfinite(zoom) ? std::clamp(zoom, 0.6f, 2.0f) : 1.0f; }

GridGeometry grid_geometry(float zoom, float available_width) {
    GridGeometry g;
    g.zoom = grid_zoom(zoom);
    g.thumb_width = 132 * g.zoom;
    g.thumb_height = 172 * g.zoom;
    g.cell_width = g.thumb_width + 52;
    g.cell_height = g.thumb_height + 90;
    const float across = std::floor((available_width - kGridSideTaken) / g.cell_width);
    g.columns = across >= 1 && std::isfinite(across) ? static_cast<std::size_t>(across) : 1;
    g.inset = std::max(0.0f, (available_width - static_cast<float>(g.columns) * g.cell_width) / 2);
    return g;
}

std::pair<std::size_t, std::size_t> drawn_grid_rows(const GridGeometry& g, std::size_t cell_rows, float visible_top,
                                                    float visible_bottom) {
    const double top = std::floor(std::max(0.0f, visible_top - kGridTop) / g.cell_height) - 1;
    const double bottom = std::ceil(std::max(0.0f, visible_bottom - kGridTop) / g.cell_height) + 1;
    const std::size_t first = top < 0 ? 0 : static_cast<std::size_t>(top);
    const std::size_t end = std::min<double>(static_cast<double>(cell_rows), bottom);
    return {std::min(first, end), end};
}

std::optional<std::size_t> drop_insert_index(const std::vector<CardRect>& cards, float x, float y) {
    const CardRect* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const CardRect& c : cards) {
        const float dx = x < c.x0 ? c.x0 - x : x > c.x1 ? x - c.x1 : 0;
        const float dy = y < c.y0 ? c.y0 - y : y > c.y1 ? y - c.y1 : 0;
        const float d = dx * dx + dy * dy;
        if (d < best) {
            best = d;
            nearest = &c;
        }
    }
    if (!nearest) return std::nullopt;
    return x < (nearest->x0 + nearest->x1) / 2 ? nearest->item : nearest->item + 1;
}

std::size_t file_drop_row(const std::vector<GridItem>& items, std::size_t insert, std::size_t rows) {
    if (insert >= items.size()) return rows;
    const GridItem& item = items[insert];
    if (item.page && item.position != 0 && 2 * item.position >= item.count) return item.row + 1;
    return item.row;
}

std::optional<DropLine> file_drop_line(const std::vector<GridItem>& items, const std::vector<CardRect>& cards,
                                       const std::vector<std::size_t>& first_items, std::size_t to_row,
                                       std::size_t rows, float px, float py) {
    auto cell_of = [&](std::size_t item) -> const CardRect* {
        for (const CardRect& c : cards)
            if (c.item == item) return &c;
        return nullptr;
    };
    std::optional<DropLine> a, b;
    const std::optional<std::size_t> target_first =
        to_row < rows && to_row < first_items.size() ? std::optional(first_items[to_row]) : std::nullopt;
    const std::optional<std::size_t> before =
        to_row >= rows ? (items.empty() ? std::nullopt : std::optional(items.size() - 1))
        : target_first && *target_first > 0 ? std::optional(*target_first - 1)
                                            : std::nullopt;
    if (before)
        if (const CardRect* c = cell_of(*before)) a = DropLine{c->x1 - 2, *c};
    if (target_first)
        if (const CardRect* c = cell_of(*target_first)) b = DropLine{c->x0 + 2, *c};
    auto distance = [&](const DropLine& line) {
        const float mid = (line.cell.y0 + line.cell.y1) / 2;
        return (px - line.x) * (px - line.x) + (py - mid) * (py - mid);
    };
    if (a && b) return distance(*a) <= distance(*b) ? a : b;
    return a ? a : b;
}

std::string count_label(std::size_t n, bool pages) {
    if (n == 1) return std::string(i18n::tr(pages ? "1 page" : "1 file"));
    return filled(pages ? "{n} pages" : "{n} files", {{"n", std::to_string(n)}});
}

// --- cards, preview, names ----------------------------------------------------------------------

float card_toolbar_width(std::size_t entries) {
    return 26.0f * static_cast<float>(entries) + 2.0f * static_cast<float>(entries > 0 ? entries - 1 : 0) + 8;
}

std::string elide_file_name(std::string_view name, float width, const TextWidth& measure) {
    if (measure(name) <= width) return std::string(name);
    std::string_view stem = name, extension;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= 6) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::vector<std::size_t> starts = char_starts(stem);
    auto text_with = [&](std::size_t chars) {
        const std::size_t bytes = chars < starts.size() ? starts[chars] : stem.size();
        return std::string(stem.substr(0, bytes)) + "\u2026" + std::string(extension);
    };
    std::size_t low = 0, high = starts.size();
    while (low < high) {
        const std::size_t mid = high - (high - low) / 2;
        if (measure(text_with(mid)) <= width) low = mid;
        else high = mid - 1;
    }
    return text_with(low);
}

PreviewBox preview_box(float area_width, float area_height) {
    return {std::max(0.86f * area_width, 320.0f), std::max(0.86f * area_height - 110, 200.0f)};
}

FittedPage fit_page(float box_x, float box_y, float box_width, float box_height, std::optional<PageSize> size) {
    FittedPage fitted;
    float w = 612, h = 792;
    const bool usable = size && std::isfinite(size->width) && std::isfinite(size->height) && size->width > 0 &&
                        size->height > 0;
    if (usable) {
        w = size->width;
        h = size->height;
    }
    float scale = std::min((box_width - 8) / w, (box_height - 8) / h);
    if (!std::isfinite(scale)) {
        w = 612;
        h = 792;
        scale = std::min((box_width - 8) / w, (box_height - 8) / h);
        fitted.missing = true;
    }
    fitted.missing = fitted.missing || !usable;
    const float pw = w * scale, ph = h * scale;
    fitted.x0 = box_x + (box_width - pw) / 2;
    fitted.y0 = box_y + (box_height - ph) / 2;
    fitted.x1 = fitted.x0 + pw;
    fitted.y1 = fitted.y0 + ph;
    return fitted;
}

// --- toolbar and summary ------------------------------------------------------------------------

float zoom_step_up(float zoom) {
    for (float step : kZoomSteps)
        if (step > zoom + 0.001f) return step;
    return 2.0f;
}

float zoom_step_down(float zoom) {
    for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
        if (*it < zoom - 0.001f) return *it;
    return 0.6f;
}

std::string remove_hover_text(std::size_t pages, std::size_t files, std::string_view first_name) {
    if (pages == 1) return std::string(i18n::tr("Remove page"));
    if (pages > 1) return filled("Remove {n} pages", {{"n", std::to_string(pages)}});
    if (files == 1) return filled("Remove {name}", {{"name", std::string(first_name)}});
    if (files > 1) return filled("Remove {n} files", {{"n", std::to_string(files)}});
    return std::string(i18n::tr("Remove"));
}

CombineSummary combine_summary(const std::vector<CombineFile>& rows, const std::vector<PageRangeResult>& pages) {
    std::set<std::uint64_t> sources, attention;
    std::uint64_t page_total = 0, size = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CombineFile& row = rows[i];
        if (sources.insert(row.source_key).second) size += row.pdf_bytes.size();
        const bool valid = i < pages.size() && pages[i].has_value();
        if (valid) page_total += pages[i]->count;
        if (row.status || (i < pages.size() && !pages[i])) attention.insert(row.source_key);
    }
    CombineSummary summary;
    summary.line = count_label(sources.size(), false) + " \u00b7 " + count_label(page_total, true) + " \u00b7 " +
                   format_byte_size(size);
    summary.attention = attention.size();
    return summary;
}

std::string attention_text(std::size_t n) {
    if (n == 1) return std::string(i18n::tr("1 file needs attention"));
    return filled("{n} files need attention", {{"n", std::to_string(n)}});
}

std::optional<std::string> combine_blocker(const std::vector<CombineFile>& rows,
                                           const std::vector<PageRangeResult>& pages) {
    std::set<std::uint64_t> usable;
    const CombineFile* first_unreadable = nullptr;
    for (const CombineFile& row : rows) {
        if (row.unreadable()) {
            if (!first_unreadable) first_unreadable = &row;
            continue;
        }
        usable.insert(row.source_key);
    }
    auto cant = [](const CombineFile& row) {
        return filled("{name} can't be combined: {why}", {{"name", row.name}, {"why", row.status.value_or("")}});
    };
    if (usable.size() < 2) {
        if (first_unreadable) return cant(*first_unreadable);
        return std::string(i18n::tr("Add at least two files"));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CombineFile& row = rows[i];
        if (row.unreadable()) continue;
        if (row.status) return cant(row);
        if (i < pages.size() && !pages[i])
            return filled("Check the pages of {name}: {why}", {{"name", row.name}, {"why", pages[i].error()}});
    }
    return std::nullopt;
}

std::vector<bool> duplicate_rows(const std::vector<CombineFile>& rows) {
    return duplicate_rows(rows, [](const CombineFile& a, const CombineFile& b) -> std::optional<bool> {
        return std::ranges::equal(a.source_bytes.view(), b.source_bytes.view());
    });
}

std::vector<bool> duplicate_rows(const std::vector<CombineFile>& rows, const SameContents& same_contents) {
    std::vector<bool> flags(rows.size(), false);
    std::map<std::pair<std::string, std::size_t>, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) groups[{rows[i].name, rows[i].source_bytes.size()}].push_back(i);
    for (const auto& [key, members] : groups) {
        const std::uint64_t first_key = rows[members.front()].source_key;
        if (std::ranges::all_of(members, [&](std::size_t i) { return rows[i].source_key == first_key; })) continue;
        std::vector<std::vector<std::size_t>> by_content;
        for (std::size_t i : members) {
            auto same = std::ranges::find_if(by_content, [&](const std::vector<std::size_t>& g) {
                const CombineFile& a = rows[g.front()];
                return a.source_key == rows[i].source_key || same_contents(a, rows[i]).value_or(false);
            });
            if (same == by_content.end()) by_content.push_back({i});
            else same->push_back(i);
        }
        for (const std::vector<std::size_t>& g : by_content) {
            const std::uint64_t k = rows[g.front()].source_key;
            if (std::ranges::any_of(g, [&](std::size_t i) { return rows[i].source_key != k; }))
                for (std::size_t i : g) flags[i] = true;
        }
    }
    return flags;
}

}  // namespace zantorel::gui::combine

#include "zantorel/gui/canvas/organise.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/gui/canvas/page_selection.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/requests.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr float kCardBaseWidth = 146, kCardExtraWidth = 44;
constexpr float kCardBaseHeight = 194, kCardExtraHeight = 88;
constexpr float kGridSideSpace = 40;
constexpr float kImageSideSpace = 60, kImageTopSpace = 16;
constexpr float kThumbnailBoxWidth = 240, kThumbnailBoxHeight = 320;
constexpr float kSharpEnough = 0.9f, kTooSharp = 1.6f;

std::size_t ceil_div(std::size_t a, std::size_t b) { return b == 0 ? 0 : (a + b - 1) / b; }

bool one_run_from(std::span<const std::size_t> pages, std::size_t start) {
    for (std::size_t i = 0; i < pages.size(); ++i)
        if (pages[i] != start + i) return false;
    return true;
}

engine::edits::MovePages move_to(std::span<const std::size_t> pages, std::uint64_t target) {
    return {engine::PageList(pages.begin(), pages.end()), target};
}

engine::PageParity parity_of(PageSubsetChoice c) {
    switch (c) {
        case PageSubsetChoice::Odd: return engine::PageParity::OddNumbers;
        case PageSubsetChoice::Even: return engine::PageParity::EvenNumbers;
        default: return engine::PageParity::All;
    }
}

engine::PageOrientation orientation_of(PageSubsetChoice c) {
    switch (c) {
        case PageSubsetChoice::Landscape: return engine::PageOrientation::Landscape;
        case PageSubsetChoice::Portrait: return engine::PageOrientation::Portrait;
        default: return engine::PageOrientation::Any;
    }
}

std::string ranges_of(const std::set<std::size_t>& pages) {
    const std::vector<std::size_t> list(pages.begin(), pages.end());
    return format_page_ranges(list);
}

}  // namespace

Vec2 card_size(float grid_zoom) {
    return {kCardBaseWidth * grid_zoom + kCardExtraWidth, kCardBaseHeight * grid_zoom + kCardExtraHeight};
}

GridRows grid_rows(float width, Vec2 card, std::size_t page_count, float view_top, float view_bottom) {
    GridRows g;
    const float fit = card.x > 0 ? std::floor((width - kGridSideSpace) / card.x) : 1;
    g.columns = fit >= 1 && std::isfinite(fit) ? static_cast<std::size_t>(fit) : 1;
    g.rows = ceil_div(page_count, g.columns);
    g.left_margin = (width - static_cast<float>(g.columns) * card.x) / 2;
    if (!(card.y > 0)) return g;
    const float first = std::floor(std::max(0.0f, view_top - kGridTopSpace) / card.y) - 1;
    const float end = std::ceil(std::max(0.0f, view_bottom - kGridTopSpace) / card.y) + 1;
    g.first_row = first > 0 ? static_cast<std::size_t>(first) : 0;
    g.end_row = std::min(g.rows, end > 0 ? static_cast<std::size_t>(std::min(end, 1e9f)) : 0);
    g.first_row = std::min(g.first_row, g.end_row);
    return g;
}

Rect card_rect(const GridRows& rows, Vec2 origin, Vec2 card, std::size_t page) {
    const std::size_t r = page / rows.columns, c = page % rows.columns;
    const Vec2 at{origin.x + rows.left_margin + static_cast<float>(c) * card.x, origin.y + static_cast<float>(r) * card.y};
    return {at, at + card};
}

Rect card_image_rect(const Rect& card, float page_width, float page_height) {
    const float box_w = card.width() - kImageSideSpace, box_h = card.height() - kCardExtraHeight;
    const float pw = std::max(page_width, 1.0f), ph = std::max(page_height, 1.0f);
    float by_h = box_h / ph, by_w = box_w / pw;
    if (std::isnan(by_h)) by_h = by_w;
    if (std::isnan(by_w)) by_w = by_h;
    const float s = std::min(by_h, by_w);
    const float w = pw * s, h = ph * s;
    const float left = (card.min.x + card.max.x) / 2 - w / 2;
    const float top = card.min.y + kImageTopSpace;
    return {{left, top}, {left + w, top + h}};
}

std::optional<engine::edits::MovePages> drop_move(std::span<const std::size_t> dragged, std::size_t insert_index) {
    if (dragged.empty()) return std::nullopt;
    const auto before = static_cast<std::size_t>(std::ranges::count_if(dragged, [&](std::size_t p) { return p < insert_index; }));
    const std::size_t to = insert_index - before;
    if (one_run_from(dragged, to)) return std::nullopt;
    return move_to(dragged, to);
}

engine::edits::MovePages move_earlier(std::span<const std::size_t> pages) {
    return move_to(pages, pages.empty() || pages.front() == 0 ? 0 : pages.front() - 1);
}

engine::edits::MovePages move_later(std::span<const std::size_t> pages) {
    return move_to(pages, pages.empty() ? 0 : pages.front() + 1);
}

std::optional<float> clamped_grid_zoom(float requested) {
    if (!std::isfinite(requested)) return std::nullopt;
    return std::clamp(requested, kMinGridZoom, kMaxGridZoom);
}

std::optional<GridScrollAnchor> grid_zoom_anchor(std::span<const CardRect> cards, std::optional<Vec2> pointer,
                                                 const Rect& view) {
    const CardRect* chosen = nullptr;
    if (pointer && view.contains(*pointer)) {
        const auto under = std::ranges::find_if(cards, [&](const CardRect& c) { return c.rect.contains(*pointer); });
        if (under != cards.end()) chosen = &*under;
    }
    if (!chosen) {
        const auto first = std::ranges::find_if(cards, [&](const CardRect& c) { return c.rect.max.y > view.min.y; });
        if (first != cards.end()) chosen = &*first;
    }
    if (!chosen) return std::nullopt;
    return GridScrollAnchor{chosen->page, chosen->rect.min.y - view.min.y};
}

std::uint32_t regular_thumbnail_width(float page_width, float page_height, float scale) {
    const float fit = std::min(kThumbnailBoxWidth / std::max(page_width, 1.0f), kThumbnailBoxHeight / std::max(page_height, 1.0f));
    const double w = std::ceil(static_cast<double>(page_width) * fit * scale - 0.01);
    return w >= 1 ? static_cast<std::uint32_t>(std::min(w, 4294967295.0)) : 1;
}

bool card_image_serves(std::uint32_t have, float needed) {
    if (!(needed > 0)) return false;
    const float ratio = static_cast<float>(have) / needed;
    return ratio >= kSharpEnough && ratio <= kTooSharp;
}

bool thumbnail_sharp(std::uint32_t have, float needed) { return static_cast<float>(have) >= kSharpEnough * needed; }

void keep_needed_card_images(PageViewRecord& view, std::span<const PageGeometry> pages, float pixels_per_point,
                             std::vector<CardDemand>& demand, std::vector<RasterRequest>& requests) {
    const float s = thumbnail_factor(pixels_per_point, view.thumbnail_demand.size());
    std::erase_if(demand, [&](const CardDemand& d) {
        if (d.page >= pages.size()) return false;
        const auto& size = pages[d.page].size;
        return !(d.width * kSharpEnough > static_cast<float>(regular_thumbnail_width(size[0], size[1], s)));
    });
    std::set<std::size_t> wanted;
    for (const CardDemand& d : demand) wanted.insert(d.page);
    std::erase_if(requests, [&](const RasterRequest& r) { return !wanted.contains(static_cast<std::size_t>(r.page)); });
    view.grid_cards.erase_if([&](const std::size_t& page, const GridCard&) { return !wanted.contains(page); });
    view.wanted.insert(view.wanted.end(), requests.begin(), requests.end());
}

RasterRequest card_request(std::size_t page, float needed_width, float page_width) {
    RasterRequest r = page_request(page, kGridCardKey, needed_width / std::max(page_width, 1.0f), std::nullopt, true);
    return r;
}

std::string organise_status_text(const PageViewRecord& view) {
    const std::size_t n = view.selected_pages.size();
    if (n == 0)
        return i18n::fill_placeholders(i18n::tr("Page {p} of {n}"), {{"p", std::to_string(view.current_page + 1)},
                                                                   {"n", std::to_string(view.page_count)}});
    if (n == 1) return std::string(i18n::tr("1 page selected"));
    return i18n::fill_placeholders(i18n::tr("{n} pages selected"), {{"n", std::to_string(n)}});
}

void select_page_subset(PageViewRecord& view, const std::vector<engine::PageRecord>& pages, PageSubsetChoice choice) {
    if (choice == PageSubsetChoice::None) {
        view.selected_pages.clear();
        return;
    }
    std::vector<std::uint64_t> all(pages.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const std::vector<std::uint64_t> kept = engine::filter_page_subset(pages, all, parity_of(choice), orientation_of(choice));
    view.selected_pages.clear();
    for (std::uint64_t p : kept) view.selected_pages.insert(static_cast<std::size_t>(p));
    if (!view.selected_pages.empty()) view.current_page = *view.selected_pages.begin();
}

void resync_range_field(PageRangeField& field, const std::set<std::size_t>& selection) {
    if (field.shown_selection == selection) return;
    field.shown_selection = selection;
    field.text = ranges_of(selection);
    field.error.reset();
}

void restore_range_field(PageRangeField& field, const std::set<std::size_t>& selection) {
    field.text = ranges_of(selection);
    field.error.reset();
}

std::optional<std::vector<std::size_t>> confirm_range_field(PageRangeField& field, std::size_t page_count) {
    auto parsed = parse_page_selection(field.text, page_count);
    if (!parsed) {
        field.error = parsed.error().translated_message();
        return std::nullopt;
    }
    field.shown_selection = std::set<std::size_t>(parsed->begin(), parsed->end());
    field.text = ranges_of(field.shown_selection);
    field.error.reset();
    return std::move(*parsed);
}

void apply_typed_range(PageViewRecord& view, std::span<const std::size_t> pages) {
    view.selected_pages = std::set<std::size_t>(pages.begin(), pages.end());
    if (!view.selected_pages.empty()) view.current_page = *view.selected_pages.begin();
}

void apply_organise_keys(PageViewRecord& view, const OrganiseKeys& keys, bool editable, std::optional<engine::Edit>& edit,
                         PageCommand& command) {
    if (!editable) return;
    if (keys.paste)
        command = PageCommand{PageCommandCode::Paste, false, 0};
    else if (keys.copy || keys.cut)
        command = PageCommand{PageCommandCode::CopyOrCut, keys.cut, 0};
    const std::vector<std::size_t> chosen = view.selected_or_current_pages();
    if (keys.delete_pressed && chosen.size() < view.page_count)
        edit = engine::edits::DeletePages{engine::PageList(chosen.begin(), chosen.end())};
    if (keys.escape) view.selected_pages.clear();
}

void drop_dragged_pages(PageViewRecord& view, std::optional<std::size_t> insert_index, std::optional<engine::Edit>& edit) {
    if (!view.dragged_pages || view.dragged_from != PageDragOrigin::Grid) return;
    const std::vector<std::size_t> dragged = std::move(*view.dragged_pages);
    view.dragged_pages.reset();
    if (!insert_index) return;
    const std::optional<engine::edits::MovePages> move = drop_move(dragged, *insert_index);
    if (!move) return;
    const std::size_t to = static_cast<std::size_t>(move->target);
    edit = *move;
    view.selected_pages.clear();
    for (std::size_t i = 0; i < dragged.size(); ++i) view.selected_pages.insert(to + i);
}

}  // namespace zantorel::gui::canvas

// Fitting, page layout and scroll position of the page view.
#include "zantorel/gui/canvas/layout.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zantorel::gui::canvas {

namespace {

// How far the zoom must move before a fit counts as a change of it.
constexpr float kFitZoomTolerance = 0.0001f;
// The scroll offset within which page-by-page reading stands at the top.
constexpr double kAtTopOffset = 15;
// The distance the scroll offset must move before the view counts as scrolling.
constexpr double kScrollMotion = 2;

// The rows of pages in the two-page layout: with the cover alone first, or pairs.
std::vector<std::vector<std::size_t>> two_up_rows(std::size_t count, bool cover) {
    std::vector<std::vector<std::size_t>> rows;
    std::size_t p = 0;
    if (cover && count > 0) rows.push_back({p++});
    for (; p < count; p += 2) {
        if (p + 1 < count)
            rows.push_back({p, p + 1});
        else
            rows.push_back({p});
    }
    return rows;
}

void lay_out_single(PageViewLayout& out, const std::vector<PageSize>& drawn) {
    double y = kLayoutTopMargin;
    for (const PageSize& size : drawn) {
        const double x0 = std::max((out.content_width - size.width) / 2, kMinSideMargin);
        out.page_rects.push_back({x0, y, x0 + size.width, y + size.height});
        y += size.height + kPageGap;
    }
}

void lay_out_two_up(PageViewLayout& out, const std::vector<PageSize>& drawn, bool cover) {
    out.page_rects.resize(drawn.size());
    double y = kLayoutTopMargin;
    bool first = true;
    for (const std::vector<std::size_t>& row : two_up_rows(drawn.size(), cover)) {
        double sum_width = 0, row_height = 0;
        for (std::size_t p : row) {
            sum_width += drawn[p].width;
            row_height = std::max(row_height, drawn[p].height);
        }
        const double gaps = kPageGap * static_cast<double>(row.size() - 1);
        // The cover stands right of the centre line.
        double x = first && cover ? std::max(out.content_width / 2 + kPageGap / 2, kMinSideMargin)
                                  : std::max((out.content_width - (sum_width + gaps)) / 2, kMinSideMargin);
        for (std::size_t p : row) {
            const double top = y + (row_height - drawn[p].height) / 2;
            out.page_rects[p] = {x, top, x + drawn[p].width, top + drawn[p].height};
            x += drawn[p].width + kPageGap;
        }
        y += row_height + kPageGap;
        first = false;
    }
}

void find_content_extent(PageViewLayout& out, bool continuous) {
    if (continuous) {
        out.content_top = 0;
        out.content_height = out.page_rects.empty() ? 0 : out.page_rects.back().bottom + kLayoutTopMargin;
        return;
    }
    if (out.shown_pages.empty()) return;
    double top = INFINITY, bottom = -INFINITY;
    for (std::size_t p : out.shown_pages) {
        top = std::min(top, out.page_rects[p].top);
        bottom = std::max(bottom, out.page_rects[p].bottom);
    }
    out.content_top = top - kLayoutTopMargin;
    out.content_height = bottom - top + 2 * kLayoutTopMargin;
}

const ContentRect& rect_of_page(const PageViewLayout& layout, std::size_t page) {
    return layout.page_rects[std::min(page, layout.page_rects.size() - 1)];
}

}  // namespace

PageSize displayed_size(const PageGeometry& page, std::uint16_t view_rotation) {
    PageSize size{page.size[0], page.size[1]};
    if (view_rotation % 180 == 90) std::swap(size.width, size.height);
    return size;
}

PageSize reference_page_size(const PageViewRecord& view, std::span<const PageGeometry> pages) {
    if (!view.continuous && view.layout == PageLayout::Single && view.current_page < pages.size())
        return displayed_size(pages[view.current_page], view.rotation);
    PageSize largest{1, 1};
    for (const PageGeometry& page : pages) {
        const PageSize size = displayed_size(page, view.rotation);
        largest.width = std::fmax(largest.width, size.width);
        largest.height = std::fmax(largest.height, size.height);
    }
    return largest;
}

float fitted_zoom(FitMode fit, PageLayout layout, PageSize reference, Vec2 view_size, float zoom) {
    const double columns = layout == PageLayout::TwoUp ? 2 : 1;
    const double usable = std::max(static_cast<double>(view_size.x) - kExtraContentWidth, kMinFitWidth);
    const double by_width =
        (usable - kPageGap * (columns - 1)) / (reference.width * kScreenPointsPerPdfPoint * columns);
    const double by_height =
        (static_cast<double>(view_size.y) - kHeightFitMargin) / (reference.height * kScreenPointsPerPdfPoint);
    double fitted = zoom;
    switch (fit) {
        case FitMode::Width: fitted = by_width; break;
        case FitMode::Page: fitted = std::min(by_width, by_height); break;
        case FitMode::Height: fitted = by_height; break;
        case FitMode::None: break;
    }
    if (std::isnan(fitted)) return std::clamp(zoom, kMinZoom, kMaxZoom);
    return static_cast<float>(std::clamp(fitted, static_cast<double>(kMinZoom), static_cast<double>(kMaxZoom)));
}

void apply_fitted_zoom(PageViewRecord& view, float fitted, Vec2 view_size) {
    const bool keep_place = view.laid_out && !view.zoom_anchor && !view.scroll_target && !view.destination_target &&
                            std::fabs(fitted - view.zoom) > kFitZoomTolerance;
    if (keep_place) {
        const float v = view.viewport.min.y;
        ZoomAnchor anchor{view.current_page, 0.5f, 0, view_size.x / 2, static_cast<float>(kLayoutTopMargin)};
        auto spans = [v](const auto& e) { return e.second.min.y <= v && v < e.second.max.y; };
        auto below = [v](const auto& e) { return e.second.min.y >= v; };
        if (auto it = std::ranges::find_if(view.drawn_pages, spans); it != view.drawn_pages.end()) {
            const float height = it->second.height();
            anchor.page = it->first;
            anchor.fy = height > 0 ? std::clamp((v - it->second.min.y) / height, 0.0f, 1.0f) : 0.0f;
            anchor.sy = 0;
        } else if (auto next = std::ranges::find_if(view.drawn_pages, below); next != view.drawn_pages.end()) {
            anchor.page = next->first;
            anchor.fy = 0;
            anchor.sy = std::max(next->second.min.y - v, 0.0f);
        } else if (!view.drawn_pages.empty()) {
            anchor.page = view.drawn_pages.back().first;
            anchor.fy = 1;
            anchor.sy = std::max(view.drawn_pages.back().second.max.y - v, 0.0f);
        }
        view.zoom_anchor = anchor;
    }
    view.zoom = fitted;
}

std::vector<std::size_t> shown_page_indices(PageLayout layout, bool cover, std::size_t current_page,
                                            std::size_t page_count) {
    if (page_count == 0) return {};
    const std::size_t p = std::min(current_page, page_count - 1);
    if (layout == PageLayout::Single) return {p};
    std::size_t s = 0;
    if (cover) {
        if (p == 0) return {0};
        s = p % 2 == 1 ? p : p - 1;
    } else {
        s = p & ~std::size_t{1};
    }
    if (s + 1 >= page_count) return {s};
    return {s, s + 1};
}

PageViewLayout lay_out_pages(const PageViewRecord& view, std::span<const PageGeometry> pages, double view_width) {
    PageViewLayout out;
    const double per_point = static_cast<double>(view.zoom) * kScreenPointsPerPdfPoint;
    const bool single_page = !view.continuous && view.layout == PageLayout::Single;
    std::vector<PageSize> drawn;
    drawn.reserve(pages.size());
    double widest = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const PageSize size = displayed_size(pages[p], view.rotation);
        drawn.push_back({size.width * per_point, size.height * per_point});
        if (!single_page || p == std::min(view.current_page, pages.size() - 1))
            widest = std::fmax(widest, size.width);
    }
    const double columns = view.layout == PageLayout::TwoUp ? 2 : 1;
    out.content_width = std::max(view_width, widest * per_point * columns + kExtraContentWidth);
    out.page_rects.reserve(pages.size());
    if (view.layout == PageLayout::TwoUp)
        lay_out_two_up(out, drawn, view.cover);
    else
        lay_out_single(out, drawn);
    if (!view.continuous) {
        out.shown_pages = shown_page_indices(view.layout, view.cover, view.current_page, pages.size());
        out.candidate_pages = out.shown_pages;
    } else {
        out.candidate_pages.resize(pages.size());
        for (std::size_t p = 0; p < pages.size(); ++p) out.candidate_pages[p] = p;
    }
    find_content_extent(out, view.continuous);
    return out;
}

bool shown_pages_fit(const PageViewLayout& layout, double view_height) {
    if (layout.shown_pages.empty()) return false;
    double top = INFINITY, bottom = -INFINITY;
    for (std::size_t p : layout.shown_pages) {
        top = std::min(top, layout.page_rects[p].top);
        bottom = std::max(bottom, layout.page_rects[p].bottom);
    }
    return bottom - top + kHeightFitMargin <= view_height + 1;
}

InitialOffsets take_initial_offsets(PageViewRecord& view, const PageViewLayout& layout, Vec2 view_size) {
    InitialOffsets out;
    if (!view.laid_out) {
        out.x = 0;
        out.y = 0;
        view.laid_out = true;
    }
    if (layout.page_rects.empty()) return out;
    if (view.zoom_anchor) {
        const ZoomAnchor a = *std::exchange(view.zoom_anchor, std::nullopt);
        const ContentRect& r = rect_of_page(layout, a.page);
        out.x = std::max(r.left + a.fx * r.width() - a.sx, 0.0);
        out.y = std::max(r.top - layout.content_top + a.fy * r.height() - a.sy, 0.0);
    } else if (view.scroll_target) {
        const ScrollTarget t = *std::exchange(view.scroll_target, std::nullopt);
        const ContentRect& r = rect_of_page(layout, t.page);
        out.y = std::max(r.top - layout.content_top - kPageGap + t.fraction * r.height(), 0.0);
    }
    if (view.destination_target) {
        const DestinationTarget d = *std::exchange(view.destination_target, std::nullopt);
        const ContentRect& r = rect_of_page(layout, d.page);
        const ContentPoint limit = max_scroll_offset(layout, view_size);
        if (d.has_x) out.x = std::min(std::max(r.left + d.x * r.width() - d.margin_x, 0.0), limit.x);
        if (d.has_y)
            out.y = std::min(std::max(r.top - layout.content_top + d.y * r.height() - d.margin_y, 0.0), limit.y);
    }
    return out;
}

ContentPoint max_scroll_offset(const PageViewLayout& layout, Vec2 view_size) {
    return {std::max(layout.content_width - view_size.x, 0.0), std::max(layout.content_height - view_size.y, 0.0)};
}

float raster_scale_of(float pixels_per_point, float zoom) {
    return static_cast<float>(static_cast<double>(pixels_per_point) * zoom * kScreenPointsPerPdfPoint);
}

bool update_raster_scale(PageViewRecord& view, float raster_scale, double now) {
    view.tile_key = scale_key(raster_scale);
    if (!(std::fabs(raster_scale - view.raster_scale) > FLT_EPSILON)) return false;
    view.raster_scale = raster_scale;
    view.zoom_settle_until = now + kZoomSettleSeconds;
    return true;
}

WheelSum sum_view_wheel(const FrameInput& in) {
    WheelSum sum;
    for (const Event& e : in.events) {
        const auto* w = std::get_if<WheelEvent>(&e);
        if (!w) continue;
        if (w->modifiers.ctrl || w->modifiers.command) {
            sum.zoom_seen = true;
            break;
        }
        const Vec2 d = wheel_in_points(in, *w);
        if (w->modifiers.shift)
            sum.delta.x += d.x + d.y;
        else
            sum.delta = sum.delta + d;
    }
    return sum;
}

void record_edge_state(PageViewRecord& view, const PageViewLayout& layout, double offset_y, double view_height,
                       std::optional<std::size_t> first_on_screen) {
    if (view.continuous || !first_on_screen) {
        view.at_top.reset();
        view.at_bottom = false;
        return;
    }
    view.edge_page = *first_on_screen;
    view.at_top = offset_y <= kAtTopOffset;
    view.at_bottom = offset_y >= std::max(layout.content_height - view_height, 0.0) - 1;
}

bool record_scroll_motion(PageViewRecord& view, ContentPoint offset, double now) {
    const double moved = std::hypot(offset.x - view.last_scroll_offset.x, offset.y - view.last_scroll_offset.y);
    view.last_scroll_offset = offset;
    if (!(moved > kScrollMotion)) return false;
    view.scrolled_until = now + kScrollSettleSeconds;
    return true;
}

Vec2 text_selection_actions_position(const Rect& b, const Rect& vis) {
    const float x = std::clamp(b.min.x, vis.min.x + 8, std::max(vis.min.x + 8, vis.max.x - 520));
    const float y = b.max.y + 48 < vis.max.y ? b.max.y + 6 : std::max(b.min.y - 44, vis.min.y + 6);
    return {x, y};
}

}  // namespace zantorel::gui::canvas

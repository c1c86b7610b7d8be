// The primitives every layout step adds to a page through, and the run's limits.
#include <algorithm>
#include <cmath>

#include "zantorel/xfa/layout.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/pictures.hpp"

namespace zantorel::xfa {

namespace {

constexpr Rgb kRaisedGrey{0.55, 0.55, 0.55};

XfaError layout_error(std::string_view text) { return XfaError::message_text(std::string(text)); }

bool edge_drawn(const XfaEdge& edge) { return edge.thickness > 0 && edge.presence == Presence::Visible; }

double edge_width(const XfaEdge& edge) { return std::clamp(edge.thickness, 0.1, 20.0); }

}  // namespace

std::pair<double, double> PageItem::vertical_extent() const {
    struct Extent {
        std::pair<double, double> operator()(const Fill& f) const { return {f.y, f.y + f.h}; }
        std::pair<double, double> operator()(const Line& l) const { return {std::fmin(l.y0, l.y1), std::fmax(l.y0, l.y1)}; }
        std::pair<double, double> operator()(const Text& t) const {
            return {t.y - 0.8 * t.style.size, t.y + 0.2 * t.style.size};
        }
        std::pair<double, double> operator()(const Image& i) const { return {i.y, i.y + i.h}; }
        std::pair<double, double> operator()(const Field& f) const {
            return f.widget ? std::pair{f.widget->y, f.widget->y + f.widget->h} : std::pair{0.0, 0.0};
        }
    };
    return std::visit(Extent{}, item);
}

PageItem PageItem::moved_by(double dx, double dy) const {
    PageItem moved = *this;
    struct Move {
        double dx, dy;
        void operator()(Fill& f) const { f.x += dx, f.y += dy; }
        void operator()(Line& l) const { l.x0 += dx, l.y0 += dy, l.x1 += dx, l.y1 += dy; }
        void operator()(Text& t) const { t.x += dx, t.y += dy; }
        void operator()(Image& i) const { i.x += dx, i.y += dy; }
        void operator()(Field& f) const {
            if (!f.widget) return;
            auto widget = std::make_shared<XfaWidget>(*f.widget);
            widget->x += dx;
            widget->y += dy;
            f.widget = std::move(widget);
        }
    };
    std::visit(Move{dx, dy}, moved.item);
    return moved;
}

LayoutRect LayoutState::current_area() const { return phase == LayoutPhase::NoPage ? LayoutRect{0, 0, 612, 792} : area; }

double LayoutState::area_bottom() const { return phase == LayoutPhase::NoPage ? 792.01 : area.y + area.h + 0.01; }

XfaResult<void> check_layout_steps(const LayoutState& state) {
    if (state.measure_steps > kMaxMeasureSteps) return std::unexpected(layout_error(kNestedTooDeeply));
    return {};
}

namespace {

// The limits every added item counts against; false when it is dropped before the first page.
XfaResult<bool> count_page_item(LayoutState& state) {
    if (auto checked = check_layout_steps(state); !checked) return std::unexpected(checked.error());
    if (state.items_added >= kMaxLayoutItems) return std::unexpected(layout_error(kTooManyItems));
    ++state.items_added;
    return !state.pages.empty();
}

// A fill or line, made in place on the last page.
template <class Shape>
XfaResult<void> push_shape(LayoutState& state, const Shape& shape) {
    const XfaResult<bool> counted = count_page_item(state);
    if (!counted) return std::unexpected(counted.error());
    if (*counted) state.pages.back().items.emplace_back(shape);
    return {};
}

}  // namespace

XfaResult<void> push_page_item(LayoutState& state, PageItem item) {
    const XfaResult<bool> counted = count_page_item(state);
    if (!counted) return std::unexpected(counted.error());
    if (!*counted) return {};
    if (const PageItem::Text* text = item.as_text(); text && text->text.find(kPageCountPlaceholder) != std::string::npos)
        state.page_count_shown = true;
    state.pages.back().items.push_back(std::move(item));
    return {};
}

XfaResult<void> place_picture(LayoutState& state, const base::SharedBytes& data, std::string_view content_type,
                              LayoutRect rect) {
    const std::uint64_t length = data.size();
    state.picture_bytes = length > UINT64_MAX - state.picture_bytes ? UINT64_MAX : state.picture_bytes + length;
    if (state.picture_bytes > kMaxLayoutPictureBytes) return std::unexpected(layout_error(kPicturesTooLarge));
    const std::optional<PictureSize> size = picture_size(data.view());
    if (size && within_picture_limits(*size) && rect.w > 0 && rect.h > 0) {
        const double scale = std::fmin(rect.w / size->width, rect.h / size->height);
        rect.w = size->width * scale;
        rect.h = std::fmax(size->height * scale, 0.0);
    }
    return push_page_item(state, {PageItem::Image{data, std::string(content_type), rect.x, rect.y, rect.w, rect.h}});
}

void record_keep_span(LayoutState& state, std::size_t first, LayoutRect rect) {
    if (state.pages.empty()) return;
    const std::size_t count = state.pages.back().items.size();
    if (count > first) state.keep_spans.push_back({first, count, rect.y, rect.y + rect.h});
}

XfaResult<void> draw_border(LayoutState& state, const XfaBorder& border, LayoutRect rect) {
    if (border.presence != Presence::Visible) return {};
    if (border.fill)
        if (auto pushed = push_shape(state, PageItem::Fill{rect.x, rect.y, rect.w, rect.h, border.fill->red,
                                                            border.fill->green, border.fill->blue});
            !pushed)
            return pushed;
    const double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    auto edge = [&](const XfaEdge& e, double x0, double y0, double x1, double y1) -> XfaResult<void> {
        const Rgb color = e.stroke == StrokeKind::Raised ? kRaisedGrey : Rgb{e.color.red, e.color.green, e.color.blue};
        return push_shape(state, PageItem::Line{x0, y0, x1, y1, edge_width(e), color.r, color.g, color.b,
                                                 e.stroke == StrokeKind::Dashed || e.stroke == StrokeKind::Dotted});
    };
    if (edge_drawn(border.top)) {
        const double half = edge_width(border.top) / 2;
        if (auto drawn = edge(border.top, x, y + half, x + w, y + half); !drawn) return drawn;
    }
    if (edge_drawn(border.right)) {
        const double half = edge_width(border.right) / 2;
        if (auto drawn = edge(border.right, x + w - half, y, x + w - half, y + h); !drawn) return drawn;
    }
    if (edge_drawn(border.bottom)) {
        const double half = edge_width(border.bottom) / 2;
        if (auto drawn = edge(border.bottom, x, y + h - half, x + w, y + h - half); !drawn) return drawn;
    }
    if (edge_drawn(border.left)) {
        const double half = edge_width(border.left) / 2;
        if (auto drawn = edge(border.left, x + half, y, x + half, y + h); !drawn) return drawn;
    }
    return {};
}

LayoutContext child_context(const LayoutContext& context, const TemplateNode& node, std::uint64_t occurrence_index) {
    const TemplateCommon& common = node.common();
    LayoutContext child;
    child.font = XfaFont::apply(context.font, common.font);
    child.para = XfaPara::apply(context.para, common.para);
    child.som_path = child_som_path(context.som_path, common.name, occurrence_index);
    return child;
}

void add_warning(LayoutState& state, std::string_view text) {
    if (state.warned.contains(text) || state.warnings.size() >= kMaxLayoutWarnings) return;
    state.warned.emplace(text);
    state.warnings.emplace_back(text);
}

}  // namespace zantorel::xfa

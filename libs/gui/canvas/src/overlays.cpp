#include "zantorel/gui/canvas/overlays.hpp"

#include <algorithm>
#include <cmath>

namespace zantorel::gui::canvas {

namespace {

std::array<float, 4> single(const geom::Rect& r) {
    return {static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1), static_cast<float>(r.y1)};
}

Rect on_screen(const DrawnPage& drawn, std::span<const PageGeometry> pages, std::size_t page,
               std::array<float, 4> pdf_rect) {
    return page_rect_to_screen(drawn.rect, drawn.rotation, pages, page, pdf_rect);
}

std::uint8_t channel(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

Color32 scaled(Color32 c, float factor) {
    return {channel(c.r * factor + 0.5f), channel(c.g * factor + 0.5f), channel(c.b * factor + 0.5f),
            channel(c.a * factor + 0.5f)};
}

// Premultiplies one straight channel by alpha, as the painter rounds it.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
    const unsigned t = static_cast<unsigned>(c) * a + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

}  // namespace

std::span<const FindHit> page_hits(const FindState& find, std::size_t page) {
    const auto by_page = [](const FindHit& h) { return h.page; };
    const auto [first, last] = std::ranges::equal_range(find.hits, page, {}, by_page);
    return {first, last};
}

std::span<const engine::LinkRecord> page_links(std::span<const engine::LinkRecord> links, std::size_t page) {
    const auto [first, last] = std::ranges::equal_range(links, std::uint64_t{page}, {}, &engine::LinkRecord::page);
    return {first, last};
}

std::vector<HitPaint> find_hit_paint(const FindState& find, std::size_t page, const PageText& text,
                                     const DrawnPage& drawn) {
    std::vector<HitPaint> out;
    const std::span<const FindHit> hits = page_hits(find, page);
    const std::size_t offset = static_cast<std::size_t>(hits.data() - find.hits.data());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const bool current = find.current == offset + i;
        for (const render::TextRect& r : text.range_rects(hits[i].start, hits[i].end))
            out.push_back({page_units_rect_to_screen(drawn, r).expanded(1), current});
    }
    return out;
}

std::vector<FieldMark> field_marks(std::span<const engine::FormField> fields, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn) {
    std::vector<FieldMark> out;
    if (page >= pages.size()) return out;
    for (const engine::FormField& field : fields) {
        const bool required = field.has_flag(forms::FieldFlag::Required);
        for (const forms::FieldWidget& widget : field.widgets) {
            if (widget.page != page || widget.hidden) continue;
            out.push_back({on_screen(drawn, pages, page, single(widget.rect)), field.kind == forms::FieldKind::Radio,
                           required});
        }
    }
    return out;
}

std::optional<FieldWidgetHit> field_widget_at(std::span<const engine::FormField> fields, std::size_t page,
                                              std::span<const PageGeometry> pages, const DrawnPage& drawn, Vec2 at) {
    std::optional<FieldWidgetHit> hit;
    if (page >= pages.size()) return hit;
    for (const engine::FormField& field : fields)
        for (std::size_t i = 0; i < field.widgets.size(); ++i) {
            const forms::FieldWidget& widget = field.widgets[i];
            if (widget.page == page && on_screen(drawn, pages, page, single(widget.rect)).contains(at))
                hit = FieldWidgetHit{field.name, i};
        }
    return hit;
}

std::vector<FieldBox> field_boxes(std::span<const engine::FormField> fields, const PageToolRecord& tools, std::size_t page,
                                  std::span<const PageGeometry> pages, const DrawnPage& drawn) {
    std::vector<FieldBox> out;
    if (page >= pages.size()) return out;
    const FieldSelection& chosen = tools.field_selection;
    for (const engine::FormField& field : fields) {
        const std::size_t dot = field.name.rfind('.');
        const std::string label = dot == std::string::npos ? field.name : field.name.substr(dot + 1);
        for (std::size_t i = 0; i < field.widgets.size(); ++i) {
            if (field.widgets[i].page != page) continue;
            const FieldKey key{field.name, i};
            const bool focused = chosen.primary == key;
            const bool selected = !focused && chosen.contains(key);
            out.push_back({on_screen(drawn, pages, page, single(field.widgets[i].rect)), label, focused, selected});
        }
    }
    return out;
}

std::vector<Rect> link_rects_on_page(std::span<const engine::LinkRecord> links, std::size_t page,
                                     std::span<const PageGeometry> pages, const DrawnPage& drawn) {
    std::vector<Rect> out;
    if (page >= pages.size()) return out;
    for (const engine::LinkRecord& link : page_links(links, page))
        out.push_back(on_screen(drawn, pages, page, single(link.rect)));
    return out;
}

LinkHover link_hover(std::span<const engine::LinkRecord> links, std::size_t page, std::span<const PageGeometry> pages,
                     const DrawnPage& drawn, Vec2 pointer, bool clicked) {
    LinkHover hover;
    if (page >= pages.size()) return hover;
    for (const engine::LinkRecord& link : page_links(links, page)) {
        if (!on_screen(drawn, pages, page, single(link.rect)).contains(pointer)) continue;
        hover.over_link = true;
        const std::optional<LinkAction> action = link_action(link);
        if (!action) continue;
        hover.note = link_hover_note(*action, pages);
        if (clicked) hover.follow = action;
    }
    return hover;
}

std::vector<LinkOutline> link_outlines(std::span<const engine::LinkRecord> links, std::size_t page,
                                       std::span<const PageGeometry> pages, const DrawnPage& drawn,
                                       const std::optional<PageLink>& selected) {
    std::vector<LinkOutline> out;
    if (page >= pages.size()) return out;
    for (const engine::LinkRecord& link : page_links(links, page)) {
        const bool chosen = selected && selected->page == page && selected->link == link.index;
        out.push_back({on_screen(drawn, pages, page, single(link.rect)), chosen ? 2.0f : 1.0f,
                       chosen ? kLinkBlue : scaled(kLinkBlue, 0.6f)});
    }
    return out;
}

std::optional<Rect> link_drag_rect(const PageToolRecord& tools, std::size_t page, std::optional<Vec2> pointer) {
    if (!tools.link_drag.active || tools.link_drag.page != page || !pointer) return std::nullopt;
    const Vec2 a = tools.link_drag.start;
    return Rect{{std::min(a.x, pointer->x), std::min(a.y, pointer->y)},
                {std::max(a.x, pointer->x), std::max(a.y, pointer->y)}};
}

std::vector<RegionPaint> region_paint(std::span<const RegionMark> marks, std::size_t page,
                                      std::span<const PageGeometry> pages, const DrawnPage& drawn) {
    std::vector<RegionPaint> out;
    if (page >= pages.size()) return out;
    for (const RegionMark& mark : marks) {
        if (mark.page != page) continue;
        const auto faded = [](std::uint8_t c) { return channel(0.5f + c * 0.28f); };
        out.push_back({on_screen(drawn, pages, page, mark.rect).expanded(1.5f),
                       {faded(mark.colour.r), faded(mark.colour.g), faded(mark.colour.b), faded(mark.colour.a)}});
    }
    return out;
}

std::optional<FlashPaint> flash_paint(PageViewRecord& view, std::size_t page, std::span<const PageGeometry> pages,
                                      const DrawnPage& drawn, double now) {
    if (!view.flash_highlight || view.flash_highlight->page != page || page >= pages.size()) return std::nullopt;
    FlashHighlight& flash = *view.flash_highlight;
    if (flash.started == 0) flash.started = now;
    const double elapsed = now - flash.started;
    if (!(elapsed < kFlashSeconds)) {
        view.flash_highlight.reset();
        return std::nullopt;
    }
    const auto a = static_cast<std::uint8_t>(std::clamp((kFlashSeconds - elapsed) / kFlashSeconds * 255.0, 0.0, 255.0));
    const Color32 colour{premultiply(27, a), premultiply(99, a), premultiply(224, a), a};
    return FlashPaint{on_screen(drawn, pages, page, flash.rect).expanded(4), colour};
}

}  // namespace zantorel::gui::canvas

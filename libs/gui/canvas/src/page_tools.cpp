#include "zantorel/gui/canvas/page_tools.hpp"

#include "zantorel/gui/canvas/picked_image.hpp"

#include <algorithm>

#include "zantorel/gui/canvas/overlays.hpp"

namespace zantorel::gui::canvas {

namespace {

Vec2 clamp_to(const Rect& r, Vec2 p) {
    return {std::clamp(p.x, r.min.x, r.max.x), std::clamp(p.y, r.min.y, r.max.y)};
}

Rect spanning(Vec2 a, Vec2 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

}  // namespace

std::optional<engine::Edit> stamp_edit(annot::StampKind stamp, std::size_t page, Vec2 centre,
                                       std::span<const PageGeometry> pages, const std::string& byline,
                                       const std::string& author) {
    if (page >= pages.size()) return std::nullopt;
    const annot::Size size = annot::stamp_size(stamp);
    const auto half_w = static_cast<float>(size.width / 2);
    const auto half_h = static_cast<float>(size.height / 2);
    const std::array<float, 4> pdf =
        pages[page].view_rect_to_pdf(centre.x - half_w, centre.y - half_h, centre.x + half_w, centre.y + half_h);
    const geom::Rect rect = geom::Rect::from_corners(pdf[0], pdf[1], pdf[2], pdf[3]);
    annot::CommentKind::Stamp kind{stamp, rect, std::nullopt};
    if (annot::group(stamp) == annot::StampGroup::Dynamic) kind.by_line = byline;
    annot::NewComment comment;
    comment.kind = kind;
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    comment.author = author;
    comment.page = page;
    return engine::Edit(engine::edits::AddComment{std::move(comment)});
}

std::array<float, 4> screen_rect_to_page_rect(const DrawnPage& drawn, const Rect& rect) {
    const Rect& r = drawn.rect;
    auto page_point = [&](Vec2 p) {
        const Fraction f{(p.x - r.min.x) / std::max(r.width(), 0.001f), (p.y - r.min.y) / std::max(r.height(), 0.001f)};
        const Fraction u = unrotate_fraction(drawn.rotation, f);
        return Vec2{u.u * drawn.width, u.v * drawn.height};
    };
    const Vec2 a = page_point(rect.min);
    const Vec2 b = page_point(rect.max);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

AreaDragStep area_drag_on_page(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                               const PageAreaResponse& area, const PagePointer& pointer) {
    AreaDragStep step;
    const Rect& r = drawn.rect;
    step.hovered = pointer.position && r.contains(*pointer.position);
    if (area.drag_started && pointer.press_origin && r.contains(*pointer.press_origin))
        tools.area_drag = PageDrag{true, page, *pointer.press_origin};
    if (tools.area_drag.active && tools.area_drag.page == page) {
        if (pointer.position) {
            const Rect dragged = spanning(tools.area_drag.start, clamp_to(r, *pointer.position));
            // Painted only while the button is held: a release outside the window leaves
            // no rectangle behind.
            if (area.dragged) step.outline = dragged;
            if (area.drag_stopped) {
                const std::array<float, 4> screen{dragged.min.x, dragged.min.y, dragged.max.x, dragged.max.y};
                step.done = FinishedArea{screen, page, screen_rect_to_page_rect(drawn, dragged)};
            }
        }
        if (area.drag_stopped) tools.area_drag.active = false;
    }
    if (area.clicked && step.hovered) {
        const Vec2 at = *pointer.position;
        step.done = FinishedArea{{at.x, at.y, at.x, at.y}, page, screen_rect_to_page_rect(drawn, {at, at})};
    }
    return step;
}

std::optional<PageLink> link_under(std::span<const engine::LinkRecord> links, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn, Vec2 at, float grow) {
    if (page >= pages.size()) return std::nullopt;
    for (const engine::LinkRecord& link : page_links(links, page)) {
        const std::array<float, 4> rect{static_cast<float>(link.rect.x0), static_cast<float>(link.rect.y0),
                                        static_cast<float>(link.rect.x1), static_cast<float>(link.rect.y1)};
        if (page_rect_to_screen(drawn.rect, drawn.rotation, pages, page, rect).expanded(grow).contains(at))
            return PageLink{page, link.index};
    }
    return std::nullopt;
}

LinkToolStep link_tool_on_page(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn, const PageAreaResponse& area,
                               const PagePointer& pointer, std::span<const engine::LinkRecord> links,
                               std::span<const PageGeometry> pages) {
    LinkToolStep step;
    const Rect& r = drawn.rect;
    if (page >= pages.size()) return step;
    if (!tools.link_drag.active && pointer.position && r.contains(*pointer.position)) {
        step.on_page = true;
        const std::optional<PageLink> under = link_under(links, page, pages, drawn, *pointer.position, 2);
        step.over_link = under.has_value();
        if (area.secondary_clicked && under) tools.selected_link = tools.link_target = under;
        if (area.clicked || area.double_clicked) {
            const std::optional<std::uint64_t> link = under ? std::optional(under->link) : std::nullopt;
            switch (links::link_click(tools.link_last_click, page, link, area.double_clicked, pointer.time)) {
                case links::ClickOutcome::Open: tools.selected_link = step.open = under; break;
                case links::ClickOutcome::Select: tools.selected_link = under; break;
                case links::ClickOutcome::Clear: tools.selected_link.reset(); break;
            }
            return step;
        }
        if (area.drag_started) {
            const Vec2 start = pointer.press_origin && r.contains(*pointer.press_origin) ? *pointer.press_origin
                                                                                          : *pointer.position;
            tools.link_drag = PageDrag{true, page, start};
        }
    }
    if (!tools.link_drag.active || tools.link_drag.page != page || !area.drag_stopped) return step;
    tools.link_drag.active = false;
    if (!pointer.position) return step;
    const Rect dragged = spanning(tools.link_drag.start, clamp_to(r, *pointer.position));
    if (!links::makes_link_area(dragged)) return step;
    const auto a = pointer_on_pdf_page(drawn, pages[page], dragged.min);
    const auto b = pointer_on_pdf_page(drawn, pages[page], dragged.max);
    step.new_area = LinkArea{page, engine::Rect{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                                                std::max(a[1], b[1])}};
    return step;
}

namespace {

bool on_a_glyph(const render::PageText* text, const DrawnPage& drawn, Vec2 at) {
    if (!text) return false;
    const Vec2 p = screen_to_page_point(drawn, at);
    return std::ranges::any_of(text->glyphs, [&](const render::TextGlyph& g) {
        const render::TextRect b = g.box();
        return p.x >= b[0] && p.x <= b[2] && p.y >= b[1] && p.y <= b[3];
    });
}

}  // namespace

RedactionDragStep redaction_area_drag(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                                      const PageAreaResponse& area, const PagePointer& pointer,
                                      std::span<const PageGeometry> pages, const render::PageText* text) {
    RedactionDragStep step;
    const Rect& r = drawn.rect;
    if (page >= pages.size()) return step;
    if (tools.area_drag.active && tools.area_drag.page == page) {
        step.consumed = true;
        const Vec2 end = pointer.position ? clamp_to(r, *pointer.position) : tools.area_drag.start;
        const Rect dragged = spanning(clamp_to(r, tools.area_drag.start), end);
        if (!area.drag_stopped && area.dragged) {
            step.preview = dragged;
            return step;
        }
        tools.area_drag.active = false;
        if (dragged.width() < 3 || dragged.height() < 3) return step;
        const auto a = pointer_on_pdf_page(drawn, pages[page], dragged.min);
        const auto b = pointer_on_pdf_page(drawn, pages[page], dragged.max);
        step.marks = PendingMarks{page, {{std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                                          std::max(a[1], b[1])}}};
        return step;
    }
    if (!pointer.position || !r.contains(*pointer.position)) return step;
    if (area.drag_started && pointer.press_origin && r.contains(*pointer.press_origin)) {
        if (on_a_glyph(text, drawn, *pointer.press_origin)) return step;
        tools.area_drag = PageDrag{true, page, *pointer.press_origin};
        step.consumed = true;
        step.crosshair = true;
        step.preview = spanning(*pointer.press_origin, clamp_to(r, *pointer.position));
        return step;
    }
    step.crosshair = !on_a_glyph(text, drawn, *pointer.position);
    return step;
}

std::optional<PendingMarks> redact_text_selection(const DocumentTab& tab, PageToolRecord& tools, std::size_t page,
                                                  std::span<const PageGeometry> pages, const PageAreaResponse& area) {
    if (!area.drag_stopped && !area.double_clicked) return std::nullopt;
    const auto quads = tab.text_selection_quads(pages);
    if (!quads || quads->first != page) return std::nullopt;
    PendingMarks marks{page, {}};
    for (const DocumentTab::Quad& q : quads->second) {
        double x0 = q[0].first, y0 = q[0].second, x1 = x0, y1 = y0;
        for (const auto& [x, y] : q) {
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        marks.rects.push_back({static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                               static_cast<float>(y1)});
    }
    tools.text_selection.reset();
    return marks;
}

}  // namespace zantorel::gui::canvas

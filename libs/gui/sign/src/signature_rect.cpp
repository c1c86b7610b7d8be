#include "zantorel/gui/sign/signature_rect.hpp"

#include <algorithm>

namespace zantorel::gui::sign {

namespace {

bool inside(const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

Vec2 clamped(const Rect& r, Vec2 p) {
    return {std::clamp(p.x, r.min.x, r.max.x), std::clamp(p.y, r.min.y, r.max.y)};
}

Rect between(Vec2 a, Vec2 b) { return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}}; }

}  // namespace

PdfRect signature_rect_in_pdf(const canvas::DrawnPage& drawn, const render::PageGeometry* geometry, const Rect& screen) {
    const auto to_pdf = [&](Vec2 point) {
        const Vec2 units = canvas::screen_to_page_point(drawn, point);
        return geometry ? geometry->view_to_pdf(units.x, units.y) : std::pair{units.x, units.y};
    };
    const auto [ax, ay] = to_pdf(screen.min);
    const auto [bx, by] = to_pdf(screen.max);
    return {std::min<double>(ax, bx), std::min<double>(ay, by), std::max<double>(ax, bx), std::max<double>(ay, by)};
}

RectFrame signature_rect_step(std::optional<RectDrag>& drag, std::size_t page, const canvas::DrawnPage& drawn,
                              const render::PageGeometry* geometry, const RectPointer& pointer) {
    RectFrame frame;
    const Rect& slot = drawn.rect;
    frame.crosshair = pointer.hover && inside(slot, *pointer.hover);
    if (!drag && pointer.down && pointer.press_origin && inside(slot, *pointer.press_origin))
        drag = RectDrag{page, *pointer.press_origin};
    if (!drag || drag->page != page) return frame;
    const Vec2 current = clamped(slot, pointer.hover.value_or(drag->start));
    const Rect area = between(drag->start, current);
    if (!pointer.released && pointer.down) {
        frame.painting = area;
        return frame;
    }
    drag.reset();
    if (area.width() < kMinimumSignatureSide || area.height() < kMinimumSignatureSide) return frame;
    frame.finished = DrawnSignatureRect{page, signature_rect_in_pdf(drawn, geometry, area)};
    return frame;
}

}  // namespace zantorel::gui::sign

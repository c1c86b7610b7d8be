#include "zantorel/gui/pagetools/crop.hpp"

#include <algorithm>

namespace zantorel::gui::pagetools {

namespace {

bool inside(const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

Vec2 clamped(const Rect& r, Vec2 p) { return {std::clamp(p.x, r.min.x, r.max.x), std::clamp(p.y, r.min.y, r.max.y)}; }

engine::Edit crop_edit(std::size_t page, const std::array<double, 4>& r) {
    engine::BoxSettings box;
    box.selector = 1;
    box.values = r;
    return engine::Edit(engine::edits::SetPageBoxes{{page}, box, static_cast<std::uint8_t>(organize::PageBoxKind::CropBox)});
}

}  // namespace

std::array<double, 4> crop_rect_in_pdf(const CropPage& page, const Rect& selection) {
    const auto to_pdf = [&](Vec2 screen) {
        const Vec2 units = canvas::screen_to_page_point(page.drawn, screen);
        return page.geometry ? page.geometry->view_to_pdf(units.x, units.y) : std::pair{units.x, units.y};
    };
    const auto [ax, ay] = to_pdf(selection.min);
    const auto [bx, by] = to_pdf(selection.max);
    return {std::min<double>(ax, bx), std::min<double>(ay, by), std::max<double>(ax, bx), std::max<double>(ay, by)};
}

CropFrame crop_page_step(CropDrag& drag, std::optional<edits::QueuedEdit>& pending, const CropPage& page,
                         const CropPointer& pointer, bool allowed) {
    CropFrame frame;
    const Rect& slot = page.drawn.rect;
    const bool hovered = pointer.hover && inside(slot, *pointer.hover);
    if (hovered) frame.cursor = allowed ? CropCursor::Crosshair : CropCursor::NotAllowed;
    if (!allowed) return frame;
    if (pointer.drag_started && pointer.press_origin && inside(slot, *pointer.press_origin))
        drag = {true, page.index, *pointer.press_origin};
    if (drag.active && drag.page == page.index && pointer.hover) {
        const Vec2 c = clamped(slot, *pointer.hover);
        const Rect selection{{std::min(drag.start.x, c.x), std::min(drag.start.y, c.y)},
                             {std::max(drag.start.x, c.x), std::max(drag.start.y, c.y)}};
        if (pointer.down) frame.selection = selection;
        if (pointer.drag_stopped) {
            drag.active = false;
            if (selection.width() >= kMinimumCrop && selection.height() >= kMinimumCrop) {
                edits::QueuedEdit queued;
                queued.edit = crop_edit(page.index, crop_rect_in_pdf(page, selection));
                pending = std::move(queued);
            }
        }
    }
    frame.open_dialog = pointer.double_clicked && hovered;
    return frame;
}

}  // namespace zantorel::gui::pagetools

#include "zantorel/gui/canvas/picked_image.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/engine/image_hits.hpp"

namespace zantorel::gui::canvas {

std::array<float, 2> pointer_on_pdf_page(const DrawnPage& drawn, const PageGeometry& page, Vec2 pointer) {
    const float u = (pointer.x - drawn.rect.min.x) / std::max(drawn.rect.max.x - drawn.rect.min.x, 0.001f);
    const float v = (pointer.y - drawn.rect.min.y) / std::max(drawn.rect.max.y - drawn.rect.min.y, 0.001f);
    const Fraction f = unrotate_fraction(drawn.rotation, {u, v});
    const auto [x, y] = page.view_to_pdf(f.u * drawn.width, f.v * drawn.height);
    return {x, y};
}

void pick_image_at_pointer(const PageAreaResponse& area, const DrawnPage& drawn, std::size_t page,
                           std::span<const PageGeometry> pages, const engine::OpenDocument& document,
                           std::optional<Vec2> pointer, PickedImage& picked) {
    if (!pointer || !drawn.rect.contains(*pointer)) return;
    if (area.drag_started || area.double_clicked || area.triple_clicked) {
        picked.picked = false;
        return;
    }
    if (!area.clicked || page >= pages.size()) return;
    const auto [x, y] = pointer_on_pdf_page(drawn, pages[page], *pointer);
    const std::optional<std::size_t> hit = engine::image_at(document, page, x, y);
    const std::vector<edit::ImagePlacement> images = hit ? document.page_images(page) : std::vector<edit::ImagePlacement>{};
    if (hit && *hit < images.size()) {
        const geom::Rect& box = images[*hit].bounds;
        picked = PickedImage{true, {box.x0, box.y0, box.x1, box.y1}, page, *hit};
    } else {
        picked.picked = false;
        picked.page = page;
    }
}

std::optional<Rect> picked_image_frame(const DrawnPage& drawn, std::size_t page, std::span<const PageGeometry> pages,
                                       const PickedImage& picked) {
    if (!picked.picked || picked.page != page || page >= pages.size()) return std::nullopt;
    if (!std::all_of(picked.rect.begin(), picked.rect.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    const std::array<float, 4> rect{static_cast<float>(picked.rect[0]), static_cast<float>(picked.rect[1]),
                                    static_cast<float>(picked.rect[2]), static_cast<float>(picked.rect[3])};
    return page_rect_to_screen(drawn.rect, drawn.rotation, pages, page, rect);
}

}  // namespace zantorel::gui::canvas

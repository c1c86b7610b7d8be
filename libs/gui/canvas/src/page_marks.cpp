#include "zantorel/gui/canvas/page_marks.hpp"

namespace zantorel::gui::canvas {
namespace {

// The wash's opacity: the page stays readable under it.
constexpr std::uint8_t kWashAlpha = 56;

std::uint8_t premultiplied(std::uint8_t c) { return static_cast<std::uint8_t>(c * kWashAlpha / 255); }

}  // namespace

std::vector<MarkPaint> page_mark_paints(std::span<const PageMark> marks, std::size_t page,
                                        std::span<const PageGeometry> pages, const DrawnPage& drawn) {
    std::vector<MarkPaint> out;
    if (page >= pages.size()) return out;
    for (const PageMark& mark : marks) {
        if (mark.page != page) continue;
        const Rect r = page_rect_to_screen(drawn.rect, drawn.rotation, pages, page, {mark.x0, mark.y0, mark.x1, mark.y1});
        const Color32 outline{mark.colour.r, mark.colour.g, mark.colour.b, 255};
        out.push_back({r, {premultiplied(mark.colour.r), premultiplied(mark.colour.g), premultiplied(mark.colour.b),
                           kWashAlpha},
                       outline});
    }
    return out;
}

}  // namespace zantorel::gui::canvas

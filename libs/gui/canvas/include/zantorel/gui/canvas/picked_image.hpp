// A picture picked on the page with a click of the default tool: which one, and the
// frame drawn around it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/page_pointer.hpp"

namespace zantorel::gui::canvas {

struct PickedImage {
    bool picked = false;
    std::array<double, 4> rect{};  // the image's box in PDF user space, as the engine lists it
    std::size_t page = 0;
    std::size_t image = 0;         // in the page's image list
    friend bool operator==(const PickedImage&, const PickedImage&) = default;
};

// The point of the drawn page under the pointer in PDF user space: the screen point as
// fractions of the page rectangle (a degenerate side counts as 0.001 wide), the view
// rotation undone, then the page's own mapping.
std::array<float, 2> pointer_on_pdf_page(const DrawnPage& drawn, const PageGeometry& page, Vec2 pointer);

// What the pointer did to the pick over one drawn page: a drag, double or triple click
// inside the page drops it; a click inside picks the topmost picture under the pointer,
// or drops the pick when there is none. Anything else leaves it.
void pick_image_at_pointer(const PageAreaResponse& area, const DrawnPage& drawn, std::size_t page,
                           std::span<const PageGeometry> pages, const engine::OpenDocument& document,
                           std::optional<Vec2> pointer, PickedImage& picked);

// The screen rectangle of the picked image when this page shows it; none otherwise, and
// for a box that is not finite.
std::optional<Rect> picked_image_frame(const DrawnPage& drawn, std::size_t page, std::span<const PageGeometry> pages,
                                       const PickedImage& picked);
inline constexpr Color32 kPickedImageFill{58, 123, 240, 50};
inline constexpr Color32 kPickedImageStroke{58, 123, 240, 255};
inline constexpr float kPickedImageStrokeWidth = 2;

}  // namespace zantorel::gui::canvas

// How a tab's page marks are painted over a page: a light wash of the mark's colour
// with an outline in the colour itself, on the page as it is drawn (zoom and rotation
// applied).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

struct MarkPaint {
    Rect rect;        // on the screen
    Color32 fill;     // premultiplied, light
    Color32 outline;  // the mark's colour, opaque
};

// The paints of the marks on `page`, in list order.
std::vector<MarkPaint> page_mark_paints(std::span<const PageMark> marks, std::size_t page,
                                        std::span<const PageGeometry> pages, const DrawnPage& drawn);

}  // namespace zantorel::gui::canvas

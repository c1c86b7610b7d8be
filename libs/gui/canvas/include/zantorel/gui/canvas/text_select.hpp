// Selecting page text with the pointer, straight on the drawn page against the page's
// extracted text: press and drag in reading order, a rectangle (column) with Alt or the
// Column select tool, word, line and page by repeated clicks, and Shift-click extension.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/page_pointer.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

// How the active tool takes part in selecting text.
struct TextSelectMode {
    bool enabled = false;      // Select (outside form preparation), text markup, Redact marking, Column select
    bool select_tool = false;  // the Select tool itself: three and four clicks select the line and the page
    bool column_tool = false;  // Column select: rectangles without Alt
};

// What the text selection of one page asks of the frame.
struct TextSelectOutcome {
    std::optional<PointerShape> shape;
};

// Runs the selection's interaction on one drawn page: `links` are the screen rectangles
// of the page's links, `consumed` whether a tool before it took the pointer.
TextSelectOutcome select_text_on_page(PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                                      const PageText& text, const PageAreaResponse& area,
                                      const PagePointer& pointer, std::span<const Rect> links,
                                      const TextSelectMode& mode, bool consumed);

// The selection's rectangles on `page` on screen, and whether its outline is drawn too
// (a rectangle being dragged).
struct SelectionPaint {
    std::vector<Rect> fills;
    std::optional<Rect> outline;
};
SelectionPaint selection_paint(const PageToolRecord& tools, std::size_t page, const DrawnPage& drawn,
                               const PageText& text);

inline constexpr Color32 kSelectionFill{16, 34, 66, 70};  // (58, 123, 240) at alpha 70
inline constexpr Color32 kSelectionOutline = Color32::rgb(58, 123, 240);

}  // namespace zantorel::gui::canvas

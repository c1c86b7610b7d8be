// Where the page drawing puts a page on screen and which page becomes the current one.
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

#include "zantorel/gui/canvas/layout.hpp"

namespace zantorel::gui::canvas {

// How far beyond the visible part pages are still drawn and asked for, in points.
inline constexpr float kDrawMargin = 400;

// The page-number field "page-input": the text field labelled `kPageInputLabel` made
// inside the id scope `page_input_scope()`. While it has the keyboard focus the page
// view leaves its text alone.
inline constexpr const char* kPageInputLabel = "##page-input";
WidgetId page_input_scope();
WidgetId page_input_id();

// The screen rectangle of the page whose layout rectangle is `rect`, for scroll content
// whose top-left corner is at `origin` on screen and which begins at the layout's y of
// `content_top`. The top-left corner lands on a device pixel; the size stays.
Rect place_page(const ContentRect& rect, ContentPoint origin, double content_top, float pixels_per_point);

// Whether two rectangles meet, edges included.
bool rects_meet(const Rect& a, const Rect& b);

// Picks the current page among the pages drawn in one frame: the most visible page,
// an earlier one winning near-ties, unless the current page is about as visible or
// wholly visible.
class CurrentPageChooser {
public:
    explicit CurrentPageChooser(std::size_t current) : current_(current) {}
    // A drawn page and the visible part of the view, both on screen.
    void add(std::size_t page, const Rect& rect, const Rect& viewport);
    std::size_t chosen() const;

private:
    std::size_t current_;
    std::optional<std::size_t> best_;
    float best_height_ = -1;
    float current_visible_ = -1;
    float current_height_ = INFINITY;
};

}  // namespace zantorel::gui::canvas

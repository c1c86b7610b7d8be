// Page placement on screen and the choice of the current page.
#include "zantorel/gui/canvas/placement.hpp"

#include <algorithm>
#include <cmath>

namespace zantorel::gui::canvas {

namespace {

// Pages this close in visible height count as equally visible.
constexpr float kVisibleTie = 0.5f;

double snap(double c, double pixels_per_point) { return std::round(c * pixels_per_point) / pixels_per_point; }

}  // namespace

WidgetId page_input_scope() { return id_of("page-input"); }

WidgetId page_input_id() { return salted(page_input_scope(), kPageInputLabel); }

Rect place_page(const ContentRect& rect, ContentPoint origin, double content_top, float pixels_per_point) {
    const double ppp = pixels_per_point > 0 && std::isfinite(pixels_per_point) ? pixels_per_point : 1.0;
    const double x = snap(origin.x + rect.left, ppp);
    const double y = snap(origin.y + rect.top - content_top, ppp);
    return {{static_cast<float>(x), static_cast<float>(y)},
            {static_cast<float>(x + rect.width()), static_cast<float>(y + rect.height())}};
}

bool rects_meet(const Rect& a, const Rect& b) {
    return a.min.y <= b.max.y && a.min.x <= b.max.x && b.min.y <= a.max.y && b.min.x <= a.max.x;
}

void CurrentPageChooser::add(std::size_t page, const Rect& rect, const Rect& viewport) {
    const float visible = std::min(rect.max.y, viewport.max.y) - std::max(rect.min.y, viewport.min.y);
    if (visible > best_height_ + kVisibleTie) {
        best_ = page;
        best_height_ = visible;
    }
    if (page == current_) {
        current_visible_ = visible;
        current_height_ = rect.max.y - rect.min.y;
    }
}

std::size_t CurrentPageChooser::chosen() const {
    if (!best_) return current_;
    if (current_visible_ >= best_height_ - kVisibleTie || current_visible_ >= current_height_ - kVisibleTie)
        return current_;
    return *best_;
}

}  // namespace zantorel::gui::canvas

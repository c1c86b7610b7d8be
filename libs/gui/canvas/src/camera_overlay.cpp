#include "zantorel/gui/canvas/camera_overlay.hpp"

namespace zantorel::gui::canvas {

namespace {

std::array<Vec2, 4> page_corners(const Rect& r) {
    return {Vec2{r.min.x, r.min.y}, Vec2{r.max.x, r.min.y}, Vec2{r.max.x, r.max.y}, Vec2{r.min.x, r.max.y}};
}

float squared(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

}  // namespace

std::size_t nearest_page_corner(const Rect& page, Vec2 first) {
    const std::array<Vec2, 4> p = page_corners(page);
    std::size_t best = 0;
    for (std::size_t i = 1; i < p.size(); ++i)
        if (squared(p[i], first) < squared(p[best], first)) best = i;
    return best;
}

std::array<std::array<Vec2, 4>, 4> camera_dimming_bands(const DrawnPage& drawn, const CameraCorners& corners) {
    std::array<Vec2, 4> q{};
    for (std::size_t i = 0; i < q.size(); ++i) q[i] = camera_corner_on_screen(drawn, corners[i]);
    const std::array<Vec2, 4> p = page_corners(drawn.rect);
    const std::size_t k = nearest_page_corner(drawn.rect, q[0]);
    std::array<std::array<Vec2, 4>, 4> bands{};
    for (std::size_t i = 0; i < 4; ++i) bands[i] = {q[i], q[(i + 1) % 4], p[(i + k + 1) % 4], p[(i + k) % 4]};
    return bands;
}

}  // namespace zantorel::gui::canvas

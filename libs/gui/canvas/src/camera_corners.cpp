#include "zantorel/gui/canvas/camera_corners.hpp"

#include <algorithm>
#include <cmath>

namespace zantorel::gui::canvas {

namespace {

float squared(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

constexpr float kGrabSquared = kCameraCornerGrabRadius * kCameraCornerGrabRadius;

}  // namespace

Vec2 camera_corner_on_screen(const DrawnPage& page, Vec2 corner) {
    const float w = std::max(page.width, 0.001f);
    const float h = std::max(page.height, 0.001f);
    return page_point_to_screen(page, {corner.x / w, corner.y / h});
}

std::optional<std::size_t> first_camera_corner_within(const DrawnPage& page, const CameraCorners& corners,
                                                      Vec2 pointer, std::size_t first, std::size_t last) {
    last = std::min(last, corners.size());
    for (std::size_t i = first; i < last; ++i)
        if (squared(camera_corner_on_screen(page, corners[i]), pointer) <= kGrabSquared) return i;
    return std::nullopt;
}

std::optional<std::size_t> pick_camera_corner(const DrawnPage& page, const CameraCorners& corners, Vec2 pointer,
                                              std::size_t first, std::size_t last) {
    const std::optional<std::size_t> found = first_camera_corner_within(page, corners, pointer, first, last);
    if (!found) return std::nullopt;
    last = std::min(last, corners.size());
    std::size_t best = *found;
    float best_distance = squared(camera_corner_on_screen(page, corners[best]), pointer);
    for (std::size_t i = best + 1; i < last; ++i) {
        const float d = squared(camera_corner_on_screen(page, corners[i]), pointer);
        if (d <= kGrabSquared && d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

std::strong_ordering corner_distance_order(Vec2 a, Vec2 b, Vec2 point) {
    return std::strong_order(squared(a, point), squared(b, point));
}

}  // namespace zantorel::gui::canvas

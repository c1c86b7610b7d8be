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
constexpr float kDefaultInset = 0.05f;

bool inside(const Rect& r, Vec2 p) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }

CameraCapture placed_on(const DrawnPage& drawn, std::size_t page) {
    CameraCapture capture;
    capture.page = page;
    capture.corners = default_camera_corners(drawn.width, drawn.height);
    return capture;
}

// The pointer turned into page points and kept on the page.
Vec2 dragged_point(const DrawnPage& drawn, Vec2 pointer) {
    const Vec2 point = screen_to_page_point(drawn, pointer);
    return {std::clamp(point.x, 0.0f, std::max(drawn.width, 0.0f)), std::clamp(point.y, 0.0f, std::max(drawn.height, 0.0f))};
}

}  // namespace

CameraCorners default_camera_corners(float width, float height) {
    const float dx = kDefaultInset * width;
    const float dy = kDefaultInset * height;
    return {Vec2{dx, dy}, Vec2{width - dx, dy}, Vec2{width - dx, height - dy}, Vec2{dx, height - dy}};
}

std::optional<PointerShape> camera_corner_handles(const PageAreaResponse& area, const PagePointer& pointer,
                                                  const DrawnPage& drawn, std::size_t page, std::size_t current_page,
                                                  std::optional<CameraCapture>& capture, bool has_result,
                                                  bool editable) {
    const bool over_page = pointer.position && inside(drawn.rect, *pointer.position);
    if (!editable) return over_page ? std::optional(PointerShape::NotAllowed) : std::nullopt;
    if (has_result) return std::nullopt;
    if (!capture && page == current_page) capture = placed_on(drawn, page);
    const bool pressed_here = (area.clicked || area.drag_started) && over_page;
    if (pressed_here && (!capture || capture->page != page)) capture = placed_on(drawn, page);
    if (!capture || capture->page != page) return std::nullopt;
    if (area.drag_started && over_page) {
        const Vec2 press = pointer.press_origin.value_or(*pointer.position);
        const std::optional<std::size_t> grabbed = pick_camera_corner(drawn, capture->corners, press);
        capture->dragging = grabbed ? CameraDrag::Dragging : CameraDrag::Placed;
        if (grabbed) capture->dragged_corner = *grabbed;
    }
    if (capture->dragging == CameraDrag::Dragging) {
        if (pointer.position) capture->corners[capture->dragged_corner % 4] = dragged_point(drawn, *pointer.position);
        if (area.drag_stopped || !(area.dragged || area.drag_started)) {
            capture->dragging = CameraDrag::Placed;
            return std::nullopt;
        }
        return PointerShape::Grabbing;
    }
    if (pointer.position && first_camera_corner_within(drawn, capture->corners, *pointer.position))
        return PointerShape::OpenHand;
    return std::nullopt;
}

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

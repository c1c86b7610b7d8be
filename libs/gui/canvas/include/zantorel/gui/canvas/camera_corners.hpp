// The four paper corners of a photographed page as handles on the drawn page: where
// each is shown on screen and which one the pointer grabs. Corners are in points of
// the unrotated page, from its top-left corner, y downwards. Pure.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <optional>

#include "zantorel/gui/canvas/mapping.hpp"

namespace zantorel::gui::canvas {

using CameraCorners = std::array<Vec2, 4>;

// How far from a corner's handle the pointer still grabs it, in screen points.
inline constexpr float kCameraCornerGrabRadius = 12;

// The corner's place on screen inside the drawn page (its size taken as at least
// 0.001 points each way).
Vec2 camera_corner_on_screen(const DrawnPage& page, Vec2 corner);

// The corners with index in [first, last) (clamped to 0..4): the first whose handle
// lies within the grab radius of the pointer.
std::optional<std::size_t> first_camera_corner_within(const DrawnPage& page, const CameraCorners& corners,
                                                      Vec2 pointer, std::size_t first = 0, std::size_t last = 4);

// The corner handle under the pointer: the nearest within the grab radius, the lower
// index on equal distances.
std::optional<std::size_t> pick_camera_corner(const DrawnPage& page, const CameraCorners& corners, Vec2 pointer,
                                              std::size_t first = 0, std::size_t last = 4);

// The two corners ordered by their squared distance to the point (page units), in
// the total order of floating-point values.
std::strong_ordering corner_distance_order(Vec2 a, Vec2 b, Vec2 point);

}  // namespace zantorel::gui::canvas

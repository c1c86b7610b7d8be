// The four paper corners of a photographed page as handles on the drawn page: where
// each is shown on screen and which one the pointer grabs. Corners are in points of
// the unrotated page, from its top-left corner, y downwards. Pure.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/page_pointer.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"

namespace zantorel::gui::canvas {

using CameraCorners = std::array<Vec2, 4>;

// Whether a corner of the photographed page is being dragged.
enum class CameraDrag : std::uint32_t { Placed = 0, Dragging = 1 };

// The photographed page being framed: its page and the paper's corners the user placed
// (top-left, top-right, bottom-right, bottom-left).
struct CameraCapture {
    CameraDrag dragging = CameraDrag::Placed;
    std::size_t dragged_corner = 0;
    std::size_t page = 0;
    CameraCorners corners{};
    // While the framed photo is being enhanced beside the frame.
    bool enhancing = false;
    friend bool operator==(const CameraCapture&, const CameraCapture&) = default;
};

// The colour treatments of an enhanced photo, in the camera bar's order.
enum class CameraMode : std::uint8_t { Original = 0, Colour = 1, Greyscale = 2, BlackAndWhite = 3 };

// The record of an enhanced camera photo: the undoable steps that make up the result
// (the enhancement and one per rotation), the document revision after the last, and the
// treatment chosen in the bar beside the one the result was made with.
struct CameraResult {
    std::array<std::pair<double, double>, 4> corners{};
    std::uint64_t page = 0;
    std::int64_t rotation = 0;
    std::uint64_t steps = 1;
    std::uint8_t chosen_mode = 1, chosen_strength = 50;
    std::uint8_t applied_mode = 1, applied_strength = 50;
    std::uint64_t revision = 0;
    // While the photo is being made again with the chosen treatment beside the frame.
    bool remaking = false;
};

// The corners placed 5 % of the page's size inside each edge.
CameraCorners default_camera_corners(float width, float height);

// The corner handles on drawn page `page` for one frame: places, grabs, drags (clamped to
// the page) and lets go of the corners in `capture`. `current_page` is the tab's; with a
// result the corners are fixed. The pointer shape to show, if any.
std::optional<PointerShape> camera_corner_handles(const PageAreaResponse& area, const PagePointer& pointer,
                                                  const DrawnPage& drawn, std::size_t page, std::size_t current_page,
                                                  std::optional<CameraCapture>& capture, bool has_result,
                                                  bool editable);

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

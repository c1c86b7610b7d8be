// The dimmed band between a drawn page's edges and the camera tool's four corners: four
// quadrilaterals, each a corner edge paired with the page edge nearest to it. Pure.
#pragma once

#include <array>
#include <cstddef>

#include "zantorel/gui/canvas/camera_corners.hpp"

namespace zantorel::gui::canvas {

// The page corner (top left, top right, bottom right, bottom left) nearest to the first
// quadrilateral corner; the lower index on a tie.
std::size_t nearest_page_corner(const Rect& page, Vec2 first);
// Band i runs Q(i), Q(i+1), P(i+k+1), P(i+k), with Q the corners on screen, P the page
// rectangle's corners and k the nearest page corner to Q(0); each is drawn as the
// triangles (0, 1, 2) and (0, 2, 3).
std::array<std::array<Vec2, 4>, 4> camera_dimming_bands(const DrawnPage& drawn, const CameraCorners& corners);

}  // namespace zantorel::gui::canvas

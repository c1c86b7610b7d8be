// Where a page's visible area lies in PDF space and how it is shown: the
// mappings between PDF user space and the displayed (rotated) page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zantorel::render {

struct PageGeometry {
    std::string label;
    std::array<float, 4> page_box{};  // x0, y0, x1, y1 in PDF user space
    std::array<float, 2> size{};      // displayed width, height in points
    std::uint16_t rotation = 0;       // 0, 90, 180, 270; anything else acts as 0

    std::pair<float, float> pdf_to_view(float x, float y) const;
    std::pair<float, float> view_to_pdf(float vx, float vy) const;
    // top-left, top-right, bottom-left, bottom-right of the rectangle as drawn.
    std::array<std::pair<double, double>, 4> view_rect_to_pdf_corners(float vx0, float vy0, float vx1,
                                                                        float vy1) const;
    std::array<float, 4> view_rect_to_pdf(float vx0, float vy0, float vx1, float vy1) const;
    // The corners of a quadrilateral mapped one by one, in the same order: from PDF space to
    // the displayed page, and back.
    std::array<std::pair<float, float>, 4> quad_pdf_to_view(const std::array<std::pair<double, double>, 4>& quad) const;
    std::array<std::pair<double, double>, 4> quad_view_to_pdf(const std::array<std::pair<float, float>, 4>& quad) const;
    std::pair<std::optional<float>, std::optional<float>> destination_fractions(std::optional<float> left,
                                                                                std::optional<float> top,
                                                                                std::uint16_t extra_rotation) const;
};

}  // namespace zantorel::render

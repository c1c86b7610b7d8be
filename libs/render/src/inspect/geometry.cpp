#include "zantorel/render/geometry.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/nan_order.hpp"

namespace zantorel::render {

namespace {

float floor_extent(float d) { return (d >= 0.001f) ? d : 0.001f; }  // NaN takes the floor too

std::pair<float, float> rotate(std::uint16_t rotation, float u, float v) {
    switch (rotation) {
        case 90: return {1.0f - v, u};
        case 180: return {1.0f - u, 1.0f - v};
        case 270: return {v, 1.0f - u};
        default: return {u, v};
    }
}

std::pair<float, float> unrotate(std::uint16_t rotation, float a, float b) {
    switch (rotation) {
        case 90: return {b, 1.0f - a};
        case 180: return {1.0f - a, 1.0f - b};
        case 270: return {1.0f - b, a};
        default: return {a, b};
    }
}

using base::max_ignoring_nan;
using base::min_ignoring_nan;

}  // namespace

std::pair<float, float> PageGeometry::pdf_to_view(float x, float y) const {
    auto [x0, y0, x1, y1] = page_box;
    float u = (x - x0) / floor_extent(x1 - x0);
    float v = (y1 - y) / floor_extent(y1 - y0);
    auto [a, b] = rotate(rotation, u, v);
    return {a * size[0], b * size[1]};
}

std::pair<float, float> PageGeometry::view_to_pdf(float vx, float vy) const {
    auto [x0, y0, x1, y1] = page_box;
    float a = vx / floor_extent(size[0]);
    float b = vy / floor_extent(size[1]);
    auto [u, v] = unrotate(rotation, a, b);
    return {x0 + (x1 - x0) * u, y1 - (y1 - y0) * v};
}

std::array<std::pair<double, double>, 4> PageGeometry::view_rect_to_pdf_corners(float vx0, float vy0, float vx1,
                                                                                  float vy1) const {
    auto widen = [](std::pair<float, float> p) {
        return std::pair<double, double>(static_cast<double>(p.first), static_cast<double>(p.second));
    };
    return {widen(view_to_pdf(vx0, vy0)), widen(view_to_pdf(vx1, vy0)), widen(view_to_pdf(vx0, vy1)),
            widen(view_to_pdf(vx1, vy1))};
}

std::array<float, 4> PageGeometry::view_rect_to_pdf(float vx0, float vy0, float vx1, float vy1) const {
    auto [ax, ay] = view_to_pdf(vx0, vy0);
    auto [bx, by] = view_to_pdf(vx1, vy1);
    return {min_ignoring_nan(ax, bx), min_ignoring_nan(ay, by), max_ignoring_nan(ax, bx), max_ignoring_nan(ay, by)};
}

std::array<std::pair<float, float>, 4> PageGeometry::quad_pdf_to_view(
    const std::array<std::pair<double, double>, 4>& quad) const {
    std::array<std::pair<float, float>, 4> out;
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = pdf_to_view(static_cast<float>(quad[i].first), static_cast<float>(quad[i].second));
    return out;
}

std::array<std::pair<double, double>, 4> PageGeometry::quad_view_to_pdf(
    const std::array<std::pair<float, float>, 4>& quad) const {
    std::array<std::pair<double, double>, 4> out;
    for (std::size_t i = 0; i < 4; ++i) {
        auto [x, y] = view_to_pdf(quad[i].first, quad[i].second);
        out[i] = {static_cast<double>(x), static_cast<double>(y)};
    }
    return out;
}

std::pair<std::optional<float>, std::optional<float>> PageGeometry::destination_fractions(
    std::optional<float> left, std::optional<float> top, std::uint16_t extra_rotation) const {
    auto [x0, y0, x1, y1] = page_box;
    auto fraction = [](float f) -> std::optional<float> {
        if (!std::isfinite(f)) return std::nullopt;
        return std::clamp(f, 0.0f, 1.0f);
    };
    std::optional<float> u, v;
    if (left) u = fraction((*left - x0) / floor_extent(x1 - x0));
    if (top) v = fraction((y1 - *top) / floor_extent(y1 - y0));
    unsigned effective = (static_cast<unsigned>(extra_rotation) + rotation) % 360;
    auto one_minus = [](std::optional<float> f) -> std::optional<float> {
        if (!f) return std::nullopt;
        return 1.0f - *f;
    };
    switch (effective) {
        case 90: return {one_minus(v), u};
        case 180: return {one_minus(u), one_minus(v)};
        case 270: return {v, one_minus(u)};
        default: return {u, v};
    }
}

}  // namespace zantorel::render

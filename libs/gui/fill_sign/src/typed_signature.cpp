#include "zantorel/gui/fill_sign/typed_signature.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/fonts/outlines.hpp"

namespace zantorel::gui::fill_sign {

namespace {

struct Box {
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    bool empty() const { return !(min_x <= max_x); }
};

Box box_of(const fonts::OutlinePaths& outline) {
    Box box;
    for (const fonts::OutlineContour& path : outline.paths)
        for (const fonts::OutlinePoint& p : path) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            box.min_x = std::min(box.min_x, p.x), box.max_x = std::max(box.max_x, p.x);
            box.min_y = std::min(box.min_y, p.y), box.max_y = std::max(box.max_y, p.y);
        }
    return box;
}

// Fills row `row` between each pair of crossings of the line through its middle.
void fill_row(std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t row,
              const std::vector<std::vector<fonts::OutlinePoint>>& contours, std::vector<double>& crossings) {
    const double line = row + 0.5;
    crossings.clear();
    for (const auto& contour : contours)
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const fonts::OutlinePoint a = contour[i], b = contour[(i + 1) % contour.size()];
            if ((a.y <= line) == (b.y <= line)) continue;
            crossings.push_back(a.x + (line - a.y) * (b.x - a.x) / (b.y - a.y));
        }
    std::sort(crossings.begin(), crossings.end());
    const double w = width;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const auto from = static_cast<std::size_t>(std::clamp(std::round(crossings[i]), 0.0, w));
        const auto to = static_cast<std::size_t>(std::clamp(std::round(crossings[i + 1]), 0.0, w));
        for (std::size_t x = from; x < to; ++x) {
            std::uint8_t* px = &rgba[(static_cast<std::size_t>(row) * width + x) * 4];
            px[0] = px[1] = px[2] = 0;
            px[3] = 255;
        }
    }
}

}  // namespace

std::vector<std::uint8_t> render_typed_signature(std::string_view text, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    const fonts::OutlinePaths outline = fonts::outline_text(text);
    const Box box = box_of(outline);
    if (box.empty() || width == 0 || height == 0) return rgba;
    const double w = box.max_x - box.min_x, h = box.max_y - box.min_y;
    const double scale = std::min(0.95 * width / std::max(w, 0.01), 0.9 * height / std::max(h, 0.1));
    const double left = (width - scale * w) / 2, middle = (box.min_y + box.max_y) / 2;
    std::vector<std::vector<fonts::OutlinePoint>> contours;
    contours.reserve(outline.paths.size());
    for (const fonts::OutlineContour& path : outline.paths) {
        std::vector<fonts::OutlinePoint> placed;
        placed.reserve(path.size());
        for (const fonts::OutlinePoint& p : path)
            if (std::isfinite(p.x) && std::isfinite(p.y))
                placed.push_back({(p.x - box.min_x) * scale + left, height / 2.0 + scale * (middle - p.y)});
        if (placed.size() >= 2) contours.push_back(std::move(placed));
    }
    std::vector<double> crossings;
    for (std::uint32_t row = 0; row < height; ++row) fill_row(rgba, width, row, contours, crossings);
    return rgba;
}

}  // namespace zantorel::gui::fill_sign

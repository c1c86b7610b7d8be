#include "zantorel/gui/canvas/mapping.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/content/page.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr Color32 kOpaqueWhite{255, 255, 255, 255};

// The rectangle spanned by two corners; a NaN coordinate yields the other one.
Rect bounding(Vec2 a, Vec2 b) {
    return {{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}};
}

Vec2 place(const Rect& drawn, Fraction f) {
    return {drawn.min.x + f.u * (drawn.max.x - drawn.min.x), drawn.min.y + f.v * (drawn.max.y - drawn.min.y)};
}

}  // namespace

Fraction rotate_fraction(std::uint16_t rotation, Fraction f) {
    switch (rotation) {
        case 90: return {1.0f - f.v, f.u};
        case 180: return {1.0f - f.u, 1.0f - f.v};
        case 270: return {f.v, 1.0f - f.u};
        default: return f;
    }
}

Fraction unrotate_fraction(std::uint16_t rotation, Fraction f) {
    switch (rotation) {
        case 90: return rotate_fraction(270, f);
        case 180: return rotate_fraction(180, f);
        case 270: return rotate_fraction(90, f);
        default: return f;
    }
}

Rect page_rect_to_screen(const Rect& drawn, std::uint16_t view_rotation, std::span<const PageGeometry> pages,
                         std::size_t page, std::array<float, 4> pdf_rect) {
    const PageGeometry& g = pages[page];
    const auto [bx0, by0, bx1, by1] = g.page_box;
    const float w = std::max(bx1 - bx0, 1.0f);
    const float h = std::max(by1 - by0, 1.0f);
    auto corner = [&](float x, float y) {
        Fraction f{(x - bx0) / w, (by1 - y) / h};
        return place(drawn, rotate_fraction(view_rotation, rotate_fraction(g.rotation, f)));
    };
    return bounding(corner(pdf_rect[0], pdf_rect[1]), corner(pdf_rect[2], pdf_rect[3]));
}

Vec2 screen_to_page_point(const DrawnPage& page, Vec2 screen) {
    const float w = std::max(page.rect.max.x - page.rect.min.x, 0.001f);
    const float h = std::max(page.rect.max.y - page.rect.min.y, 0.001f);
    const Fraction f = unrotate_fraction(page.rotation, {(screen.x - page.rect.min.x) / w, (screen.y - page.rect.min.y) / h});
    return {f.u * page.width, f.v * page.height};
}

Vec2 page_point_to_screen(const DrawnPage& page, Fraction f) {
    return place(page.rect, rotate_fraction(page.rotation, f));
}

Rect page_units_rect_to_screen(const DrawnPage& page, std::array<float, 4> r) {
    auto corner = [&](float x, float y) { return page_point_to_screen(page, {x / page.width, y / page.height}); };
    return bounding(corner(r[0], r[1]), corner(r[2], r[3]));
}

std::vector<std::pair<float, float>> points_to_pdf(std::span<const std::pair<double, double>> points,
                                                   std::size_t page, std::span<const PageGeometry> pages) {
    std::vector<std::pair<float, float>> out;
    out.reserve(points.size());
    for (const auto& [x, y] : points)
        out.push_back(pages[page].view_to_pdf(static_cast<float>(x), static_cast<float>(y)));
    return out;
}

TexturedQuad rotated_texture_quad(const DrawnPage& page, float l, float t, float r, float b) {
    const std::array<Fraction, 4> corners{{{l, t}, {r, t}, {r, b}, {l, b}}};
    const std::array<Vec2, 4> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    TexturedQuad quad;
    for (std::size_t i = 0; i < 4; ++i) quad[i] = {page_point_to_screen(page, corners[i]), uvs[i], kOpaqueWhite};
    return quad;
}

TexturedQuad placed_image_quad(const DrawnPage& page, const PageGeometry& geometry, std::array<double, 4> rect,
                               int rotation, Color32 tint) {
    const int turn = ((rotation % 360) + 360) % 360;
    double width = rect[2] - rect[0];
    double height = rect[3] - rect[1];
    if (turn % 180 != 0) std::swap(width, height);
    const geom::Matrix placement = content::page_rotation_matrix(turn, geom::Rect{rect[0], rect[1], rect[2], rect[3]});
    const std::array<Vec2, 4> uvs{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    TexturedQuad quad;
    for (std::size_t i = 0; i < 4; ++i) {
        const geom::Point p = placement.transform_point(uvs[i].x * width, (1.0 - uvs[i].y) * height);
        const auto [vx, vy] = geometry.pdf_to_view(static_cast<float>(p.x), static_cast<float>(p.y));
        quad[i] = {page_point_to_screen(page, {vx / page.width, vy / page.height}), uvs[i], tint};
    }
    return quad;
}

float distance_squared(const Rect& r, Vec2 p) {
    if (r.min.x > r.max.x || r.min.y > r.max.y) return std::numeric_limits<float>::infinity();
    const float dx = std::max({r.min.x - p.x, 0.0f, p.x - r.max.x});
    const float dy = std::max({r.min.y - p.y, 0.0f, p.y - r.max.y});
    return dx * dx + dy * dy;
}

std::optional<std::size_t> drop_insert_index(std::span<const CardRect> cards, Vec2 point) {
    const CardRect* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const CardRect& card : cards) {
        const float d = distance_squared(card.rect, point);
        if (!nearest || d < best) {
            nearest = &card;
            best = d;
        }
    }
    if (!nearest) return std::nullopt;
    const float middle = (nearest->rect.min.x + nearest->rect.max.x) / 2;
    return point.x < middle ? nearest->page : nearest->page + 1;
}

std::optional<std::string> widget_hover_text(const FieldWidgetRecord& widget) {
    if (widget.hidden || widget.no_view) return std::nullopt;
    std::string text = widget.alternate_text && !widget.alternate_text->empty() ? *widget.alternate_text : widget.name;
    if (widget.second_text && !widget.second_text->empty()) text += "\n" + *widget.second_text;
    return text;
}

}  // namespace zantorel::gui::canvas

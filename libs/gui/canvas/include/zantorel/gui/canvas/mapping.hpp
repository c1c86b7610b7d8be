// Between a page as drawn on screen, fractions of the page and PDF user space; the
// textured quads that paint rasters onto drawn pages; where a dropped page goes
// among page cards; and the hover text of form-field widgets. All pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/gui/input/types.hpp"
#include "zantorel/render/geometry.hpp"

namespace zantorel::gui::canvas {

using render::PageGeometry;

// A page as laid out on screen in one frame.
struct DrawnPage {
    Rect rect;              // screen rectangle
    float width = 0;        // the page's size in points before the view rotation
    float height = 0;
    std::uint16_t rotation = 0;  // view rotation: 0, 90, 180, 270
    friend bool operator==(const DrawnPage&, const DrawnPage&) = default;
};

// A point inside a page as fractions of its width and height, (0, 0) top-left.
struct Fraction {
    float u = 0;
    float v = 0;
    friend bool operator==(Fraction, Fraction) = default;
};
// The fraction after turning the page clockwise by `rotation` (other values than 90,
// 180 and 270 act as 0), and back.
Fraction rotate_fraction(std::uint16_t rotation, Fraction f);
Fraction unrotate_fraction(std::uint16_t rotation, Fraction f);

// A rectangle in PDF user space (x0, y0, x1, y1) on page `page` of `pages` to the screen,
// placed in `drawn` turned by `view_rotation`. The page index must be in range.
Rect page_rect_to_screen(const Rect& drawn, std::uint16_t view_rotation, std::span<const PageGeometry> pages,
                         std::size_t page, std::array<float, 4> pdf_rect);
// A screen point to page units (points of the page before the view rotation); not clamped.
Vec2 screen_to_page_point(const DrawnPage& page, Vec2 screen);
// Fractions of the page to the screen.
Vec2 page_point_to_screen(const DrawnPage& page, Fraction f);
// A rectangle in page units to the screen: the bounding rectangle of its two corners.
Rect page_units_rect_to_screen(const DrawnPage& page, std::array<float, 4> rect);
// Points in displayed-page units to PDF user space, in order.
std::vector<std::pair<float, float>> points_to_pdf(std::span<const std::pair<double, double>> points,
                                                   std::size_t page, std::span<const PageGeometry> pages);

// A textured quad: four corners with texture coordinates and a colour, painted as the
// triangles (0, 1, 2) and (0, 2, 3).
struct QuadVertex {
    Vec2 pos;
    Vec2 uv;
    Color32 color;
};
using TexturedQuad = std::array<QuadVertex, 4>;

// The part (l, t, r, b) of the page, in page fractions, textured with a whole texture.
TexturedQuad rotated_texture_quad(const DrawnPage& page, float l, float t, float r, float b);
// An image placed on the page at the PDF rectangle `rect`, turned by `rotation` (a
// multiple of 90), tinted with `tint`.
TexturedQuad placed_image_quad(const DrawnPage& page, const PageGeometry& geometry, std::array<double, 4> rect,
                               int rotation, Color32 tint);

// A page card of the organise grid and similar grids.
struct CardRect {
    std::size_t page = 0;
    Rect rect;
};
// Where pages dropped at `point` go: before the nearest card's page, or after it when
// the point lies right of the card's middle. None without cards.
std::optional<std::size_t> drop_insert_index(std::span<const CardRect> cards, Vec2 point);

// What the hover text of a form-field widget is made of.
struct FieldWidgetRecord {
    std::string name;
    std::optional<std::string> alternate_text;
    std::optional<std::string> second_text;
    // The two marks that keep a widget's hover text from showing.
    bool hidden = false;
    bool no_view = false;
};
std::optional<std::string> widget_hover_text(const FieldWidgetRecord& widget);

// Squared distance from a point to a rectangle: 0 inside, infinity for an inverted one.
float distance_squared(const Rect& rect, Vec2 point);

}  // namespace zantorel::gui::canvas

// Page mappings, textured quads, drop positions, hover texts and the gap marker.
#include <gtest/gtest.h>

#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas {
namespace {

PageGeometry geometry(std::array<float, 4> box, std::uint16_t rotation) {
    PageGeometry g;
    g.page_box = box;
    const float w = box[2] - box[0], h = box[3] - box[1];
    g.size = rotation % 180 ? std::array<float, 2>{h, w} : std::array<float, 2>{w, h};
    g.rotation = rotation;
    return g;
}

void expect_near(Vec2 got, Vec2 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
}

TEST(Fractions, RotationsAndTheirInverses) {
    const Fraction f{0.2f, 0.7f};
    EXPECT_EQ(rotate_fraction(90, f), (Fraction{0.3f, 0.2f}));
    EXPECT_EQ(rotate_fraction(180, {0.25f, 0.75f}), (Fraction{0.75f, 0.25f}));
    EXPECT_EQ(rotate_fraction(270, f), (Fraction{0.7f, 0.8f}));
    EXPECT_EQ(rotate_fraction(45, f), f);
    for (std::uint16_t r : {0, 90, 180, 270}) {
        const Fraction back = unrotate_fraction(r, rotate_fraction(r, f));
        EXPECT_NEAR(back.u, f.u, 1e-6);
        EXPECT_NEAR(back.v, f.v, 1e-6);
    }
}

TEST(Mapping, PdfRectanglesToTheScreen) {
    const std::vector<PageGeometry> pages{geometry({0, 0, 200, 100}, 0), geometry({0, 0, 0, 100}, 0),
                                          geometry({0, 0, 200, 100}, 90)};
    const Rect drawn{{10, 20}, {410, 220}};
    // The page's top-left corner, turned a quarter by the view, lies at the drawn top right.
    const Rect corner = page_rect_to_screen(drawn, 90, pages, 0, {0, 100, 0, 100});
    expect_near(corner.min, {410, 20});
    // Corners given the wrong way round give the same rectangle.
    const Rect a = page_rect_to_screen(drawn, 0, pages, 0, {50, 25, 150, 75});
    const Rect b = page_rect_to_screen(drawn, 0, pages, 0, {150, 75, 50, 25});
    EXPECT_EQ(a, b);
    expect_near(a.min, {110, 70});
    expect_near(a.max, {310, 170});
    // A page box of zero width maps through one point.
    const Rect thin = page_rect_to_screen(drawn, 0, pages, 1, {0.5f, 100, 0.5f, 100});
    expect_near(thin.min, {210, 20});
    // The page's own rotation and the view rotation add up; 45 counts as 0.
    const Rect turned = page_rect_to_screen(drawn, 270, pages, 2, {0, 100, 0, 100});
    expect_near(turned.min, {10, 20});
    EXPECT_EQ(page_rect_to_screen(drawn, 45, pages, 0, {50, 25, 150, 75}), a);
}

TEST(Mapping, ScreenAndPageUnits) {
    const DrawnPage page{{{10, 20}, {310, 420}}, 400, 300, 90};
    expect_near(screen_to_page_point(page, {310, 20}), {0, 0});     // drawn top right: page top left
    expect_near(screen_to_page_point(page, {10, 420}), {400, 300});
    expect_near(screen_to_page_point(page, {0, 20}), {0, 300 * (10.0f / 300 + 1)});  // outside: not clamped
    expect_near(page_point_to_screen(page, {0, 0}), {310, 20});
    const Rect r = page_units_rect_to_screen(page, {0, 0, 200, 150});
    expect_near(r.min, {160, 20});
    expect_near(r.max, {310, 220});
    // A drawn rectangle of zero width maps through 0.001.
    const DrawnPage flat{{{10, 20}, {10, 420}}, 400, 300, 0};
    expect_near(screen_to_page_point(flat, {10.001f, 20}), {(10.001f - 10.0f) / 0.001f * 400, 0});

    const std::vector<PageGeometry> pages{geometry({0, 0, 200, 100}, 0)};
    const std::vector<std::pair<double, double>> points{{0, 0}, {200, 100}};
    EXPECT_EQ(points_to_pdf(points, 0, pages), (std::vector<std::pair<float, float>>{{0, 100}, {200, 0}}));
}

TEST(Quads, RotatedTextureAndPlacedImage) {
    const DrawnPage page{{{0, 0}, {300, 400}}, 400, 300, 90};
    const TexturedQuad q = rotated_texture_quad(page, 0, 0, 1, 1);
    // The texture's top-left texel sits at the drawn top right under a quarter turn.
    expect_near(q[0].pos, {300, 0});
    EXPECT_EQ(q[0].uv, (Vec2{0, 0}));
    expect_near(q[1].pos, {300, 400});
    expect_near(q[2].pos, {0, 400});
    expect_near(q[3].pos, {0, 0});
    EXPECT_EQ(q[2].uv, (Vec2{1, 1}));
    EXPECT_EQ(q[0].color, (Color32{255, 255, 255, 255}));
    const TexturedQuad tile = rotated_texture_quad({{{0, 0}, {400, 300}}, 400, 300, 0}, 0.5f, 0, 1, 0.5f);
    expect_near(tile[0].pos, {200, 0});
    expect_near(tile[2].pos, {400, 150});

    // An image at (100, 50)-(300, 250) on a 400 x 300 page, unturned: its top-left texel
    // at PDF (100, 250), which is 50 points below the page's top.
    const PageGeometry g = geometry({0, 0, 400, 300}, 0);
    const DrawnPage flat{{{0, 0}, {400, 300}}, 400, 300, 0};
    const Color32 tint{10, 20, 30, 40};
    const TexturedQuad img = placed_image_quad(flat, g, {100, 50, 300, 250}, 0, tint);
    expect_near(img[0].pos, {100, 50});
    expect_near(img[2].pos, {300, 250});
    EXPECT_EQ(img[0].color, tint);
    // Turned a quarter clockwise, the image's top-left texel goes to the rectangle's
    // lower-left corner in PDF space, the bottom left on screen.
    const TexturedQuad turned = placed_image_quad(flat, g, {100, 50, 300, 250}, 90, tint);
    expect_near(turned[0].pos, {100, 250});
    expect_near(turned[1].pos, {100, 50});
    expect_near(placed_image_quad(flat, g, {100, 50, 300, 250}, -270, tint)[0].pos, {100, 250});
}

TEST(Cards, DropInsertIndex) {
    const std::vector<CardRect> cards{{5, {{0, 0}, {100, 100}}}, {2, {{120, 0}, {220, 100}}}, {9, {{240, 0}, {340, 100}}}};
    EXPECT_FALSE(drop_insert_index({}, {0, 0}));
    EXPECT_EQ(drop_insert_index(cards, {130, 50}), 2u);   // left half of page 2's card
    EXPECT_EQ(drop_insert_index(cards, {330, 50}), 10u);  // right of the last card's middle
    EXPECT_EQ(drop_insert_index(cards, {110, 50}), 5u + 1);  // equally near: the earlier card
    const std::vector<CardRect> inverted{{3, {{10, 10}, {0, 0}}}, {4, {{0, 0}, {10, 10}}}};
    EXPECT_EQ(drop_insert_index(inverted, {100, 100}), 5u);
}

TEST(Hover, WidgetTexts) {
    FieldWidgetRecord w{"Name", std::nullopt, std::nullopt};
    EXPECT_EQ(widget_hover_text(w), "Name");
    w.alternate_text = "Your name";
    w.second_text = "";
    EXPECT_EQ(widget_hover_text(w), "Your name");
    w.second_text = "Required";
    EXPECT_EQ(widget_hover_text(w), "Your name\nRequired");
    w.hidden = true;
    EXPECT_FALSE(widget_hover_text(w));
    w.hidden = false;
    w.no_view = true;
    EXPECT_FALSE(widget_hover_text(w));
}

TEST(GapMarker, HoverDrawsTheLineAndAClickReportsIt) {
    gui::testing::Harness h;
    ThemePalette palette;
    for (std::size_t i = 0; i < palette.colours.size(); ++i)
        palette.colours[i] = Color32::rgb(static_cast<std::uint8_t>(i * 10), 0, 0);
    bool clicked = false;
    auto draw = [&](Context& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({400, 300});
        ImGui::Begin("grid", nullptr, ImGuiWindowFlags_NoDecoration);
        clicked = organise_gap_marker(ui, 7, {200, 150}, 80, "Insert pages here", palette) || clicked;
        ImGui::End();
    };
    h.frame(draw);
    const int idle_vertices = h.vertex_count();
    h.move_to({205, 152});
    h.frame(draw);
    h.frame(draw);
    EXPECT_GT(h.vertex_count(), idle_vertices);  // the insertion line
    h.click({200, 150});
    h.frames_until_idle(draw);
    EXPECT_TRUE(clicked);

    clicked = false;
    h.click({230, 150});
    h.frames_until_idle(draw);
    EXPECT_FALSE(clicked);
}

}  // namespace
}  // namespace zantorel::gui::canvas

// Picking a picture with a click of the default tool: the point under the pointer in
// each view rotation, the picture found on the page (the topmost wins, artwork counts
// when it holds an image), what drops the pick, and the frame drawn for it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/image_hits.hpp"
#include "zantorel/gui/canvas/object_menu.hpp"
#include "zantorel/gui/canvas/picked_image.hpp"

namespace zantorel::gui::canvas {
namespace {

// A 200 × 100 page: an image at (10, 10)-(60, 60), over it Form artwork holding an
// image at (40, 40)-(90, 90), and empty artwork at (100, 10)-(150, 60).
base::SharedBytes picture_page() {
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
         "/Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R /Fm2 7 0 R >> >> >>",
         "<< /Length 89 >>\nstream\nq 50 0 0 50 10 10 cm /Im1 Do Q q 1 0 0 1 40 40 cm /Fm1 Do Q q 1 0 0 1 100 10 cm /Fm2 Do Q\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 4 >>"
         "\nstream\n\x10\x20\x30\x40\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /Inner 8 0 R >> >> /Length 30 >>"
         "\nstream\nq 50 0 0 50 0 0 cm /Inner Do Q\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Length 14 >>\nstream\n0 0 50 50 re f\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>"
         "\nstream\n\x80\nendstream"});
}

PageGeometry geometry(float w, float h, std::uint16_t rotation = 0) {
    PageGeometry g;
    g.page_box = {0, 0, w, h};
    g.size = rotation == 90 || rotation == 270 ? std::array<float, 2>{h, w} : std::array<float, 2>{w, h};
    g.rotation = rotation;
    return g;
}

// The page drawn 1:1 at the screen origin.
DrawnPage drawn_at_origin(float w, float h) { return DrawnPage{{{0, 0}, {w, h}}, w, h, 0}; }

TEST(PickedImage, ThePointUnderThePointerInEachViewRotation) {
    const PageGeometry page = geometry(200, 100);
    // A click at the top-left corner of the screen rectangle: (0, 1) of the page turned
    // 90 degrees, (1, 1) turned 180, (1, 0) turned 270 (fractions; y of the page up).
    struct Case {
        std::uint16_t rotation;
        std::array<float, 2> pdf;
    };
    for (const Case& c : {Case{0, {0, 100}}, Case{90, {0, 0}}, Case{180, {200, 0}}, Case{270, {200, 100}}}) {
        const bool turned = c.rotation == 90 || c.rotation == 270;
        const DrawnPage drawn{{{10, 20}, {turned ? 110.0f : 210.0f, turned ? 220.0f : 120.0f}}, 200, 100, c.rotation};
        const auto at = pointer_on_pdf_page(drawn, page, {10, 20});
        EXPECT_NEAR(at[0], c.pdf[0], 1e-3) << c.rotation;
        EXPECT_NEAR(at[1], c.pdf[1], 1e-3) << c.rotation;
    }
    // A page drawn without width divides by 0.001 instead of 0.
    const DrawnPage flat{{{5, 0}, {5, 100}}, 200, 100, 0};
    const auto at = pointer_on_pdf_page(flat, page, {5.001f, 50});
    EXPECT_TRUE(std::isfinite(at[0]));
    EXPECT_NEAR(at[0], 200, 0.1);
}

TEST(PickedImage, AClickPicksTheTopmostPictureAndOtherGesturesDropIt) {
    engine::testing::OpenedEngine o(picture_page());
    const std::vector<PageGeometry> pages{geometry(200, 100)};
    const DrawnPage drawn = drawn_at_origin(200, 100);
    ASSERT_EQ(o.doc().page_images(0).size(), 3u);
    // Screen y runs down: PDF (50, 50) is on screen at (50, 50) of a 100 high page.
    EXPECT_EQ(engine::image_at(o.doc(), 0, 50, 50), 1u);   // the artwork drawn over the image
    EXPECT_EQ(engine::image_at(o.doc(), 0, 20, 20), 0u);
    EXPECT_EQ(engine::image_at(o.doc(), 0, 120, 20), std::nullopt);  // artwork without a picture
    EXPECT_EQ(engine::image_at(o.doc(), 0, 60, 60), 1u);   // edges count
    EXPECT_EQ(engine::image_at(o.doc(), 1, 20, 20), std::nullopt);

    PickedImage picked;
    PageAreaResponse click;
    click.clicked = true;
    pick_image_at_pointer(click, drawn, 0, pages, o.doc(), Vec2{20, 80}, picked);
    EXPECT_EQ(picked, (PickedImage{true, {10, 10, 60, 60}, 0, 0}));
    const std::optional<Rect> frame = picked_image_frame(drawn, 0, pages, picked);
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->min.x, 10, 1e-3);
    EXPECT_NEAR(frame->min.y, 40, 1e-3);
    EXPECT_NEAR(frame->max.y, 90, 1e-3);
    EXPECT_FALSE(picked_image_frame(drawn, 1, pages, picked));  // another page shows no frame

    // Outside the page nothing happens; a drag that starts on the image drops the pick.
    pick_image_at_pointer(click, drawn, 0, pages, o.doc(), Vec2{250, 80}, picked);
    EXPECT_TRUE(picked.picked);
    PageAreaResponse drag;
    drag.drag_started = true;
    pick_image_at_pointer(drag, drawn, 0, pages, o.doc(), Vec2{20, 80}, picked);
    EXPECT_FALSE(picked.picked);
    pick_image_at_pointer(click, drawn, 0, pages, o.doc(), Vec2{20, 80}, picked);
    PageAreaResponse twice;
    twice.double_clicked = true;
    pick_image_at_pointer(twice, drawn, 0, pages, o.doc(), Vec2{20, 80}, picked);
    EXPECT_FALSE(picked.picked);
    // A click on empty page space drops it too.
    pick_image_at_pointer(click, drawn, 0, pages, o.doc(), Vec2{20, 80}, picked);
    pick_image_at_pointer(click, drawn, 0, pages, o.doc(), Vec2{180, 10}, picked);
    EXPECT_FALSE(picked.picked);
    EXPECT_FALSE(picked_image_frame(drawn, 0, pages, picked));
    // A frame over a box that is not finite is not drawn.
    const PickedImage odd{true, {0, 0, std::numeric_limits<double>::infinity(), 10}, 0, 0};
    EXPECT_FALSE(picked_image_frame(drawn, 0, pages, odd));
}

// The context menu looks for the picture under its anchor once per anchor.
TEST(PickedImage, TheContextMenuLooksUpThePictureUnderItsAnchorOnce) {
    engine::testing::OpenedEngine o(picture_page());
    const std::vector<PageGeometry> pages{geometry(200, 100)};
    DocumentTab tab(o.doc().id(), pages, ViewOptions{});
    EXPECT_EQ(image_under_menu(tab, o.doc(), false), std::nullopt) << "no anchor";
    tab.menu_anchor = MenuAnchor{0, 50, 50};
    EXPECT_EQ(image_under_menu(tab, o.doc(), false), 1u);
    EXPECT_EQ(image_under_menu(tab, o.doc(), true), std::nullopt) << "a selected comment hides pictures";
    tab.image_under_menu->image = 7;  // what a second look-up would not give
    EXPECT_EQ(image_under_menu(tab, o.doc(), false), 7u) << "the same anchor uses the cache";
    tab.menu_anchor = MenuAnchor{0, 20, 20};
    EXPECT_EQ(image_under_menu(tab, o.doc(), false), 0u);
    tab.menu_anchor = MenuAnchor{0, 120, 20};
    EXPECT_EQ(image_under_menu(tab, o.doc(), false), std::nullopt);
}

}  // namespace
}  // namespace zantorel::gui::canvas

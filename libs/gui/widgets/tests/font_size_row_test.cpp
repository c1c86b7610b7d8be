// The font-size row: "Auto" switches between automatic sizing and 12 points, the size
// is dragged within 2 to 100 points and greyed while "Auto" is on.
#include <gtest/gtest.h>

#include "window.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/widgets/font_size_row.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

struct Row {
    Harness h;
    bool automatic = false;
    double size = 0;
    std::function<void(Context&)> draw = testwin::in_window([this](Context& ctx) { font_size_row(ctx, automatic, size); });

    Row(bool automatic_on, double points) : automatic(automatic_on), size(points) {
        set_access_output(h.ui(), true);
        h.frame(draw);
        h.frame(draw);
    }
    void click(std::string_view label) {
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        ASSERT_TRUE(at) << label;
        h.click(*at);
        h.frames_until_idle(draw);
        h.frame(draw);
    }
    // Presses on the size, moves the pointer `dx` points to the right and lets go.
    void drag_size(float dx) {
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), "font-size");
        ASSERT_TRUE(at);
        h.button(*at, true);
        h.frame(draw);
        for (int step = 1; step <= 4; ++step) {
            h.move_to({at->x + dx * float(step) / 4, at->y});
            h.frame(draw);
        }
        h.button({at->x + dx, at->y}, false);
        h.frames_until_idle(draw);
        h.frame(draw);
    }
    const WidgetDescription* size_node() { return testing::node_labelled(h.ui(), "font-size"); }
};

TEST(FontSizeRow, AutoSwitchesBetweenAutomaticAndTwelvePoints) {
    Row row(false, 9.5);
    ASSERT_NE(row.size_node(), nullptr);
    EXPECT_TRUE(row.size_node()->enabled);
    EXPECT_EQ(row.size_node()->value, 9.5);

    row.click("Auto");
    EXPECT_TRUE(row.automatic);
    EXPECT_EQ(row.size, 0);
    ASSERT_NE(row.size_node(), nullptr);  // greyed, not hidden
    EXPECT_FALSE(row.size_node()->enabled);

    row.click("Auto");
    EXPECT_FALSE(row.automatic);
    EXPECT_EQ(row.size, 12);
    EXPECT_TRUE(row.size_node()->enabled);
}

TEST(FontSizeRow, DraggingStaysWithinTwoToAHundredPoints) {
    Row up(false, 99);
    up.drag_size(60);
    EXPECT_EQ(up.size, 100);

    Row down(false, 3);
    down.drag_size(-60);
    EXPECT_EQ(down.size, 2);

    Row some(false, 20);
    some.drag_size(20);  // a quarter point a pixel
    EXPECT_GT(some.size, 20);
    EXPECT_LE(some.size, 25);
}

TEST(FontSizeRow, TheSizeIsNeitherDraggedWhileAutoNorClampedWhenOnlyShown) {
    Row automatic(true, 0);
    automatic.drag_size(60);
    EXPECT_EQ(automatic.size, 0);
    EXPECT_TRUE(automatic.automatic);

    Row small(false, 1.5);  // a size below the range, read from a document
    EXPECT_EQ(small.size, 1.5);
}

}  // namespace
}  // namespace zantorel::gui

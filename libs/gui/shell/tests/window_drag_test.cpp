// The window's box while its own frame moves or resizes it.
#include <gtest/gtest.h>

#include "zantorel/gui/shell/window_drag.hpp"

namespace zantorel::gui::shell {
namespace {

TEST(WindowDrag, TheBoxFollowsThePointerAndKeepsItsLeastSize) {
    const WindowBox start{100, 50, 1000, 700};
    struct Row {
        std::optional<ResizeDirection> edge;
        int dx, dy;
        WindowBox box;
    };
    const std::vector<Row> rows{
        {std::nullopt, 30, -20, {130, 30, 1000, 700}},
        {ResizeDirection::East, 30, -20, {100, 50, 1030, 700}},
        {ResizeDirection::West, 30, -20, {130, 50, 970, 700}},
        {ResizeDirection::North, 30, -20, {100, 30, 1000, 720}},
        {ResizeDirection::South, 30, -20, {100, 50, 1000, 680}},
        {ResizeDirection::NorthEast, 30, -20, {100, 30, 1030, 720}},
        {ResizeDirection::SouthWest, 30, -20, {130, 50, 970, 680}},
        {ResizeDirection::NorthWest, -10, 10, {90, 60, 1010, 690}},
        {ResizeDirection::SouthEast, 5, 5, {100, 50, 1005, 705}},
        // Far past the opposite edge: the least size, the opposite edges stay.
        {ResizeDirection::West, 5000, 0, {100 + 1000 - kMinimumWindowWidth, 50, kMinimumWindowWidth, 700}},
        {ResizeDirection::South, 0, -5000, {100, 50, 1000, kMinimumWindowHeight}},
    };
    for (const Row& row : rows) {
        const WindowDrag drag{row.edge, start, 500, 400};
        EXPECT_EQ(dragged_window_box(drag, 500 + row.dx, 400 + row.dy), row.box)
            << (row.edge ? int(*row.edge) : -1) << " by " << row.dx << "," << row.dy;
    }
    // A window already below the least size is not grown by grabbing it.
    const WindowDrag small{ResizeDirection::East, {0, 0, 300, 200}, 10, 10};
    EXPECT_EQ(dragged_window_box(small, 0, 10), (WindowBox{0, 0, 300, 200}));
}

TEST(WindowDrag, OnlyMoveAndResizeRequestsStartADrag) {
    const WindowBox box{10, 20, 800, 600};
    auto command = [](WindowCommandKind kind) {
        WindowCommand c;
        c.kind = kind;
        return c;
    };
    const WindowCommand move = command(WindowCommandKind::StartMove);
    ASSERT_TRUE(drag_for(move, box, 5, 6));
    EXPECT_FALSE(drag_for(move, box, 5, 6)->edge);
    WindowCommand resize = command(WindowCommandKind::StartResize);
    resize.direction = ResizeDirection::SouthWest;
    EXPECT_EQ(drag_for(resize, box, 5, 6)->edge, ResizeDirection::SouthWest);
    EXPECT_EQ(drag_for(resize, box, 5, 6)->start, box);
    for (WindowCommandKind kind : {WindowCommandKind::Maximized, WindowCommandKind::Minimized, WindowCommandKind::Close,
                                   WindowCommandKind::Decorations})
        EXPECT_FALSE(drag_for(command(kind), box, 0, 0));
}

}  // namespace
}  // namespace zantorel::gui::shell

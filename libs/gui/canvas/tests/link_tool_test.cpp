// The link tool on a page: clicks that select and open links, and the dragged area of a
// new link in PDF user space.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/page_tools.hpp"

namespace zantorel::gui::canvas {
namespace {

const DrawnPage kDrawn{{{0, 0}, {612, 792}}, 612, 792, 0};

TEST(LinkTool, ClicksOpenAndDragsMakeAreas) {
    const auto pages = pages_of(1);
    engine::LinkRecord link;
    link.rect = {100, 792 - 120, 200, 792 - 100};
    link.index = 3;
    const std::vector<engine::LinkRecord> links{link};
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    PagePointer pointer;
    pointer.position = Vec2{150, 110};
    PageAreaResponse click;
    click.clicked = true;
    pointer.time = 1.0;
    const LinkToolStep first = link_tool_on_page(tab, 0, kDrawn, click, pointer, links, pages);
    EXPECT_TRUE(first.over_link);
    EXPECT_EQ(tab.selected_link, (PageLink{0, 3}));
    EXPECT_FALSE(first.open);
    pointer.time = 1.4;
    const LinkToolStep second = link_tool_on_page(tab, 0, kDrawn, click, pointer, links, pages);
    EXPECT_EQ(second.open, (PageLink{0, 3})) << "a second click within 0.5 s opens it";

    // A drag of 3 × 30 is dropped, one of 120 × 40 asks for that area.
    std::optional<LinkArea> area;
    for (const auto& [end, made] : {std::pair{Vec2{303, 330}, false}, std::pair{Vec2{420, 340}, true}}) {
        PageAreaResponse start;
        start.drag_started = true;
        pointer.press_origin = Vec2{300, 300};
        pointer.position = Vec2{305, 305};
        link_tool_on_page(tab, 0, kDrawn, start, pointer, links, pages);
        ASSERT_TRUE(tab.link_drag.active);
        PageAreaResponse stop;
        stop.drag_stopped = true;
        pointer.position = end;
        area = link_tool_on_page(tab, 0, kDrawn, stop, pointer, links, pages).new_area;
        EXPECT_FALSE(tab.link_drag.active);
        EXPECT_EQ(area.has_value(), made);
    }
    ASSERT_TRUE(area);
    const engine::Rect r = area->rect;
    EXPECT_NEAR(r.x0, 300, 0.01);
    EXPECT_NEAR(r.x1, 420, 0.01);
    EXPECT_NEAR(r.y0, 792 - 340, 0.01);
    EXPECT_NEAR(r.y1, 792 - 300, 0.01);
}

}  // namespace
}  // namespace zantorel::gui::canvas

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/chrome/tabs.hpp"

namespace zantorel::gui::chrome {
namespace {

TEST(TabStrip, TitlesAreCutAtCharacters) {
    const std::string exactly(28, 'a');
    EXPECT_EQ(short_tab_title(exactly), exactly);
    EXPECT_EQ(short_tab_title(exactly + "b"), std::string(27, 'a') + "\u2026");
    std::string greek;
    for (int i = 0; i < 30; ++i) greek += "\u03a9";
    std::string cut;
    for (int i = 0; i < 27; ++i) cut += "\u03a9";
    EXPECT_EQ(short_tab_title(greek), cut + "\u2026") << "27 characters, not 27 bytes";
    EXPECT_EQ(short_tab_title(""), "");
}

TEST(TabStrip, WidthCapAndOverflow) {
    const struct {
        std::vector<float> widths;
        float budget;
        bool overflow;
        float shrunk_budget;
        std::optional<float> cap;
    } cases[] = {
        {{}, 500, false, 500, std::nullopt},
        {{100, 120}, 500, false, 500, std::nullopt},
        {{150, 260, 400}, 640, false, 640, 241},
        {std::vector<float>(8, 300), 1000, true, 944, 180},
        {{300}, 10, true, 0, 180},
    };
    for (const auto& c : cases) {
        const TabRowLayout layout = tab_row_layout(c.widths, c.budget, 4);
        EXPECT_EQ(layout.overflow, c.overflow) << c.widths.size();
        EXPECT_FLOAT_EQ(layout.budget, c.shrunk_budget) << c.widths.size();
        ASSERT_EQ(layout.cap.has_value(), c.cap.has_value()) << c.widths.size();
        if (c.cap) { EXPECT_NEAR(*layout.cap, *c.cap, 0.01) << c.widths.size(); }
    }
    const std::vector<float> wide{400, 400};
    EXPECT_EQ(tab_width_cap(wide, std::numeric_limits<float>::quiet_NaN(), 4, 180), 180.f) << "a NaN share";
}

TEST(TabStrip, ScrollArrows) {
    EXPECT_FALSE((TabScroll{0.3f, 200}).can_scroll_left());
    EXPECT_TRUE((TabScroll{0.6f, 200}).can_scroll_left());
    EXPECT_FALSE((TabScroll{199.6f, 200}).can_scroll_right());
    EXPECT_TRUE((TabScroll{199.4f, 200}).can_scroll_right());
    EXPECT_FLOAT_EQ((TabScroll{100, 200}).right_target(4), 200);
    EXPECT_FLOAT_EQ((TabScroll{100, 200}).left_target(4), 0);
    EXPECT_FLOAT_EQ((TabScroll{300, 400}).left_target(4), 116);

    const TabScroll scroll{50, 100};
    EXPECT_EQ(scroll.drag_target(10, 0, 500), 42.f);
    EXPECT_EQ(scroll.drag_target(490, 0, 500), 58.f);
    EXPECT_EQ(scroll.drag_target(250, 0, 500), std::nullopt);
    EXPECT_EQ((TabScroll{0, 0}).drag_target(10, 0, 500), std::nullopt) << "nothing to scroll";
    EXPECT_EQ((TabScroll{98, 100}).drag_target(490, 0, 500), 100.f);
}

TEST(TabStrip, DropTargetsAndMarker) {
    const std::vector<TabExtent> tabs{{0, 0, 100}, {1, 104, 204}, {2, 208, 308}, {3, 312, 412}};
    // Dragging the first of four past the centre of the last moves it to the end.
    EXPECT_EQ(tab_drop_target(tabs, 0, 380), 3u);
    EXPECT_EQ(tab_drop_marker_x(tabs, 0, 3, 4), 414.f);
    // Released over its own place: no marker.
    EXPECT_EQ(tab_drop_target(tabs, 1, 150), 1u);
    EXPECT_EQ(tab_drop_marker_x(tabs, 1, 1, 4), std::nullopt);
    EXPECT_EQ(tab_drop_marker_x(tabs, 2, 0, 4), -2.f);
    EXPECT_EQ(tab_drop_marker_x(tabs, 2, 1, 4), 102.f);
    EXPECT_EQ(tab_drop_marker_x(tabs, 2, 4, 4), std::nullopt);
    EXPECT_EQ(tab_drop_marker_x(std::vector<TabExtent>{{0, 0, 100}}, 0, 1, 4), std::nullopt);
}

TEST(TabStrip, CyclingWalksTabsThenTheCombineView) {
    const TabPlace combine{std::nullopt};
    const struct {
        TabPlaces places;
        bool forward;
        std::optional<TabPlace> to;
    } cases[] = {
        {{3, true, 2, false}, true, combine},
        {{3, true, std::nullopt, true}, true, TabPlace{0}},
        {{3, true, 0, false}, false, combine},
        {{3, false, std::nullopt, false}, true, TabPlace{0}},   // from Home
        {{3, false, std::nullopt, false}, false, TabPlace{2}},
        {{3, true, std::nullopt, false}, false, combine},      // Home with Combine open but hidden
        {{0, false, std::nullopt, false}, true, std::nullopt},
        {{0, true, std::nullopt, true}, true, combine},
        {{2, false, 1, false}, true, TabPlace{0}},
        {{2, false, 7, false}, false, TabPlace{1}},             // an index beyond the last place
    };
    for (const auto& c : cases)
        EXPECT_EQ(cycle_tab(c.places, c.forward), c.to)
            << c.places.document_tabs << " tabs, active " << c.places.active_tab.value_or(99) << ", forward "
            << c.forward;
}

}  // namespace
}  // namespace zantorel::gui::chrome

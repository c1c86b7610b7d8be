// Zoom operations, presets, layouts and the zoom and layout words.
#include <gtest/gtest.h>

#include <limits>

#include "fakes.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {
namespace {


DocumentTab laid_out_tab() {
    DocumentTab tab(DocId{1}, pages_of(4), ViewOptions{});
    tab.viewport = {{0, 50}, {800, 650}};
    tab.drawn_pages = {{0, Rect{{100, 60}, {500, 580}}}, {1, Rect{{100, 600}, {500, 1120}}}};
    return tab;
}

TEST(Zoom, ClampsIgnoresNonFiniteAndLeavesAnAnchor) {
    DocumentTab tab = laid_out_tab();
    tab.zoom_to(100, 300, 320);
    EXPECT_EQ(tab.zoom, 64.0f);
    EXPECT_EQ(tab.fit, FitMode::None);
    ASSERT_TRUE(tab.zoom_anchor);
    EXPECT_EQ(*tab.zoom_anchor, (ZoomAnchor{0, 0.5f, 0.5f, 300, 270}));

    tab.zoom_anchor.reset();
    tab.zoom_to(64, 300, 320);  // the same factor with fit None: nothing
    EXPECT_FALSE(tab.zoom_anchor);
    tab.zoom_to(0.01f, 50, 595);
    EXPECT_EQ(tab.zoom, 0.08f);
    // Left of the nearest page (page 1 by distance): a negative fraction.
    EXPECT_EQ(tab.zoom_anchor->page, 1u);
    EXPECT_LT(tab.zoom_anchor->fx, 0.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    tab.zoom_to(nan, 1, 1);
    tab.zoom_to(2, std::numeric_limits<float>::infinity(), 1);
    EXPECT_EQ(tab.zoom, 0.08f);

    // From a fit mode at the same effective zoom, the zoom still becomes free.
    tab.fit = FitMode::Page;
    tab.zoom_anchor.reset();
    tab.zoom_to(0.08f, 300, 320);
    EXPECT_EQ(tab.fit, FitMode::None);
    EXPECT_TRUE(tab.zoom_anchor);

    // Nothing drawn yet: the current page's top instead of an anchor.
    DocumentTab fresh(DocId{1}, pages_of(2), ViewOptions{});
    fresh.zoom_to(2, 0, 0);
    EXPECT_EQ(fresh.zoom, 2.0f);
    EXPECT_FALSE(fresh.zoom_anchor);
    EXPECT_EQ(fresh.scroll_target, (ScrollTarget{0, 0.0f}));
}

struct StepCase {
    float from;
    bool in;
    float to;
};

TEST(Zoom, PresetSteps) {
    const StepCase cases[] = {{0.995f, true, 1.25f}, {0.98f, true, 1.0f}, {1.0f, true, 1.25f}, {31.7f, true, 31.7f},
                              {40.0f, true, 40.0f},  {0.11f, false, 0.1f}, {0.1f, false, 0.1f}, {1.0f, false, 0.75f},
                              {64.0f, false, 32.0f}};
    for (const StepCase& c : cases) {
        DocumentTab tab = laid_out_tab();
        tab.zoom = c.from;
        tab.fit = FitMode::None;
        tab.zoom_step(c.in);
        EXPECT_EQ(tab.zoom, c.to) << c.from << (c.in ? " in" : " out");
    }
}

TEST(Zoom, ToRectangle) {
    DocumentTab tab = laid_out_tab();
    tab.zoom_to_rect(Rect{{300, 300}, {300, 300}});  // zero size counts as 1 x 1
    EXPECT_EQ(tab.zoom, 64.0f);
    ASSERT_TRUE(tab.zoom_anchor);
    EXPECT_EQ(tab.zoom_anchor->sx, 400);
    EXPECT_EQ(tab.zoom_anchor->sy, 300);

    tab.zoom = 1.0f;
    tab.zoom_to_rect(Rect{{100, 60}, {500, 360}});  // 400 x 300 into 800 x 600
    EXPECT_EQ(tab.zoom, 2.0f);
    EXPECT_EQ(tab.zoom_anchor->page, 0u);
    EXPECT_FLOAT_EQ(tab.zoom_anchor->fy, 150.0f / 520);

    tab.zoom_anchor.reset();
    tab.zoom_to_rect(Rect{{600, 60}, {700, 100}});  // its centre is on no page
    EXPECT_FALSE(tab.zoom_anchor);
    EXPECT_EQ(tab.zoom, 2.0f);
}

TEST(Layout, ChangesScrollToTheCurrentPage) {
    DocumentTab tab = laid_out_tab();
    tab.set_layout(PageLayout::Single, true);
    EXPECT_FALSE(tab.scroll_target);
    tab.set_layout(PageLayout::TwoUp, true);
    EXPECT_EQ(tab.scroll_target, (ScrollTarget{0, 0.0f}));
    tab.scroll_target.reset();
    tab.set_layout(PageLayout::TwoUp, false);
    EXPECT_TRUE(tab.scroll_target);
}

TEST(ZoomWords, Reading) {
    const ViewOptions base{1.5f, FitMode::None, PageLayout::Single, true, false};
    struct Case {
        const char* text;
        std::optional<FitMode> fit;
        float zoom;
    };
    const Case cases[] = {
        {"  FIT-WIDTH ", FitMode::Width, 1.5f}, {"fit-page", FitMode::Page, 1.5f}, {"125", FitMode::None, 1.25f},
        {"125%", FitMode::None, 1.25f},          {"12.5 %", FitMode::None, 0.125f}, {"8", FitMode::None, 0.08f},
        {"6400", FitMode::None, 64.0f},          {"7", std::nullopt, 0},             {"6401", std::nullopt, 0},
        {"fit width", std::nullopt, 0},          {"abc", std::nullopt, 0},           {"inf", std::nullopt, 0},
        {"nan", std::nullopt, 0},                {"", std::nullopt, 0},              {"%", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const auto got = parse_zoom(base, c.text);
        ASSERT_EQ(got.has_value(), c.fit.has_value()) << c.text;
        if (!got) continue;
        EXPECT_EQ(got->fit, *c.fit) << c.text;
        EXPECT_FLOAT_EQ(got->zoom, c.zoom) << c.text;
        EXPECT_EQ(got->layout, base.layout);
    }
}

TEST(ZoomWords, WritingAndLayouts) {
    EXPECT_EQ(zoom_word({1.256f, FitMode::None}), "126%");
    EXPECT_EQ(zoom_word({0.08f, FitMode::None}), "8%");
    EXPECT_EQ(zoom_word({1.25f, FitMode::None}), "125%");
    EXPECT_EQ(zoom_word({1.0f, FitMode::Height}), "fit-width");
    EXPECT_EQ(zoom_word({1.0f, FitMode::Page}), "fit-page");
    EXPECT_EQ(zoom_word({std::numeric_limits<float>::quiet_NaN(), FitMode::None}), "0%");

    EXPECT_EQ(parse_page_layout("Two-Page"), std::pair(PageLayout::TwoUp, false));
    EXPECT_EQ(parse_page_layout("  continuous "), std::pair(PageLayout::Single, true));
    EXPECT_EQ(parse_page_layout("two-up"), std::pair(PageLayout::TwoUp, true));
    EXPECT_EQ(parse_page_layout("two-up-single"), std::pair(PageLayout::TwoUp, false));
    EXPECT_EQ(parse_page_layout("single"), std::pair(PageLayout::Single, false));
    EXPECT_FALSE(parse_page_layout("two up"));
    for (PageLayout l : {PageLayout::Single, PageLayout::TwoUp})
        for (bool c : {false, true}) EXPECT_EQ(parse_page_layout(page_layout_word(l, c)), std::pair(l, c));

    EXPECT_EQ(parse_layout_command("view.layout.single"), PageLayout::Single);
    EXPECT_EQ(parse_layout_command("view.layout.two_up"), PageLayout::TwoUp);
    EXPECT_FALSE(parse_layout_command("view.layout.Single"));
    EXPECT_FALSE(parse_layout_command(" view.layout.single"));
}

}  // namespace
}  // namespace zantorel::gui::canvas

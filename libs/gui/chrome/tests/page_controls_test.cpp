// The side rail's page controls: read-out, fit toggle, rotation, the page-number field
// and the zoom menu's own items.
#include <gtest/gtest.h>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/chrome/page_controls.hpp"

namespace zantorel::gui::chrome {
namespace {

using canvas::FitMode;
using canvas::PageLayout;

canvas::DocumentTab tab_of(std::size_t pages) {
    std::vector<render::PageGeometry> list(pages);
    for (std::size_t i = 0; i < pages; ++i) {
        list[i].label = std::to_string(i + 1);
        list[i].page_box = {0, 0, 612, 792};
        list[i].size = {612, 792};
    }
    return canvas::DocumentTab(engine::DocId{1}, list, canvas::ViewOptions{});
}

TEST(PageControls, ReadOutAndFaces) {
    const std::vector<std::pair<float, std::string>> readouts{
        {1.0f, "100%"}, {0.333f, "33%"}, {0.08f, "8%"}, {64.0f, "6400%"}, {1.256f, "126%"}};
    for (const auto& [zoom, text] : readouts) EXPECT_EQ(zoom_readout(zoom), text) << zoom;

    const std::vector<std::tuple<FitMode, FitMode, std::string_view>> fits{
        {FitMode::Width, FitMode::Page, "maximize"},
        {FitMode::Page, FitMode::Width, "maximize-2"},
        {FitMode::Height, FitMode::Width, "maximize-2"},
        {FitMode::None, FitMode::Width, "maximize-2"},
    };
    for (const auto& [fit, next, icon] : fits) {
        EXPECT_EQ(toggled_fit(fit), next);
        EXPECT_EQ(fit_toggle_icon(fit), icon);
    }
    EXPECT_EQ(page_display_icon(PageLayout::TwoUp), "columns-2");
    EXPECT_EQ(page_display_icon(PageLayout::Single), "file-text");
    EXPECT_EQ(page_display_name(PageLayout::TwoUp), "Two-page view");
    EXPECT_EQ(page_display_name(PageLayout::Single), "Single page");
}

TEST(PageControls, TurningAndFittingShowTheCurrentPageFromItsTop) {
    canvas::DocumentTab tab = tab_of(10);
    tab.go_to_page(6);
    for (std::uint16_t expected : {90, 180, 270, 0}) {
        tab.scroll_target.reset();
        rotate_view_clockwise(tab);
        EXPECT_EQ(tab.rotation, expected);
        EXPECT_EQ(tab.scroll_target, (canvas::ScrollTarget{6, 0.0f}));
    }
    tab.fit = FitMode::Height;
    tab.scroll_target.reset();
    toggle_fit(tab);
    EXPECT_EQ(tab.fit, FitMode::Width);
    EXPECT_EQ(tab.scroll_target, (canvas::ScrollTarget{6, 0.0f}));
    toggle_fit(tab);
    EXPECT_EQ(tab.fit, FitMode::Page);

    tab.fit = FitMode::None;
    tab.scroll_target.reset();
    zoom_to_page_level(tab);
    EXPECT_EQ(tab.fit, FitMode::Page);
    EXPECT_EQ(tab.scroll_target, (canvas::ScrollTarget{6, 0.0f}));

    // Actual size before the viewport was laid out zooms around (0, 0).
    tab.zoom = 2.5f;
    zoom_to_actual_size(tab);
    EXPECT_FLOAT_EQ(tab.zoom, 1.0f);
}

TEST(PageControls, ThePageFieldGoesToATypedPageOrShowsTheCurrentOneAgain) {
    canvas::DocumentTab tab = tab_of(5);
    const std::vector<std::string> labels{"i", "ii", "iii", "iv", "1"};
    struct Row {
        std::string typed;
        std::size_t page;
        std::string field;
    };
    const std::vector<Row> rows{
        {"iv", 3, "4"}, {"2", 1, "2"}, {"12", 1, "2"}, {"abc", 1, "2"}, {"  ", 1, "2"}, {"1", 4, "5"}};
    for (const Row& row : rows) {
        tab.page_field = row.typed;
        submit_page_field(tab, labels);
        EXPECT_EQ(tab.current_page, row.page) << row.typed;
        EXPECT_EQ(tab.page_field, row.field) << row.typed;
    }
}

TEST(PageControls, TheZoomMenuReturnsItsCommandsInOrder) {
    std::vector<std::string_view> commands;
    std::size_t own = 0;
    for (const ZoomMenuItem& item : kZoomMenu) {
        if (item.kind == ZoomMenuItem::Kind::Command) commands.push_back(item.command);
        own += item.kind == ZoomMenuItem::Kind::ActualSize || item.kind == ZoomMenuItem::Kind::ZoomToPageLevel;
    }
    EXPECT_EQ(commands, (std::vector<std::string_view>{"view.fit_width_scrolling", "view.fit_one_page",
                                                       "view.fit_visible", "view.read_mode", "view.full_screen"}));
    EXPECT_EQ(own, 2u);
    for (std::string_view id : commands) EXPECT_NE(engine::find_command(id), nullptr) << id;
}

}  // namespace
}  // namespace zantorel::gui::chrome

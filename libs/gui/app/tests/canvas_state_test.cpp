// The canvas state of the control channel: a tab's view and selection as set, and a
// tab drawn in the window with its viewport and the pages it drew.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app_fixture.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"
#include "zantorel/gui/app/control/canvas_state.hpp"
#include "zantorel/gui/app/control/control_methods.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/canvas/layout.hpp"

namespace zantorel::gui::app {
namespace {

using control::compact_text;

TEST(CanvasState, ReportsTheTabsViewAndSelectionInByteOrder) {
    App app;
    canvas::DocumentTab& tab = app.tabs[testing::add_tab(app, "one.pdf")];
    Json state = report_canvas_state(tab);
    std::vector<std::string> keys;
    for (const auto& [k, v] : state.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"auto_scrolling", "comment_composer_open", "doc", "find_open", "fit",
                                              "grid_zoom", "image_placeholder_pages", "layout", "organize", "page",
                                              "page_errors", "pages_on_screen", "raster_memory",
                                              "selected_comment", "selected_pages", "viewport", "zoom_percent"}));
    EXPECT_EQ(state["viewport"], (Json{nullptr, nullptr, nullptr, nullptr})) << "never laid out";
    EXPECT_EQ(state["pages_on_screen"], Json::array());
    EXPECT_EQ(state["selected_pages"], Json::array());
    EXPECT_EQ(state["selected_comment"], nullptr);
    EXPECT_EQ(state["comment_composer_open"], false);
    EXPECT_EQ(state["image_placeholder_pages"], Json::array());
    tab.field_selection.primary = canvas::FieldKey{"b", 1};
    EXPECT_EQ(report_canvas_state(tab).size(), 17u) << "the selected fields have a method of their own";
    tab.field_selection.clear();
    tab.comments.selection = comments::CommentRef{2, 17};
    tab.comments.composer = comments::ComposerRequest{};
    EXPECT_EQ(report_canvas_state(tab)["selected_comment"], nullptr) << "the control channel's reply names it by its place";
    EXPECT_EQ(report_canvas_state(tab)["comment_composer_open"], true);
    tab.comments = {};
    EXPECT_EQ(state["zoom_percent"], 100.0);
    EXPECT_EQ(state["doc"], tab.doc_id.value);
    EXPECT_EQ(state["raster_memory"].size(), 8u);

    tab.zoom = 0.125f;
    tab.current_page = 2;
    tab.fit = canvas::FitMode::None;
    tab.layout = canvas::PageLayout::TwoUp;
    tab.organize = true;
    tab.grid_zoom = 2.5f;
    tab.selected_pages = {2, 0};
    tab.find.emplace();
    tab.page_errors = {{6, "the page could not be drawn"}, {1, "out of memory"}};
    tab.viewport = {{10.01f, 20.5f}, {610.49f, 820.0f}};
    tab.pages_on_screen = {{3, canvas::DrawnPage{{{1, 2}, {3, 4}}}}, {1, canvas::DrawnPage{{{5, 6}, {7, 8}}}}};
    state = report_canvas_state(tab);
    EXPECT_EQ(state["zoom_percent"], 13.0) << "12.5 rounds away from zero";
    EXPECT_EQ(state["page"], 3);
    EXPECT_EQ(state["fit"], "None");
    EXPECT_EQ(state["layout"], "TwoUp");
    EXPECT_EQ(state["organize"], true);
    EXPECT_EQ(state["grid_zoom"], 2.5);
    EXPECT_EQ(state["selected_pages"], (Json{1, 3}));
    EXPECT_EQ(state["find_open"], true);
    EXPECT_EQ(compact_text(state["page_errors"]),
              R"([{"error":"out of memory","page":2},{"error":"the page could not be drawn","page":7}])");
    EXPECT_EQ(state["viewport"], (Json{10.0, 20.5, 610.5, 820.0})) << "on the grid of 1/32 point";
    EXPECT_EQ(compact_text(state["pages_on_screen"]),
              R"([{"page":4,"rect":[1.0,2.0,3.0,4.0]},{"page":2,"rect":[5.0,6.0,7.0,8.0]}])");
    tab.zoom = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(report_canvas_state(tab)["zoom_percent"], nullptr);
}

// The fit modes report the zoom the fit gives in the view last drawn, before the page
// view has applied it (a fit chosen in the organise grid, a window resized).
TEST(CanvasState, FitModesReportTheFittedZoom) {
    App app;
    canvas::DocumentTab& tab = app.tabs[testing::add_tab(app, "one.pdf")];
    std::vector<canvas::PageGeometry> pages(2);
    pages[0].size = {612, 792};
    pages[1].size = {300, 400};
    tab.zoom = 0.5f;
    tab.viewport_size = {956, 800};  // 816 points of page width once the margins are off
    EXPECT_EQ(report_canvas_state(tab, pages)["zoom_percent"], 50.0) << "never laid out: as set";
    tab.laid_out = true;
    const struct {
        canvas::FitMode fit;
        double percent;
    } cases[] = {{canvas::FitMode::Width, 100.0}, {canvas::FitMode::None, 50.0}};
    for (const auto& c : cases) {
        tab.fit = c.fit;
        EXPECT_EQ(report_canvas_state(tab, pages)["zoom_percent"], c.percent) << static_cast<int>(c.fit);
    }
    tab.fit = canvas::FitMode::Page;
    const float by_height = canvas::fitted_zoom(canvas::FitMode::Height, tab.layout, {612, 792}, tab.viewport_size, 1);
    EXPECT_EQ(report_canvas_state(tab, pages)["zoom_percent"], std::round(by_height * 100.0f));
    EXPECT_EQ(report_canvas_state(tab)["zoom_percent"], 50.0) << "without the pages: as set";
}

TEST(CanvasState, TheStateReportsTheActiveTabOnceItIsDrawn) {
    gui::testing::Harness h;
    App app;
    EXPECT_EQ(report_app_state(app)["active"], nullptr);
    start_page_view(app, 4096);
    testing::add_tab(app, "one.pdf");
    for (int i = 0; i < 4; ++i)
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
    const Json active = report_app_state(app)["active"];
    ASSERT_TRUE(active.is_object());
    EXPECT_EQ(active["doc"], app.tabs[0].doc_id.value);
    ASSERT_TRUE(active["viewport"][0].is_number()) << active["viewport"];
    const double left = active["viewport"][0].get<double>(), right = active["viewport"][2].get<double>();
    EXPECT_LT(left, right);
    EXPECT_EQ(left * 32, std::round(left * 32));
    ASSERT_EQ(active["pages_on_screen"].size(), 1u) << active;
    EXPECT_EQ(active["pages_on_screen"][0]["page"], 1);
}

// Only the tab shown holds page images: a tab left behind gives them up in the frame
// after the switch, the shown one draws again, and Home holds none at all.
TEST(CanvasState, HiddenTabsGiveUpTheirPageImages) {
    gui::testing::Harness h;
    App app;
    start_page_view(app, 4096);
    testing::add_tab(app, "one.pdf");
    testing::add_tab(app, "two.pdf");
    const auto frame = [&] {
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
    };
    // Page images held, or asked of the document's workers (the harness's frames may
    // never upload one).
    const auto holds = [&](std::size_t tab) {
        const canvas::DocumentTab& t = app.tabs[tab];
        return !t.page_rasters.empty() || !t.tiles.empty() || !t.submitted.empty();
    };
    const auto drawn = [&](std::size_t tab) {
        return gui::testing::wait_until([&] {
            frame();
            return holds(tab);
        });
    };
    app.active_tab = 0;
    ASSERT_TRUE(drawn(0));
    app.active_tab = 1;
    ASSERT_TRUE(drawn(1));
    EXPECT_FALSE(holds(0)) << "the tab left behind keeps its page images";
    app.active_tab = 0;
    ASSERT_TRUE(drawn(0));
    EXPECT_FALSE(holds(1));
    app.active_tab.reset();  // Home
    frame();
    EXPECT_FALSE(holds(0));
    EXPECT_FALSE(holds(1));
}

}  // namespace
}  // namespace zantorel::gui::app

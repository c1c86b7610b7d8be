// The Tools panel on the App: its requests carried out in order, and the panel drawn in
// the App's own frames, where a click on a card or a row reaches the App.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"
#include "zantorel/gui/app/hosts/tools_panel.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::app {
namespace {

using app::testing::add_tab;
using panels::ToolsPanelActions;

struct ToolsPanel : app::testing::AppFrames {
    ToolsPanel() { app.tool_page.reset(); }
    void apply(ToolsPanelActions actions) { apply_tools_panel_actions(app, actions); }
};

TEST_F(ToolsPanel, ACardOpensItsPageAndOnlyOrganizeKeepsThePageGrid) {
    add_tab(app, "doc.pdf");
    app.dock.settings.docking_left_open = false;
    app.dock.settings.reveal_queue.clear();
    ToolsPanelActions organize;
    organize.open_page = "organize";
    apply(organize);
    EXPECT_EQ(app.tool_page, "organize");
    EXPECT_TRUE(app.dock.settings.docking_left_open);
    EXPECT_EQ(app.dock.settings.reveal_queue, std::vector<Panel>{Panel::Tools});
    EXPECT_TRUE(app.tabs[0].organize);
    EXPECT_FALSE(app.toast) << "a page with a list says nothing";

    ToolsPanelActions compress;
    compress.open_page = "compress";
    apply(compress);
    EXPECT_EQ(app.tool_page, "compress");
    EXPECT_FALSE(app.tabs[0].organize);

    ToolsPanelActions stamp;
    stamp.open_page = "stamp";
    apply(stamp);
    EXPECT_EQ(app.tool_page, "stamp");
    EXPECT_FALSE(app.toast) << "the stamp page shows its palette";
}

TEST_F(ToolsPanel, BackCloseAndPreviewChangeTheAppAsAsked) {
    app.tool_page = "form";
    app.dock.settings.docking_left_open = true;
    set_mode(app, Mode::Edit, false);

    // Closing keeps the page, so that reopening the panel shows it again.
    ToolsPanelActions close;
    close.close_panel = true;
    apply(close);
    EXPECT_FALSE(app.dock.settings.docking_left_open);
    EXPECT_EQ(app.tool_page, "form");

    // Previewing drops the form-field tool; editing again leaves the tool as it is.
    app.canvas_tool.kind = CanvasTool::Kind::Field;
    ToolsPanelActions preview;
    preview.toggle_form_preview = true;
    apply(preview);
    EXPECT_TRUE(app.form_preview);
    EXPECT_EQ(app.canvas_tool, CanvasTool{});
    app.canvas_tool.kind = CanvasTool::Kind::Hand;
    apply(preview);
    EXPECT_FALSE(app.form_preview);
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Hand);

    ToolsPanelActions back;
    back.back_to_catalogue = true;
    apply(back);
    EXPECT_EQ(app.tool_page, std::nullopt);
    EXPECT_EQ(app.dock.settings.workspace_mode, Mode::All) << "the mode bar shows All tools";

    ToolsPanelActions more;
    more.toggle_show_all = true;
    apply(more);
    EXPECT_TRUE(app.tools_show_all);
    apply(more);
    EXPECT_FALSE(app.tools_show_all);

    app.tool_page = "gone";
    ToolsPanelActions unknown;
    unknown.drop_unknown_page = true;
    apply(unknown);
    EXPECT_EQ(app.tool_page, std::nullopt);
}

TEST_F(ToolsPanel, APickedToolRunsLastThroughRunTool) {
    add_tab(app, "doc.pdf");
    app.tool_page = "redact";
    // Every request of one frame, in its order: the picked tool runs after the page closed.
    ToolsPanelActions all;
    all.close_panel = true;
    all.back_to_catalogue = true;
    all.picked = "redact.apply";
    apply(all);
    EXPECT_FALSE(app.dock.settings.docking_left_open);
    EXPECT_EQ(app.tool_page, std::nullopt);
    EXPECT_EQ(commands, std::vector<std::string>{"redact.apply"});

    ToolsPanelActions later;
    later.picked = "export.xlsx";
    apply(later);
    EXPECT_EQ(commands.size(), 1u) << "a planned tool is no command";
    EXPECT_EQ(app.toast, "`export.xlsx` ships in milestone M10");
}

TEST_F(ToolsPanel, TheViewReadsTheActiveTab) {
    panels::ToolsPanelView none = tools_panel_view(app);
    EXPECT_EQ(none.selection, nullptr);
    EXPECT_EQ(none.redaction_marks, 0u);
    EXPECT_FALSE(none.open_page);

    add_tab(app, "doc.pdf");
    app.tool_page = "edit";
    app.canvas_tool.kind = CanvasTool::Kind::EditText;
    page_tools_of(app, app.tabs[0].doc_id);
    const panels::ToolsPanelView view = tools_panel_view(app);
    EXPECT_EQ(view.open_page, "edit");
    EXPECT_EQ(view.tool, panels::PageTool::EditObjects);
    EXPECT_EQ(view.selection, &app.page_tools.at(app.tabs[0].doc_id).objects);
}

// The panel in the App's frames: the dock draws it, and a click reaches the App.
TEST_F(ToolsPanel, ClicksInTheDrawnPanelReachTheApp) {
    set_access_output(h.ui(), true);
    app.dock.settings.docking_left_open = true;
    auto find = [&](std::string_view label) -> std::optional<Vec2> {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, d] : tree->nodes)
            if (d.label == label && tree->places.at(id).bounds) {
                const Rect r = *tree->places.at(id).bounds;
                return Vec2{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
            }
        return std::nullopt;
    };
    auto click = [&](std::string_view label) {
        const std::optional<Vec2> at = find(label);
        ASSERT_TRUE(at) << label;
        h.click(*at);
        do frame();
        while (h.has_queued());
        frame();
    };
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_TRUE(find("All tools"));
    click("View more");
    EXPECT_TRUE(app.tools_show_all);
    click("Scan & OCR");
    EXPECT_EQ(app.tool_page, "scan");
    click("Back to all tools");
    EXPECT_EQ(app.tool_page, std::nullopt);
}

}  // namespace
}  // namespace zantorel::gui::app

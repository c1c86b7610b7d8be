#include <gtest/gtest.h>

#include "zantorel/gui/dock/commands.hpp"

namespace {

using namespace zantorel::gui;
using tavrin::ui::Json;

DockState fresh() {
    DockState state{default_workspace_layout(), {}};
    state.settings.docking_right = RightPanel::Bookmarks;
    return state;
}

// The message of a command, or "ok"; a failed command must leave everything as it was.
std::string run(DockState& state, const char* command, bool reset = false) {
    DockState before = state;
    auto reply = apply_dock_command(state, reset, Json::parse(command));
    if (reply) {
        EXPECT_EQ(reply->size(), 1u);
        EXPECT_EQ(tavrin::ui::deserialize<Workspace>(reply->at("docking")).value(), state.workspace);
        return "ok";
    }
    EXPECT_EQ(state, before) << command;
    return reply.error();
}

TEST(DockCommands, Messages) {
    struct Case {
        const char* command;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"operation": "close", "panel": "canvas"})", "this panel does not allow the requested docking operation"},
        {R"({"operation": "open", "panel": "canvas"})", "ok"},
        {R"({"operation": "move", "panel": "tools", "target": "canvas", "zone": "right", "before": null})",
         "before only applies to a center move"},
        {R"({"operation": "move", "panel": "tools", "target": "canvas", "zone": "center"})",
         "this panel does not allow the requested docking operation"},
        {R"({"operation": "move", "panel": "tools", "target": "canvas", "zone": "middle"})",
         "zone must be center, left, right, top or bottom"},
        {R"({"operation": "move", "panel": "tools", "target": "inspector", "before": 3})",
         "before must be a panel ID or null"},
        {R"({"operation": "move", "panel": "tools", "target": "inspector", "before": "side"})", "Unknown panel: side"},
        {R"({"operation": "move", "panel": "tools"})", "target is required"},
        {R"({"operation": "move", "panel": "tools", "target": "Tools"})", "Unknown panel: Tools"},
        {R"({"operation": "resizeStack", "panel": "tools", "height": -1})", "height must be finite and bounded"},
        {R"({"operation": "resizeStack", "panel": "tools", "height": "10"})", "height must be finite and bounded"},
        {R"({"operation": "resizeStack", "panel": "tools"})", "height is required"},
        {R"({"operation": "resizeStack", "panel": "tools", "height": null})",
         "source panel is not present in the docking layout"},
        {R"({"operation": "float", "panel": "tools", "rect": [0, 0, 300]})", "rect must be [x,y,width,height]"},
        {R"({"operation": "float", "panel": "tools", "rect": [0, 0, 2000000, 10]})",
         "rect values must be finite and bounded"},
        {R"({"operation": "moveFloating", "panel": "tools", "rect": [0, 0, "a", 10]})",
         "rect values must be finite and bounded"},
        {R"({"operation": "setStackOpen", "panel": "tools", "open": 1})", "open must be a boolean"},
        {R"({"operation": "resizeSplit", "size": {"Ratio": 0.5}})", "path is required"},
        {R"({"operation": "resizeSplit", "path": []})", "size is required"},
        {R"({"operation": "resizeSplit", "path": [], "size": {"Ratio": 2}})",
         "docking geometry is not finite and bounded"},
        {"[1, 2]", "operation is required"},
        {"{}", "operation is required"},
        {R"({"operation": 7})", "operation is required"},
        {R"({"operation": "spin"})", "panel is required"},
        {R"({"operation": "spin", "panel": "tools"})",
         "operation must be open, close, activate, float, move, moveFloating, resizeSplit, setStackOpen or "
         "resizeStack"},
        {R"({"operation": "spin", "panel": "side"})", "Unknown panel: side"},
        {R"({"action": {"Close": {"panel": "canvas"}}, "operation": "spin"})",
         "this panel does not allow the requested docking operation"},
    };
    for (const auto& c : cases) {
        DockState state = fresh();
        EXPECT_EQ(run(state, c.command), c.expected) << c.command;
    }
    DockState state = fresh();
    std::string bad_action = run(state, R"({"action": {"Resize": {"panel": "tools"}}})");
    EXPECT_NE(bad_action.find("Resize"), std::string::npos) << bad_action;
}

TEST(DockCommands, MovesAndSettings) {
    DockState state = fresh();
    EXPECT_EQ(run(state, R"({"operation": "move", "panel": "tools", "target": "inspector"})"), "ok");
    auto group = state.workspace.layout.locate(Panel::Tools).value();
    EXPECT_EQ(group.anchor, Panel::Inspector);
    EXPECT_EQ(group.placement, DockPlacement::tab());

    state = fresh();
    EXPECT_EQ(run(state, R"({"operation": "move", "panel": "tools", "target": "inspector", "before": "inspector"})"),
              "ok");
    EXPECT_EQ(state.workspace.layout.locate(Panel::Tools).value().placement, DockPlacement::tab(Panel::Inspector));

    // Closing the Inspector closes the side panel; opening it again picks Comments.
    state = fresh();
    EXPECT_EQ(run(state, R"({"operation": "close", "panel": "inspector"})"), "ok");
    EXPECT_EQ(state.settings.docking_right, std::nullopt);
    EXPECT_TRUE(state.settings.right_panel_closed);
    EXPECT_FALSE(state.settings.comments_panel_closed);
    // With the side panel closed, the command brings the Inspector back before it acts.
    EXPECT_EQ(run(state, R"({"operation": "open", "panel": "inspector"})"), "ok");
    EXPECT_EQ(state.settings.docking_right, RightPanel::Comments);
    EXPECT_FALSE(state.settings.right_panel_closed);
    EXPECT_EQ(state.settings.reveal_queue, std::vector<Panel>{Panel::Inspector});

    // Tools follows its setting before the command runs.
    state = fresh();
    state.settings.docking_left_open = false;
    EXPECT_EQ(run(state, R"({"operation": "activate", "panel": "canvas"})"), "ok");
    EXPECT_FALSE(state.workspace.layout.contains(Panel::Tools));
    EXPECT_EQ(state.workspace.hidden.size(), 1u);
}

TEST(DockCommands, Reset) {
    DockState state = fresh();
    ASSERT_EQ(run(state, R"({"operation": "float", "panel": "tools", "rect": [10, 10, 300, 300]})"), "ok");
    state.settings.docking_right.reset();
    EXPECT_EQ(run(state, R"({"operation": "nonsense"})", true), "ok");
    Workspace expected = default_workspace_layout();
    ASSERT_TRUE(set_panel_open(expected, Panel::Inspector, false));
    EXPECT_EQ(state.workspace, expected);
    EXPECT_TRUE(state.settings.docking_left_open);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "zantorel/gui/dock/workspace.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace {

using namespace zantorel::gui;
using tavrin::ui::Floating;
using tavrin::ui::Json;
using tavrin::ui::Rect;
using tavrin::ui::SplitAxis;
using tavrin::ui::SplitSize;
using tavrin::ui::StackEntry;
using tavrin::ui::Zone;

DockNode alone(Panel panel) { return DockNode::tabs({panel}); }
DockNode hsplit(DockNode a, DockNode b, SplitSize size = {SplitSize::Ratio, 0.5f}) {
    return DockNode::split(SplitAxis::Horizontal, size, std::move(a), std::move(b));
}

std::string message(const DockMessage& result) { return result ? std::string("ok") : result.error(); }

// The text python's json module writes for a Python expression, keys sorted, no spaces.
std::string python_json(const std::string& expression) {
    setenv("ZT_PYTHON_VALUE", expression.c_str(), 1);
    const char* command =
        "python3 -c \"import ast, json, os, sys; "
        "sys.stdout.write(json.dumps(ast.literal_eval(os.environ['ZT_PYTHON_VALUE']), sort_keys=True, "
        "separators=(',', ':')))\"";
    return zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart).output;
}

TEST(WorkspaceJson, WorkedExampleMatchesPython) {
    std::string expected = python_json(
        "{'hidden': [], 'layout': {'floating': [], 'root': {'Split': {"
        "'axis': 'Horizontal', 'size': {'FixedFirst': 272.0},"
        "'first': {'Tabs': {'active': 0, 'panels': ['tools']}},"
        "'second': {'Split': {'axis': 'Horizontal', 'size': {'FixedSecond': 330.0},"
        "'first': {'Tabs': {'active': 0, 'panels': ['canvas']}},"
        "'second': {'Tabs': {'active': 0, 'panels': ['inspector']}}}}}}}}");
    ASSERT_FALSE(expected.empty()) << "python3 did not answer";
    Workspace workspace = default_workspace_layout();
    EXPECT_EQ(tavrin::ui::serialize(workspace).dump(), expected);

    // The element of "hidden" for the Inspector hidden from that workspace.
    ASSERT_TRUE(set_panel_open(workspace, Panel::Inspector, false));
    ASSERT_EQ(workspace.hidden.size(), 1u);
    Json element = tavrin::ui::serialize(workspace).at("hidden").at(0);
    EXPECT_EQ(element.dump(), python_json("['inspector', {'anchor': 'canvas', 'floating': None, "
                                          "'placement': {'Split': 'Right'}, 'sibling': ['canvas'], "
                                          "'size': {'FixedSecond': 330.0}, 'stack': None}]"));
    EXPECT_EQ(tavrin::ui::deserialize<Workspace>(tavrin::ui::serialize(workspace)).value(), workspace);
}

TEST(WorkspaceJson, MissingMembersComeFromTheDefault) {
    auto read = [](const char* text) { return tavrin::ui::deserialize<Workspace>(Json::parse(text)); };
    EXPECT_EQ(read("{}").value(), default_workspace_layout());
    EXPECT_EQ(read("[]").value(), default_workspace_layout());
    Workspace empty = read(R"({"layout": {"floating": []}})").value();
    EXPECT_EQ(empty.layout, DockLayout{});
    EXPECT_TRUE(empty.hidden.empty());
    EXPECT_FALSE(read(R"({"hidden": [["tools"]]})"));
    EXPECT_FALSE(read(R"({"hidden": [["tools", {"placement": {"Split": "Left"}}, 1]]})"));
    EXPECT_TRUE(read(R"({"hidden": [["tools", {"placement": {"Split": "Left"}}]]})"));
    EXPECT_FALSE(read(R"({"layout": null})"));
}

TEST(WorkspaceValidation, Rules) {
    struct Case {
        const char* what;
        Workspace workspace;
        std::string expected;
    };
    Workspace hidden_tools = default_workspace_layout();
    ASSERT_TRUE(set_panel_open(hidden_tools, Panel::Tools, false));
    Workspace twice = hidden_tools;
    twice.hidden.push_back(twice.hidden.front());
    Workspace shown_and_hidden = default_workspace_layout();
    shown_and_hidden.hidden.push_back(hidden_tools.hidden.front());
    Workspace over_document = hidden_tools;
    over_document.hidden.front().second = DockLocation{std::nullopt, Panel::Canvas, DockPlacement::tab()};
    Workspace four = hidden_tools;
    for (int i = 0; i < 3; ++i) four.hidden.push_back(four.hidden.front());
    Workspace bad_place = hidden_tools;
    bad_place.hidden.front().second.sibling = {Panel::Canvas, Panel::Canvas};

    const Case cases[] = {
        {"default", default_workspace_layout(), "ok"},
        {"Tools hidden", hidden_tools, "ok"},
        {"no document view", Workspace{DockLayout{alone(Panel::Tools), {}}, {}},
         "The panel layout must contain its document view and bounded hidden panels"},
        {"four hidden", four, "The panel layout must contain its document view and bounded hidden panels"},
        {"floating document view",
         Workspace{DockLayout{alone(Panel::Tools), {Floating<Panel>{{Panel::Canvas}, 0, Rect{0, 0, 100, 100}}}}, {}},
         "The document view cannot float"},
        {"document view shares", Workspace{DockLayout{DockNode::tabs({Panel::Canvas, Panel::Tools}), {}}, {}},
         "The document view cannot share a tab group"},
        {"document view in a stack",
         Workspace{DockLayout{DockNode::stack({StackEntry<Panel>{Panel::Canvas, true, {}}}), {}}, {}},
         "The document view cannot be collapsed"},
        {"hidden twice", twice, "A hidden panel has an invalid or duplicate identity"},
        {"hidden and shown", shown_and_hidden, "A hidden panel has an invalid or duplicate identity"},
        {"returns into the document view's group", over_document,
         "A hidden panel cannot restore over the document view"},
        {"a place the layout refuses", bad_place, "docking destination does not support this placement"},
        {"bounds", Workspace{DockLayout{DockNode::tabs({Panel::Canvas}, 1), {}}, {}},
         "active docking tab is out of bounds"},
    };
    for (const auto& c : cases) EXPECT_EQ(message(validate_workspace_layout(c.workspace)), c.expected) << c.what;
}

TEST(WorkspaceActions, ThePanelRules) {
    Workspace workspace = default_workspace_layout();
    const Workspace start = workspace;
    const std::string not_allowed = "this panel does not allow the requested docking operation";
    EXPECT_EQ(message(apply_workspace_action(workspace, DockAction::Close{Panel::Canvas})), not_allowed);
    EXPECT_EQ(message(apply_workspace_action(
                  workspace, DockAction::Move{Panel::Tools, Panel::Canvas, DockPlacement::tab()})),
              not_allowed);
    EXPECT_EQ(message(apply_workspace_action(
                  workspace, DockAction::Move{Panel::Tools, Panel::Canvas, DockPlacement::split(Zone::Center)})),
              not_allowed);
    EXPECT_EQ(message(apply_workspace_action(workspace, DockAction::Float{Panel::Canvas, Rect{0, 0, 50, 50}})),
              not_allowed);
    EXPECT_EQ(workspace, start);
    EXPECT_EQ(message(apply_workspace_action(workspace, DockAction::Close{Panel::Inspector})), "ok");
    EXPECT_EQ(message(apply_workspace_action(workspace, DockAction::Close{Panel::Inspector})),
              "source panel is not present in the docking layout");
    // Opening forgets the remembered place.
    EXPECT_EQ(message(apply_workspace_action(workspace, DockAction::Open{Panel::Inspector, Panel::Tools})), "ok");
    EXPECT_TRUE(workspace.hidden.empty());
}

TEST(WorkspaceShowHide, ReturnsToItsPlace) {
    Workspace workspace = default_workspace_layout();
    const Workspace start = workspace;
    ASSERT_TRUE(set_panel_open(workspace, Panel::Inspector, false));
    EXPECT_FALSE(workspace.layout.contains(Panel::Inspector));
    ASSERT_TRUE(set_panel_open(workspace, Panel::Inspector, false));  // already hidden: nothing to do
    ASSERT_TRUE(set_panel_open(workspace, Panel::Inspector, true));
    EXPECT_EQ(workspace, start);

    // The anchor was removed meanwhile: the Inspector comes back right of the document view.
    Workspace anchored{DockLayout{hsplit(alone(Panel::Canvas), hsplit(alone(Panel::Tools), alone(Panel::Inspector))),
                                  {}},
                       {}};
    ASSERT_TRUE(set_panel_open(anchored, Panel::Inspector, false));
    EXPECT_EQ(anchored.hidden.front().second.anchor, Panel::Tools);
    ASSERT_TRUE(set_panel_open(anchored, Panel::Tools, false));
    ASSERT_TRUE(set_panel_open(anchored, Panel::Inspector, true));
    EXPECT_EQ(anchored.layout, (DockLayout{hsplit(alone(Panel::Canvas), alone(Panel::Inspector)), {}}));

    // A panel that floated alone gets its window back.
    Workspace floating = default_workspace_layout();
    ASSERT_TRUE(apply_workspace_action(floating, DockAction::Float{Panel::Tools, Rect{40, 50, 300, 400}}));
    ASSERT_TRUE(set_panel_open(floating, Panel::Tools, false));
    ASSERT_TRUE(set_panel_open(floating, Panel::Tools, true));
    ASSERT_EQ(floating.layout.floating.size(), 1u);
    EXPECT_EQ(floating.layout.floating[0].rect, (Rect{40, 50, 300, 400}));
}

TEST(WorkspaceToolsSide, LeftAndRight) {
    Workspace workspace = default_workspace_layout();
    EXPECT_FALSE(workspace.tools_panel_location());
    ASSERT_TRUE(workspace.set_tools_side(true));
    EXPECT_TRUE(workspace.tools_panel_location());
    auto location = workspace.layout.locate(Panel::Tools).value();
    EXPECT_EQ(location.anchor, Panel::Inspector);

    Workspace no_inspector = default_workspace_layout();
    ASSERT_TRUE(set_panel_open(no_inspector, Panel::Inspector, false));
    ASSERT_TRUE(no_inspector.set_tools_side(true));
    EXPECT_EQ(no_inspector.layout.locate(Panel::Tools).value().anchor, Panel::Canvas);
    EXPECT_TRUE(no_inspector.tools_panel_location());

    // Hidden Tools stays hidden; only its remembered side changes.
    Workspace hidden = default_workspace_layout();
    ASSERT_TRUE(set_panel_open(hidden, Panel::Tools, false));
    ASSERT_TRUE(hidden.set_tools_side(true));
    EXPECT_FALSE(hidden.layout.contains(Panel::Tools));
    EXPECT_TRUE(hidden.tools_panel_location());
    ASSERT_TRUE(hidden.set_tools_side(false));
    EXPECT_FALSE(hidden.tools_panel_location());
    EXPECT_FALSE(hidden.layout.contains(Panel::Tools));
}

TEST(WorkspaceDockPass, VisibilityRevealAndDrawnLayout) {
    DockLayout layout{DockNode::split(SplitAxis::Horizontal, {}, DockNode::tabs({Panel::Tools, Panel::Inspector}, 0),
                                      alone(Panel::Canvas)),
                      {}};
    EXPECT_TRUE(is_panel_visible(layout, Panel::Tools));
    EXPECT_FALSE(is_panel_visible(layout, Panel::Inspector));

    Workspace workspace{layout, {}};
    std::vector<Panel> queue{Panel::Inspector, Panel::Tools};
    Workspace without_tools = default_workspace_layout();
    reveal_pending_panels(workspace, queue);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(is_panel_visible(workspace.layout, Panel::Tools));  // queue order: Tools last
    ASSERT_TRUE(set_panel_open(without_tools, Panel::Tools, false));
    std::vector<Panel> absent{Panel::Tools};
    Workspace before = without_tools;
    reveal_pending_panels(without_tools, absent);
    EXPECT_EQ(without_tools, before);

    Workspace standard = default_workspace_layout();
    DockLayout drawn = layout_to_draw(standard, false);
    EXPECT_EQ(drawn, (DockLayout{hsplit(alone(Panel::Tools), alone(Panel::Canvas), {SplitSize::FixedFirst, 272}), {}}));
    EXPECT_EQ(layout_to_draw(standard, true), standard.layout);
    // The drawn root split is the stored root split less its Inspector.
    EXPECT_EQ(translate_split_path(drawn, standard.layout, {}), std::vector<bool>{});
    EXPECT_EQ(translate_split_path(drawn, standard.layout, {true}), std::nullopt);

    // A split that the Inspector did not take part in keeps its place one level down.
    Workspace deeper{DockLayout{hsplit(hsplit(alone(Panel::Tools), alone(Panel::Canvas), {SplitSize::FixedFirst, 250}),
                                       alone(Panel::Inspector), {SplitSize::FixedSecond, 300}),
                                {}},
                     {}};
    DockLayout drawn_deeper = layout_to_draw(deeper, false);
    EXPECT_EQ(translate_split_path(drawn_deeper, deeper.layout, {}), std::vector<bool>{false});
}

}  // namespace

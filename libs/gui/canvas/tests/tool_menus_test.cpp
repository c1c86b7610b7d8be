// The quick tool bar's menus: their tables and orders, and what a row click hands back.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zantorel/gui/canvas/quick_bar.hpp"
#include "zantorel/gui/canvas/tool_menus.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::canvas {
namespace {

using gui::testing::Harness;

std::vector<std::string> labels(std::span<const std::uint8_t> order, std::span<const ToolEntry> tools) {
    std::vector<std::string> out;
    for (const std::uint8_t n : order) out.emplace_back(tools[n].label);
    return out;
}

TEST(ToolMenus, GroupsListTheirToolsInMenuOrder) {
    EXPECT_EQ(labels(comment_tool_group_order(0), comment_tools()),
              (std::vector<std::string>{"Add a sticky note", "Add a text box", "Add a callout", "Attach file"}));
    const auto drawing = labels(comment_tool_group_order(2), comment_tools());
    ASSERT_EQ(drawing.size(), 9u);
    EXPECT_EQ(drawing[5], "Connected lines");
    EXPECT_EQ(drawing[6], "Polygon");
    EXPECT_TRUE(comment_tool_group_order(3).empty());
    EXPECT_EQ(labels(fill_sign_menu_order(), fill_sign_tools()),
              (std::vector<std::string>{"Add text", "Cross", "Checkmark", "Dot", "Line", "Date"}));
    EXPECT_EQ(comment_tool_group_of(5), 1u);
    EXPECT_EQ(comment_tool_group_of(16), 1u);
    EXPECT_EQ(comment_tool_group_of(18), 2u);
    EXPECT_EQ(comment_tool_group_of(17), 0u);
    EXPECT_EQ(comment_tool_group_of(200), 0u);
    for (std::size_t i = 0; i < comment_tools().size(); ++i) EXPECT_EQ(comment_tools()[i].number, i);
}

TEST(ToolMenus, ARowClickHandsBackItsCommandAndOnlyTheActiveToolIsChecked) {
    Harness h;
    std::optional<std::string_view> chosen;
    const auto draw = [&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 600));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
        ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (auto c = comment_tool_menu(ui, 2, std::uint8_t{11}, Color32::rgb(0, 0, 0), Color32::rgb(0, 0, 255)))
            chosen = c;
        ImGui::End();
        ImGui::PopStyleVar(2);
    };
    set_access_output(h.ui(), true);
    h.frame(draw);
    h.frame(draw);
    std::vector<std::string> selected;
    const AccessTree* tree = access_tree(h.ui());
    ASSERT_TRUE(tree);
    for (const auto& [id, widget] : tree->nodes)
        if (widget.role == WidgetRole::Button && widget.selected.value_or(false)) selected.push_back(*widget.label);
    EXPECT_EQ(selected, (std::vector<std::string>{"Polygon"}));
    // Rows are 28 points high: the sixth is "Connected lines".
    h.click({90, 5 * 28 + 14});
    h.frame(draw);
    h.frame(draw);
    EXPECT_EQ(chosen, "comment.polyline");
}

}  // namespace
}  // namespace zantorel::gui::canvas

namespace zantorel::gui::canvas {
namespace {

TEST(QuickBar, GroupButtonsRunTheirToolOrToggleTheirMenu) {
    QuickBarState state;
    state.tool = QuickTool::Comment;
    state.tool_kind = 2;  // Highlight
    EXPECT_TRUE(group_selected(state, 1));
    EXPECT_FALSE(group_selected(state, 0));
    EXPECT_FALSE(group_selected(state, 2));
    EXPECT_EQ(group_button_click(state, 1), GroupClick::ToggleMenu);
    EXPECT_EQ(group_button_click(state, 2), GroupClick::RunTool);
    state.tool = QuickTool::FillSign;
    EXPECT_FALSE(group_selected(state, 1));  // a Fill & Sign tool selects no comment group
}

TEST(QuickBar, FillSignIconAndTextSize) {
    QuickBarState state;
    EXPECT_EQ(fill_sign_icon(state), "pen-line");
    EXPECT_FALSE(fill_text_size_shown(state));
    state.tool = QuickTool::FillSign;
    state.tool_kind = 0;
    EXPECT_EQ(fill_sign_icon(state), "type");
    EXPECT_TRUE(fill_text_size_shown(state));
    state.tool_kind = 1;
    EXPECT_EQ(fill_sign_icon(state), "check");
    EXPECT_FALSE(fill_text_size_shown(state));
    state.tool_kind = 5;
    EXPECT_TRUE(fill_text_size_shown(state));
}

}  // namespace
}  // namespace zantorel::gui::canvas

namespace zantorel::gui::canvas {
namespace {

// The quick bar drawn in a window of its own, with what it asked for in each frame.
struct BarFrames {
    Harness h;
    QuickBarState state;
    QuickBarRequests last;
    std::optional<std::string> ran;  // the last command asked for
    ThemePalette palette = light_palette();
    void frame() {
        h.frame([&](Context& ui) {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::Begin("bar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                             ImGuiWindowFlags_NoSavedSettings);
            last = quick_tool_bar(ui, state, palette);
            if (last.command) ran = last.command;
            ImGui::End();
        });
    }
    // The widget of that label, with where it was drawn.
    std::optional<std::pair<WidgetDescription, Rect>> widget(std::string_view label) {
        const AccessTree* tree = access_tree(h.ui());
        if (!tree) return std::nullopt;
        for (const auto& [id, w] : tree->nodes) {
            if (w.label != label) continue;
            const auto place = tree->places.find(id);
            if (place == tree->places.end() || !place->second.bounds) continue;
            return std::pair{w, *place->second.bounds};
        }
        return std::nullopt;
    }
    // A click from a screen reader or the control channel: no pointer press at all.
    void activate(std::string_view label) {
        const AccessTree* tree = access_tree(h.ui());
        ASSERT_TRUE(tree);
        std::optional<WidgetId> id;
        for (const auto& [key, w] : tree->nodes)
            if (w.label == label) id = key;
        ASSERT_TRUE(id) << label;
        ran.reset();
        h.queue(AccessActionEvent{AccessAction::Click, *id});
        frame();
        frame();
        frame();
    }
    void click(std::string_view label, PointerButton button = PointerButton::Primary) {
        const auto w = widget(label);
        ASSERT_TRUE(w) << label;
        ran.reset();
        h.click({(w->second.min.x + w->second.max.x) / 2, (w->second.min.y + w->second.max.y) / 2}, button);
        frame();
        frame();
        frame();
    }
};

TEST(QuickBar, GroupButtonOpensAndClosesItsMenuOrRunsItsTool) {
    BarFrames bar;
    set_access_output(bar.h.ui(), true);
    bar.state.tool = QuickTool::Comment;
    bar.state.tool_kind = 2;  // Highlight, shown by group 1
    bar.frame();
    bar.frame();
    ASSERT_TRUE(bar.widget("Highlight"));
    EXPECT_EQ(bar.widget("Highlight")->first.selected, true);
    EXPECT_FALSE(bar.widget("Squiggly underline"));
    // The selected group opens its menu instead of running its tool again.
    bar.click("Highlight");
    EXPECT_FALSE(bar.ran);
    ASSERT_TRUE(bar.widget("Squiggly underline"));
    bar.click("Highlight");
    EXPECT_FALSE(bar.widget("Squiggly underline")) << "a second click closes the menu";
    // The same from a screen reader, which presses no pointer button.
    bar.activate("Highlight");
    EXPECT_TRUE(bar.widget("Squiggly underline"));
    bar.activate("Highlight");
    EXPECT_FALSE(bar.widget("Squiggly underline")) << "a second activation closes the menu";
    // A secondary click opens the menu too; a row runs its tool.
    bar.click("Highlight", PointerButton::Secondary);
    ASSERT_TRUE(bar.widget("Squiggly underline"));
    bar.click("Squiggly underline");
    EXPECT_EQ(bar.ran, "comment.squiggly");
    EXPECT_FALSE(bar.widget("Squiggly underline")) << "the chosen row closes the menu";
    // A group not in use runs the tool it shows.
    bar.state.group_tools[0] = 14;
    bar.frame();
    ASSERT_TRUE(bar.widget("Add a callout"));
    EXPECT_EQ(bar.widget("Add a callout")->first.selected, false);
    bar.click("Add a callout");
    EXPECT_EQ(bar.ran, "comment.callout");
    // The comment tool's style panel follows the buttons while a comment tool is in use.
    const auto style = bar.widget("Colour");
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->first.enabled);
    bar.state.tool = QuickTool::Select;
    bar.frame();
    EXPECT_FALSE(bar.widget("Colour"));
}

}  // namespace
}  // namespace zantorel::gui::canvas

namespace zantorel::gui::canvas {
namespace {

TEST(QuickBar, TheTextSizeFieldStaysWithinFourAndThreeHundred) {
    // A quarter of a point of size per point of drag: 640 points of drag go far past either end.
    for (const auto& [start, step] : {std::pair{12.0, -40.0f}, std::pair{290.0, 40.0f}}) {
        BarFrames bar;
        set_access_output(bar.h.ui(), true);
        bar.state.tool = QuickTool::FillSign;
        bar.state.tool_kind = 5;  // Date
        bar.state.fill_text_size = start;
        bar.frame();
        bar.frame();
        const auto field = bar.widget("Font size:");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->first.value, start);
        Vec2 at{(field->second.min.x + field->second.max.x) / 2, (field->second.min.y + field->second.max.y) / 2};
        bar.h.move_to(at);
        bar.frame();
        bar.h.button(at, true);
        bar.frame();
        std::optional<double> size;
        for (int i = 0; i < 16; ++i) {
            at.x += step;
            bar.h.move_to(at);
            bar.frame();
            if (bar.last.fill_text_size) size = bar.last.fill_text_size;
        }
        bar.h.button(at, false);
        bar.frame();
        ASSERT_TRUE(size) << step;
        EXPECT_EQ(*size, step < 0 ? kMinFillTextSize : kMaxFillTextSize);
    }
}

}  // namespace
}  // namespace zantorel::gui::canvas

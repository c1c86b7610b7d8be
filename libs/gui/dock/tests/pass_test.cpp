// The workspace dock's per-frame pass on the headless toolkit.
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/dock/pass.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace {

using namespace zantorel::gui;
using zantorel::gui::testing::Harness;

struct Pass {
    DockState state{default_workspace_layout(), {}};
    bool document_active = false;
    DockBodies bodies;
    std::vector<std::string> toasts;

    Pass() { state.settings.docking_right = RightPanel::Comments; }

    void frame(Harness& h) {
        h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1440, 920));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::Begin("central", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus);
            ImGui::PopStyleVar();
            DockPassInputs inputs;
            inputs.document_active = document_active;
            inputs.bodies = bodies;
            inputs.toast = [&](std::string_view text, std::string_view error) {
                toasts.push_back(std::string(text) + " | " + std::string(error));
            };
            show_workspace_dock(ctx, state, inputs);
            ImGui::End();
        });
    }

    void drag(Harness& h, Vec2 from, Vec2 to) {
        h.move_to(from);
        frame(h);
        h.button(from, true);
        frame(h);
        for (int i = 1; i <= 4; ++i) {
            float t = static_cast<float>(i) / 4;
            h.move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            frame(h);
        }
        h.button(to, false);
        frame(h);
        frame(h);
    }
};

TEST(WorkspaceDockPass, DragsBecomeDockCommands) {
    Harness h;
    Pass pass;
    pass.document_active = true;
    // Tools to the right edge of the document view (276 to 1106 across).
    h.repainter().reset();
    pass.drag(h, {30, 13}, {1050, 400});
    EXPECT_GE(h.repainter().repaints(), 1) << "the changed arrangement is drawn in a further frame";
    auto tools = pass.state.workspace.layout.locate(Panel::Tools).value();
    EXPECT_EQ(tools.anchor, Panel::Canvas);
    EXPECT_EQ(tools.placement, DockPlacement::split(tavrin::ui::Zone::Right));
    EXPECT_TRUE(pass.toasts.empty());
}

TEST(WorkspaceDockPass, WithoutADocumentTheInspectorIsLeftOut) {
    Harness h;
    Pass pass;
    pass.frame(h);
    EXPECT_TRUE(pass.state.workspace.layout.contains(Panel::Inspector));
    // Drawn: Tools | document view. The root divider at 272 to 276 resizes the stored root split.
    pass.drag(h, {274, 500}, {314, 500});
    auto* root = pass.state.workspace.layout.root->as_split();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->size.kind, tavrin::ui::SplitSize::FixedFirst);
    EXPECT_GT(root->size.value, 272.0f);
    EXPECT_TRUE(pass.state.workspace.layout.contains(Panel::Inspector));
    // Closing the Inspector's side panel hides it; choosing one shows it again where it was.
    pass.state.settings.docking_right.reset();
    pass.frame(h);
    EXPECT_FALSE(pass.state.workspace.layout.contains(Panel::Inspector));
    pass.state.settings.docking_right = RightPanel::Bookmarks;
    pass.frame(h);
    EXPECT_EQ(pass.state.workspace.layout.locate(Panel::Inspector).value().anchor, Panel::Canvas);
}

TEST(WorkspaceDockPass, AStoredLayoutThatCannotBeUsedFallsBack) {
    Harness h;
    Pass pass;
    pass.state.workspace.layout = DockLayout{DockNode::tabs({Panel::Canvas, Panel::Tools}), {}};
    pass.frame(h);
    ASSERT_EQ(pass.toasts.size(), 1u);
    EXPECT_EQ(pass.toasts[0], "Panel layout could not be restored: {error} | The document view cannot share a tab group");
    EXPECT_EQ(pass.state.workspace, default_workspace_layout());
}

TEST(WorkspaceDockPass, AnArrangementThatSettledStillFollowsEveryChange) {
    // Each step settles over a few frames first; then `between` runs before a frame and
    // `during` inside the Tools body while that frame draws. Afterwards the stored layout
    // and, in the frame after, the bodies drawn say what the pass made of it.
    struct Step {
        const char* name;
        std::function<void(Pass&)> between;
        std::function<void(DockState&)> during;
        bool tools, inspector;                // in the stored layout
        bool tools_drawn, inspector_drawn;    // bodies drawn in the next frame
    };
    const Step steps[] = {
        {"nothing changes", nullptr, nullptr, true, true, true, true},
        {"the document closes", [](Pass& p) { p.document_active = false; }, nullptr, true, true, true, false},
        {"a document opens again", [](Pass& p) { p.document_active = true; }, nullptr, true, true, true, true},
        {"the side panel is closed between frames",
         [](Pass& p) { p.state.settings.docking_right.reset(); }, nullptr, true, false, true, false},
        {"the side panel is chosen again", [](Pass& p) { p.state.settings.docking_right = RightPanel::Pages; }, nullptr,
         true, true, true, true},
        {"Tools is closed while the dock draws", nullptr, [](DockState& s) { s.settings.docking_left_open = false; },
         false, true, false, true},
        {"Tools is asked for again", [](Pass& p) { p.state.settings.docking_left_open = true; }, nullptr, true, true,
         true, true},
        // The workspace the bodies see while the dock draws stands in for the stored
        // one: replacing it changes nothing, in this frame or the next.
        {"the workspace is replaced while the dock draws", nullptr,
         [](DockState& s) { s.workspace.layout = DockLayout{DockNode::tabs({Panel::Canvas}), {}}; }, true, true, true,
         true},
        // Replaced between frames, it is brought in step with the settings again.
        {"the stored layout loses both panels between frames",
         [](Pass& p) {
             p.state.workspace.layout = DockLayout{DockNode::tabs({Panel::Canvas}), {}};
             p.state.workspace.hidden.clear();
         },
         nullptr, true, true, true, true},
    };
    Harness h;
    Pass pass;
    pass.document_active = true;
    int tools_drawn = 0, inspector_drawn = 0;
    std::function<void(DockState&)> during;
    pass.bodies.tools = [&](Context&) {
        ++tools_drawn;
        if (during) std::exchange(during, nullptr)(pass.state);
    };
    pass.bodies.inspector = [&](Context&) { ++inspector_drawn; };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (int i = 0; i < 3; ++i) pass.frame(h);
        if (step.between) step.between(pass);
        during = step.during;
        pass.frame(h);
        EXPECT_EQ(during, nullptr) << "the Tools body ran";
        EXPECT_EQ(pass.state.workspace.layout.contains(Panel::Tools), step.tools);
        EXPECT_EQ(pass.state.workspace.layout.contains(Panel::Inspector), step.inspector);
        EXPECT_EQ(pass.state.settings.docking_left_open, step.tools);
        EXPECT_EQ(pass.state.settings.docking_right.has_value(), step.inspector);
        tools_drawn = inspector_drawn = 0;
        pass.frame(h);
        EXPECT_EQ(tools_drawn > 0, step.tools_drawn);
        EXPECT_EQ(inspector_drawn > 0, step.inspector_drawn);
    }
    EXPECT_TRUE(pass.toasts.empty());
}

}  // namespace

// The workspace dock's per-frame pass on the headless toolkit.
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

}  // namespace

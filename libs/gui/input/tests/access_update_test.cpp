#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace {

using namespace zantorel::gui;
using zantorel::gui::testing::Harness;

// Keeps the output of every frame.
class Recorder final : public ToolkitPlugin {
public:
    std::string_view name() const override { return "recorder"; }
    void on_input(Context&, std::vector<Event>& events) override {
        for (Event& e : extra) events.push_back(std::move(e));
        extra.clear();
    }
    void on_output(Context&, const FrameOutput& output) override {
        ++frames;
        last = output.access ? std::optional(*output.access) : std::nullopt;
    }
    std::vector<Event> extra;
    int frames = 0;
    std::optional<AccessUpdate> last;
};

// A small window: a button, a disabled button and a text field, each described.
struct Panel {
    int clicks = 0;
    char text[64] = "";
    WidgetId button = 0, disabled = 0, field = 0;

    void draw(Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("panel");
        if (ImGui::Button("Save")) ++clicks;
        button = ImGui::GetItemID();
        describe_widget(ctx, button, [] { return WidgetDescription{WidgetRole::Button, true, {}, {}, "Save"}; });
        ImGui::BeginDisabled();
        ImGui::Button("Print");
        disabled = ImGui::GetItemID();
        ImGui::EndDisabled();
        describe_widget(ctx, disabled, [] { return WidgetDescription{WidgetRole::Button, false, {}, {}, "Print"}; });
        ImGui::InputText("Name", text, sizeof text);
        field = ImGui::GetItemID();
        describe_widget(ctx, field, [&] {
            WidgetDescription d{WidgetRole::TextField, true, {}, {}, "Name"};
            d.text = text;
            d.hint = "Your name";
            return d;
        });
        ImGui::End();
    }
};

struct Fixture {
    Harness h;
    Panel panel;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    Fixture() {
        h.ui().add_plugin(recorder);
        set_access_output(h.ui(), true);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) h.frame([&](Context& ctx) { panel.draw(ctx); });
    }
    void action(AccessAction a, WidgetId target) { recorder->extra.push_back(AccessActionEvent{a, target}); }
};

TEST(AccessUpdate, TheFramesWidgetsUnderTheirWindowWithBoundsActionsAndStates) {
    Fixture f;
    f.frames(2);
    ASSERT_EQ(f.recorder->frames, 2);
    ASSERT_TRUE(f.recorder->last);
    const AccessUpdate& u = *f.recorder->last;
    const AccessNode& root = u.nodes.at(u.root);
    EXPECT_EQ(root.role, AccessRole::Window);
    ASSERT_EQ(root.children.size(), 1u);
    const AccessNode& window = u.nodes.at(root.children[0]);
    EXPECT_EQ(window.role, AccessRole::GenericContainer);
    EXPECT_EQ(window.children, (std::vector<WidgetId>{f.panel.button, f.panel.disabled, f.panel.field}));
    ASSERT_TRUE(window.bounds);
    EXPECT_EQ(window.bounds->min, (Vec2{10, 10}));

    const AccessNode& save = u.nodes.at(f.panel.button);
    EXPECT_EQ(role_name(save.role), "Button");
    EXPECT_TRUE(save.click && save.focus && !save.disabled);
    ASSERT_TRUE(save.bounds);
    EXPECT_GT(save.bounds->width(), 10);
    EXPECT_TRUE(window.bounds->contains(save.bounds->min));
    EXPECT_TRUE(u.nodes.at(f.panel.disabled).disabled);
    const AccessNode& field = u.nodes.at(f.panel.field);
    EXPECT_EQ(role_name(field.role), "TextInput");
    EXPECT_EQ(field.value, "");
    EXPECT_EQ(field.description, "Your name");
    EXPECT_EQ(u.focus, u.root);
}

TEST(AccessUpdate, OnlyTheLastFramesWidgetsAreInTheTree) {
    Fixture f;
    f.frames(1);
    bool draw_extra = true;
    auto draw = [&](Context& ctx) {
        ImGui::Begin("other");
        if (draw_extra) describe_widget(ctx, 77, [] { return WidgetDescription{WidgetRole::Label, true, {}, {}, "x"}; });
        ImGui::End();
    };
    f.h.frame(draw);
    EXPECT_TRUE(f.recorder->last->nodes.contains(77));
    draw_extra = false;
    f.h.frame(draw);
    EXPECT_FALSE(f.recorder->last->nodes.contains(77));
    EXPECT_EQ(access_tree(f.h.ui())->nodes.size(), 0u);
}

TEST(AccessUpdate, StatesOfDescriptions) {
    WidgetDescription check{WidgetRole::Checkbox, true, true, {}, "Grid"};
    EXPECT_EQ(access_node_of(check).toggled, Toggled::True);
    EXPECT_EQ(access_node_of(check).selected, std::nullopt);
    WidgetDescription row{WidgetRole::SelectableLabel, true, false, {}, "Row"};
    EXPECT_EQ(access_node_of(row).selected, false);
    EXPECT_EQ(access_node_of(row).toggled, std::nullopt);
    WidgetDescription label{WidgetRole::Label, true, {}, {}, "Title"};
    EXPECT_FALSE(access_node_of(label).click || access_node_of(label).focus);
    EXPECT_EQ(access_node_of(label).value, std::nullopt);
}

TEST(AccessActions, AClickPressesTheWidgetInTheFrameItArrives) {
    Fixture f;
    f.frames(2);
    f.action(AccessAction::Click, f.panel.button);
    f.frames(1);
    EXPECT_EQ(f.panel.clicks, 1);
    f.frames(2);
    EXPECT_EQ(f.panel.clicks, 1);
}

TEST(AccessActions, FocusOnATextFieldStartsEditingSoThatTypedTextArrives) {
    Fixture f;
    f.frames(2);
    f.action(AccessAction::Focus, f.panel.field);
    f.frames(3);
    EXPECT_EQ(f.recorder->last->focus, f.panel.field);
    f.h.type("Ada");
    f.frames(2);
    EXPECT_STREQ(f.panel.text, "Ada");
    EXPECT_EQ(f.recorder->last->nodes.at(f.panel.field).value, "Ada");
}

}  // namespace

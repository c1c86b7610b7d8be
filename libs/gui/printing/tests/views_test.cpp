// The print dialog drawn headless: the preview's grey numbered quads until textures
// come, textured quads with the grayscale tint, the pager's bounds, the dialog's
// answers, and the printer properties panel on the settings a reading answered.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/printing/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::printing {
namespace {

class OneTexture final : public PreviewTextures {
public:
    std::optional<std::uint64_t> texture(std::size_t page) const override {
        return page == 0 ? std::optional<std::uint64_t>(0x77) : std::nullopt;
    }
};

// The vertices of the last frame in one colour, and those drawn from the texture 0x77.
struct Counted {
    int grey = 0;
    int textured = 0;
    ImU32 textured_colour = 0;
};
Counted count(testing::Harness& h) {
    Counted c;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer)
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v =
                    list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
                if (v.col == IM_COL32(245, 245, 245, 255)) ++c.grey;
                if (cmd.TextureId == reinterpret_cast<ImTextureID>(std::uintptr_t{0x77})) {
                    ++c.textured;
                    c.textured_colour = v.col;
                }
            }
    }
    return c;
}

TEST(PrintDialogViewTest, PreviewQuadsPagerAndAnswers) {
    testing::Harness h;
    const std::vector<content::Size> sizes(7, content::Size{612, 792});
    PrintDialogState state;
    state.mode = SizingMode::Multiple;
    state.pages_per_sheet = 4;
    PlanCache cache;
    PrintDialogAnswer answer;
    const OneTexture textures;
    const PreviewTextures* shown = nullptr;
    const auto draw = [&](Context& ctx) {
        const PrintPlan& plan = cache.plan(state, {1, sizes, nullptr});
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("print", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        answer = print_dialog_body(ctx, state, {sizes, &plan, shown, false});
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    const Counted grey = count(h);
    EXPECT_GE(grey.grey, 4 * 6) << "four grey quads of two triangles each";
    EXPECT_EQ(grey.textured, 0);

    shown = &textures;
    state.grayscale = true;
    h.frame(draw);
    const Counted textured = count(h);
    EXPECT_EQ(textured.textured, 6) << "page 1 drawn from its texture";
    EXPECT_EQ(textured.textured_colour, IM_COL32(235, 235, 235, 255));
    EXPECT_FALSE(answer.print);

    // The pager never leaves the plan: a sheet past the end is brought back.
    state.sheet = 9;
    h.frame(draw);
    EXPECT_EQ(state.sheet, 1u);
    EXPECT_EQ(cache.plans_made(), 1u) << "frames of unchanged choices plan once";
}

// The left column with the panel opened by a reading's answer: the groups' titles, a
// driver choice picked in its combo box becomes an override, "Reset to printer
// defaults" is enabled only while there is one; a printer without settings says so.
TEST(PrintDialogViewTest, PropertiesPanelOnTheSettingsRead) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    const std::vector<content::Size> sizes(1, content::Size{612, 792});
    PrintDialogState state;
    state.printers = {{"Office", true, true}};
    state.printer = "Office";
    ASSERT_TRUE(take_driver_options(
        state, {"Office",
                std::vector<DriverOption>{
                    {"TonerSave", "Toner Saving", "General", {{"False", "Off"}, {"True", "On"}}, "False"},
                    {"StapleLocation", "Staple", "Finishing", {{"None", "No staple"}, {"TopLeft", "Top left"}}, "None"}}}));
    PrintDialogAnswer answer;
    const auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 900));
        ImGui::Begin("print", nullptr, ImGuiWindowFlags_NoDecoration);
        print_left_column(ctx, state, sizes, answer);
        ImGui::End();
    };
    const auto click = [&](std::string_view label) {
        h.frame(draw);
        const std::optional<Vec2> at = gui::testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        h.frames_until_idle(draw);
        h.frame(draw);  // the frame after the one the click ended in
        return true;
    };
    h.frame(draw);
    h.frame(draw);
    for (const char* shown : {"Printer properties", "General", "Finishing", "Toner Saving", "Staple"})
        EXPECT_TRUE(gui::testing::node_labelled(h.ui(), shown)) << shown;
    const WidgetDescription* reset = gui::testing::node_labelled(h.ui(), "Reset to printer defaults");
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->enabled);

    ASSERT_TRUE(click("driver-option-StapleLocation"));
    ASSERT_TRUE(click("Top left"));
    EXPECT_EQ(state.driver_overrides, (std::map<std::string, std::string>{{"StapleLocation", "TopLeft"}}));
    h.frame(draw);
    EXPECT_TRUE(gui::testing::node_labelled(h.ui(), "Reset to printer defaults")->enabled);
    ASSERT_TRUE(click("Reset to printer defaults"));
    EXPECT_TRUE(state.driver_overrides.empty());
    EXPECT_FALSE(gui::testing::node_labelled(h.ui(), "Reset to printer defaults")->enabled);

    ASSERT_TRUE(take_driver_options(state, {"Office", std::vector<DriverOption>{}}));
    h.frame(draw);
    EXPECT_TRUE(gui::testing::node_labelled(h.ui(), "This printer offers no settings of its own."));
    EXPECT_FALSE(gui::testing::node_labelled(h.ui(), "General"));
    ASSERT_TRUE(click("Done"));
    EXPECT_FALSE(state.properties_open);
    EXPECT_FALSE(gui::testing::node_labelled(h.ui(), "Printer properties"));
}

}  // namespace
}  // namespace zantorel::gui::printing

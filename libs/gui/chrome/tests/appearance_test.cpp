#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <set>

#include "zantorel/gui/chrome/appearance.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::chrome {
namespace {

// The Appearance section in a window of its own, in the dark appearance.
struct Section {
    gui::testing::Harness h;
    ThemePreference theme = ThemePreference::Dark;
    bool dark = true;  // the appearance in effect
    std::vector<std::string> commands;  // the commands the section asked for

    void frame() {
        ChromeActions actions;
        h.frame([&](Context& ctx) {
            apply_theme(ctx, dark);
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(640, 500));
            ImGui::Begin("preferences", nullptr, ImGuiWindowFlags_NoDecoration);
            appearance_section(ctx, theme, actions);
            ImGui::End();
        });
        for (const ChromeAction& a : actions)
            if (const auto* run = std::get_if<RunCommand>(&a)) commands.push_back(run->id);
    }
    std::set<ImU32> colours() const {
        std::set<ImU32> found;
        const ImDrawData* data = h.draw_data();
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer) found.insert(v.col);
        return found;
    }
};

TEST(Appearance, DropDownRunsTheChosenThemeCommand) {
    Section s;
    s.frame();
    s.frame();
    EXPECT_EQ(appearance_mode_label(ThemePreference::Dark), "Dark");
    // The drop-down sits right of its label on the section's second row.
    const ImGuiStyle& style = ImGui::GetStyle();
    s.h.click({400, style.WindowPadding.y + ImGui::GetTextLineHeight() + style.ItemSpacing.y +
                        ImGui::GetFrameHeight() / 2});
    do s.frame();
    while (s.h.has_queued());
    s.frame();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << "the drop-down opened";
    const ImGuiWindow* list = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(list, nullptr);
    // The entries: "Use system setting", "Light", "Dark"; choose "Light".
    const float item = ImGui::GetTextLineHeightWithSpacing();
    s.h.click({list->Pos.x + 20, list->Pos.y + list->WindowPadding.y + item * 1.5f});
    do s.frame();
    while (s.h.has_queued());
    EXPECT_EQ(s.commands, std::vector<std::string>{"view.theme.light"});
}

TEST(Appearance, PreviewsKeepTheirOwnColours) {
    Section s;
    s.frame();
    s.frame();
    const std::set<ImU32> found = s.colours();
    // Both title strips show while the dark appearance is in effect.
    EXPECT_TRUE(found.count(to_toolkit(colour(light_palette(), Swatch::TitleBar))));
    EXPECT_TRUE(found.count(to_toolkit(colour(dark_palette(), Swatch::TitleBar))));
}

// Each card's option chooses its theme from the other appearance.
TEST(Appearance, ACardsOptionChoosesItsTheme) {
    struct Case {
        bool dark;
        const char* option;
        const char* command;
    };
    for (const Case& c : {Case{false, "Dark gray", "view.theme.dark"}, Case{true, "Light gray", "view.theme.light"}}) {
        Section s;
        s.dark = c.dark;
        s.theme = c.dark ? ThemePreference::Dark : ThemePreference::Light;
        set_access_output(s.h.ui(), true);
        s.frame();
        s.frame();
        const std::optional<Vec2> at = gui::testing::centre_of_label(s.h.ui(), c.option);
        ASSERT_TRUE(at) << c.option;
        s.h.click(*at);
        do s.frame();
        while (s.h.has_queued());
        EXPECT_EQ(s.commands, std::vector<std::string>{c.command}) << c.option;
    }
}

}  // namespace
}  // namespace zantorel::gui::chrome

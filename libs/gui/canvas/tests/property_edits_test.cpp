// The field dialogs' "No color" box.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

#include <imgui.h>

#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"

namespace zantorel::gui::canvas {
namespace {

using gui::testing::Harness;

TEST(FieldPropertyControls, NoColourBox) {
    using OptionalColour = std::optional<std::array<float, 3>>;
    const OptionalColour red = std::array<float, 3>{1, 0, 0};
    const auto after = [](OptionalColour colour, bool no_colour) {
        set_no_colour(colour, no_colour);
        return colour;
    };
    EXPECT_EQ(after(red, true), std::nullopt);
    EXPECT_EQ(after(std::nullopt, false), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(after(red, false), red);
}

void in_window(Harness& h, const std::function<void(Context&)>& body) {
    h.frame([&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(600, 400));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("props-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        body(ui);
        ImGui::End();
    });
}

TEST(FieldPropertyControls, ClicksTickAndUntickTheNoColourBox) {
    Harness h;
    std::optional<std::array<float, 3>> colour = std::array<float, 3>{0, 0.5f, 1};
    float checkbox_y = 0;
    const auto draw = [&](Context& ui) {
        checkbox_y = ImGui::GetCursorScreenPos().y + 8;
        no_color_check(ui, colour);
    };
    in_window(h, draw);
    in_window(h, draw);
    h.click({8, checkbox_y});
    in_window(h, draw);
    in_window(h, draw);
    EXPECT_EQ(colour, std::nullopt);
    h.click({8, checkbox_y});
    in_window(h, draw);
    in_window(h, draw);
    EXPECT_EQ(colour, (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace zantorel::gui::canvas

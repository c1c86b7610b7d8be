// The bars drawn in a headless toolkit, and the single controls dialogs place.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "palette_buttons.hpp"
#include "zantorel/gui/canvas/bars.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas {
namespace {

using gui::testing::Harness;

// Draws `body` in a window of `width` points at the top-left corner; the height the
// body took.
float drawn_height(Harness& h, float width, const std::function<void(Context&)>& body) {
    float height = 0;
    h.frame([&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 600));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("bars", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        const float top = ImGui::GetCursorScreenPos().y;
        body(ui);
        height = ImGui::GetCursorScreenPos().y - top;
        ImGui::End();
    });
    return height;
}

const std::string kLongMessage =
    "This file was damaged and has been repaired. Saving keeps the repaired version. "
    "This file was damaged and has been repaired. Saving keeps the repaired version.";

TEST(Bars, AMessageWrapsWhenThereIsRoomAndIsCutToOneLineOtherwise) {
    Harness h;
    const ThemePalette palette = light_palette();
    NoticeBar bar{.message = kLongMessage, .icon = "bandage", .repaired = true};
    auto notice = [&](Context& ui) { bar_frame(ui, palette, [&] { show_notice_bar(ui, palette, bar); }); };
    EXPECT_EQ(drawn_height(h, 2400, notice), 42);  // one line: 7 + 28 + 7
    EXPECT_GT(drawn_height(h, 500, notice), 42);   // wrapped onto more lines
    // Less than 120 points left beside the buttons: one line.
    EXPECT_EQ(drawn_height(h, 190, notice), 42);
}

TEST(Bars, SignatureBarAsksForItsPanel) {
    Harness h;
    const ThemePalette palette = light_palette();
    SignatureBar bar{"Signed and all signatures are valid.", "circle-check", Color32::rgb(45, 157, 120)};
    auto draw = [&](Context& ui) { bar_frame(ui, palette, [&] { show_signature_bar(ui, palette, bar); }); };
    drawn_height(h, 900, draw);
    drawn_height(h, 900, draw);
    // "Signature panel" is the only button, at the right end.
    h.click({900 - 14 - 40, 21});
    drawn_height(h, 900, draw);
    drawn_height(h, 900, draw);
    EXPECT_TRUE(bar.panel_requested);
}

TEST(SmallControls, EncryptionScopeAndWatermarkRow) {
    Harness h;
    std::uint8_t scope = 1;
    bool available = false;
    std::string text;
    auto draw = [&](Context& ui) {
        encryption_scope_option(ui, scope, available);
        watermark_text_row(ui, text, true);
    };
    drawn_height(h, 900, draw);
    const int unselected = h.vertex_count();
    h.click({10, 10});
    drawn_height(h, 900, draw);
    drawn_height(h, 900, draw);
    EXPECT_EQ(scope, 1);  // disabled: the click does nothing
    scope = 0;
    drawn_height(h, 900, draw);
    EXPECT_GT(h.vertex_count(), unselected);  // shown selected, also while disabled
    available = true;
    scope = 1;
    h.click({10, 10});
    drawn_height(h, 900, draw);
    drawn_height(h, 900, draw);
    EXPECT_EQ(scope, 0);

    ImGuiWindow* window = ImGui::FindWindowByName("bars");
    ASSERT_TRUE(window);
    const ImGuiID field = ImHashStr("##wm-text", 0, id_of("wm-text"));
    h.frame([&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("bars");
        draw(ui);
        EXPECT_EQ(ImGui::GetItemID(), field);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, 320);
        ImGui::End();
    });
}

}  // namespace
}  // namespace zantorel::gui::canvas

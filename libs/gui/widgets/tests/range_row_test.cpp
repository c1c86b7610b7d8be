#include <gtest/gtest.h>
#include <imgui.h>

#include "window.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/range_row.hpp"

namespace zantorel::gui {
namespace {

struct RangeRow {
    testing::Harness h;
    std::string text;
    bool apply = false;
    bool revert = false;
    bool enabled = true;
    int applied = 0;
    WidgetId field = 0;
    std::function<void(Context&)> draw = testwin::in_window([this](Context& ctx) {
        field = ImGui::GetID("organize-page-range");
        ImGui::BeginGroup();
        organize_range_row(ctx, text, field, apply, revert, enabled);
        ImGui::EndGroup();
        if (apply) ++applied;
    });
    void frame() { h.frame(draw); }
    // Clicks into the field (the label is about 100 points wide).
    void focus() {
        h.click({200, 14});
        frame();
        frame();
    }
};

TEST(RangeRow, EnterAppliesEscapeWithARevertDoesNot) {
    RangeRow r;
    r.frame();
    r.focus();
    r.h.type("1, 3-4");
    r.frame();
    EXPECT_EQ(r.text, "1, 3-4");
    EXPECT_EQ(r.applied, 0);
    r.h.press(Key::Enter);
    r.frame();
    r.frame();
    EXPECT_EQ(r.applied, 1);

    r.focus();
    r.revert = true;  // the caller saw Escape and wrote the text back
    r.h.press(Key::Escape);
    r.frame();
    r.frame();
    EXPECT_EQ(r.applied, 1) << "leaving by Escape applies nothing";
}

TEST(RangeRow, ADisabledRowAppliesNothing) {
    RangeRow r;
    r.enabled = false;
    r.frame();
    r.focus();
    r.h.press(Key::Enter);
    r.frame();
    r.h.click({400, 14});
    r.frame();
    r.frame();
    EXPECT_EQ(r.applied, 0);
}

TEST(RangeRow, TypingStopsAtTheLimit) {
    RangeRow r;
    r.text = std::string(kRangeTextLimit - 2, '1');
    r.frame();
    r.focus();
    r.h.key_down(Key::End);
    r.frame();
    r.h.type(",2,3,4");
    r.frame();
    r.frame();
    EXPECT_EQ(r.text.size(), kRangeTextLimit);
    EXPECT_TRUE(r.text.ends_with("11,2"));
}

}  // namespace
}  // namespace zantorel::gui

// The choice box, the currency symbols and the OK / Cancel row in headless frames.
#include <gtest/gtest.h>

#include <imgui.h>

#include "window.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/choice_box.hpp"

namespace zantorel::gui {
namespace {

TEST(ChoiceBox, FirstMatchIsShownAndNoMatchShowsNothing) {
    enum class Order : std::uint8_t { Across, Down, Back };
    const LabelledChoice<Order> choices[] = {{Order::Across, "Across"}, {Order::Down, "Down"}, {Order::Down, "Again"}};
    EXPECT_EQ(first_matching_choice<Order>(choices, Order::Down), 1u);
    EXPECT_EQ(first_matching_choice<Order>(choices, Order::Back), std::nullopt);
    EXPECT_EQ(first_matching_choice<std::uint64_t>({}, 4), std::nullopt);
    const LabelledChoice<std::uint64_t> sheets[] = {{1, "1"}, {2, "2"}, {4, "4"}};
    EXPECT_EQ(first_matching_choice<std::uint64_t>(sheets, 4), 2u);
}

TEST(ChoiceBox, CurrencyNoneAndTheSpaceAfterChf) {
    const auto symbols = currency_symbols();
    ASSERT_EQ(symbols.size(), 6u);
    EXPECT_EQ(symbols.front(), "");
    EXPECT_EQ(symbols.back(), "CHF ");
    EXPECT_EQ(currency_shown(""), "None");
    EXPECT_EQ(currency_shown("\u20ac"), "\u20ac");
}

Vec2 centre(ImVec2 a, ImVec2 b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

TEST(ChoiceBox, OkIsAtTheRightEdgeWithCancelToItsLeft) {
    testing::Harness h;
    bool ok = false, cancel = false;
    ImVec2 ok_min, ok_max;
    auto draw = testwin::in_window([&](Context& ctx) {
        ok_cancel_row(ctx, ok, cancel);
        ok_min = ImGui::GetItemRectMin();
        ok_max = ImGui::GetItemRectMax();
    });
    h.frame(draw);
    h.frame(draw);
    EXPECT_NEAR(ok_max.x, 900 - ImGui::GetStyle().WindowPadding.x, 1.0);
    h.click({ok_min.x - 20, (ok_min.y + ok_max.y) / 2});
    h.frames_until_idle(draw);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(ok);
    h.click(centre(ok_min, ok_max));
    h.frames_until_idle(draw);
    EXPECT_TRUE(ok);
}

}  // namespace
}  // namespace zantorel::gui

// The toast and the progress notice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <imgui_internal.h>

#include "draw_probe.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/notices.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

TEST(ProgressNotice, TheShownFractionAndTheContentWidth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(clamp_fraction(1.5f), 1.0f);
    EXPECT_EQ(clamp_fraction(-0.2f), 0.0f);
    EXPECT_EQ(clamp_fraction(nan), 0.0f);
    EXPECT_EQ(clamp_fraction(0.25f), 0.25f);
    EXPECT_EQ(notice_content_width(300), 236);
    EXPECT_EQ(notice_content_width(200), 160);
    EXPECT_EQ(notice_content_width(1440), 340);
    EXPECT_EQ(toast_bottom_distance(true, 60.0f), 98);
    EXPECT_EQ(toast_bottom_distance(false, 60.0f), 28);
    EXPECT_EQ(toast_bottom_distance(true, std::nullopt), 28);
    EXPECT_EQ(toast_bottom_distance(true, 0.0f), 28);
}

TEST(ProgressNotice, APercentageOverOneIsFullAndTheIndicatorSaysSo) {
    Harness h;
    set_access_output(h.ui(), true);
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    std::optional<ProgressNotice> notice = ProgressNotice{"Optimizing", 1.5f, false, nullptr};
    h.frame([&](Context& ctx) { progress_notice_bar(ctx, notice); });
    h.frame([&](Context& ctx) { progress_notice_bar(ctx, notice); });
    const WidgetDescription* node = access_node(h.ui(), id_of("progress-notice-track"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, WidgetRole::ProgressIndicator);
    EXPECT_EQ(node->value, 100.0);
    EXPECT_TRUE(probe::drawn(colour(light_palette(), Swatch::Accent)));
    EXPECT_EQ(h.repainter().earliest_delay(), std::chrono::milliseconds(33));
    EXPECT_GT(h.ui().memory().get<float>(id_of("progress-notice-height")).value_or(0), 0);
}

TEST(ProgressNotice, AFillOfHalfAPointOrLessIsNotDrawnAndNoShineWithMotionOff) {
    Harness h;
    std::optional<ProgressNotice> notice = ProgressNotice{"Saving", 0.001f, false, nullptr};
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    h.frame([&](Context& ctx) { progress_notice_bar(ctx, notice); });
    h.frame([&](Context& ctx) { progress_notice_bar(ctx, notice); });
    EXPECT_FALSE(probe::drawn(colour(light_palette(), Swatch::Accent)));  // 340 × 0.001 points
    notice->fraction = 0.5f;
    h.frame([&](Context& ctx) { progress_notice_bar(ctx, notice); });
    EXPECT_TRUE(probe::drawn(colour(light_palette(), Swatch::Accent)));  // no easing with motion off
    const Color32 shine = Color32::rgb(255, 255, 255).scaled_alpha(0.22f);
    EXPECT_FALSE(probe::drawn(shine));
    set_motion_style(h.ui(), 0.1f, 0.1f, 0.3f, 1000);
    h.frame([&](Context& ctx) { progress_notice_bar(ctx, notice); }, 0.05);
    EXPECT_TRUE(probe::drawn(shine));
}

TEST(ProgressNotice, CancelStopsTheJobThatOwnsTheNotice) {
    Harness h;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::optional<ProgressNotice> notice = ProgressNotice{"Optimizing report.pdf", 0.4f, true, stop};
    bool cancelled = false;
    auto draw = [&](Context& ctx) { cancelled = progress_notice_bar(ctx, notice) || cancelled; };
    h.frame(draw);
    h.frame(draw);
    ImGuiWindow* w = ImGui::FindWindowByName("progress-notice");
    ASSERT_NE(w, nullptr);
    // The notice sits at the bottom centre, 28 points above the bottom.
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, 720, 1);
    EXPECT_NEAR(w->Pos.y + w->Size.y, 920 - 28, 1);
    // "Cancel" is at the right end of the last row.
    const Vec2 cancel{w->Pos.x + w->Size.x - 16 - 10, w->Pos.y + w->Size.y - 12 - 6};
    h.click(cancel);
    h.frames_until_idle(draw);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(stop->load());
    // Without a notice nothing is drawn and nothing is answered.
    notice.reset();
    cancelled = false;
    h.frame(draw);
    EXPECT_FALSE(cancelled);
}

TEST(Toast, GoneOnTheFirstFrameAfterThreeAndAHalfSeconds) {
    Harness h;
    ToastState toast;
    toast.show("Saved report.pdf");
    auto draw = [&](Context& ctx) { toast_overlay(ctx, toast, false); };
    h.frame(draw);
    const double first = toast.first_drawn;
    EXPECT_GT(first, 0);
    EXPECT_EQ(h.repainter().earliest_delay(), std::chrono::milliseconds(100));
    ImGuiWindow* w = ImGui::FindWindowByName("toast");
    h.frame(draw);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->Pos.y + w->Size.y, 920 - 28, 1);
    h.frame(draw, 3.0);
    EXPECT_TRUE(toast.text);
    h.frame(draw, 0.6);
    EXPECT_FALSE(toast.text);
    // A new toast starts its time afresh.
    toast.show("Copied");
    h.frame(draw);
    EXPECT_GT(toast.first_drawn, first);
}

TEST(Toast, SitsAboveANoticeAndWrapsLongTexts) {
    Harness h;
    ToastState toast;
    toast.show(std::string(400, 'x') + " " + std::string(400, 'y'));
    std::optional<ProgressNotice> notice = ProgressNotice{"Working", 0.3f, false, nullptr};
    auto draw = [&](Context& ctx) {
        progress_notice_bar(ctx, notice);
        toast_overlay(ctx, toast, notice.has_value());
    };
    h.frame(draw);
    h.frame(draw);
    h.frame(draw);
    const float height = h.ui().memory().get<float>(id_of("progress-notice-height")).value_or(0);
    ImGuiWindow* w = ImGui::FindWindowByName("toast");
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->Pos.y + w->Size.y, 920 - (height + 28 + 10), 1);
    EXPECT_LE(w->Size.x, 560 + 32 + 1);  // the text wraps at 560 points plus the margins
    EXPECT_GT(w->Size.y, 40);
}

}  // namespace
}  // namespace zantorel::gui

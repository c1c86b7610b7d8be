// The "ui-scale" option, the zoom factor, motion on and off, and the wheel intake.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/scale.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

TEST(UiScale, TheOptionsText) {
    struct Case {
        const char* text;
        std::optional<float> factor;  // none: auto
        const char* error;
    };
    const Case cases[] = {
        {"  AUTO ", std::nullopt, nullptr},
        {"auto", std::nullopt, nullptr},
        {"125", 1.25f, nullptr},
        {"125%%", 1.25f, nullptr},
        {" 150 % ", 1.5f, nullptr},
        {"50", 0.5f, nullptr},
        {"300%", 3.0f, nullptr},
        {"49%", 0, "ui-scale must be between 50% and 300%"},
        {"301%", 0, "ui-scale must be between 50% and 300%"},
        {"big", 0, "ui-scale must be auto or a percentage, not big"},
        {" 1 2 ", 0, "ui-scale must be auto or a percentage, not 1 2"},
        {"", 0, "ui-scale must be auto or a percentage, not "},
    };
    for (const Case& c : cases) {
        auto parsed = parse_ui_scale(c.text);
        if (c.error) {
            ASSERT_FALSE(parsed) << c.text;
            EXPECT_EQ(parsed.error(), c.error);
        } else if (!c.factor) {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_TRUE(std::holds_alternative<UiScaleAuto>(*parsed)) << c.text;
        } else {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_FLOAT_EQ(std::get<float>(*parsed), *c.factor) << c.text;
        }
    }
}

TEST(UiScale, TheWantedFactor) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScale{1.5f}, std::nullopt, 1.5f), 1.0f);
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScale{1.5f}, std::nullopt, 1.0f), 1.5f);
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScale{1.5f}, 2.0f, nan), 1.5f);
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScale{1.5f}, std::nullopt, 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScaleAuto{}, 4.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScaleAuto{}, 2.0f, 1.25f), 2.0f);
    EXPECT_FLOAT_EQ(wanted_zoom_factor(UiScaleAuto{}, nan, 1.0f), 1.0f);
}

TEST(UiScale, TheZoomFactorIsWrittenOnlyOnAChange) {
    Harness h;
    std::optional<float> last;
    EXPECT_TRUE(h.ui().keyboard_zoom);
    apply_ui_scale(h.ui(), 1.0f, last);
    EXPECT_FALSE(h.ui().keyboard_zoom);  // the toolkit's own zoom keys are off from the first call
    EXPECT_EQ(last, 1.0f);
    h.ui().zoom_factor = 2.0f;  // changed behind its back: equal wanted factors write nothing
    apply_ui_scale(h.ui(), 1.0f, last);
    EXPECT_EQ(h.ui().zoom_factor, 2.0f);
    apply_ui_scale(h.ui(), 1.5f, last);
    EXPECT_EQ(h.ui().zoom_factor, 1.5f);
    // Points are drawn at the new pixels: the layout's screen shrinks in points.
    h.frame();
    EXPECT_FLOAT_EQ(h.ui().input().screen_rect.width(), 1440 / 1.5f);
    EXPECT_FLOAT_EQ(h.ui().pixels_per_point(), 1.5f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, 1.5f);
}

TEST(Motion, OffSavesTheStyleAndOnRestoresIt) {
    Harness h;
    set_motion_style(h.ui(), 0.2f, 0.1f, 0.4f, 900);
    AnimationState state;
    bool on = true;
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::Off); });
    EXPECT_FALSE(on);
    EXPECT_EQ(h.ui().style().animation_time, 0);
    EXPECT_EQ(h.ui().style().scroll_animation.duration_max, 0);
    EXPECT_TRUE(std::isinf(h.ui().style().scroll_animation.points_per_second));
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::On); });
    EXPECT_TRUE(on);
    for (const Style* s : {&h.ui().styles().dark, &h.ui().styles().light}) {
        EXPECT_FLOAT_EQ(s->animation_time, 0.2f);
        EXPECT_FLOAT_EQ(s->scroll_animation.duration_min, 0.1f);
        EXPECT_FLOAT_EQ(s->scroll_animation.duration_max, 0.4f);
        EXPECT_FLOAT_EQ(s->scroll_animation.points_per_second, 900);
    }
    EXPECT_FALSE(state.saved);
}

TEST(Motion, TheSystemIsAskedAtMostEveryTwoSeconds) {
    Harness h;
    int asked = 0;
    bool reduce = false;
    AnimationState state;
    state.query = [&]() -> std::optional<bool> {
        ++asked;
        return reduce;
    };
    bool on = false;
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::System); });
    EXPECT_TRUE(on);
    EXPECT_EQ(asked, 1);
    reduce = true;
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::System); }, 1.0);
    EXPECT_TRUE(on);  // not asked again yet
    EXPECT_EQ(asked, 1);
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::System); }, 1.1);
    EXPECT_FALSE(on);
    EXPECT_EQ(asked, 2);
    // "Can't tell" keeps the last answer.
    state.query = [&]() -> std::optional<bool> {
        ++asked;
        return std::nullopt;
    };
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::System); }, 2.5);
    EXPECT_FALSE(on);
    // "on" overrides the system.
    h.frame([&](Context& ctx) { on = refresh_system_animations(state, ctx, AnimationSetting::On); });
    EXPECT_TRUE(on);
}

TEST(Motion, WheelZoomIsLeftForThePageViewsOnlyWhileMotionIsOn) {
    Harness h;
    AnimationState state;
    float factor = 0;
    h.wheel({0, 1}, WheelUnit::Lines, Modifiers::make_command());
    h.frame([&](Context& ctx) {
        refresh_system_animations(state, ctx, AnimationSetting::On);
        factor = frame_zoom_factor(ctx);
    });
    EXPECT_GT(factor, 1.0f);
    EXPECT_TRUE(h.ui().memory().get<WheelZoom>(id_of("zantorel-motion-wheel-zoom")).has_value());

    h.ui().memory().remove<WheelZoom>(id_of("zantorel-motion-wheel-zoom"));
    h.wheel({0, 1}, WheelUnit::Lines, Modifiers::make_command());
    Vec2 scroll{9, 9};
    h.frame([&](Context& ctx) {
        refresh_system_animations(state, ctx, AnimationSetting::Off);
        factor = frame_zoom_factor(ctx);
        scroll = ctx.input().scroll_delta;
    });
    EXPECT_FALSE(h.ui().memory().get<WheelZoom>(id_of("zantorel-motion-wheel-zoom")).has_value());
    EXPECT_GT(factor, 1.0f);  // the layer's zoom of this frame
    EXPECT_EQ(scroll, (Vec2{0, 0}));
}

TEST(WheelIntake, ScrollAndZoomFromTheFramesEvents) {
    const WheelOptions o;  // 40 points a line, Ctrl zooms, Shift scrolls sideways, Alt vertically
    auto intake = [&](std::vector<Event> events, std::optional<Modifiers> remembered = std::nullopt) {
        return wheel_intake(remembered, events, o, 500);
    };
    const Modifiers ctrl = Modifiers::make_command(), shift = Modifiers::make_shift(), alt = Modifiers::make_alt();
    auto wheel = [](WheelUnit u, Vec2 d, Modifiers m = {}, TouchPhase p = TouchPhase::Move) {
        return Event{WheelEvent{u, d, p, m}};
    };

    EXPECT_EQ(intake({wheel(WheelUnit::Lines, {0, 2})}).scroll, (Vec2{0, 80}));
    EXPECT_EQ(intake({wheel(WheelUnit::Points, {3, 4})}).scroll, (Vec2{3, 4}));
    EXPECT_EQ(intake({wheel(WheelUnit::Pages, {0, -1})}).scroll, (Vec2{0, -500}));
    EXPECT_EQ(intake({wheel(WheelUnit::Points, {0, 10}, shift)}).scroll, (Vec2{10, 0}));
    EXPECT_EQ(intake({wheel(WheelUnit::Points, {7, 0}, alt)}).scroll, (Vec2{0, 7}));
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(intake({wheel(WheelUnit::Points, {inf, 1}), wheel(WheelUnit::Points, {0, 2})}).scroll, (Vec2{0, 2}));
    // Ctrl: no scrolling, a zoom above 1 for upward wheel movement.
    const WheelIntake zoom = intake({wheel(WheelUnit::Lines, {0, 1}, ctrl)});
    EXPECT_EQ(zoom.scroll, (Vec2{0, 0}));
    EXPECT_NEAR(zoom.zoom, std::exp(40.0f / 200.0f), 1e-5);
    // A pinch multiplies; an end of the gesture drops what the frame gathered.
    EXPECT_FLOAT_EQ(intake({Event{ZoomEvent{1.5f}}, Event{ZoomEvent{2}}}).zoom, 3.0f);
    EXPECT_EQ(intake({wheel(WheelUnit::Points, {0, 5}), wheel(WheelUnit::Points, {}, {}, TouchPhase::End)}).scroll,
              (Vec2{0, 0}));
    // A start remembers its modifiers for the moves after it.
    std::optional<Modifiers> remembered;
    const std::vector<Event> gesture{wheel(WheelUnit::Points, {}, shift, TouchPhase::Start),
                                     wheel(WheelUnit::Points, {0, 6})};
    EXPECT_EQ(wheel_intake(remembered, gesture, o, 500).scroll, (Vec2{6, 0}));
    EXPECT_TRUE(remembered && remembered->shift);
    // A zoom that isn't a positive finite number is 1.
    EXPECT_EQ(intake({Event{ZoomEvent{0}}}).zoom, 1.0f);
}

}  // namespace
}  // namespace zantorel::gui

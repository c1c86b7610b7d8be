// Styles, animations, focus, the soft-shadow painter and the themed modal.
#include <gtest/gtest.h>

#include "zantorel/gui/input/animation.hpp"
#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/testing/harness.hpp"

#include <imgui_internal.h>

namespace zantorel::gui {
namespace {

using testing::Harness;

TEST(Styles, StyleInUseFollowsThePreferenceThenTheSystem) {
    struct Case {
        ThemePreference preference;
        SystemTheme system;
        bool fallback_dark;
        bool dark;
    };
    const Case cases[] = {
        {ThemePreference::Dark, SystemTheme::Light, false, true},
        {ThemePreference::Light, SystemTheme::Dark, true, false},
        {ThemePreference::System, SystemTheme::Dark, false, true},
        {ThemePreference::System, SystemTheme::Light, true, false},
        {ThemePreference::System, SystemTheme::Unknown, true, true},
        {ThemePreference::System, SystemTheme::Unknown, false, false},
    };
    for (const Case& c : cases) {
        Styles s;
        s.preference = c.preference;
        s.system = c.system;
        s.fallback_dark = c.fallback_dark;
        EXPECT_EQ(s.dark_in_use(), c.dark);
        EXPECT_EQ(s.in_use().dark, c.dark);
    }
}

TEST(Styles, ChromeStyleChangesOnlyTheStyleInUse) {
    Harness h;
    Styles& s = h.ui().styles();
    s.preference = ThemePreference::Light;
    const Style dark_before = s.dark;
    apply_chrome_style(h.ui());
    EXPECT_EQ(s.light.item_spacing, (Vec2{8, 6}));
    EXPECT_EQ(s.light.button_padding, (Vec2{10, 5}));
    EXPECT_FLOAT_EQ(s.light.tooltip_delay, 0.35f);
    EXPECT_TRUE(s.light.scroll.floating);
    EXPECT_EQ(s.light.scroll.bar_width, 8);
    EXPECT_EQ(s.light.scroll.floating_width, 3);
    EXPECT_EQ(s.light.text_font(TextStyle::Heading), (FontId{17, "semibold"}));
    EXPECT_EQ(s.light.text_font(TextStyle::Body), (FontId{13, "proportional"}));
    EXPECT_EQ(s.light.text_font(TextStyle::Small), (FontId{11, "proportional"}));
    EXPECT_EQ(s.light.text_font(TextStyle::Monospace), Style::light().text_font(TextStyle::Monospace));
    EXPECT_EQ(s.dark.item_spacing, dark_before.item_spacing);
    EXPECT_EQ(s.dark.text_styles, dark_before.text_styles);
    h.frame([](Context&) { EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 6); });
}

TEST(Styles, MotionOffHoldsInBothAppearances) {
    Harness h;
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    for (ThemePreference p : {ThemePreference::Dark, ThemePreference::Light}) {
        h.ui().styles().preference = p;
        EXPECT_EQ(h.ui().style().animation_time, 0);
        EXPECT_EQ(h.ui().style().scroll_animation.duration_max, 0);
    }
    set_line_scroll_speed(h.ui(), 100);
    h.wheel({0, 1});
    h.frame([](Context& ctx) { EXPECT_EQ(ctx.input().scroll_delta, (Vec2{0, 100})); });
}

TEST(Animation, BoolAnimationsRunOverTheAnimationTimeAndAreInstantWithMotionOff) {
    Harness h;
    const WidgetId id = id_of("section");
    float v = -1;
    h.frame([&](Context& ctx) { v = animate_bool_with_time(ctx, id, false, 0.5f); });
    EXPECT_EQ(v, 0) << "first sight answers at once";
    h.repainter().reset();
    h.frame([&](Context& ctx) { v = animate_bool_with_time(ctx, id, true, 0.5f); }, 0.25);
    EXPECT_NEAR(v, 0.5f, 1e-4);
    EXPECT_GT(h.repainter().repaints(), 0) << "a running animation asks for the next frame";
    h.frame([&](Context& ctx) { v = animate_bool_with_time(ctx, id, true, 0.5f); }, 0.5);
    EXPECT_EQ(v, 1);
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    h.repainter().reset();
    h.frame([&](Context& ctx) { v = animate_bool(ctx, id, false); });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(h.repainter().repaints(), 0);
}

TEST(Animation, PairUnderOneIdRunsAsTwoAnimationsOfTheirOwn) {
    // Frames of (time step, first target, second target, seconds of each); a zero time
    // switches motion off for that frame.
    struct Step {
        double dt;
        bool first, second;
        float first_seconds, second_seconds;
    };
    const Step steps[] = {
        {0.016, false, false, 0.12f, 0.06f}, {0.03, true, false, 0.12f, 0.06f},  {0.03, true, true, 0.12f, 0.06f},
        {0.01, true, true, 0.12f, 0.06f},    {0.5, true, false, 0.12f, 0.06f},   {0.02, false, false, 0.12f, 0.06f},
        {0.02, true, true, 0, 0},            {0.02, false, true, 0.12f, 0.06f}, {0.04, false, false, 0.12f, 0.06f},
    };
    Harness pair, apart;
    const WidgetId id = id_of("pair"), first_id = id_of("pair-first"), second_id = id_of("pair-second");
    for (const Step& s : steps) {
        BoolPair got;
        float first = -1, second = -1;
        pair.repainter().reset();
        apart.repainter().reset();
        pair.frame([&](Context& ctx) { got = animate_bool_pair(ctx, id, s.first, s.first_seconds, s.second, s.second_seconds); },
                   s.dt);
        apart.frame(
            [&](Context& ctx) {
                first = animate_bool_with_time(ctx, first_id, s.first, s.first_seconds);
                second = animate_bool_with_time(ctx, second_id, s.second, s.second_seconds);
            },
            s.dt);
        EXPECT_EQ(got.first, first) << "after " << s.dt;
        EXPECT_EQ(got.second, second) << "after " << s.dt;
        EXPECT_EQ(pair.repainter().repaints() > 0, apart.repainter().repaints() > 0) << "after " << s.dt;
    }
}

TEST(Focus, KeepArrowKeysTakesEffectFromTheSecondFocusedFrame) {
    Harness h;
    char buf[16] = {};
    WidgetId field = 0;
    auto draw = [&](Context&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("w");
        ImGui::InputText("field", buf, sizeof buf);
        field = GImGui->LastItemData.ID;
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    h.click({30, 37});  // into the field
    auto draw_and_keep = [&](Context& ctx) {
        draw(ctx);
        keep_arrow_keys(ctx, field);
    };
    h.frames_until_idle(draw_and_keep);
    h.frame(draw_and_keep);
    // The field got the focus on the press: the first call found it focused in this
    // frame only, so the filter is set by the frame after.
    EXPECT_EQ(h.ui().focused(), field);
    EXPECT_EQ(h.ui().focus_filter().id, field);
    EXPECT_TRUE(h.ui().focus_filter().horizontal_arrows);
    EXPECT_FALSE(h.ui().focus_filter().tab);
    EXPECT_FALSE(h.ui().focus_filter().escape);

    Harness fresh;
    fresh.frame([&](Context& ctx) {
        ctx.set_focus(7);
        keep_arrow_keys(ctx, 7);
        EXPECT_EQ(ctx.focus_filter().id, 0u) << "focused only since this frame";
    });
}

TEST(Painter, SoftShadowFadesOutwardAndTheFramePaintsOverIt) {
    Harness h;
    int plain = 0, shadowed = 0;
    h.frame([&](Context&) {
        ImDrawList* list = ImGui::GetForegroundDrawList();
        const int before = list->VtxBuffer.Size;
        paint_frame(list, {{100, 100}, {300, 200}}, Frame{Color32::rgb(255, 255, 255), {}, 0, 10, {}});
        plain = list->VtxBuffer.Size - before;
        const int middle = list->VtxBuffer.Size;
        paint_frame(list, {{100, 100}, {300, 200}},
                    Frame{Color32::rgb(255, 255, 255), Color32::rgb(0xda, 0xda, 0xde), 1, 10,
                          Shadow{{0, 3}, 14, 0, Color32::black_alpha(60)}});
        shadowed = list->VtxBuffer.Size - middle;
        // The outermost shadow layer is the faintest and lies outside the box.
        const ImDrawVert& first = list->VtxBuffer[middle];
        EXPECT_LT(first.col >> IM_COL32_A_SHIFT & 0xFF, 60u);
    });
    EXPECT_GT(plain, 0);
    EXPECT_GT(shadowed, plain * 3) << "layers of shadow, the box, and its border";
}

TEST(Colours, PremultipliedColoursReachTheToolkitWithStraightAlpha) {
    const Color32 half_red = Color32::rgba_unmultiplied(255, 0, 0, 128);
    EXPECT_EQ(half_red.r, 128);
    EXPECT_EQ(to_toolkit(half_red), IM_COL32(255, 0, 0, 128));
    EXPECT_EQ(to_toolkit(Color32{}), IM_COL32(0, 0, 0, 0));
    EXPECT_EQ(to_toolkit(Color32::rgb(1, 2, 3)), IM_COL32(1, 2, 3, 255));
}

bool drawn_in(Harness& h, ImU32 colour) {
    const ImDrawData* d = h.draw_data();
    for (int l = 0; l < d->CmdListsCount; ++l)
        for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
            if (v.col == colour) return true;
    return false;
}

TEST(ThemedModal, FrameColoursFromThePaletteOrDefaults) {
    Harness h;
    ModalResponse r;
    int shown_frames = 0;
    auto draw = [&](Context& ctx) {
        r = show_themed_modal(ctx, "save_prompt", [&](WidgetId id) {
            EXPECT_EQ(id, id_of("save_prompt"));
            ImGui::TextUnformatted("Save changes?");
            ++shown_frames;
        });
    };
    h.frame(draw);
    h.frame(draw);
    ASSERT_TRUE(r.shown);
    EXPECT_EQ(r.id, id_of("save_prompt"));
    EXPECT_GT(r.rect.width(), 40);
    EXPECT_NEAR((r.rect.min.x + r.rect.max.x) / 2, 720, 1) << "centred";
    EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg].w, 100.0f / 255.0f);
    // Before a palette is stored: white fill, #dadade border.
    EXPECT_TRUE(drawn_in(h, IM_COL32(255, 255, 255, 255)));
    EXPECT_TRUE(drawn_in(h, IM_COL32(0xda, 0xda, 0xde, 255)));

    ThemePalette palette;
    palette.colours[4] = Color32::rgb(0x2e, 0x2e, 0x33);
    palette.colours[5] = Color32::rgb(0x44, 0x44, 0x4a);
    h.ui().memory().insert(id_of("zantorel-theme"), palette);
    h.frame(draw);
    EXPECT_TRUE(drawn_in(h, IM_COL32(0x2e, 0x2e, 0x33, 255)));
    EXPECT_TRUE(drawn_in(h, IM_COL32(0x44, 0x44, 0x4a, 255)));
    EXPECT_FALSE(drawn_in(h, IM_COL32(0xda, 0xda, 0xde, 255)));

    // A press outside the dialog is reported as a backdrop click.
    h.button({5, 5}, true);
    h.frame(draw);
    EXPECT_TRUE(r.backdrop_clicked);
    h.button({5, 5}, false);
    h.frame(draw);
    EXPECT_FALSE(r.backdrop_clicked);

    // Not shown in a frame: the toolkit's popup closes.
    h.frame();
    h.frame();
    EXPECT_FALSE(ImGui::IsPopupOpen(id_of("save_prompt"), 0));
}

// Whether the card of the frame just drawn reached the renderer: a card in its measuring
// pass is laid out, not drawn.
bool card_drawn(Harness& h) {
    ImGuiWindow* window = ImGui::FindWindowByName("dialog");
    (void)h;
    return window && window->Active && !window->Hidden;
}

// A card is drawn only at the size and place it keeps: when it appears (its wrapped text
// first measured at no width), when its contents follow its own size, and when they change
// while it is shown (a dialog's next page). Each frame that measures asks for the next one
// at once, and a press while it was not drawn is not one outside it.
TEST(ThemedModal, DrawnOnlyAtTheSizeItKeeps) {
    enum class Page { Tall, Short, Wrapped };
    for (const Page first : {Page::Tall, Page::Short, Page::Wrapped}) {
        Harness h;
        Page page = first;
        ModalResponse r;
        auto draw = [&](Context& ctx) {
            r = show_themed_modal(ctx, "dialog", [&](WidgetId) {
                if (page == Page::Wrapped) {
                    // Text that wraps at the card's own width, inside a box filling it.
                    ImGui::PushTextWrapPos(0);
                    ImGui::TextUnformatted("A line that wraps at the edge of the card it is drawn in, so that its "
                                           "height follows the card's width, which follows the widest row.");
                    ImGui::PopTextWrapPos();
                    ImGui::Dummy(ImVec2(420, 0));
                    ImGui::BeginChild("box", ImVec2(0, 120), true);
                    ImGui::TextUnformatted("inside");
                    ImGui::EndChild();
                } else {
                    ImGui::Dummy(ImVec2(400, page == Page::Tall ? 600 : 120));
                }
                ImGui::Button("Continue");
            });
        };
        std::vector<Rect> drawn;
        const auto run = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                const int asked = h.repainter().repaints();
                h.frame(draw);
                if (card_drawn(h)) {
                    drawn.push_back(r.rect);
                } else {
                    EXPECT_GT(h.repainter().repaints(), asked) << "a measuring frame asks for the next one";
                }
            }
        };
        run(6);
        ASSERT_FALSE(drawn.empty());
        for (const Rect& rect : drawn) EXPECT_EQ(rect, drawn.back()) << "opened on page " << static_cast<int>(first);
        EXPECT_LE(6 - drawn.size(), 3u) << "a card settles within a few frames";
        const Rect opened = drawn.back();

        page = page == Page::Tall ? Page::Short : Page::Tall;
        drawn.clear();
        // The pointer pressed where the old card was and the new one is not, in the frame
        // after the change: that card was never seen there.
        const Vec2 below{720, page == Page::Tall ? opened.max.y + 100 : opened.max.y - 5};
        h.frame(draw);
        EXPECT_FALSE(card_drawn(h)) << "the frame of the change measures";
        h.button(below, true);
        h.frame(draw);
        EXPECT_FALSE(r.backdrop_clicked) << "a press on a card not yet seen where it is";
        h.button(below, false);
        run(4);
        ASSERT_FALSE(drawn.empty());
        for (const Rect& rect : drawn) EXPECT_EQ(rect, drawn.back());
        EXPECT_NE(drawn.back(), opened);
        EXPECT_FALSE(take_closed_by_click_outside(h.ui()));

        // A press outside the drawn card closes it, and that is noted once for the window to say.
        h.button({5, 5}, true);
        h.frame(draw);
        EXPECT_TRUE(r.backdrop_clicked);
        EXPECT_TRUE(take_closed_by_click_outside(h.ui()));
        EXPECT_FALSE(take_closed_by_click_outside(h.ui()));
        h.button({5, 5}, false);
        h.frame(draw);
    }
}

TEST(TextMeasure, WidthsScaleWithTheSizeAndNamedFamiliesFallBack) {
    Harness h;
    h.frame([](Context& ctx) {
        const Vec2 small = text_size(ctx, {13, "proportional"}, "Varnell");
        const Vec2 large = text_size(ctx, {26, "medium"}, "Varnell");
        EXPECT_GT(small.x, 0);
        EXPECT_NEAR(large.x, small.x * 2, 0.5);
        EXPECT_EQ(text_size(ctx, {13, "proportional"}, "").x, 0);
    });
}

TEST(Tooltips, DueAfterTheDelayWithARepaintAskedForMeanwhile) {
    Harness h;
    apply_chrome_style(h.ui());
    bool due = false;
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("w");
        ImGui::Button("tip", {100, 40});
        due = tooltip_due(ctx);
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    h.move_to({30, 40});
    h.repainter().reset();
    h.frame(draw);
    h.frame(draw, 0.1);
    EXPECT_FALSE(due);
    ASSERT_TRUE(h.repainter().earliest_delay());
    EXPECT_LE(h.repainter().earliest_delay()->count(), 350);
    h.frame(draw, 0.3);
    EXPECT_TRUE(due);
}

}  // namespace
}  // namespace zantorel::gui

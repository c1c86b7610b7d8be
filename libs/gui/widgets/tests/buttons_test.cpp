// The shared buttons: sizes, colours of hover and press, the press shift, elided row
// text, the search field's placeholder, the split pill and the handle squares.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <new>

#include <imgui_internal.h>

#include "draw_probe.hpp"
#include "early_logo.hpp"
#include "watchdog.hpp"
#include "window.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/logo.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;
using testwin::in_window;

const ThemePalette light = light_palette();
Vec2 centre(const Rect& r) { return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}; }

// A harness with the light theme, motion off and the window laid out.
struct Fixture {
    Harness h;
    Fixture() {
        apply_theme(h.ui(), false);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    }
    void settle(const std::function<void(Context&)>& draw) {
        h.frame(draw);
        h.frame(draw);
    }
};

TEST(ActionButton, SizeFollowsTheLabel) {
    Fixture f;
    Response empty, save;
    Vec2 label;
    f.settle(in_window([&](Context& ctx) {
        empty = action_button(ctx, "", false);
        save = action_button(ctx, "Save changes", true);
        label = measure(ctx, {12.5f, "medium"}, "Save changes");
    }));
    EXPECT_EQ(empty.rect.width(), 26);
    EXPECT_EQ(empty.rect.height(), 28);
    EXPECT_FLOAT_EQ(save.rect.width(), label.x + 26);
    EXPECT_EQ(save.rect.height(), 28);
}

TEST(ActionButton, WithMotionOffHoverAndPressShowAtOnceAndTheLabelMovesOnePoint) {
    Fixture f;
    Response r;
    auto draw = in_window([&](Context& ctx) { r = action_button(ctx, "Apply", false); });
    f.settle(draw);
    const Color32 hover = mix(colour(light, Swatch::Surface), colour(light, Swatch::Hover), 1);
    EXPECT_FALSE(probe::drawn(hover));
    const std::optional<Rect> resting_label = probe::colour_bounds(colour(light, Swatch::Text));
    ASSERT_TRUE(resting_label);

    f.h.move_to(centre(r.rect));
    f.h.frame(draw);
    EXPECT_TRUE(r.hovered);
    EXPECT_TRUE(probe::drawn(hover));  // the full hover fill in the first hovered frame

    f.h.button(centre(r.rect), true);
    f.h.frame(draw);
    EXPECT_TRUE(r.held);
    EXPECT_TRUE(probe::drawn(colour(light, Swatch::Pressed)));
    const std::optional<Rect> held_label = probe::colour_bounds(colour(light, Swatch::Text));
    ASSERT_TRUE(held_label);
    EXPECT_FLOAT_EQ(held_label->min.y - resting_label->min.y, 1.0f);
    EXPECT_FLOAT_EQ(held_label->min.x, resting_label->min.x);

    f.h.button(centre(r.rect), false);
    f.h.frame(draw);
    EXPECT_TRUE(r.clicked);
}

TEST(ActionButton, APrimaryButtonFullyPressedIsTheAccentTowardsBlack) {
    Fixture f;
    Response r;
    auto draw = in_window([&](Context& ctx) { r = action_button(ctx, "Open", true); });
    f.settle(draw);
    EXPECT_TRUE(probe::drawn(colour(light, Swatch::Accent)));
    f.h.move_to(centre(r.rect));
    f.h.button(centre(r.rect), true);
    f.h.frame(draw);
    const Color32 pressed = mix(colour(light, Swatch::Accent), Color32::rgb(0, 0, 0), 0.22f);
    EXPECT_EQ(pressed, (Color32{21, 77, 175, 255}));
    EXPECT_TRUE(probe::drawn(pressed));
    EXPECT_TRUE(probe::drawn(Color32::rgb(255, 255, 255)));  // the white label
}

TEST(ActionButton, ADisabledButtonCannotBeClickedAndSaysSo) {
    Fixture f;
    set_access_output(f.h.ui(), true);
    Response r;
    bool clicked = false;
    auto draw = in_window([&](Context& ctx) {
        r = action_button(ctx, "Export", true, false);
        clicked = clicked || r.clicked;
    });
    f.settle(draw);
    f.h.click(centre(r.rect));
    f.h.frames_until_idle(draw);
    f.h.frame(draw);
    EXPECT_FALSE(clicked);
    const WidgetDescription* node = access_node(f.h.ui(), r.id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, WidgetRole::Button);
    EXPECT_EQ(node->label, "Export");
    EXPECT_FALSE(node->enabled);
}

// A press held as long as a person holds it (several frames) is a click once let go, on
// a widget whose id was made by hand (a hashed row index) as on one named by its label.
TEST(Allocate, APressHeldForFramesIsAClickWhateverMadeTheId) {
    Fixture f;
    for (const bool hashed : {true, false}) {
        Response r;
        int clicks = 0;
        const auto draw = in_window([&](Context& ctx) {
            const int index = 2;
            const WidgetId id = hashed ? ImHashData(&index, sizeof index, scoped_id("rows")) : scoped_id("row", "two");
            r = allocate(ctx, {200, 30}, Sense::Click, id);
            clicks += r.clicked;
        });
        f.settle(draw);
        const Vec2 at = centre(r.rect);
        f.h.move_to(at);
        f.h.frame(draw);
        f.h.button(at, true);
        for (int held = 0; held < 6; ++held) {
            f.h.frame(draw);
            EXPECT_TRUE(r.held) << "hashed " << hashed << ", frame " << held << " of the hold";
        }
        f.h.button(at, false);
        f.h.frame(draw);
        EXPECT_EQ(clicks, 1) << "hashed " << hashed;
    }
}

// A widget that fits after the last one goes on its row; one that would pass the edge of
// the window's contents starts a line of its own at the row's start.
TEST(FollowOnRow, WhatDoesNotFitGoesOnALineOfItsOwnAtTheStart) {
    Fixture f;
    ImVec2 first, fitting, wrapped;
    float start = 0;
    f.settle([&](Context&) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(320, 200));
        ImGui::Begin("narrow", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("Label");
        ImGui::SameLine();
        start = ImGui::GetCursorPosX();
        first = ImGui::GetCursorPos();
        ImGui::Dummy(ImVec2(100, 20));
        follow_on_row(60, start);
        fitting = ImGui::GetCursorPos();
        ImGui::Dummy(ImVec2(60, 20));
        follow_on_row(120, start);
        wrapped = ImGui::GetCursorPos();
        ImGui::Dummy(ImVec2(120, 20));
        ImGui::End();
    });
    EXPECT_EQ(fitting.y, first.y);
    EXPECT_GT(fitting.x, first.x + 100);
    EXPECT_GT(wrapped.y, first.y);
    EXPECT_EQ(wrapped.x, start);
    EXPECT_GT(choice_width("Continuous scrolling"), choice_width("On"));
}

TEST(OtherButtons, IconButtonsAndLabelButtonsTakeTheirSizes) {
    Fixture f;
    Response icon_action, icon_label;
    Vec2 label12, label13;
    f.settle(in_window([&](Context& ctx) {
        icon_action = icon_action_button(ctx, "plus", "Add", false);
        icon_label = icon_label_button(ctx, "menu", "Menu", 36);
        label12 = measure(ctx, {12.5f, "medium"}, "Add");
        label13 = measure(ctx, {13, "medium"}, "Menu");
    }));
    EXPECT_FLOAT_EQ(icon_action.rect.width(), label12.x + 46);
    EXPECT_EQ(icon_action.rect.height(), 30);
    EXPECT_FLOAT_EQ(icon_label.rect.width(), label13.x + 38);
    EXPECT_EQ(icon_label.rect.height(), 36);
    // A chrome button at rest paints no background.
    EXPECT_FALSE(probe::drawn(colour(light, Swatch::Hover)));
}

TEST(SplitButton, ThePartsHighlightOnTheirOwn) {
    Fixture f;
    SplitResponse s;
    Vec2 label;
    auto draw = in_window([&](Context& ctx) {
        s = split_button(ctx, "file-plus", "Add files\xE2\x80\xA6", "More ways to add files");
        label = measure(ctx, {12.5f, "medium"}, "Add files\xE2\x80\xA6");
    });
    f.settle(draw);
    EXPECT_FLOAT_EQ(s.main.rect.width() + s.menu.rect.width(), label.x + 46 + 28);
    EXPECT_EQ(s.menu.rect.width(), 28);
    EXPECT_NE(s.main.id, s.menu.id);
    f.h.move_to(centre(s.menu.rect));
    f.h.button(centre(s.menu.rect), true);
    f.h.frame(draw);
    EXPECT_TRUE(s.menu.held);
    EXPECT_FALSE(s.main.held);
    EXPECT_FALSE(s.main.hovered);
    f.h.button(centre(s.menu.rect), false);
    f.h.frame(draw);
    EXPECT_TRUE(s.menu.clicked);
    EXPECT_FALSE(s.main.clicked);
}

TEST(TextInRow, ElisionAndWidthsThatFitNothing) {
    Fixture f;
    const FontId font{13, "proportional"};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.settle(in_window([&](Context& ctx) {
        for (float width : {0.0f, -5.0f, nan}) {
            const Rect r = paint_text_in_row(ctx, 10, 100, "Text", font, colour(light, Swatch::Text), width);
            EXPECT_EQ(r.width(), 0) << width;
        }
        const float dots = measure(ctx, font, ellipsis).x;
        EXPECT_FALSE(elide_to_width(ctx, font, "Text", dots - 0.5f));
        EXPECT_EQ(elide_to_width(ctx, font, "Text", dots + 0.1f), std::string(ellipsis));
        EXPECT_EQ(elide_to_width(ctx, font, "Text", 500), "Text");
        const Rect fits = paint_text_in_row(ctx, 10, 100, "Text", font, colour(light, Swatch::Text), 500);
        EXPECT_FLOAT_EQ(fits.width(), measure(ctx, font, "Text").x);
        EXPECT_FLOAT_EQ((fits.min.y + fits.max.y) / 2, 100);
        const std::optional<std::string> cut = elide_to_width(ctx, font, "Properties of the document", 60);
        ASSERT_TRUE(cut);
        EXPECT_TRUE(cut->ends_with(ellipsis));
        EXPECT_LE(measure(ctx, font, *cut).x, 60);
        // Never a split character: the cut of a text of two-byte letters is whole letters.
        const std::optional<std::string> greek = elide_to_width(ctx, font, "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5", 20);
        ASSERT_TRUE(greek);
        EXPECT_EQ((greek->size() - ellipsis.size()) % 2, 0u);
    }));
}

TEST(Text, CharacterIndicesToByteOffsets) {
    const std::string text = "a\u00e9bc";  // five bytes, four characters
    EXPECT_EQ(char_to_byte_offset(text, 0), 0u);
    EXPECT_EQ(char_to_byte_offset(text, 2), 3u);
    EXPECT_EQ(char_to_byte_offset(text, 4), 5u);
    EXPECT_EQ(char_to_byte_offset(text, 10), 5u) << "past the end: the byte length";
    EXPECT_EQ(char_to_byte_offset("", 3), 0u);
}

bool tooltip_shown() {
    ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
    return w && w->Active;
}

TEST(PaletteSearchField, ACutPlaceholderEndsInDotsAndShowsItselfOnHover) {
    Fixture f;
    Response r;
    std::string placeholder = "Find tools and commands";
    std::string shortcut = "Ctrl+K";
    float width = 260;
    auto draw = in_window([&](Context& ctx) { r = palette_search_field(ctx, placeholder, width, shortcut); });
    f.settle(draw);
    EXPECT_EQ(r.rect.width(), 260);
    EXPECT_EQ(r.rect.height(), 32);
    f.h.move_to(centre(r.rect));
    for (int i = 0; i < 3; ++i) f.h.frame(draw, 0.2);
    EXPECT_FALSE(tooltip_shown());  // a short placeholder has no tooltip

    width = 120;
    f.settle(draw);
    f.h.move_to(centre(r.rect));
    for (int i = 0; i < 3; ++i) f.h.frame(draw, 0.2);
    EXPECT_TRUE(tooltip_shown());

    // Without a shortcut the placeholder may run to 22 points from the right edge.
    placeholder = "A placeholder far too long for the field it is in";
    shortcut.clear();
    width = 200;
    f.settle(draw);
    const std::optional<Rect> text = probe::colour_bounds(colour(light, Swatch::TextMuted));
    ASSERT_TRUE(text);
    EXPECT_LE(text->max.x, r.rect.max.x - 22 + 0.01f);
    EXPECT_GT(text->max.x, r.rect.max.x - 40);
}

TEST(Handles, EightSquaresInTheOrderGiven) {
    const std::array<Vec2, 8> centres{{{0, 0}, {10, 0}, {20, 0}, {20, 5}, {20, 10}, {10, 10}, {0, 10}, {0, 5}}};
    const std::array<Rect, 8> r = resize_handle_rects(centres);
    EXPECT_EQ(r[0], (Rect{{-3.5f, -3.5f}, {3.5f, 3.5f}}));
    EXPECT_EQ(r[1], (Rect{{6.5f, -3.5f}, {13.5f, 3.5f}}));
    EXPECT_EQ(r[7], (Rect{{-3.5f, 1.5f}, {3.5f, 8.5f}}));
    const std::array<Rect, 8> fractional = resize_handle_rects({{{0.25f, 0.75f}}});
    EXPECT_EQ(fractional[0], (Rect{{-3.25f, -2.75f}, {3.75f, 4.25f}}));
}

TEST(Headings, TheHeadingIsALabelWithItsSpace) {
    Fixture f;
    set_access_output(f.h.ui(), true);
    float before = 0, after = 0;
    f.settle(in_window([&](Context& ctx) {
        before = ImGui::GetCursorPosY();
        section_heading(ctx, "Link Action");
        after = ImGui::GetCursorPosY();
    }));
    bool labelled = false;
    for (const auto& [id, d] : access_tree(f.h.ui())->nodes) labelled |= d.role == WidgetRole::Label && d.label == "Link Action";
    EXPECT_TRUE(labelled);
    // 10 points, the 10.5-point text, 2 points, each followed by the item spacing.
    EXPECT_NEAR(after - before, 10 + 10.5f + 2 + 3 * 6, 1);  // the layout floors the cursor
}

// The pixels of the one texture the last frame drew besides the font atlas.
std::optional<testing::FakeTextureHost::Texture> drawn_picture(Harness& h) {
    const ImDrawData* d = ImGui::GetDrawData();
    for (int l = 0; d && l < d->CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : d->CmdLists[l]->CmdBuffer)
            if (cmd.TextureId != ImGui::GetIO().Fonts->TexID)
                if (const testing::FakeTextureHost::Texture* t = h.textures().find(cmd.TextureId)) return *t;
    return std::nullopt;
}

// The logo drawn ahead is what the first frame that paints the logo shows when it asks
// for that size; at another size, or once that frame is over, the frame draws it itself.
// Either way the texture holds the logo as the frame would draw it.
TEST(BrandLogo, TheLogoDrawnAheadIsTakenOnlyAtItsOwnSize) {
    struct Case {
        int early_side;     // of the logo drawn ahead
        float max_height;   // the points brand_logo is given
        bool taken;
    };
    const Case cases[] = {{112, 112, true}, {60, 112, false}, {112, 56, false}, {56, 56, true}};
    for (const Case& c : cases) {
        const auto draw = in_window([&](Context& ctx) { brand_logo(ctx, c.max_height); });
        std::optional<testing::FakeTextureHost::Texture> expected;
        {
            Harness plain;
            plain.frame(draw);
            expected = drawn_picture(plain);
        }
        ASSERT_TRUE(expected) << c.max_height;
        EXPECT_EQ(expected->width, static_cast<int>(c.max_height));

        std::shared_ptr<EarlyLogo> early = begin_early_logo(c.early_side, c.early_side);
        ASSERT_NE(early, nullptr);
        Harness h;
        use_early_logo(h.ui(), early);
        h.frame(draw);
        EXPECT_EQ(early_logo_taken(*early), c.taken) << c.early_side << " for " << c.max_height;
        const std::optional<testing::FakeTextureHost::Texture> shown = drawn_picture(h);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width, expected->width);
        EXPECT_EQ(shown->height, expected->height);
        EXPECT_TRUE(shown->rgba == expected->rgba) << c.early_side << " for " << c.max_height;
    }
    EXPECT_EQ(begin_early_logo(0, 112), nullptr);
}

// A drawing ahead that fails (its memory ran out, say) leaves the logo to the frame,
// which draws it itself; its wait for the drawing ends whenever the failure came.
TEST(BrandLogo, AFailedDrawingAheadLeavesTheLogoToTheFrame) {
    const auto draw = in_window([](Context& ctx) { brand_logo(ctx, 112); });
    std::optional<testing::FakeTextureHost::Texture> expected;
    {
        Harness plain;
        plain.frame(draw);
        expected = drawn_picture(plain);
    }
    ASSERT_TRUE(expected);

    // The frame comes while the drawing runs, and after it has failed.
    for (const bool frame_first : {true, false}) {
        std::promise<void> frame_began;
        std::shared_future<void> began = frame_began.get_future().share();
        auto failed = std::make_shared<std::promise<void>>();
        std::future<void> drawing_failed = failed->get_future();
        std::shared_ptr<EarlyLogo> early =
            begin_early_logo(expected->width, expected->height,
                             [began, frame_first, failed](int, int) -> std::optional<std::vector<std::uint8_t>> {
                                 if (frame_first) began.wait_for(std::chrono::milliseconds(200));
                                 failed->set_value();
                                 throw std::bad_alloc();
                             });
        ASSERT_NE(early, nullptr);
        if (!frame_first) drawing_failed.wait();
        Harness h;
        use_early_logo(h.ui(), early);
        {
            const testwin::Watchdog watchdog(std::chrono::seconds(30), "the frame for the logo drawn ahead");
            frame_began.set_value();
            h.frame(draw);
        }
        EXPECT_FALSE(early_logo_taken(*early));
        const std::optional<testing::FakeTextureHost::Texture> shown = drawn_picture(h);
        ASSERT_TRUE(shown) << frame_first;
        EXPECT_EQ(shown->width, expected->width);
        EXPECT_EQ(shown->height, expected->height);
        EXPECT_TRUE(shown->rgba == expected->rgba) << frame_first;
        drawing_failed.wait();
    }
}

}  // namespace
}  // namespace zantorel::gui

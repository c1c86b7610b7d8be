// Key questions, the key tables and the arrow-key and wheel operations, over frames
// of the headless harness.
#include <cmath>
#include <utility>

#include <gtest/gtest.h>
#include <imgui.h>

#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

constexpr Modifiers none{};
constexpr Modifiers shift = Modifiers::make_shift();
constexpr Modifiers alt = Modifiers::make_alt();
constexpr Modifiers command = Modifiers::make_command();
constexpr Modifiers ctrl_shift{.ctrl = true, .shift = true, .command = true};

// One frame with the given presses (each pressed and still held at the frame's end).
template <class F>
void frame_with(Harness& h, std::initializer_list<std::pair<Key, Modifiers>> presses, F&& body) {
    for (auto [k, m] : presses) h.key_down(k, m);
    h.frame([&](Context& ctx) { body(ctx.input()); });
    for (auto [k, m] : presses) h.key_up(k, m);
    h.frame();
}

TEST(KeyQueries, ModifierPatterns) {
    struct Case {
        Modifiers pattern, held;
        bool match;
    };
    const Case cases[] = {
        {none, none, true},          {none, shift, true},        {none, alt, true},
        {none, command, false},      {command, command, true},   {command, ctrl_shift, true},
        {command, none, false},      {shift, none, false},       {shift, shift, true},
        {shift, ctrl_shift, false},  {alt, none, false},         {Modifiers{.ctrl = true}, command, true},
    };
    for (const Case& c : cases) EXPECT_EQ(modifiers_match(c.pattern, c.held), c.match);
}

TEST(KeyQueries, ConsumeTakesEveryMatchingPressAndLeavesTheRest) {
    Harness h;
    disable_keyboard_zoom(h.ui());
    // Delete and Backspace in one frame: only Delete is consumed.
    frame_with(h, {{Key::Delete, none}, {Key::Backspace, none}}, [](FrameInput& in) {
        EXPECT_TRUE(consume_either(in, none, Key::Delete, Key::Backspace));
        EXPECT_FALSE(key_pressed(in, Key::Delete));
        EXPECT_TRUE(key_pressed(in, Key::Backspace));
    });
    // Command+Plus typed with Shift still matches; Ctrl+Escape does not match plain Escape.
    frame_with(h, {{Key::Plus, ctrl_shift}, {Key::Escape, command}}, [](FrameInput& in) {
        EXPECT_TRUE(consume_key(in, command, Key::Plus));
        EXPECT_FALSE(consume_key(in, none, Key::Escape));
        EXPECT_TRUE(key_pressed(in, Key::Escape)) << "a test ignores modifiers and leaves the event";
    });
    // A key that matches nothing leaves the input untouched.
    frame_with(h, {{Key::Q, none}}, [](FrameInput& in) {
        const std::size_t before = in.events.size();
        EXPECT_FALSE(consume_key(in, command, Key::Q));
        EXPECT_EQ(in.events.size(), before);
    });
}

TEST(KeyQueries, ConsumedKeysAreHiddenFromTheToolkit) {
    Harness h;
    h.key_down(Key::Enter);
    h.frame([](Context& ctx) {
        EXPECT_TRUE(ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
        EXPECT_TRUE(consume_key(ctx.input(), none, Key::Enter));
        EXPECT_FALSE(ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)));
        EXPECT_TRUE(ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Enter)));
    });
}

TEST(KeyCommands, SavePromptKeysInTableOrder) {
    struct Case {
        std::vector<std::pair<Key, Modifiers>> presses;
        std::optional<SavePromptAnswer> answer;
    };
    const std::vector<Case> cases = {
        {{{Key::D, command}}, SavePromptAnswer::DontSave},
        {{{Key::N, alt}}, SavePromptAnswer::DontSave},
        {{{Key::D, alt}}, SavePromptAnswer::DontSave},
        {{{Key::Escape, none}, {Key::Enter, none}}, SavePromptAnswer::Save},
        {{{Key::Escape, none}}, SavePromptAnswer::Cancel},
        {{{Key::N, none}}, std::nullopt},
        {{{Key::Enter, command}}, std::nullopt},
    };
    for (const Case& c : cases) {
        Harness h;
        for (auto [k, m] : c.presses) h.key_down(k, m);
        std::optional<SavePromptAnswer> got;
        h.frame([&](Context& ctx) { got = save_prompt_keys(ctx.input()); });
        EXPECT_EQ(got, c.answer);
    }
}

TEST(KeyCommands, CombineListKeys) {
    struct Case {
        std::pair<Key, Modifiers> press;
        CombineListInputs inputs;
        std::optional<CombineListCommand> expected;
    };
    auto move = [](FocusDirection d, bool extend, std::size_t step) {
        return CombineListCommand(CombineMoveFocus{d, extend, step});
    };
    const CombineListInputs list{true, true, 0};
    const CombineListInputs grid4{true, true, 4};
    const CombineListInputs disabled{false, true, 0};
    const std::vector<Case> cases = {
        {{Key::A, command}, disabled, CombineSelectAll{}},
        {{Key::Delete, none}, disabled, std::nullopt},
        {{Key::Delete, none}, list, CombineRemove{}},
        {{Key::Backspace, none}, list, CombineRemove{}},
        {{Key::Space, none}, list, CombineSpace{}},
        {{Key::Space, none}, CombineListInputs{true, false, 0}, std::nullopt},
        {{Key::ArrowUp, alt}, list, CombineMoveUp{}},
        {{Key::ArrowDown, alt}, list, CombineMoveDown{}},
        {{Key::ArrowLeft, none}, list, std::nullopt},
        {{Key::ArrowRight, none}, list, std::nullopt},
        {{Key::ArrowDown, none}, list, move(FocusDirection::Forward, false, 1)},
        {{Key::ArrowDown, none}, grid4, move(FocusDirection::Forward, false, 4)},
        {{Key::ArrowDown, shift}, grid4, move(FocusDirection::Forward, true, 4)},
        {{Key::ArrowLeft, none}, grid4, move(FocusDirection::Back, false, 1)},
        {{Key::ArrowUp, none}, disabled, move(FocusDirection::Back, false, 1)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Harness h;
        h.key_down(cases[i].press.first, cases[i].press.second);
        std::optional<CombineListCommand> got;
        h.frame([&](Context& ctx) { got = combine_list_keys(ctx.input(), cases[i].inputs); });
        ASSERT_EQ(got.has_value(), cases[i].expected.has_value()) << "case " << i;
        if (!got) continue;
        EXPECT_EQ(got->index(), cases[i].expected->index()) << "case " << i;
        if (const auto* m = std::get_if<CombineMoveFocus>(&*got)) {
            const auto& e = std::get<CombineMoveFocus>(*cases[i].expected);
            EXPECT_EQ(m->direction, e.direction) << "case " << i;
            EXPECT_EQ(m->extend, e.extend) << "case " << i;
            EXPECT_EQ(m->step, e.step) << "case " << i;
        }
    }
}

TEST(ArrowKeys, StepAndNudge) {
    Harness h;
    // Two presses of Right in one frame step once; Ctrl+Right stays in the input.
    h.key_down(Key::ArrowRight);
    h.queue(KeyEvent{Key::ArrowRight, true, true, none});
    h.key_down(Key::ArrowDown, command);
    float x = 0, y = 0;
    h.frame([&](Context& ctx) {
        step_with_arrow_keys(ctx.input(), x, y);
        EXPECT_TRUE(key_pressed(ctx.input(), Key::ArrowDown));
    });
    EXPECT_EQ(x, 8);
    EXPECT_EQ(y, 0);

    Harness s;
    s.key_down(Key::ArrowLeft, shift);
    s.frame([&](Context& ctx) {
        x = y = 0;
        step_with_arrow_keys(ctx.input(), x, y);
    });
    EXPECT_EQ(x, -8) << "Shift+Left steps like Left";

    Harness n;
    n.key_down(Key::ArrowLeft, shift);
    n.queue(KeyEvent{Key::ArrowLeft, true, true, none});
    n.frame([&](Context& ctx) {
        EXPECT_EQ(nudge_with_arrow_keys(ctx.input()), (Vec2{-10, 0}));
        EXPECT_TRUE(key_pressed(ctx.input(), Key::ArrowLeft)) << "the plain press stays for later widgets";
    });
    Harness a;
    a.key_down(Key::ArrowDown, alt);
    a.frame([&](Context& ctx) { EXPECT_EQ(nudge_with_arrow_keys(ctx.input()), (Vec2{0, 1})); });
}

TEST(Wheel, SumsTurnsAndScrollDeltas) {
    Harness h;
    h.wheel({0, -30}, WheelUnit::Points, shift);
    h.wheel({0, -30}, WheelUnit::Points, command);
    h.frame([](Context& ctx) {
        Vec2 sum{1, 1};
        bool lines = false;
        sum_wheel_scroll(ctx.input(), sum, lines);
        EXPECT_EQ(sum, (Vec2{-29, 1}));
        EXPECT_FALSE(lines);
        std::vector<float> turned;
        feed_wheel_to_page_turner(
            ctx.input(), [&](WheelUnit, float dy, TouchPhase, double, bool) { turned.push_back(dy); }, true);
        EXPECT_EQ(turned, (std::vector<float>{0, 0})) << "Shift and Ctrl hand the page turner no movement";
    });
    h.wheel({0, 2}, WheelUnit::Lines);
    h.frame([](Context& ctx) {
        Vec2 sum{};
        bool lines = false;
        sum_wheel_scroll(ctx.input(), sum, lines);
        EXPECT_EQ(sum, (Vec2{}));
        EXPECT_TRUE(lines);
        EXPECT_EQ(ctx.input().scroll_delta, (Vec2{0, 80})) << "a line is 40 points";
        set_scroll_delta(ctx.input(), {5, -40});
        clear_vertical_scroll_delta(ctx.input());
        EXPECT_EQ(ctx.input().scroll_delta, (Vec2{5, 0}));
        clear_scroll_delta(ctx.input());
        EXPECT_EQ(take_scroll_delta(ctx.input()), (Vec2{}));
    });
    h.wheel({0, 1}, WheelUnit::Lines);
    h.frame([](Context& ctx) {
        EXPECT_EQ(take_scroll_delta(ctx.input()), (Vec2{0, 40}));
        EXPECT_EQ(take_scroll_delta(ctx.input()), (Vec2{})) << "taken once per frame";
    });
}

TEST(Wheel, ZoomFromCtrlWheelPinchAndTheStoredEntry) {
    Harness h;
    h.wheel({0, 5}, WheelUnit::Lines, command);
    h.frame([](Context& ctx) {
        EXPECT_NEAR(ctx.input().zoom_delta, std::exp(1.0f), 1e-4);
        EXPECT_EQ(ctx.input().scroll_delta, (Vec2{}));
        store_wheel_zoom(ctx, 1.25f);
        EXPECT_FLOAT_EQ(frame_zoom_factor(ctx), 1.25f);
    });
    h.frame([](Context& ctx) { EXPECT_FLOAT_EQ(frame_zoom_factor(ctx), 1.0f) << "an entry of an earlier pass"; });
    h.queue(ZoomEvent{1.5f});
    h.frame([](Context& ctx) {
        store_wheel_zoom(ctx, 1.25f);
        ctx.input().multi_touch = true;
        EXPECT_FLOAT_EQ(frame_zoom_factor(ctx), 1.5f) << "during a pinch the pinch factor counts";
    });
}

TEST(Lookups, NextChoiceNameAndFirstExistingFile) {
    const std::vector<std::string> one_three{"Choice1", "Choice3"};
    const std::vector<std::string> lower{"choice1"};
    EXPECT_EQ(next_choice_name(one_three), "Choice2");
    EXPECT_EQ(next_choice_name(lower), "Choice1");
    EXPECT_EQ(next_choice_name({}), "Choice1");

    const auto dir = std::filesystem::path(::testing::TempDir()) / "first_existing";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "portable.txt");
    { std::FILE* f = std::fopen((dir / "portable").c_str(), "w"); std::fclose(f); }
    const std::vector<std::string> names{"portable.txt", "portable", "missing"};
    EXPECT_EQ(first_existing_file(dir, names), dir / "portable") << "a folder of that name does not count";
    const std::vector<std::string> missing{"missing"};
    EXPECT_FALSE(first_existing_file(dir, missing));
}

// Escape closes the innermost menu: an open submenu first, leaving its menu open, then
// the menu itself. The submenu under the still pointer stays closed, and the key reaches
// nothing else while a menu takes it; with no menu open it is left to the frame.
TEST(KeyQueries, EscapeClosesTheInnermostMenu) {
    Harness h;
    bool open_menu = true;
    bool menu = false, submenu = false, escape_left = false;
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("base", nullptr, ImGuiWindowFlags_NoDecoration);
        if (std::exchange(open_menu, false)) ImGui::OpenPopup("menu");
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        menu = ImGui::BeginPopup("menu");
        submenu = false;
        if (menu) {
            if (ImGui::BeginMenu("Pages")) {
                submenu = true;
                ImGui::MenuItem("Rotate");
                ImGui::EndMenu();
            }
            ImGui::EndPopup();
        }
        ImGui::End();
        escape_left = key_pressed(ctx.input(), Key::Escape);
    };
    for (int i = 0; i < 3; ++i) h.frame(draw);
    h.move_to({120, 112});  // over "Pages"
    for (int i = 0; i < 4; ++i) h.frame(draw);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(submenu) << "hovering Pages opens it";

    h.key_down(Key::Escape);
    h.frame(draw);
    EXPECT_FALSE(escape_left) << "the menu took the key";
    h.key_up(Key::Escape);
    for (int i = 0; i < 4; ++i) h.frame(draw);
    EXPECT_TRUE(menu);
    EXPECT_FALSE(submenu) << "Escape closes the submenu and it stays closed under the pointer";

    h.press(Key::Escape);
    for (int i = 0; i < 3; ++i) h.frame(draw);
    EXPECT_FALSE(menu) << "the second Escape closes the menu";

    h.key_down(Key::Escape);
    h.frame(draw);
    EXPECT_TRUE(escape_left) << "with no menu open the key is the frame's";
    h.key_up(Key::Escape);
    h.frame(draw);
}

}  // namespace
}  // namespace zantorel::gui

// Building a frame's input: batches, SDL translation, pointer state and the toolkit feed.
#include <functional>
#include <set>
#include <utility>

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/sdl_input.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

SDL_Event key_event(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
}

SDL_Event button_event(int x, int y, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    return e;
}

TEST(SdlTranslation, EventsCarryTheModifiersTrackedFromKeysInOrder) {
    SdlEventTranslator t([] { return std::string("clip"); });
    std::vector<Event> out;
    t.translate(button_event(1, 2, SDL_BUTTON_LEFT, true), out);
    t.translate(key_event(SDLK_LSHIFT, true), out);
    t.translate(button_event(1, 2, SDL_BUTTON_LEFT, false), out);
    t.translate(key_event(SDLK_LSHIFT, false), out);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.preciseX = 1.0f;
    t.translate(wheel, out);
    ASSERT_EQ(out.size(), 3u) << "shift itself is no logical key";
    EXPECT_FALSE(std::get<PointerButtonEvent>(out[0]).modifiers.shift);
    EXPECT_TRUE(std::get<PointerButtonEvent>(out[1]).modifiers.shift);
    const auto& w = std::get<WheelEvent>(out[2]);
    EXPECT_EQ(w.unit, WheelUnit::Lines);
    EXPECT_EQ(w.delta, (Vec2{-1.0f, 1.5f}));
    EXPECT_FALSE(w.modifiers.shift);
}

// Every key of our table that a keyboard can send has an SDL key that gives it; only the
// function keys past F24, which SDL has no codes for, and the modifiers themselves
// (tracked as modifiers, never keys) have none.
TEST(SdlTranslation, EveryKeyOfTheTableComesFromAnSdlKey) {
    const std::pair<SDL_Keycode, Key> table[] = {
        {SDLK_DOWN, Key::ArrowDown},   {SDLK_LEFT, Key::ArrowLeft},       {SDLK_RIGHT, Key::ArrowRight},
        {SDLK_UP, Key::ArrowUp},       {SDLK_ESCAPE, Key::Escape},        {SDLK_TAB, Key::Tab},
        {SDLK_BACKSPACE, Key::Backspace}, {SDLK_KP_ENTER, Key::Enter},    {SDLK_SPACE, Key::Space},
        {SDLK_INSERT, Key::Insert},    {SDLK_DELETE, Key::Delete},        {SDLK_HOME, Key::Home},
        {SDLK_END, Key::End},          {SDLK_PAGEUP, Key::PageUp},        {SDLK_PAGEDOWN, Key::PageDown},
        {SDLK_MINUS, Key::Minus},      {SDLK_PLUS, Key::Plus},            {SDLK_EQUALS, Key::Equals},
        {SDLK_KP_0, Key::Num0},        {SDLK_9, Key::Num9},               {SDLK_a, Key::A},
        {SDLK_z, Key::Z},              {SDLK_F1, Key::F1},                {SDLK_F12, Key::F12},
        {SDLK_F13, Key::F13},          {SDLK_F24, Key::F24},              {SDLK_COPY, Key::Copy},
        {SDLK_CUT, Key::Cut},          {SDLK_PASTE, Key::Paste},          {SDLK_COLON, Key::Colon},
        {SDLK_COMMA, Key::Comma},      {SDLK_BACKSLASH, Key::Backslash},  {SDLK_SLASH, Key::Slash},
        {SDLK_KP_VERTICALBAR, Key::Pipe}, {SDLK_QUESTION, Key::Questionmark},
        {SDLK_EXCLAIM, Key::Exclamationmark}, {SDLK_LEFTBRACKET, Key::OpenBracket},
        {SDLK_RIGHTBRACKET, Key::CloseBracket}, {SDLK_KP_LEFTBRACE, Key::OpenCurlyBracket},
        {SDLK_KP_RIGHTBRACE, Key::CloseCurlyBracket}, {SDLK_BACKQUOTE, Key::Backtick},
        {SDLK_PERIOD, Key::Period},    {SDLK_SEMICOLON, Key::Semicolon},  {SDLK_QUOTE, Key::Quote},
        {SDLK_AC_BACK, Key::BrowserBack},
    };
    std::set<Key> reached;
    for (auto [sym, key] : table) {
        EXPECT_EQ(key_from_sdl(sym), key) << SDL_GetKeyName(sym);
        reached.insert(key);
    }
    for (SDL_Keycode sym = SDLK_a; sym <= SDLK_z; ++sym) reached.insert(*key_from_sdl(sym));
    for (SDL_Keycode sym = SDLK_0; sym <= SDLK_9; ++sym) reached.insert(*key_from_sdl(sym));
    for (SDL_Keycode sym = SDLK_F1; sym <= SDLK_F12; ++sym) reached.insert(*key_from_sdl(sym));
    for (SDL_Keycode sym = SDLK_F13; sym <= SDLK_F24; ++sym) reached.insert(*key_from_sdl(sym));
    for (std::size_t i = 0; i < key_count; ++i) {
        const Key key = static_cast<Key>(i);
        const bool beyond_sdl = (key >= Key::F25 && key <= Key::F35) || key >= Key::Shift;
        EXPECT_EQ(reached.contains(key), !beyond_sdl) << "key " << i;
    }

    // Ctrl+[ and Ctrl+] arrive as keys with the command modifier.
    SdlEventTranslator t([] { return std::string(); });
    std::vector<Event> out;
    for (SDL_Keycode sym : {SDLK_LCTRL, SDLK_LEFTBRACKET, SDLK_RIGHTBRACKET}) t.translate(key_event(sym, true), out);
    ASSERT_EQ(out.size(), 2u);
    for (const Event& e : out) EXPECT_TRUE(std::get<KeyEvent>(e).modifiers.command);
    EXPECT_EQ(std::get<KeyEvent>(out[0]).key, Key::OpenBracket);
    EXPECT_EQ(std::get<KeyEvent>(out[1]).key, Key::CloseBracket);
}

TEST(SdlTranslation, ClipboardShortcutsBecomeCopyCutAndPaste) {
    struct Case {
        SDL_Keycode modifier;
        SDL_Keycode key;
        std::size_t kind;  // index in Event, or 0 for none
    };
    const std::size_t copy = Event(CopyEvent{}).index(), cut = Event(CutEvent{}).index(),
                      paste = Event(PasteEvent{}).index();
    const Case cases[] = {
        {SDLK_LCTRL, SDLK_c, copy},        {SDLK_RCTRL, SDLK_INSERT, copy}, {SDLK_LCTRL, SDLK_x, cut},
        {SDLK_LSHIFT, SDLK_DELETE, cut},   {SDLK_LCTRL, SDLK_v, paste},     {SDLK_RSHIFT, SDLK_INSERT, paste},
        {SDLK_LSHIFT, SDLK_c, 0},          {SDLK_LALT, SDLK_v, 0},
    };
    for (const Case& c : cases) {
        SdlEventTranslator t([] { return std::string("clip"); });
        std::vector<Event> out;
        t.translate(key_event(c.modifier, true), out);
        t.translate(key_event(c.key, true), out);
        ASSERT_GE(out.size(), 1u);
        EXPECT_TRUE(std::holds_alternative<KeyEvent>(out[0])) << "the key itself stays an event";
        if (c.kind == 0) {
            EXPECT_EQ(out.size(), 1u);
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].index(), c.kind);
        if (c.kind == paste) { EXPECT_EQ(std::get<PasteEvent>(out[1]).text, "clip"); }
    }
}

TEST(SdlTranslation, TextDropsFocusAndLogicalKeys) {
    SdlEventTranslator t({});
    std::vector<Event> out;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "é");
    t.translate(text, out);
    t.translate(key_event(SDLK_LCTRL, true), out);
    t.translate(text, out);  // Ctrl held: a shortcut, not typing
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    char path[] = "/tmp/a b.pdf";
    drop.drop.file = path;
    t.translate(drop, out);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    t.translate(lost, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::get<TextEvent>(out[0]).text, "é");
    EXPECT_EQ(std::get<FileDroppedEvent>(out[1]).path, "/tmp/a b.pdf");
    EXPECT_FALSE(std::get<WindowFocusEvent>(out[2]).focused);
    EXPECT_FALSE(t.modifiers().ctrl) << "keys released while unfocused never arrive";

    EXPECT_EQ(key_from_sdl(SDLK_KP_ENTER), Key::Enter);
    EXPECT_EQ(key_from_sdl(SDLK_KP_PLUS), Key::Plus);
    EXPECT_EQ(key_from_sdl(SDLK_q), Key::Q);
    EXPECT_EQ(key_from_sdl(SDLK_F12), Key::F12);
    EXPECT_FALSE(key_from_sdl(SDLK_LCTRL));
}

TEST(Batches, APressAndItsReleaseGoToTwoFrames) {
    std::vector<Event> batch{PointerMovedEvent{{5, 5}}, PointerButtonEvent{{5, 5}, PointerButton::Primary, true},
                             KeyEvent{Key::A, true}, PointerButtonEvent{{5, 5}, PointerButton::Primary, false},
                             KeyEvent{Key::A, false}};
    std::vector<Event> rest = split_at_quick_release(batch);
    EXPECT_EQ(batch.size(), 3u);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<PointerButtonEvent>(rest[0]));
    EXPECT_TRUE(split_at_quick_release(rest).empty()) << "a release whose press came earlier stays";

    Harness h;
    bool clicked = false;
    auto draw = [&](Context&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("w");
        clicked = clicked || ImGui::Button("press me", {200, 100});
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);  // a new window is laid out in its first frame
    h.click({50, 50});
    h.frame(draw);
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(h.has_queued());
    h.frame(draw);
    EXPECT_TRUE(clicked) << "the toolkit sees the press and the release in two frames";
}

TEST(Frames, PointerStateOfAFrame) {
    Harness h;
    h.button({10, 10}, true, PointerButton::Middle, Modifiers::make_shift());
    h.move_to({30, 10});
    h.frame([](Context& ctx) {
        const FrameInput& in = ctx.input();
        EXPECT_EQ(in.pointer.latest, (Vec2{30, 10}));
        EXPECT_TRUE(in.pointer.is_down(PointerButton::Middle));
        EXPECT_TRUE(in.pointer.was_pressed(PointerButton::Middle));
        EXPECT_EQ(first_press_position(in, PointerButton::Middle), (Vec2{10, 10}));
        EXPECT_FALSE(first_press_position(in, PointerButton::Primary));
    });
    h.button({30, 10}, false, PointerButton::Middle);
    h.frame([](Context& ctx) {
        EXPECT_FALSE(ctx.input().pointer.is_down(PointerButton::Middle));
        EXPECT_TRUE(ctx.input().pointer.was_released(PointerButton::Middle));
    });
    // A Shift press counts even when Shift is released before the frame is drawn.
    h.button({5, 5}, true, PointerButton::Primary, Modifiers::make_shift());
    h.key_up(Key::A);
    h.frame([](Context& ctx) {
        EXPECT_FALSE(ctx.input().modifiers.shift);
        EXPECT_TRUE(modifiers_at_primary_press(ctx.input()).shift);
        EXPECT_FALSE(primary_pressed_outside(ctx.input(), std::nullopt)) << "unknown area: no";
        EXPECT_TRUE(primary_pressed_outside(ctx.input(), Rect{{100, 100}, {200, 200}}));
        EXPECT_FALSE(primary_pressed_outside(ctx.input(), Rect{{0, 0}, {200, 200}}));
    });
    h.queue(PointerMovedEvent{{NAN, 3}});
    h.frame([](Context& ctx) { EXPECT_EQ(ctx.input().pointer.latest, (Vec2{5, 5})) << "non-finite moves are dropped"; });
}

// The shape a frame asks for reaches the toolkit, whose window backend sets the cursor
// (none at all for a hidden pointer); the shell takes it once, the last request winning.
TEST(Frames, APointerShapeAskedForReachesTheToolkitOnce) {
    Harness h;
    (void)take_pointer_shape();
    const struct {
        PointerShape shape;
        ImGuiMouseCursor cursor;
    } cases[] = {{PointerShape::Hidden, ImGuiMouseCursor_None},
                 {PointerShape::Text, ImGuiMouseCursor_TextInput},
                 {PointerShape::Crosshair, ImGuiMouseCursor_Arrow},
                 {PointerShape::NotAllowed, ImGuiMouseCursor_NotAllowed}};
    for (const auto& c : cases) {
        h.frame([&](Context&) {
            request_pointer_shape(PointerShape::Move);
            request_pointer_shape(c.shape);
            EXPECT_EQ(ImGui::GetMouseCursor(), c.cursor) << static_cast<int>(c.shape);
            EXPECT_EQ(take_pointer_shape(), c.shape);
            EXPECT_FALSE(take_pointer_shape());
        });
    }
    h.frame([](Context&) { EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow) << "a frame that asks for none"; });
}

// A finger held still for half a second makes one long touch; a finger that moved, a
// mouse press and a finger lifted early make none. SDL's pointer of a finger is a
// touch press, and it stays put while a second finger pinches.
TEST(Frames, AFingerHeldStillMakesOneLongTouch) {
    struct Case {
        const char* what;
        bool touch;
        Vec2 moved_to;
        double held;
        bool long_touch;
    };
    const std::vector<Case> cases{
        {"finger held 0.6 s", true, {10, 10}, 0.6, true},
        {"finger moving 3 points", true, {13, 10}, 0.6, true},
        {"finger dragged", true, {40, 10}, 0.6, false},
        {"finger lifted after 0.3 s", true, {10, 10}, 0.3, false},
        {"mouse held 0.6 s", false, {10, 10}, 0.6, false},
    };
    for (const Case& c : cases) {
        Harness h;
        h.queue(PointerButtonEvent{{10, 10}, PointerButton::Primary, true, {}, c.touch});
        h.frame({}, 0.1);
        ASSERT_EQ(long_touch_wait(h.ui().input()).has_value(), c.touch) << c.what;
        h.move_to(c.moved_to);
        int long_touches = 0;
        for (double t = 0.1; t < c.held + 0.05; t += 0.1) {
            h.frame([&](Context& ctx) { long_touches += ctx.input().pointer.long_touched; }, 0.1);
        }
        EXPECT_EQ(long_touches, c.long_touch ? 1 : 0) << c.what;
        h.queue(PointerButtonEvent{c.moved_to, PointerButton::Primary, false, {}, c.touch});
        h.frame([&](Context& ctx) { EXPECT_EQ(ctx.input().pointer.long_touch_made, c.long_touch) << c.what; });
        EXPECT_FALSE(long_touch_wait(h.ui().input())) << c.what;
    }
    SdlEventTranslator t([] { return std::string(); });
    std::vector<Event> out;
    SDL_Event press = button_event(5, 6, SDL_BUTTON_LEFT, true);
    press.button.which = SDL_TOUCH_MOUSEID;
    t.translate(press, out);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    t.translate(finger, out);
    t.translate(finger, out);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    t.translate(motion, out);
    ASSERT_EQ(out.size(), 1u) << "the first finger's pointer does not move during the pinch";
    EXPECT_TRUE(std::get<PointerButtonEvent>(out[0]).touch);
}

// Files dragged from another program: the drag gives the pointer's place while it
// hovers; leaving forgets the pointer, a drop keeps it where the files fell.
TEST(Frames, FilesDraggedOverTheWindow) {
    Harness h;
    h.queue(FilesHoverEvent{FilesHover::Moved, {40, 50}});
    h.frame([](Context& ctx) {
        EXPECT_TRUE(ctx.input().files_hovering);
        EXPECT_EQ(ctx.input().pointer.latest, (Vec2{40, 50}));
    });
    h.frame([](Context& ctx) { EXPECT_TRUE(ctx.input().files_hovering) << "still hovering in a quiet frame"; });
    h.queue(FilesHoverEvent{FilesHover::Left, {}});
    h.frame([](Context& ctx) {
        EXPECT_FALSE(ctx.input().files_hovering);
        EXPECT_FALSE(ctx.input().pointer.latest);
    });
    h.queue(FilesHoverEvent{FilesHover::Moved, {60, 70}});
    h.queue(FilesHoverEvent{FilesHover::Moved, {NAN, 70}});
    h.queue(FilesHoverEvent{FilesHover::Dropped, {}});
    h.frame([](Context& ctx) {
        EXPECT_FALSE(ctx.input().files_hovering);
        EXPECT_EQ(ctx.input().pointer.latest, (Vec2{60, 70})) << "non-finite places are dropped";
    });
    h.queue(FilesHoverEvent{FilesHover::Moved, {60, 70}});
    h.queue(FileDroppedEvent{"/tmp/a.pdf"});
    h.frame([](Context& ctx) { EXPECT_FALSE(ctx.input().files_hovering) << "a drop ends the hover"; });
}

TEST(Frames, WindowFactsUnknownCountAsFalse) {
    Harness h;
    h.frame([](Context& ctx) {
        EXPECT_FALSE(window_maximized(ctx.input()));
        EXPECT_FALSE(window_full_screen(ctx.input()));
        EXPECT_FALSE(close_requested(ctx.input()));
    });
    h.facts.maximized = true;
    h.facts.close_requested = true;
    h.frame([](Context& ctx) {
        EXPECT_TRUE(window_maximized(ctx.input()));
        EXPECT_TRUE(close_requested(ctx.input()));
    });
}

TEST(Frames, TextAboveU_FFFFIsLeftOutOfTheToolkit) {
    Harness h;
    std::string typed;
    auto draw = [&](Context&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("w");
        char buf[64] = {};
        std::snprintf(buf, sizeof buf, "%s", typed.c_str());
        ImGui::SetKeyboardFocusHere();
        if (ImGui::InputText("field", buf, sizeof buf)) typed = buf;
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    h.type("a\xF0\x9F\x98\x80" "b");
    h.frame(draw);
    EXPECT_EQ(typed, "ab");
    h.frame([](Context& ctx) { EXPECT_TRUE(ctx.focused() != 0) << "a text field being edited holds the focus"; });
}

// A field that takes the keyboard focus when it appears, as prompt cards and the palette
// do: the toolkit activates it one frame after the request.
struct FocusedField {
    std::string typed;
    bool shown = true;
    void operator()(Context&) {
        if (!shown) return;
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("card");
        char buf[64] = {};
        std::snprintf(buf, sizeof buf, "%s", typed.c_str());
        if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        if (ImGui::InputText("field", buf, sizeof buf)) typed = buf;
        ImGui::End();
    }
};

TEST(Frames, TextFieldsReadOurKeysWhateverKeyMapTheWindowBackendLeft) {
    Harness h;
    // What the SDL backend's start writes: its scan codes, where Escape is our N and
    // Enter our M.
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    FocusedField field;
    auto draw = std::ref(field);
    for (int i = 0; i < 3; ++i) h.frame(draw);
    ASSERT_NE(h.ui().focused(), 0u);
    // Typing as the window system delivers it: each key's press, its text, its release.
    auto key_with_text = [&](Key key, const char* text) {
        h.key_down(key);
        if (*text) h.type(text);
        h.key_up(key);
        h.frames_until_idle(draw);
    };
    key_with_text(Key::M, "m");
    key_with_text(Key::N, "n");
    key_with_text(Key::O, "o");
    key_with_text(Key::Backspace, "");
    key_with_text(Key::ArrowLeft, "");
    key_with_text(Key::P, "p");
    EXPECT_EQ(field.typed, "mpn") << "M and N type, Backspace erases, the left arrow moves the caret";
}

TEST(Frames, TypingRightAfterAFieldAsksForTheFocusReachesIt) {
    // The frame loop draws only when something happens: the request itself asks for the
    // frame in which the field takes the focus, before anything is typed.
    {
        Harness h;
        FocusedField field;
        h.frame(std::ref(field));
        EXPECT_GE(h.repainter().repaints(), 1) << "a pending focus request asks for the next frame";
        h.frame(std::ref(field));
        h.repainter().reset();
        h.frame(std::ref(field));
        EXPECT_EQ(h.repainter().repaints(), 0) << "a focused field asks for nothing";
        EXPECT_NE(h.ui().focused(), 0u);
    }
    // Text that arrives in the frame in which the field takes the focus waits for the
    // next frame instead of being dropped, in order with what is typed after it.
    struct Case {
        const char* name;
        std::vector<std::string> frames;  // the text of each frame from the first one on
    };
    const Case cases[] = {
        {"all in the first frame", {"abcdefgh"}},
        {"in the activation frame", {"", "abcd", "efgh"}},
        {"one key per frame", {"a", "b", "c", "d", "e", "f", "g", "h"}},
    };
    for (const Case& c : cases) {
        Harness h;
        FocusedField field;
        for (const std::string& text : c.frames) {
            if (!text.empty()) h.type(text);
            h.frame(std::ref(field));
        }
        for (int i = 0; i < 3; ++i) h.frame(std::ref(field));
        EXPECT_EQ(field.typed, "abcdefgh") << c.name;
    }
}

TEST(Frames, HeldTextGoesWhenNoFieldTakesIt) {
    Harness h;
    FocusedField field;
    h.frame(std::ref(field));
    field.shown = false;
    h.type("x");
    h.frame(std::ref(field));
    h.frame(std::ref(field));
    field.shown = true;
    h.frame(std::ref(field));
    h.frame(std::ref(field));
    h.frame(std::ref(field));
    EXPECT_EQ(field.typed, "") << "text typed while no field was shown does not turn up later";
}

TEST(Frames, KeyboardZoomUntilDisabled) {
    Harness h;
    h.key_down(Key::Equals, Modifiers::make_command());
    h.frame();
    EXPECT_NEAR(h.ui().zoom_factor, 1.1f, 1e-6);
    h.key_up(Key::Equals, Modifiers::make_command());
    h.key_down(Key::Num0, Modifiers::make_command());
    h.frame();
    EXPECT_EQ(h.ui().zoom_factor, 1.0f);
    disable_keyboard_zoom(h.ui());
    h.key_up(Key::Num0, Modifiers::make_command());
    h.key_down(Key::Plus, Modifiers::make_command());
    h.frame([](Context& ctx) { EXPECT_TRUE(key_pressed(ctx.input(), Key::Plus)) << "the key stays for the interface"; });
    EXPECT_EQ(h.ui().zoom_factor, 1.0f);
}

TEST(Frames, LeftoverWheelScrollsTheHoveredWindow) {
    Harness h;
    float scroll = 0;
    auto draw = [&](Context&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({300, 200});
        ImGui::Begin("list");
        for (int i = 0; i < 100; ++i) ImGui::Text("row %d", i);
        scroll = ImGui::GetScrollY();
        ImGui::End();
    };
    h.move_to({100, 100});
    h.frame(draw);
    h.wheel({0, -2});
    h.frame(draw);
    h.frame(draw);
    EXPECT_FLOAT_EQ(scroll, 80) << "two lines of 40 points";
    h.wheel({0, -2});
    h.frame([&](Context& ctx) {
        draw(ctx);
        take_scroll_delta(ctx.input());
    });
    h.frame(draw);
    EXPECT_FLOAT_EQ(scroll, 80) << "a taken delta scrolls nothing else";
}

TEST(Frames, AMenuOpenedByAClickAsksForTheFrameThatShowsIt) {
    // The frame loop draws only when something happens; a menu is measured, hidden, in
    // the frame it opens in, and shown by the next one, which nothing else would cause.
    Harness h;
    bool open = false;
    bool close = false;
    bool shown = false;
    auto draw = [&](Context&) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        if (open) ImGui::OpenPopup("menu");
        open = false;
        shown = false;
        if (ImGui::BeginPopup("menu")) {
            shown = !ImGui::GetCurrentWindow()->Hidden && ImGui::GetCurrentWindow()->HiddenFramesCannotSkipItems == 0;
            ImGui::Selectable("Close Tab");
            if (std::exchange(close, false)) ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
        ImGui::End();
    };
    for (int i = 0; i < 3; ++i) h.frame(draw);
    for (int reopening = 0; reopening < 2; ++reopening) {
        h.repainter().reset();
        h.frame(draw);
        EXPECT_EQ(h.repainter().repaints(), 0) << "nothing opens, nothing is asked for";
        open = true;
        h.frame(draw);
        EXPECT_FALSE(shown) << "the toolkit measures a menu before showing it";
        EXPECT_GE(h.repainter().repaints(), 1) << "opening " << reopening;
        h.repainter().reset();
        h.frame(draw);
        EXPECT_TRUE(shown);
        EXPECT_EQ(h.repainter().repaints(), 0) << "a menu on screen asks for nothing";
        close = true;
        h.frame(draw);
        h.frame(draw);
        EXPECT_FALSE(shown);
    }
}

}  // namespace
}  // namespace zantorel::gui

// The start of the frame, the keyboard, the drawing and the tabs and toasts, run in
// headless frames.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app_fixture.hpp"
#include "zantorel/render/pool.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/gui/commands/availability.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/i18n/catalogue_builds.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::app {
namespace {

struct Frames : testing::AppFrames {
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const WindowCommand& c : h.ui().take_window_commands())
            if (c.kind == WindowCommandKind::Title) out.push_back(c.text);
        return out;
    }
};

TEST_F(Frames, ALanguageChosenLaterIsDrawnOnceItsCatalogueIsBuiltOffTheFrame) {
    app.language = "en";
    frame();
    ASSERT_EQ(i18n::current_language().code(), "en");
    app.language = "ar";
    frame();
    // The Arabic catalogue (each entry put into display order) is longer to build than a frame.
    EXPECT_EQ(i18n::current_language().code(), "en") << "the frame that chose Arabic built its catalogue";
    EXPECT_EQ(i18n::tr("All tools"), "All tools");
    i18n::build_catalogue_off_thread(*i18n::Language::from_code("ar")).wait();
    frame();
    EXPECT_EQ(i18n::current_language().code(), "ar");
    EXPECT_NE(i18n::tr("All tools"), "All tools");
    app.language = "en";
    frame();
    i18n::build_catalogue_off_thread(i18n::english()).wait();
    frame();
    EXPECT_EQ(i18n::current_language().code(), "en");
    // Back to a language whose catalogue was built: at once.
    app.language = "ar";
    frame();
    EXPECT_EQ(i18n::current_language().code(), "ar");
}

TEST_F(Frames, StartOfFrameComparesAndSkips) {
    std::vector<std::pair<FontScript, bool>> fonts;
    std::vector<bool> themes;
    std::vector<float> scales;
    app.appearance.install_fonts = [&](Context&, FontScript s, bool first) { fonts.emplace_back(s, first); };
    app.appearance.apply_theme = [&](Context&, bool dark) { themes.push_back(dark); };
    app.appearance.apply_ui_scale = [&](Context&, float f) { scales.push_back(f); };
    app.theme = ThemePreference::System;
    app.scroll_speed = ScrollSpeed::Fast;
    frame();
    EXPECT_FALSE(app.ready_to_draw);
    EXPECT_EQ(fonts, (std::vector<std::pair<FontScript, bool>>{{FontScript::None, true}}));
    EXPECT_EQ(themes, std::vector<bool>{false}) << "the system's report is unknown: light";
    EXPECT_EQ(h.input().line_scroll_speed, 200);
    frame();
    EXPECT_TRUE(app.ready_to_draw);
    // A language chosen later is put in force once its catalogue is built off the frame.
    app.language = "ZH-HANT";
    frame();
    i18n::build_catalogue_off_thread(*i18n::Language::from_code("zh-hant")).wait();
    frame();
    app.language = "en";
    frame();
    i18n::build_catalogue_off_thread(i18n::english()).wait();
    frame();
    EXPECT_EQ(fonts, (std::vector<std::pair<FontScript, bool>>{
                         {FontScript::None, true}, {FontScript::TraditionalChinese, false}, {FontScript::None, false}}));
    EXPECT_EQ(themes.size(), 1u);
    app.appearance.system_theme = [] { return SystemTheme::Dark; };
    frame();
    frame();
    EXPECT_EQ(themes, (std::vector<bool>{false, true}));

    struct Scale {
        std::optional<float> ui_scale;
        float interface_size;
        std::optional<float> option;
        float factor;
    };
    app.appearance.native_pixels_per_point = [](Context&) { return std::optional<float>(1.25f); };
    for (const Scale& s : {Scale{std::nullopt, 0.4f, {}, 1.0f}, Scale{std::nullopt, 3.5f, {}, 1.0f},
                           Scale{std::nullopt, 3.0f, {}, 3.0f}, Scale{4.0f, 1.0f, {}, 1.0f}, Scale{2.0f, 1.0f, {}, 2.0f},
                           Scale{2.0f, 1.0f, 1.5f, 1.2f}}) {
        app.ui_scale = s.ui_scale;
        app.interface_size = s.interface_size;
        app.ui_scale_option = s.option;
        frame();
        EXPECT_FLOAT_EQ(scales.back(), s.factor);
    }
    EXPECT_EQ(i18n::current_language().code(), "en");
}

TEST_F(Frames, MotionFollowsTheSystemAtMostEveryTwoSeconds) {
    int queries = 0;
    std::vector<bool> motion;
    app.animation_query = [&] {
        ++queries;
        return std::optional<bool>(queries > 1);
    };
    app.appearance.apply_motion = [&](Context&, bool on) { motion.push_back(on); };
    for (int i = 0; i < 60; ++i) frame(1.0 / 60.0);
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(motion.back());
    frame(1.1);
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(motion.back()) << "the system turned its animations off";
    app.animation_effects = AnimationEffects::On;
    frame();
    EXPECT_TRUE(motion.back());
}

TEST_F(Frames, DialogGeneration) {
    frame();
    const auto start = app.dialog_generation;
    // Kinds the tool dialog window draws: a kind it does not draw closes at once.
    app.dialog = Dialog::Properties;
    frame();
    EXPECT_EQ(app.dialog_generation, start + 1);
    app.dialog_state = settings::PropertiesPage::Fonts;
    frame();
    EXPECT_EQ(app.dialog_generation, start + 2) << "Properties carries its page";
    app.dialog = Dialog::About;
    frame();
    app.dialog_state = settings::ExportKind::AllImages;
    frame();
    EXPECT_EQ(app.dialog_generation, start + 3) << "About carries no sub-state";
    app.dialog.reset();
    frame();
    frame();
    EXPECT_EQ(app.dialog_generation, start + 4);
}

TEST_F(Frames, ShortcutsWithMoreModifiersComeFirst) {
    testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    frame();
    h.press(Key::Z, Modifiers{.ctrl = true, .shift = true, .command = true});
    frame();
    frame();
    EXPECT_EQ(commands, std::vector<std::string>{"edit.redo"});
    h.press(Key::Z, Modifiers::make_command());
    frame();
    frame();
    EXPECT_EQ(commands, (std::vector<std::string>{"edit.redo", "edit.undo"}));
    h.press(Key::Tab, Modifiers{.ctrl = true, .command = true});
    frame();
    frame();
    EXPECT_EQ(commands.back(), "view.next_tab");
}

TEST_F(Frames, ACommandWaitsForTheEditingSessionToSettle) {
    testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    // The session stays open while the user types; every frame settles what was typed.
    app.typed_input[app.tabs[0].doc_id].fill_sign_text = FillSignText{"Jane", 0, 72, 700, 10};
    frame();
    h.press(Key::S, Modifiers::make_command());
    frame();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(app.deferred_commands.size(), 1u);
    frame();
    EXPECT_EQ(commands, std::vector<std::string>{"file.save"});

    // When the active tab changed in between, the command is dropped.
    testing::add_tab(app, "b.pdf", "/docs/b.pdf");
    app.typed_input[app.tabs[1].doc_id].fill_sign_text = FillSignText{"Jane", 0, 72, 700, 10};
    frame();
    h.press(Key::S, Modifiers::make_command());
    frame();
    ASSERT_EQ(app.deferred_commands.size(), 1u);
    app.active_tab = 0;
    frame();
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(Frames, SpaceHoldsTheHand) {
    testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    frame();
    h.key_down(Key::Space);
    frame();
    EXPECT_EQ(app.canvas_tool, CanvasTool{CanvasTool::Kind::Hand});
    EXPECT_EQ(app.held_tool, CanvasTool{CanvasTool::Kind::Select});
    frame();
    h.key_up(Key::Space);
    frame();
    EXPECT_EQ(app.canvas_tool, CanvasTool{CanvasTool::Kind::Select});
    EXPECT_FALSE(app.held_tool);

    h.key_down(Key::Space);
    frame();
    h.press(Key::H);
    frame();
    frame();
    h.key_up(Key::Space);
    frame();
    EXPECT_EQ(app.canvas_tool, CanvasTool{CanvasTool::Kind::Hand}) << "H during the hold keeps the hand";
    h.press(Key::V);
    frame();
    frame();
    EXPECT_EQ(app.canvas_tool, CanvasTool{CanvasTool::Kind::Select});
}

TEST_F(Frames, FullScreenAndTheSavePrompt) {
    testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    app.full_screen = true;
    frame();
    (void)h.ui().take_window_commands();
    h.press(Key::Escape);
    frame();
    EXPECT_FALSE(app.full_screen);
    const auto sent = h.ui().take_window_commands();
    EXPECT_TRUE(std::ranges::any_of(sent, [](const WindowCommand& c) { return c.kind == WindowCommandKind::FullScreen && !c.flag; }));

    // Enter answers the save prompt with Save: nothing is unsaved, so the quit goes on.
    app.awaiting_save_prompt = PendingAction::Quit;
    h.press(Key::Enter);
    frame();
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_TRUE(app.quit_confirmed);
    frame();
}

TEST_F(Frames, OneTitlePerChange) {
    frame();
    EXPECT_TRUE(titles().empty()) << "the first frame draws nothing";
    frame();
    frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"PDF Ostrel \u2013 from Varnell"});
    testing::add_tab(app, "a.pdf", "/docs/a.pdf", "Annual report");
    frame();
    frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"Annual report \u2014 PDF Ostrel \u2013 from Varnell"});
    close_tab(app, 0);
    frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"PDF Ostrel \u2013 from Varnell"});
    app.combine.open = app.combine.active = true;
    frame();
    EXPECT_EQ(titles(), std::vector<std::string>{"Combine files \u2014 PDF Ostrel \u2013 from Varnell"});
}

TEST_F(Frames, RawInputScalesOnlyCommandWheelLines) {
    app.scroll_speed = ScrollSpeed::Fast;
    std::vector<Event> events = {
        WheelEvent{WheelUnit::Lines, {0, 1}, TouchPhase::Move, Modifiers::make_command()},
        WheelEvent{WheelUnit::Lines, {0, 1}, TouchPhase::Move, {}},
        WheelEvent{WheelUnit::Points, {0, 30}, TouchPhase::Move, Modifiers::make_command()},
    };
    h.repainter().reset();
    app.raw_input_hook(h.ui(), events);
    EXPECT_FLOAT_EQ(std::get<WheelEvent>(events[0]).delta.y, 0.2f);
    EXPECT_FLOAT_EQ(std::get<WheelEvent>(events[1]).delta.y, 1.0f);
    EXPECT_FLOAT_EQ(std::get<WheelEvent>(events[2]).delta.y, 30.0f);
    EXPECT_EQ(h.input().line_scroll_speed, 200);
    EXPECT_EQ(h.repainter().repaints(), 0);
    std::vector<Event> drop = {FileDroppedEvent{"/a.pdf"}};
    app.raw_input_hook(h.ui(), drop);
    EXPECT_EQ(h.repainter().repaints(), 1);
}

TEST_F(Frames, ToastsLastThreeAndAHalfSecondsFromTheirFirstDrawing) {
    app.show_toast("first");
    app.show_toast("second");
    EXPECT_EQ(app.toast, "second");
    EXPECT_EQ(app.toast_to_draw(10.0), "second");
    EXPECT_EQ(app.toast_start, 10.0);
    EXPECT_EQ(app.toast_to_draw(13.5), "second");
    EXPECT_EQ(app.toast_to_draw(13.6), std::nullopt);
    EXPECT_FALSE(app.toast);
    app.show_toast("late");
    EXPECT_EQ(app.toast_to_draw(100.0), "late") << "the wait before the first drawing does not count";
    app.show_toast("newer");
    EXPECT_EQ(app.toast_start, 0);
    EXPECT_EQ(app.toast_to_draw(103.0), "newer");
    EXPECT_EQ(app.toast_to_draw(106.5), "newer");
    app.show_toast_fmt("Couldn't open {name}: {e}", {{"name", "a.pdf"}, {"e", "{name}"}});
    EXPECT_EQ(app.toast, "Couldn't open a.pdf: {name}");
}

// A toast does not change while it is up: the only frame it asks for is the one that
// takes it away, so that a window with a toast and nothing else to do draws nothing.
TEST_F(Frames, AToastAsksOnlyForTheFrameThatTakesItAway) {
    using std::chrono::milliseconds;
    frame();
    frame();
    h.repainter().reset();
    frame();
    const std::optional<milliseconds> without_toast = h.repainter().earliest_delay();
    app.show_toast("Saved");
    h.repainter().reset();
    frame();
    const double shown = app.toast_start;
    ASSERT_GT(shown, 0);
    ASSERT_TRUE(h.repainter().earliest_delay());
    EXPECT_GE(*h.repainter().earliest_delay(), milliseconds(3500));
    EXPECT_LE(*h.repainter().earliest_delay(), milliseconds(3502));
    h.repainter().reset();
    frame(2.0);
    ASSERT_TRUE(app.toast);
    EXPECT_GE(*h.repainter().earliest_delay(), milliseconds(1500));
    EXPECT_LE(*h.repainter().earliest_delay(), milliseconds(1502));
    h.repainter().reset();
    frame(1.55);
    EXPECT_FALSE(app.toast) << "the frame asked for takes the toast away";
    EXPECT_EQ(h.repainter().earliest_delay(), without_toast);
}

TEST_F(Frames, MovingAndClosingTabs) {
    for (const char* name : {"A", "B", "C"}) testing::add_tab(app, name, std::string("/docs/") + name);
    auto names = [&] {
        std::string out;
        for (const auto& t : app.tabs) out += app.engine.document(t.doc_id)->name();
        return out;
    };
    app.active_tab = 0;
    app.move_tab(0, 2);
    EXPECT_EQ(names(), "BCA");
    EXPECT_EQ(app.active_tab, 2u);
    app.move_tab(1, 1);
    app.move_tab(1, 3);
    EXPECT_EQ(names(), "BCA");
    app.active_tab = 2;
    close_tab(app, 1);
    EXPECT_EQ(names(), "BA");
    EXPECT_EQ(app.active_tab, 1u);
    close_tab(app, 1);
    EXPECT_EQ(app.active_tab, 0u);
    close_tab(app, 5);
    close_tab(app, 0);
    EXPECT_FALSE(app.active_tab);
    EXPECT_EQ(app.closed_tab_paths, (std::vector<std::string>{"/docs/C", "/docs/A", "/docs/B"}));
    EXPECT_EQ(app.engine.documents().size(), 0u);

    for (int i = 0; i < 11; ++i) {
        testing::add_tab(app, "d", "/docs/d" + std::to_string(i));
        close_tab(app, 0);
    }
    ASSERT_EQ(app.closed_tab_paths.size(), 10u);
    EXPECT_EQ(app.closed_tab_paths.front(), "/docs/d1");
    EXPECT_EQ(app.closed_tab_paths.back(), "/docs/d10");
    testing::add_tab(app, "never saved");
    close_tab(app, 0);
    EXPECT_EQ(app.closed_tab_paths.back(), "/docs/d10");
}

// A document of ten pages in the drawn page view: each press of a view key moves once,
// whether the key reaches the App's keyboard step or the page view's drawing.
struct ViewKeys : testing::AppFrames {
    ViewKeys() {
        start_page_view(app, 4096);
        std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", ""};
        std::string kids;
        for (int i = 0; i < 10; ++i) {
            kids += std::to_string(i + 3) + " 0 R ";
            bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        }
        bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 10 >>";
        auto doc = engine::prepare_open(app.engine.open_context(),
                                        engine::OpenRequest::file_bytes("ten.pdf", std::nullopt,
                                                                        engine::testing::make_pdf(bodies)));
        EXPECT_TRUE(doc);
        add_document_tab(app, std::move(*doc)).value();
        for (int i = 0; i < 3; ++i) frame();
    }
    canvas::DocumentTab& tab() { return app.tabs[*app.active_tab]; }
    void press(Key key, Modifiers mods) {
        h.press(key, mods);
        for (int i = 0; i < 3; ++i) frame();
    }
};

TEST_F(ViewKeys, EveryPageKeyStepsOnce) {
    struct Step {
        const char* what;
        Key key;
        Modifiers mods;
        bool continuous;
        std::size_t from, to;
    };
    const Step steps[] = {
        {"Right", Key::ArrowRight, {}, true, 4, 5},
        {"Left", Key::ArrowLeft, {}, true, 4, 3},
        {"Alt+Left", Key::ArrowLeft, Modifiers::make_alt(), true, 4, 3},
        {"Ctrl+PageDown", Key::PageDown, Modifiers::make_command(), true, 4, 5},
        {"Ctrl+PageUp", Key::PageUp, Modifiers::make_command(), true, 4, 3},
        {"PageDown, page by page", Key::PageDown, {}, false, 4, 5},
        {"PageUp, page by page", Key::PageUp, {}, false, 4, 3},
        {"Right, page by page", Key::ArrowRight, {}, false, 4, 5},
        {"Home", Key::Home, {}, true, 4, 0},
        {"End", Key::End, {}, true, 4, 9},
    };
    for (const Step& s : steps) {
        tab().continuous = s.continuous;
        tab().go_to_page(s.from);
        for (int i = 0; i < 3; ++i) frame();
        ASSERT_EQ(tab().current_page, s.from) << s.what;
        press(s.key, s.mods);
        EXPECT_EQ(tab().current_page, s.to) << s.what;
    }
}

TEST_F(ViewKeys, ZoomKeysStepOnce) {
    tab().set_zoom(1.0f);
    for (int i = 0; i < 3; ++i) frame();
    const float before = tab().zoom;
    press(Key::Equals, Modifiers::make_command());
    const float once = tab().zoom;
    EXPECT_GT(once, before);
    press(Key::Minus, Modifiers::make_command());
    EXPECT_FLOAT_EQ(tab().zoom, before) << "one step in and one step out come back";
}

// A move asked for after the drawing (here the rail's page field) is shown by the next
// frame, which the frame asks for: the window does not wait for input to show it.
TEST_F(ViewKeys, AMoveAfterTheDrawingAsksForTheNextFrame) {
    // Frames until the window is idle: each page image that arrives asks for one more,
    // and on a loaded machine they come late, so the render workers must have nothing
    // queued or drawing either (an image still being drawn asks for its frame later).
    render::RenderPool* pool = app.engine.document(tab().doc_id)->render();
    ASSERT_TRUE(pool);
    const auto settle_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        h.repainter().reset();
        frame();
        const render::PoolQueueState work = pool->queue_state();
        const bool drawing = work.pending > 0 || work.in_flight > 0 || work.results > 0;
        if ((h.repainter().repaints() == 0 && !drawing) || std::chrono::steady_clock::now() > settle_by) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    h.repainter().reset();
    frame();
    ASSERT_EQ(h.repainter().repaints(), 0) << "an idle window asks for no frame";
    app.chrome_actions.push_back(chrome::EditPageField{tab().doc_id, "6", true});
    frame();
    EXPECT_EQ(tab().current_page, 5u);
    EXPECT_GT(h.repainter().repaints(), 0);
    h.repainter().reset();
    frame();
    EXPECT_FALSE(tab().scroll_target) << "the next frame scrolled to the page";
}

// The key the keyboard sends for a shortcut's key name.
std::optional<Key> key_named(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'A'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Key>(static_cast<int>(Key::Num0) + (name[0] - '0'));
    const std::pair<std::string_view, Key> named[] = {{"Tab", Key::Tab}, {",", Key::Comma}};
    for (const auto& [text, key] : named)
        if (text == name) return key;
    return std::nullopt;
}

// Ctrl held on this platform sets both the control and the command flag.
Modifiers held_for(const engine::Shortcut& s) {
    const bool ctrl = s.command || s.control;
    return Modifiers{.ctrl = ctrl, .shift = s.shift, .command = ctrl};
}

// Every shortcut the catalog lists (and the menus and the shortcuts dialog show) runs its
// command, once, when pressed over a document.
TEST_F(ViewKeys, EveryShortcutOfTheCatalogRunsItsCommand) {
    for (const engine::Command& command : engine::commands()) {
        if (!command.shortcut) continue;
        const std::optional<Key> key = key_named(command.shortcut->key);
        ASSERT_TRUE(key) << "no key for " << command.shortcut->key;
        commands.clear();
        press(*key, held_for(*command.shortcut));
        EXPECT_EQ(commands, std::vector<std::string>{std::string(command.id)})
            << command.id << " on " << zantorel::gui::commands::translated_label(*command.shortcut);
    }
}

// What a few of those shortcuts do when the commands really run: Ctrl+, shows the
// Preferences, Ctrl+Shift+N puts the keyboard into the page field, and in the find bar,
// whose field holds the keyboard, Ctrl+G and Ctrl+Shift+G step through the hits.
TEST_F(ViewKeys, ShortcutsTakeEffect) {
    app.command_runner = command_table_runner();
    press(Key::Comma, Modifiers::make_command());
    EXPECT_EQ(app.dialog, std::optional(Dialog::Preferences));
    app.dialog.reset();
    for (int i = 0; i < 3; ++i) frame();

    press(Key::N, Modifiers{.ctrl = true, .shift = true, .command = true});
    EXPECT_TRUE(has_focus(h.ui(), canvas::page_input_id())) << "Go to page";
    press(Key::Escape, Modifiers::none());

    canvas::FindState find;
    find.query = find.searched_query = "a";
    find.hits = {canvas::FindHit{1, 0, 1}, canvas::FindHit{3, 0, 1}, canvas::FindHit{6, 0, 1}};
    find.searched_pages.assign(10, true);
    find.current = 0;
    find.focus = true;
    tab().find = find;
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(any_widget_has_focus(h.ui())) << "the find field holds the keyboard";
    struct Step {
        Modifiers mods;
        std::size_t to;
    };
    const Modifiers shift{.ctrl = true, .shift = true, .command = true};
    for (const Step& s : {Step{Modifiers::make_command(), 1}, Step{Modifiers::make_command(), 2},
                          Step{Modifiers::make_command(), 0}, Step{shift, 2}}) {
        press(Key::G, s.mods);
        ASSERT_TRUE(tab().find);
        EXPECT_EQ(tab().find->current, std::optional(s.to));
    }
    EXPECT_TRUE(any_widget_has_focus(h.ui())) << "stepping leaves the keyboard in the find field";
}

// The wheel scrolls the pages, but over a dialog (the Preferences) it leaves them alone.
TEST_F(ViewKeys, TheWheelOverADialogLeavesThePages) {
    const auto scroll = [&] {
        const float before = tab().last_scroll_offset.y;
        h.move_to({720, 460});
        h.wheel({0, -5});
        for (int i = 0; i < 6; ++i) frame();
        return tab().last_scroll_offset.y - before;
    };
    EXPECT_NE(scroll(), 0) << "no dialog: the pages scroll";
    app.dialog = Dialog::Preferences;
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(scroll(), 0) << "over the Preferences";
    EXPECT_EQ(app.dialog, std::optional(Dialog::Preferences));
}

}  // namespace
}  // namespace zantorel::gui::app

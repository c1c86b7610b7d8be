// The drawn chrome on a headless App (display 1440 x 920): the palette window, the tab
// strip's tabs, the mode bar's buttons and the side rail, driven by pointer and keys.
#include <gtest/gtest.h>

#include <thread>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>

#include "app_fixture.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/chrome/page_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::app {

using namespace chrome;
namespace {

using app::testing::add_tab;

struct Chrome : app::testing::AppFrames {
    Chrome() {
        frame();
        frame();
    }
    // Frames until the queued input is used up, then one more.
    void settle() {
        do frame();
        while (h.has_queued());
        frame();
    }
    // Opens the palette and draws it until it has its place and the query has the focus.
    void open_palette() {
        app.palette_open = true;
        frame();
        frame();
    }
    void click(Vec2 at) {
        h.click(at);
        settle();
    }
    float text_width(const FontId& font, const std::string& text) {
        float w = 0;
        // A frame of the App as any other, so that its windows stay where they are.
        h.frame([&](Context& c) {
            app.app_logic(c);
            app.app_ui(c);
            w = measure(c, font, text).x;
        });
        return w;
    }
    // Files the App opens get a tab each, as the open worker would give them.
    std::vector<std::string> opened_paths;
    void record_opens() {
        app.open_file_override = [this](app::App& a, const std::string& path) {
            opened_paths.push_back(path);
            add_tab(a, std::filesystem::path(path).filename().string(), path);
        };
    }
    // The horizontal centre of document tab `i` when every tab is at its natural width.
    float tab_centre(std::size_t i) {
        float x = 8 + 28 + 4;
        for (std::size_t k = 0;; ++k) {
            const float w = text_width(FontId{13}, app.engine.document(app.tabs[k].doc_id)->display_title()) + 64;
            if (k == i) return x + w / 2;
            x += w + 4;
        }
    }
};

TEST_F(Chrome, PaletteOpensBelowTheTopAndChoosesWithEnter) {
    open_palette();
    ImGuiWindow* window = ImGui::FindWindowByName("palette");
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->Pos.y, 96);
    EXPECT_FLOAT_EQ(window->Pos.x + window->Size.x / 2, 720) << "centred on the window";

    h.type("save");
    settle();
    EXPECT_EQ(app.palette_query, "save");
    commands.clear();
    h.press(Key::Enter);
    settle();
    EXPECT_FALSE(app.palette_open);
    EXPECT_EQ(app.palette_query, "") << "choosing clears the query";
    EXPECT_EQ(commands, std::vector<std::string>{"file.save"}) << "\"Save\" ranks first for save";
}

TEST_F(Chrome, PaletteWithoutMatchStaysOpenAndEscapeKeepsTheQuery) {
    open_palette();
    h.type("qqxzj");
    settle();
    h.press(Key::Enter);
    settle();
    EXPECT_TRUE(app.palette_open) << "Enter with no row does nothing";
    EXPECT_TRUE(commands.empty());
    h.press(Key::Escape);
    settle();
    EXPECT_FALSE(app.palette_open);
    EXPECT_EQ(app.palette_query, "qqxzj");

    // A press outside the palette closes it and clears the query.
    open_palette();
    click({100, 800});
    EXPECT_FALSE(app.palette_open);
    EXPECT_EQ(app.palette_query, "");
}

TEST_F(Chrome, ArrowKeysMoveTheSelectionAndTypingResetsIt) {
    open_palette();
    h.type("save");
    settle();
    h.press(Key::ArrowDown);
    settle();
    h.press(Key::Enter);
    settle();
    EXPECT_EQ(commands, std::vector<std::string>{"file.save_as"}) << "the second row";
}

TEST_F(Chrome, TabsActivateCloseAndMoveByDragging) {
    add_tab(app, "first.pdf");
    add_tab(app, "second.pdf");
    add_tab(app, "third.pdf");
    const engine::DocId first = app.tabs[0].doc_id;
    settle();
    ASSERT_EQ(app.active_tab, 2u);
    click({tab_centre(0) - 20, 20});
    EXPECT_EQ(app.active_tab, 0u);

    // Drag the first tab past the centre of the last: it goes to the end.
    const Vec2 from{tab_centre(0) - 20, 20};
    const Vec2 to{tab_centre(2) + 10, 20};
    h.move_to(from);
    h.button(from, true);
    settle();
    for (float x = from.x; x < to.x; x += 20) {
        h.move_to({x, 20});
        frame();
    }
    h.move_to(to);
    frame();
    h.button(to, false);
    settle();
    ASSERT_EQ(app.tabs.size(), 3u);
    EXPECT_EQ(app.tabs[2].doc_id, first);
    EXPECT_EQ(app.active_document(), first) << "the dragged tab stays active";

    // The close square of the active (last) tab, 16 points left of its right edge.
    const float right = tab_centre(2) + (text_width(FontId{13}, "first.pdf") + 64) / 2;
    h.move_to({right - 16, 20});
    settle();
    click({right - 16, 20});
    ASSERT_EQ(app.tabs.size(), 2u);
    for (const canvas::DocumentTab& tab : app.tabs) EXPECT_NE(tab.doc_id, first);

    click({22, 19});  // Home
    EXPECT_EQ(app.active_tab, std::nullopt);
}

TEST_F(Chrome, ManyTabsScrollTheActiveOneIntoViewAndStayClickable) {
    for (int i = 0; i < 40; ++i) add_tab(app, "report-" + std::to_string(i) + ".pdf");
    settle();
    ASSERT_EQ(app.active_tab, 39u);
    // Home, then the left scroll arrow; the strip shows the active (last) tab, so a
    // click just right of the arrow lands on a tab near the end.
    click({40 + 24 + 4 + 30, 20});
    ASSERT_TRUE(app.active_tab);
    EXPECT_GT(*app.active_tab, 30u);
    EXPECT_LT(*app.active_tab, 39u);
}

TEST_F(Chrome, TheCombineTabsCloseButtonClosesTheCombineView) {
    app.combine.open = true;
    app.combine.active = true;
    settle();
    const float right = 8 + 28 + 4 + text_width(FontId{13}, "Combine files") + 64;
    h.move_to({right - 16, 20});
    settle();
    click({right - 16, 20});
    EXPECT_FALSE(app.combine.open);
    EXPECT_FALSE(app.combine.active);
    EXPECT_TRUE(commands.empty()) << "closing the view runs no command";
}

// The first notice a job posts, waiting up to five seconds for it. A frame drawn after the
// job ended has already shown it as the toast (the job's thread may end before or after
// the frames the test draws), so a toast that is up is that notice.
std::string next_job_notice(app::App& app) {
    for (int i = 0; i < 500; ++i) {
        std::vector<std::string> notices = app.job_notices->take_all();
        if (!notices.empty()) return notices.front();
        if (app.toast) return *app.toast;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST_F(Chrome, ClosedTabsReopenAndRevealNamesAFileThatIsGone) {
    add_tab(app, "kept.pdf", "/tmp/zantorel-kept.pdf");
    add_tab(app, "closed.pdf", "/tmp/zantorel-no-such-folder/closed.pdf");
    record_opens();
    close_tab(app, 1);
    ASSERT_EQ(app.closed_tab_paths, std::vector<std::string>{"/tmp/zantorel-no-such-folder/closed.pdf"});

    apply_tab_action(app, {TabAction::Kind::ReopenClosed, std::nullopt});
    EXPECT_EQ(opened_paths, std::vector<std::string>{"/tmp/zantorel-no-such-folder/closed.pdf"});
    EXPECT_EQ(app.tabs.size(), 2u);
    EXPECT_TRUE(app.closed_tab_paths.empty()) << "a tab shows the file again";

    // A closed path whose file a tab still shows makes that tab active, opening nothing.
    app.closed_tab_paths.push_back("/tmp/zantorel-kept.pdf");
    apply_tab_action(app, {TabAction::Kind::ReopenClosed, std::nullopt});
    EXPECT_EQ(app.active_tab, 0u);
    EXPECT_EQ(opened_paths.size(), 1u);
    EXPECT_TRUE(app.closed_tab_paths.empty());
    apply_tab_action(app, {TabAction::Kind::ReopenClosed, std::nullopt});  // nothing left: nothing happens
    EXPECT_EQ(app.tabs.size(), 2u);

    apply_tab_action(app, {TabAction::Kind::Reveal, app.tabs[1].doc_id});
    EXPECT_EQ(next_job_notice(app), "The file no longer exists");
}

TEST_F(Chrome, TabContextMenuClosesReopensAndReveals) {
    add_tab(app, "unsaved.pdf");
    add_tab(app, "kept.pdf", "/tmp/zantorel-no-such-folder/kept.pdf");
    add_tab(app, "closed.pdf", "/tmp/zantorel-no-such-folder/closed.pdf");
    record_opens();
    settle();
    // The menu of tab `tab` opened by a right click; the centre of its entry `entry`
    // (0 "Close Tab", 1 "Reopen Closed Tab", 2 "Reveal in File Manager").
    auto open_menu = [&](std::size_t tab) {
        const Vec2 at{tab_centre(tab) - 20, 20};
        h.move_to(at);
        settle();
        h.click(at, PointerButton::Secondary);
        settle();
        EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << "tab " << tab;
    };
    auto entry_centre = [&](int entry) {
        ImGuiWindow* menu = GImGui->OpenPopupStack[0].Window;
        const ImGuiStyle& style = GImGui->Style;
        // Three entries of one height between the menu's margins.
        const float line = (menu->Size.y - 2 * style.WindowPadding.y - 2 * style.ItemSpacing.y) / 3;
        return Vec2{menu->Pos.x + menu->Size.x / 2,
                    menu->Pos.y + style.WindowPadding.y + float(entry) * (line + style.ItemSpacing.y) + line / 2};
    };
    auto choose = [&](int entry) {
        const Vec2 at = entry_centre(entry);
        h.move_to(at);
        settle();
        click(at);
    };

    // Nothing closed yet and no file behind the first tab: both entries do nothing.
    open_menu(0);
    choose(1);
    choose(2);
    EXPECT_EQ(app.tabs.size(), 3u);
    EXPECT_TRUE(opened_paths.empty());
    EXPECT_EQ(app.toast, std::nullopt);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 1) << "a disabled entry leaves the menu open";

    // Close an inactive tab from its menu: that tab goes, the menu closes.
    h.press(Key::Escape);
    settle();
    const engine::DocId closed = app.tabs[2].doc_id;
    app.active_tab = 0;
    settle();
    open_menu(2);
    choose(0);
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
    ASSERT_EQ(app.tabs.size(), 2u);
    for (const canvas::DocumentTab& tab : app.tabs) EXPECT_NE(tab.doc_id, closed);
    EXPECT_EQ(app.closed_tab_paths, std::vector<std::string>{"/tmp/zantorel-no-such-folder/closed.pdf"});

    // Any tab's menu now reopens the closed file.
    open_menu(0);
    choose(1);
    EXPECT_EQ(opened_paths, std::vector<std::string>{"/tmp/zantorel-no-such-folder/closed.pdf"});
    EXPECT_EQ(app.tabs.size(), 3u);
    EXPECT_TRUE(app.closed_tab_paths.empty());

    // Reveal names the file that is gone.
    open_menu(1);
    choose(2);
    EXPECT_EQ(next_job_notice(app), "The file no longer exists");
    EXPECT_EQ(app.tabs.size(), 3u);
}

TEST_F(Chrome, ClosingAnUnsavedTabAsksAboutThatTab) {
    add_tab(app, "first.pdf");
    add_tab(app, "second.pdf");
    app.active_tab = 1;
    ASSERT_TRUE(app.engine.apply_edit(app.tabs[0].doc_id, engine::edits::SetDocumentInfo{"Title", "Changed"}));
    apply_tab_action(app, {TabAction::Kind::Close, app.tabs[0].doc_id});
    EXPECT_EQ(app.tabs.size(), 2u) << "an unsaved tab waits for the save prompt";
    EXPECT_EQ(app.awaiting_save_prompt, app::PendingAction::CloseTab);
    EXPECT_EQ(app.close_tab_document, app.tabs[0].doc_id) << "the prompt's answer must close the tab asked about";
    EXPECT_EQ(app.active_tab, 0u);
}

TEST_F(Chrome, BarButtonsRunTheirCommands) {
    // No document: the print button is disabled; the search field opens the palette.
    click({1414, 62});
    EXPECT_TRUE(commands.empty());
    click({1100, 62});
    EXPECT_TRUE(app.palette_open);
    app.palette_open = false;
    settle();

    add_tab(app, "doc.pdf");
    settle();
    click({1414, 62});
    EXPECT_EQ(commands, std::vector<std::string>{"print.dialog"});

    // The display-theme button runs the next choice's command.
    commands.clear();
    app.theme = ThemePreference::Light;
    click({1416, 19});
    EXPECT_EQ(commands, std::vector<std::string>{"view.theme.dark"});
}

TEST_F(Chrome, MenuButtonOpensTheMainMenu) {
    click({40, 62});
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    EXPECT_GE(popup->Size.x, 230) << "at least 230 points wide";
    EXPECT_NEAR(popup->Pos.y, 38 + 9 + 30, 1) << "attached below the button";
}

TEST_F(Chrome, RailButtonOpensAndClosesItsPanel) {
    add_tab(app, "doc.pdf");
    apply_mode_tab(app, Mode::Read, false);
    app.dock.settings.docking_right.reset();
    settle();
    const Vec2 comments{24, 38 + 48 + 8 + 17};
    click(comments);
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Comments);
    click(comments);
    EXPECT_EQ(app.dock.settings.docking_right, std::nullopt);
    EXPECT_TRUE(app.dock.settings.comments_panel_closed);
}

TEST_F(Chrome, ModesSelectTheirToolPages) {
    add_tab(app, "doc.pdf");
    app.tabs[0].organize = true;
    apply_mode_tab(app, Mode::Convert, true);
    EXPECT_EQ(app.tool_page, "export");
    EXPECT_FALSE(app.tabs[0].organize);
    EXPECT_FALSE(app.toast) << "the page lists its tools";
    apply_mode_tab(app, Mode::Sign, true);
    EXPECT_EQ(app.tool_page, "fill_sign");
    EXPECT_EQ(app.dock.settings.workspace_mode, Mode::Sign);
    EXPECT_FALSE(app.toast);
}

// Every tools page chosen from the palette, the Home view or the start option either
// shows something or says that it is not available yet: none is chosen without a word.
TEST_F(Chrome, AToolsPageWithNothingToShowSaysSo) {
    add_tab(app, "doc.pdf");
    for (const engine::ToolPage& page : engine::tool_pages()) {
        app.toast.reset();
        const chrome::ChromeAction chosen[] = {chrome::OpenToolPage{std::string(page.id)}};
        apply_chrome_actions(app, chosen);
        EXPECT_EQ(app.tool_page, std::string(page.id));
        if (tool_page_is_built(page.id))
            EXPECT_FALSE(app.toast) << page.id;
        else
            EXPECT_EQ(app.toast, std::string(page.title) + " is not available yet") << page.id;
    }
    app.toast.reset();
    apply_mode_tab(app, Mode::Read, true);
    EXPECT_FALSE(app.toast) << "Read has no tools page";
}

TEST_F(Chrome, RailPageControlsChangeTheTabAndTheZoomMenuRunsItsCommand) {
    add_tab(app, "doc.pdf");
    settle();
    canvas::DocumentTab& tab = app.tabs[0];
    // From the rail's foot upward, 2 points apart: zoom out, zoom in, page display,
    // rotate and the fit toggle, 32 points each.
    const float foot = 920 - 8;
    auto centre_of = [&](int k) { return Vec2{24, foot - 16 - 34.0f * static_cast<float>(k)}; };
    const float zoom = tab.zoom;
    click(centre_of(1));
    EXPECT_GT(tab.zoom, zoom) << "zoom in";
    click(centre_of(0));
    EXPECT_FLOAT_EQ(tab.zoom, zoom) << "zoom out";
    const std::uint16_t rotation = tab.rotation;
    click(centre_of(3));
    EXPECT_EQ(tab.rotation, (rotation + 90) % 360);
    const canvas::FitMode fit = tab.fit;
    click(centre_of(4));
    EXPECT_EQ(tab.fit, toggled_fit(fit));
    EXPECT_TRUE(commands.empty());

    // The page display button opens the zoom menu beside it; its first item names a command.
    click(centre_of(2));
    // The menu's first item, wherever the toolkit placed the menu to keep it on screen.
    std::optional<Vec2> first_item;
    h.frame([&](Context& c) {
        app.app_logic(c);
        app.app_ui(c);
        for (ImGuiWindow* w : GImGui->Windows)
            if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active)
                first_item = Vec2{w->Pos.x + 60, w->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetFontSize() / 2};
    });
    ASSERT_TRUE(first_item) << "the zoom menu is open";
    click(*first_item);
    EXPECT_EQ(commands, std::vector<std::string>{"view.fit_width_scrolling"});
}

// The page field takes a page label or a number: pages i, ii, iii, then 1, 2.
TEST(RailPageField, TakesALabelOrANumberAndPutsBackWhatItCantFind) {
    App app;
    canvas::DocumentTab& tab = testing::tab_of_bytes(
        app, "labels.pdf", testing::pages_pdf(5, "/PageLabels << /Nums [0 << /S /r >> 3 << /S /D >>] >>"));
    const auto typed = [&](std::string text) {
        const chrome::ChromeAction edits[] = {EditPageField{tab.doc_id, text, false},
                                              EditPageField{tab.doc_id, text, true}};
        apply_chrome_actions(app, edits);
        return std::pair{tab.current_page, tab.page_field};
    };
    EXPECT_EQ(typed("III"), (std::pair<std::size_t, std::string>{2, "3"})) << "a label, any case";
    EXPECT_EQ(typed(" 2 "), (std::pair<std::size_t, std::string>{4, "5"})) << "the label 2 before the number 2";
    EXPECT_EQ(typed("4"), (std::pair<std::size_t, std::string>{3, "4"})) << "a number that is no label";
    EXPECT_EQ(typed("xiv"), (std::pair<std::size_t, std::string>{3, "4"})) << "nothing found: the page again";
    EXPECT_EQ(typed("9"), (std::pair<std::size_t, std::string>{3, "4"}));
}

TEST_F(Chrome, ReadPanelSplitterKeepsItsLimits) {
    add_tab(app, "doc.pdf");
    apply_mode_tab(app, Mode::Read, false);
    app.dock.settings.docking_right = RightPanel::Bookmarks;
    settle();
    ASSERT_FLOAT_EQ(app.read_panel_width, 330);
    const struct {
        float dx;
        float width;
    } drags[] = {{-50, 380}, {-400, 520}, {400, 260}};
    for (const auto& d : drags) {
        const float start = 1440 - app.read_panel_width + 2;
        h.move_to({start, 400});
        h.button({start, 400}, true);
        settle();
        h.move_to({start + d.dx / 2, 400});
        frame();
        h.move_to({start + d.dx, 400});
        frame();
        h.button({start + d.dx, 400}, false);
        settle();
        EXPECT_FLOAT_EQ(app.read_panel_width, d.width) << d.dx;
    }
}

TEST(ChromeFrame, OwnCaptionButtonsSendWindowRequests) {
    gui::testing::Harness h;
    app::App app;
    std::vector<std::string> commands;
    app::testing::record_commands(app, commands);
    app.chrome.frame.captions = CaptionLayout{{}, {CaptionButton::Minimize, CaptionButton::Maximize, CaptionButton::Close}};
    auto frame = [&] {
        h.frame([&](Context& c) {
            app.app_logic(c);
            app.app_ui(c);
        });
    };
    auto requests_after_click = [&](Vec2 at) {
        frame();
        (void)h.ui().take_window_commands();
        h.click(at);
        do frame();
        while (h.has_queued());
        std::vector<WindowCommand> sent;
        for (const WindowCommand& c : h.ui().take_window_commands())
            if (c.kind != WindowCommandKind::Title) sent.push_back(c);
        return sent;
    };
    frame();
    frame();
    // The right list ends 10 points inside the window's right edge: 84 points wide.
    const float y = 19;
    const float close_x = 1440 - 10 - 12, maximize_x = close_x - 30, minimize_x = maximize_x - 30;
    EXPECT_EQ(requests_after_click({minimize_x, y}),
              std::vector<WindowCommand>{window_request(WindowCommandKind::Minimized, true)});
    EXPECT_EQ(requests_after_click({maximize_x, y}),
              std::vector<WindowCommand>{window_request(WindowCommandKind::Maximized, true)});
    h.facts.maximized = true;
    EXPECT_EQ(requests_after_click({maximize_x, y}),
              std::vector<WindowCommand>{window_request(WindowCommandKind::Maximized, false)})
        << "a maximized window is restored";
    EXPECT_EQ(requests_after_click({close_x, y}), std::vector<WindowCommand>{window_request(WindowCommandKind::Close, false)});

    // A double click on the bar's empty part toggles maximize; on the Home button it does not.
    auto requests_after_double_click = [&](Vec2 at) {
        frame();
        (void)h.ui().take_window_commands();
        h.click(at);
        frame();
        frame();
        h.click(at);
        do frame();
        while (h.has_queued());
        std::vector<WindowCommand> sent;
        for (const WindowCommand& c : h.ui().take_window_commands())
            if (c.kind == WindowCommandKind::Maximized) sent.push_back(c);
        return sent;
    };
    EXPECT_EQ(requests_after_double_click({700, y}),
              std::vector<WindowCommand>{window_request(WindowCommandKind::Maximized, false)});
    EXPECT_TRUE(requests_after_double_click({22, y}).empty());
}

// The own frame hands drags to the window: the border's zones resize it, the top bar's
// empty parts move it; the decorations follow the setting.
TEST(ChromeFrame, OwnFrameDragsAndDecorationsBecomeWindowRequests) {
    gui::testing::Harness h;
    app::App app;
    std::vector<std::string> commands;
    app::testing::record_commands(app, commands);
    app.chrome.frame.captions = CaptionLayout{{}, {CaptionButton::Close}};
    std::vector<WindowCommand> sent;
    auto frame = [&] {
        h.frame([&](Context& c) {
            app.app_logic(c);
            app.app_ui(c);
        });
        for (const WindowCommand& c : h.ui().take_window_commands())
            if (c.kind != WindowCommandKind::Title) sent.push_back(c);
    };
    auto drag = [&](Vec2 from, Vec2 by) {
        frame();
        sent.clear();
        h.move_to(from);
        frame();
        h.button(from, true);
        frame();
        for (int i = 1; i <= 4; ++i) {
            h.move_to(from + by * (static_cast<float>(i) / 4));
            frame();
        }
        h.button(from + by, false);
        frame();
        frame();
        return sent;
    };
    frame();
    frame();
    EXPECT_TRUE(sent.empty()) << "starting with the setting off asks for nothing";

    const std::vector<std::pair<Vec2, ResizeDirection>> edges{
        {{2, 400}, ResizeDirection::West},      {{1438, 400}, ResizeDirection::East},
        {{700, 918}, ResizeDirection::South},  {{1438, 918}, ResizeDirection::SouthEast},
        {{2, 2}, ResizeDirection::NorthWest},
    };
    for (const auto& [at, direction] : edges)
        EXPECT_EQ(drag(at, {-20, -20}), std::vector<WindowCommand>{resize_request(direction)}) << int(direction);
    EXPECT_EQ(drag({700, 19}, {40, 30}), std::vector<WindowCommand>{move_request()}) << "one request per drag";
    EXPECT_TRUE(drag({22, 19}, {40, 30}).empty()) << "the Home button is no handle";

    h.facts.maximized = true;
    EXPECT_TRUE(drag({2, 400}, {-20, 0}).empty()) << "a maximized window has no resize edges";
    h.facts.maximized = false;

    app.system_title_bar = true;
    frame();
    EXPECT_EQ(sent, std::vector<WindowCommand>{window_request(WindowCommandKind::Decorations, true)});
    EXPECT_TRUE(drag({2, 400}, {-20, 0}).empty()) << "the window system's frame resizes the window then";
    app.system_title_bar = false;
    sent.clear();
    frame();
    frame();
    EXPECT_EQ(sent, std::vector<WindowCommand>{window_request(WindowCommandKind::Decorations, false)});
}

}  // namespace
}  // namespace zantorel::gui::app

// The rows of the View group: the palette, page layout and fitting, full screen, Read
// mode, cycling through the tabs, the display theme, the panel layout, preferences and
// the script consoles.
#include "rows.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/control/start_options.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/hosts/zoom_snap_jobs.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;

void set_layout(App& app, canvas::PageLayout layout) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab || tab->layout == layout) return;
    tab->layout = layout;
    scroll_to_current(*tab);
}

void fit(App& app, bool one_page) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    if (tab->layout == canvas::PageLayout::TwoUp) tab->layout = canvas::PageLayout::Single;
    tab->continuous = !one_page;
    tab->fit = one_page ? canvas::FitMode::Page : canvas::FitMode::Width;
    scroll_to_current(*tab);
}

void toggle_continuous(App& app) {
    if (canvas::DocumentTab* tab = active_tab(app)) {
        tab->continuous = !tab->continuous;
        scroll_to_current(*tab);
    }
}

void toggle_cover(App& app) {
    if (canvas::DocumentTab* tab = active_tab(app)) {
        tab->cover = !tab->cover;
        scroll_to_current(*tab);
    }
}

void toggle_full_screen(App& app) {
    app.full_screen = !app.full_screen;
    if (app.context) app.context->send_window_command({WindowCommandKind::FullScreen, app.full_screen, {}, {}});
}

// "Fit visible": the current page is rendered small off the frame and the view zooms to
// its printed content when it arrives.
void fit_visible_content(App& app) {
    if (!app.active_tab) return;
    if (auto started = fit_visible(app, *app.active_tab); !started)
        app.show_toast_fmt("Couldn't fit the visible content: {e}", {{"e", started.error()}});
}

void focus_page_input(App& app) {
    if (app.context) request_focus(*app.context, canvas::page_input_id());
}

void dock_reset(App& app) {
    auto done = apply_dock_command(app, true, tavrin::ui::Json(nullptr));
    if (!done) app.show_toast_text(done.error());
}

}  // namespace

void add_view_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"view.focus_page_input", [](App& a, R) { focus_page_input(a); }},
        {"view.palette", [](App& a, R) { a.palette_open = !a.palette_open; }},
        {"view.layout.single", [](App& a, R) { set_layout(a, canvas::PageLayout::Single); }},
        {"view.layout.two_up", [](App& a, R) { set_layout(a, canvas::PageLayout::TwoUp); }},
        {"view.continuous", [](App& a, R) { toggle_continuous(a); }},
        {"view.layout.cover", [](App& a, R) { toggle_cover(a); }},
        {"view.fit_width_scrolling", [](App& a, R) { fit(a, false); }},
        {"view.fit_one_page", [](App& a, R) { fit(a, true); }},
        {"view.fit_visible", [](App& a, R) { fit_visible_content(a); }},
        {"view.marquee_zoom", [](App& a, R) { choose_tool(a, CanvasTool::Kind::MarqueeZoom); }},
        {"view.full_screen", [](App& a, R) { toggle_full_screen(a); }},
        {"view.read_mode",
         [](App& a, R) { set_mode(a, a.dock.settings.workspace_mode == Mode::Read ? Mode::All : Mode::Read, false); }},
        {"view.next_tab", [](App& a, R) { cycle_tab(a, true); }},
        {"view.previous_tab", [](App& a, R) { cycle_tab(a, false); }},
        {"view.theme", [](App& a, R) { a.set_theme(a.dark_applied ? ThemePreference::Light : ThemePreference::Dark); }},
        {"view.theme.system", [](App& a, R) { a.set_theme(ThemePreference::System); }},
        {"view.theme.light", [](App& a, R) { a.set_theme(ThemePreference::Light); }},
        {"view.theme.dark", [](App& a, R) { a.set_theme(ThemePreference::Dark); }},
        {"ui.dock.reset", [](App& a, R) { dock_reset(a); }},
        {"app.preferences", [](App& a, R r) { open_dialog(a, r, Dialog::Preferences); }},
        {"tools.js_console", [](App& a, R r) { open_dialog(a, r, Dialog::JsConsole); }},
        {"tools.document_js", [](App& a, R r) {
             a.tool_dialogs.scripts.script_name.clear();  // the editor starts empty
             a.tool_dialogs.scripts.script_source.clear();
             open_dialog(a, r, Dialog::DocumentJs);
         }},
    });
}

}  // namespace zantorel::gui::app

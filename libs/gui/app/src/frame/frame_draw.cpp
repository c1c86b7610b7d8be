// The drawing of the whole window once per frame, layer over layer (the steps of
// `App::app_ui`). The only file of the frame that talks to the toolkit directly.
#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/edits/text_recognition.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/printing.hpp"
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/app/hosts/updates_window.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/hosts/combine_view.hpp"
#include "zantorel/gui/app/hosts/tools_panel.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/dock/pass.hpp"
#include "zantorel/gui/theme/scale.hpp"
#include "zantorel/gui/widgets/notices.hpp"

namespace zantorel::gui::app {

namespace {

constexpr Color32 kLightCanvas = Color32::rgb(241, 241, 243);
constexpr Color32 kFullScreenCanvas = Color32::rgb(32, 32, 32);

constexpr ImGuiWindowFlags kAreaFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;

// Fills `area` with a colour and runs `body` inside it, in a toolkit window of its own.
template <class F>
void fill_area(const char* id, const Rect& area, Color32 colour, F body) {
    ImGui::SetNextWindowPos(to_toolkit(area.min));
    ImGui::SetNextWindowSize(to_toolkit(area.max - area.min));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(colour));
    ImGui::Begin(id, nullptr, kAreaFlags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    body();
    ImGui::End();
}

}  // namespace

std::string window_title_for(const App& app) {
    const std::string edition(kEditionName);
    if (app.active_tab) {
        const engine::OpenDocument* doc = app.engine.document(app.tabs[*app.active_tab].doc_id);
        if (!doc) return edition;
        return doc->display_title() + " \u2014 " + edition;
    }
    if (app.combine.open && app.combine.active) return i18n::tr_string("Combine files") + " \u2014 " + edition;
    return edition;
}

void send_title(App& app, Context& ctx) {
    App::TitleSource source{app.active_document(), nullptr, 0, app.combine.active, &i18n::current_language()};
    if (source.document)
        if (const engine::OpenDocument* doc = app.engine.document(*source.document)) {
            source.state = doc;
            source.revision = doc->revision();
        }
    if (app.title_source == source) return;
    app.title_source = source;
    std::string title = window_title_for(app);
    if (title == app.window_title) return;
    ctx.send_window_command({WindowCommandKind::Title, false, title, {}});
    app.window_title = std::move(title);
}

void draw_reduced_layout(App& app, Context& ctx) {
    const std::optional<ThemePalette> palette = theme_palette(ctx);
    const Color32 colour = palette && palette->dark ? palette->colours[3] : kFullScreenCanvas;
    fill_area("zantorel-central", ctx.input().screen_rect, colour, [&] {
        if (app.central_view)
            app.central_view(ctx);
        else if (app.page_view)
            app.page_view->draw(app, ctx);
    });
    draw_top_layers(app, ctx);
    apply_frame_actions(app, ctx, 0);
}

// The window from the top: the tab strip, the mode bar, with a document the rail and in
// Read mode the right panel, the central area, the palette and the top layers. What the
// user asked for in them is applied once everything is drawn.
void draw_full_layout(App& app, Context& ctx) {
    Rect area = ctx.input().screen_rect;
    const chrome::ChromeView view = chrome_view(app);
    chrome::window_frame(ctx, view, app.chrome.frame);
    chrome::tab_strip(ctx, area, view, app.chrome.tab_strip, app.chrome.frame, app.chrome_actions);
    chrome::mode_bar(ctx, area, view, app.chrome_actions);
    if (app.active_tab) {
        chrome::side_rail(ctx, area, view, app.chrome_actions);
        if (app.dock.settings.workspace_mode == Mode::Read && app.dock.settings.docking_right)
            draw_read_right_panel(app, ctx, area, view);
    }
    const std::size_t bar_actions = app.chrome_actions.size();
    const std::optional<ThemePalette> palette = theme_palette(ctx);
    const Color32 colour = palette ? palette->colours[3] : kLightCanvas;
    fill_area("zantorel-central", area, colour, [&] { draw_central_view(app, ctx); });
    chrome::command_palette(ctx, view, app.chrome.palette, app.chrome_actions);
    draw_top_layers(app, ctx);
    apply_frame_actions(app, ctx, bar_actions);
}

// The central area: the workspace dock outside Read mode, the active tab's pages in it,
// the Combine Files view, or the Home view.
void draw_central_view(App& app, Context& ctx) {
    if (app.central_view) {
        app.central_view(ctx);
    } else if (app.dock.settings.workspace_mode != Mode::Read) {
        show_workspace_dock(app, ctx);
    } else if (app.active_tab && app.page_view) {
        app.page_view->draw(app, ctx);
    } else if (!app.active_tab && !app.combine.active) {
        draw_home_view(app, ctx);
    } else if (combine_view_showing(app)) {
        draw_combine_view(app, ctx);
    }
}

// The Home view; its folders are scanned only while it is drawn.
void draw_home_view(App& app, Context& ctx) {
    home::refresh_folder_scan(app.pinned_folders, ctx.time(), ctx.repainter());
    app.home_actions = home::home_view(ctx, {&app.recent, &app.pinned_folders});
}

// The layers over the central area: the updates window, the prompt cards with the tool
// dialog among them, a long job's notice and the toast.
void draw_top_layers(App& app, Context& ctx) {
    show_updates_window(app, ctx);
    draw_images_dialog(app, ctx);
    draw_print_dialog(app, ctx);
    forget_closed_images_dialog(app);
    PromptHooks hooks;
    // The images and print dialogs draw their own windows; the card would close them as
    // kinds it lacks.
    if (app.dialog && *app.dialog != settings::Dialog::CreateImages && *app.dialog != settings::Dialog::Print)
        hooks.tool_dialog = [&app](Context& c) { draw_tool_dialog_card(app, c); };
    app.prompt_cards.draw(app, ctx, hooks);
    draw_job_notice(app, ctx);
    draw_toast(app, ctx);
}

namespace {

// The notice of an optimisation run, with Cancel until the user has asked to cancel.
void draw_optimize_notice(App& app, Context& ctx) {
    const std::optional<OptimizeNoticeLine> line = optimize_notice(app);
    if (!line) return;
    const gui::ProgressNotice shown{line->text, line->fraction, line->cancellable,
                                    std::make_shared<std::atomic<bool>>(false)};
    if (gui::progress_notice_bar(ctx, shown)) cancel_optimize(app);
}

}  // namespace

// The notice of a job that has run for a while, with Cancel while the job may still stop;
// the window keeps drawing meanwhile, and the figures move on with the job.
void draw_job_notice(App& app, Context& ctx) {
    const std::optional<JobNotice> job = job_notice(app, std::chrono::steady_clock::now());
    if (!job) return draw_recognition_notice(app, ctx);
    const gui::ProgressNotice shown{job->operation, job->done.value_or(0.0f),
                                    job->cancellable && !job->cancel_requested,
                                    std::make_shared<std::atomic<bool>>(false)};
    if (gui::progress_notice_bar(ctx, shown)) app.jobs.cancel(job->id);
    ctx.request_repaint_after(std::chrono::milliseconds(100));
}

// The notice of a text recognition run while no other job's is up; its Cancel stops the
// run on the open document before its next page.
void draw_recognition_notice(App& app, Context& ctx) {
    const std::optional<RecognitionNotice>& notice = app.text_recognition.notice;
    if (!notice) return draw_optimize_notice(app, ctx);
    const gui::ProgressNotice shown{notice->text, notice->fraction, notice->cancellable,
                                    std::make_shared<std::atomic<bool>>(false)};
    if (gui::progress_notice_bar(ctx, shown)) cancel_document_recognition(app);
}

// The Read mode's right panel: between 260 and 520 points wide, 330 at first; the
// chrome's splitter on its left edge changes the width.
void draw_read_right_panel(App& app, Context& ctx, Rect& area, const chrome::ChromeView& view) {
    const float width = std::clamp(app.read_panel_width, kReadPanelMinWidth, kReadPanelMaxWidth);
    ImGui::SetNextWindowPos(ImVec2(area.max.x - width, area.min.y));
    ImGui::SetNextWindowSize(ImVec2(width, area.height()));
    ImGui::SetNextWindowSizeConstraints(ImVec2(kReadPanelMinWidth, area.height()), ImVec2(kReadPanelMaxWidth, area.height()));
    ImGui::Begin("read_right_panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize);
    app.read_panel_width = std::clamp(ImGui::GetWindowWidth(), kReadPanelMinWidth, kReadPanelMaxWidth);
    Rect panel{{area.max.x - app.read_panel_width, area.min.y}, area.max};
    chrome::read_panel_splitter(ctx, panel, view, app.chrome.read_panel, app.chrome_actions);
    show_panel_contents(app, ctx);
    ImGui::End();
    area.max.x -= app.read_panel_width;
}

// The toast until the chrome draws its own: a plain box centred 28 points above the
// bottom, shown for 3.5 seconds from the frame that first draws it. A toast does not
// change while it is up, so the only frame it asks for is the one that takes it away.
void draw_toast(App& app, Context& ctx) {
    const std::optional<std::string> text = app.toast_to_draw(ctx.time());
    if (!text) return;
    const Rect screen = ctx.input().screen_rect;
    ImGui::SetNextWindowPos(ImVec2((screen.min.x + screen.max.x) / 2, screen.max.y - 28), ImGuiCond_Always,
                            ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowBgAlpha(0.92f);
    ImGui::Begin("toast", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs);
    ImGui::PushTextWrapPos(560);
    ImGui::TextUnformatted(text->data(), text->data() + text->size());
    ImGui::PopTextWrapPos();
    ImGui::End();
    const double left = std::max(kToastSeconds - (ctx.time() - app.toast_start), 0.0);
    ctx.request_repaint_after(std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(left * 1000)) + 1));
}

Appearance Appearance::toolkit_layer() {
    Appearance a;
    a.system_theme = [] { return SystemTheme::Unknown; };
    a.apply_theme = [](Context& ctx, bool dark) {
        ctx.styles().preference = dark ? ThemePreference::Dark : ThemePreference::Light;
    };
    a.apply_ui_scale = [last = std::optional<float>()](Context& ctx, float factor) mutable {
        gui::apply_ui_scale(ctx, factor, last);
    };
    a.apply_motion = [last = std::optional<bool>()](Context& ctx, bool on) mutable {
        if (last == on) return;
        last = on;
        const Style defaults = Style::light();
        if (on)
            set_motion_style(ctx, defaults.animation_time, defaults.scroll_animation.duration_min,
                             defaults.scroll_animation.duration_max, defaults.scroll_animation.points_per_second);
        else
            set_motion_style(ctx, 0, 0, 0, unbounded_speed);
    };
    return a;
}

void show_workspace_dock(App& app, Context& ctx) {
    DockPassInputs inputs;
    inputs.document_active = app.active_tab.has_value();
    if (app.active_tab && app.page_view)
        inputs.bodies.document = [&app](Context& c) { app.page_view->draw(app, c); };
    else if (!app.active_tab && !app.combine.active)
        inputs.bodies.document = [&app](Context& c) { draw_home_view(app, c); };
    else if (combine_view_showing(app))
        inputs.bodies.document = [&app](Context& c) { draw_combine_view(app, c); };
    if (app.active_tab) inputs.bodies.inspector = [&app](Context& c) { show_panel_contents(app, c); };
    panels::ToolsPanelActions tools_actions;
    inputs.bodies.tools = [&app, &tools_actions](Context& c) { tools_actions = draw_tools_panel(app, c); };
    inputs.tr = [](std::string_view text) { return i18n::tr_string(text); };
    inputs.toast = [&app](std::string_view text, std::string_view error) {
        app.show_toast_text(i18n::fill_placeholders(i18n::tr(text), {{"error", error}}));
    };
    zantorel::gui::show_workspace_dock(ctx, app.dock, inputs);
    apply_tools_panel_actions(app, tools_actions);
}

}  // namespace zantorel::gui::app

// The drawing of the whole window once per frame, layer over layer, and the
// adjustment of each frame's raw wheel input. The only file of the frame that talks
// to the toolkit directly.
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
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/app/hosts/updates_window.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/hosts/combine_view.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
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

void App::app_ui(Context& ctx) {
    context = &ctx;
    select_language();
    if (!ready_to_draw) {
        ctx.request_repaint();
        return;
    }
    for (canvas::DocumentTab& tab : tabs) tab.begin_frame();
    send_title(ctx);
    if (full_screen && active_tab)
        draw_reduced_layout(ctx);
    else
        draw_full_layout(ctx);
    if (page_view) page_view->release_hidden_tabs(*this, ctx);
}

void App::send_title(Context& ctx) {
    TitleSource source{active_document(), nullptr, 0, combine.active, &i18n::current_language()};
    if (source.document)
        if (const engine::OpenDocument* doc = engine.document(*source.document)) {
            source.state = doc;
            source.revision = doc->revision();
        }
    if (title_source_ == source) return;
    title_source_ = source;
    std::string title = window_title_for(*this);
    if (title == window_title) return;
    ctx.send_window_command({WindowCommandKind::Title, false, title, {}});
    window_title = std::move(title);
}

void App::draw_reduced_layout(Context& ctx) {
    const std::optional<ThemePalette> palette = theme_palette(ctx);
    const Color32 colour = palette && palette->dark ? palette->colours[3] : kFullScreenCanvas;
    fill_area("zantorel-central", ctx.input().screen_rect, colour, [&] {
        if (central_view)
            central_view(ctx);
        else if (page_view)
            page_view->draw(*this, ctx);
    });
    draw_top_layers(ctx);
    apply_frame_actions(ctx, 0);
}

// The window from the top: the tab strip, the mode bar, with a document the rail and in
// Read mode the right panel, the central area, the palette and the top layers. What the
// user asked for in them is applied once everything is drawn.
void App::draw_full_layout(Context& ctx) {
    Rect area = ctx.input().screen_rect;
    const chrome::ChromeView view = chrome_view(*this);
    chrome::window_frame(ctx, view, chrome.frame);
    chrome::tab_strip(ctx, area, view, chrome.tab_strip, chrome.frame, chrome_actions);
    chrome::mode_bar(ctx, area, view, chrome_actions);
    if (active_tab) {
        chrome::side_rail(ctx, area, view, chrome_actions);
        if (dock.settings.workspace_mode == Mode::Read && dock.settings.docking_right)
            draw_read_right_panel(ctx, area, view);
    }
    const std::size_t bar_actions = chrome_actions.size();
    const std::optional<ThemePalette> palette = theme_palette(ctx);
    const Color32 colour = palette ? palette->colours[3] : kLightCanvas;
    fill_area("zantorel-central", area, colour, [&] { draw_central_view(ctx); });
    chrome::command_palette(ctx, view, chrome.palette, chrome_actions);
    draw_top_layers(ctx);
    apply_frame_actions(ctx, bar_actions);
}

// The central area: the workspace dock outside Read mode, the active tab's pages in it,
// the Combine Files view, or the Home view.
void App::draw_central_view(Context& ctx) {
    if (central_view) {
        central_view(ctx);
    } else if (dock.settings.workspace_mode != Mode::Read) {
        show_workspace_dock(ctx);
    } else if (active_tab && page_view) {
        page_view->draw(*this, ctx);
    } else if (!active_tab && !combine.active) {
        draw_home_view(ctx);
    } else if (combine_view_showing(*this)) {
        draw_combine_view(*this, ctx);
    }
}

// The Home view; its folders are scanned only while it is drawn.
void App::draw_home_view(Context& ctx) {
    home::refresh_folder_scan(pinned_folders, ctx.time(), ctx.repainter());
    home_actions = home::home_view(ctx, {&recent, &pinned_folders});
}

// The layers over the central area: the updates window, the prompt cards with the tool
// dialog among them, a long job's notice and the toast.
void App::draw_top_layers(Context& ctx) {
    show_updates_window(*this, ctx);
    draw_images_dialog(ctx);
    draw_print_dialog(ctx);
    forget_closed_images_dialog(*this);
    PromptHooks hooks;
    // The images and print dialogs draw their own windows; the card would close them as
    // kinds it lacks.
    if (dialog && *dialog != settings::Dialog::CreateImages && *dialog != settings::Dialog::Print)
        hooks.tool_dialog = [this](Context& c) { draw_tool_dialog_card(*this, c); };
    prompt_cards.draw(*this, ctx, hooks);
    draw_job_notice(ctx);
    draw_toast(ctx);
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
void App::draw_job_notice(Context& ctx) {
    const std::optional<JobNotice> job = job_notice(*this, std::chrono::steady_clock::now());
    if (!job) return draw_recognition_notice(ctx);
    const gui::ProgressNotice shown{job->operation, job->done.value_or(0.0f),
                                    job->cancellable && !job->cancel_requested,
                                    std::make_shared<std::atomic<bool>>(false)};
    if (gui::progress_notice_bar(ctx, shown)) jobs.cancel(job->id);
    ctx.request_repaint_after(std::chrono::milliseconds(100));
}

// The notice of a text recognition run while no other job's is up; its Cancel stops the
// run on the open document before its next page.
void App::draw_recognition_notice(Context& ctx) {
    const std::optional<RecognitionNotice>& notice = text_recognition.notice;
    if (!notice) return draw_optimize_notice(*this, ctx);
    const gui::ProgressNotice shown{notice->text, notice->fraction, notice->cancellable,
                                    std::make_shared<std::atomic<bool>>(false)};
    if (gui::progress_notice_bar(ctx, shown)) cancel_document_recognition(*this);
}

// The Read mode's right panel: between 260 and 520 points wide, 330 at first; the
// chrome's splitter on its left edge changes the width.
void App::draw_read_right_panel(Context& ctx, Rect& area, const chrome::ChromeView& view) {
    const float width = std::clamp(read_panel_width, kReadPanelMinWidth, kReadPanelMaxWidth);
    ImGui::SetNextWindowPos(ImVec2(area.max.x - width, area.min.y));
    ImGui::SetNextWindowSize(ImVec2(width, area.height()));
    ImGui::SetNextWindowSizeConstraints(ImVec2(kReadPanelMinWidth, area.height()), ImVec2(kReadPanelMaxWidth, area.height()));
    ImGui::Begin("read_right_panel", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize);
    read_panel_width = std::clamp(ImGui::GetWindowWidth(), kReadPanelMinWidth, kReadPanelMaxWidth);
    Rect panel{{area.max.x - read_panel_width, area.min.y}, area.max};
    chrome::read_panel_splitter(ctx, panel, view, chrome.read_panel, chrome_actions);
    show_panel_contents(*this, ctx);
    ImGui::End();
    area.max.x -= read_panel_width;
}

// The toast until the chrome draws its own: a plain box centred 28 points above the
// bottom, shown for 3.5 seconds from the frame that first draws it. A toast does not
// change while it is up, so the only frame it asks for is the one that takes it away.
void App::draw_toast(Context& ctx) {
    const std::optional<std::string> text = toast_to_draw(ctx.time());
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
    const double left = std::max(kToastSeconds - (ctx.time() - toast_start), 0.0);
    ctx.request_repaint_after(std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(left * 1000)) + 1));
}

void App::copy_to_clipboard(std::string text) { ImGui::SetClipboardText(text.c_str()); }

void App::raw_input_hook(Context& ctx, std::vector<Event>& events) {
    const float step = wheel_step(scroll_speed);
    if (ctx.input().line_scroll_speed != step) set_line_scroll_speed(ctx, step);
    bool dropped = false;
    for (Event& e : events) {
        if (auto* wheel = std::get_if<WheelEvent>(&e); wheel && wheel->unit == WheelUnit::Lines && wheel->modifiers.command)
            wheel->delta = wheel->delta * (40.0f / step);
        dropped = dropped || std::holds_alternative<FileDroppedEvent>(e);
    }
    if (dropped) ctx.request_repaint();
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

}  // namespace zantorel::gui::app

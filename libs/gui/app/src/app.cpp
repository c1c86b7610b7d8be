#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/edits/text_recognition.hpp"
#include "zantorel/gui/app/hosts/comment_panels.hpp"
#include "zantorel/gui/app/hosts/document_scripts.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/printing.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/app/hosts/field_actions.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/hosts/signature_creator.hpp"
#include "tavrin/print/service/cups_print_service.hpp"

#include <algorithm>
#include <charconv>
#include <exception>

#include "zantorel/base/desktop_open.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/gui/dock/pass.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/ocr/runs.hpp"
#include "zantorel/gui/app/hosts/widget_focus.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"
#include "zantorel/gui/app/hosts/tools_panel.hpp"
#include "zantorel/gui/app/hosts/image_items.hpp"
#include "zantorel/gui/settings/measurement.hpp"
#include "zantorel/gui/app/documents/batch_actions.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/edits/camera_photos.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/hosts/combine_view.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/frame/settings_record.hpp"
#include "zantorel/gui/shell/storage.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/system_theme.hpp"

namespace zantorel::gui::app {

namespace {
constexpr std::string_view log_target = "zantorel";
}  // namespace

std::vector<render::PageGeometry> page_geometries(const engine::PageLayout& layout) {
    std::vector<render::PageGeometry> out;
    out.reserve(layout.pages.size());
    for (std::size_t i = 0; i < layout.pages.size(); ++i) {
        const engine::PageRecord& p = layout.pages[i];
        render::PageGeometry g;
        g.label = std::to_string(i + 1);
        g.page_box = {static_cast<float>(p.box.x0), static_cast<float>(p.box.y0), static_cast<float>(p.box.x1),
                      static_cast<float>(p.box.y1)};
        g.size = {static_cast<float>(p.width), static_cast<float>(p.height)};
        g.rotation = static_cast<std::uint16_t>(((p.rotation % 360) + 360) % 360);
        out.push_back(std::move(g));
    }
    return out;
}

struct App::Look {
    ThemeState theme;
    InterfaceFonts fonts;
    // Started the first time the theme is "System": the desktop's setting is read on its
    // own thread, which asks for a repaint when it changes.
    std::unique_ptr<SystemThemeWatcher> system;
};

// Per frame: the desktop's light or dark report is watched while the theme is "System",
// and the interface fonts are baked for the current language (characters drawn in the
// last frame included). The theme itself is applied through the appearance answers.
void App::update_look(Context& ctx) {
    follow_system_theme(ctx);
    update_fonts(ctx);
}

void App::follow_system_theme(Context& ctx) {
    Look& look = *look_;
    if (theme == ThemePreference::System && !look.system)
        look.system = std::make_unique<SystemThemeWatcher>([repainter = ctx.repainter()] {
            if (repainter) repainter->request_repaint();
        });
    if (look.system) ctx.styles().system = look.system->current();
}

void App::update_fonts(Context& ctx) {
    const std::string_view language = i18n::current_language().code();
    look_->fonts.update(ctx, interface_font_kind(language), language);
}

// The theme and the interface size are applied before the fonts are asked for, so that
// the first atlas is baked for them.
void App::prepare_look(Context& ctx) {
    select_language(*this);
    follow_system_theme(ctx);
    apply_appearance(*this, ctx);
    update_fonts(ctx);
}

void App::take_early_fonts(std::unique_ptr<EarlyFonts> early) { look_->fonts.take_early(std::move(early)); }

// The frame's appearance answers given by the theme: the desktop's report from the watcher
// and the palette applied to the toolkit's styles.
Appearance App::themed_appearance() {
    Appearance a = Appearance::toolkit_layer();
    a.system_theme = [this] {
        return look_ && look_->system ? look_->system->current() : SystemTheme::Unknown;
    };
    a.apply_theme = [this](Context& ctx, bool dark) {
        const ThemePreference applied = dark ? ThemePreference::Dark : ThemePreference::Light;
        ctx.styles().preference = applied;
        refresh_theme(ctx, look_->theme, applied, ctx.styles().system);
    };
    return a;
}

App::App()
    : units(settings::default_unit()),
      author(settings::default_author(i18n::process_environment)),
      command_runner(command_table_runner()),
      look_(std::make_unique<Look>()) {
    appearance = themed_appearance();
    jobs.on_posted = [relay = job_repaint] { relay->request_repaint(); };
    mark_drawn_dialogs(*this);
    printing.listing = printing::listing_over(tavrin::print::system_print_service());
}
App::~App() = default;

// One frame's logic, in the order of the frame cycle.
void App::app_logic(Context& ctx) {
    ++frames;
    begin_frame_logic(*this, ctx);
    take_open_answers(*this, ctx);
    update_look(ctx);
    apply_appearance(*this, ctx);
    handle_pending_insertion(*this, ctx);
    if (active_tab) combine.active = false;
    take_dropped_files(*this, ctx);
    take_launched_documents(*this);
    serve_control_channel(*this, ctx);
    handle_close_request(*this, ctx);
    take_reload_request(*this);
    watch_files(*this, ctx);
    autosave_when_due(*this, ctx.time());
    // An idle window draws no frames: it wakes for the next autosave.
    if (recovery.store) {
        const double wait = std::max(recovery.last_autosave + recovery.interval - ctx.time(), 0.05);
        ctx.request_repaint_after(std::chrono::milliseconds(static_cast<std::int64_t>(wait * 1000)));
    }
    take_update_results(*this);
    take_printing_results(*this);
    take_created_documents(*this);
    take_copied_images(*this);
    take_camera_work(*this);
    std::vector<DeferredCommand> taken = std::exchange(deferred_commands, {});
    handle_keyboard(*this, ctx);
    run_settled_commands(*this, ctx, std::move(taken));
    take_export_progress(*this, ctx);
    take_picker_results(*this);
    if (take_text_recognition(*this)) ctx.request_repaint_after(std::chrono::milliseconds(gui::ocr::kPollDelayMs));
    if (poll_optimize(*this)) ctx.request_repaint_after(std::chrono::milliseconds(50));
    if (poll_action_run(*this)) ctx.request_repaint_after(std::chrono::milliseconds(200));
    take_read_mark_files(*this);
    take_read_attachments(*this);
    take_button_icons(*this);
    take_image_item_reads(*this);
    take_signature_creator_reads(*this);
    take_widget_focus_requests(*this, ctx);
    take_comment_panel_requests(*this);
    poll_combine_thumbnails(*this, ctx);
    // What scripts left after the edits, opens and reloads above.
    take_script_runs(*this);
    take_document_script_effects(*this);
}

// One frame's drawing: the window's layers, then what they asked for (frame_draw.cpp).
void App::app_ui(Context& ctx) {
    context = &ctx;
    select_language(*this);
    if (!ready_to_draw) {
        ctx.request_repaint();
        return;
    }
    for (canvas::DocumentTab& tab : tabs) tab.begin_frame();
    send_title(*this, ctx);
    if (full_screen && active_tab)
        draw_reduced_layout(*this, ctx);
    else
        draw_full_layout(*this, ctx);
    if (page_view) page_view->release_hidden_tabs(*this, ctx);
}

// Each frame's raw input: wheel lines scaled to the scroll speed, and a repaint for dropped files.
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

void App::on_exit() { prepare_quit(*this); }

void App::app_save(Storage& storage) { storage.set_string("zantorel", settings_to_json(*this)); }

// --- tabs ------------------------------------------------------------------------------

void App::move_tab(std::size_t from, std::size_t to) {
    if (from >= tabs.size() || to >= tabs.size() || from == to) return;
    const std::optional<DocId> shown = active_tab ? std::optional(tabs[*active_tab].doc_id) : std::nullopt;
    canvas::DocumentTab moved = std::move(tabs[from]);
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(from));
    tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
    if (!shown) return;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].doc_id == *shown) active_tab = i;
}

// --- toasts --------------------------------------------------------------------------

std::string fill_toast(std::string_view message,
                       std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::vector<i18n::Placeholder> placeholders;
    for (const auto& [name, value] : values) placeholders.push_back({name, value});
    return i18n::fill_placeholders(i18n::tr_string(message), placeholders);
}

void App::show_toast(std::string_view message) { show_toast_text(i18n::tr_string(message)); }

void App::show_toast_text(std::string text) {
    toast = std::move(text);
    toast_start = 0;
}

void App::show_toast_fmt(std::string_view message,
                         std::initializer_list<std::pair<std::string_view, std::string>> values) {
    show_toast_text(fill_toast(message, values));
}

std::optional<std::string> App::toast_to_draw(double now) {
    if (!toast) return std::nullopt;
    if (toast_start == 0) toast_start = now > 0 ? now : 1e-9;
    if (now - toast_start > kToastSeconds) {
        toast.reset();
        toast_start = 0;
        return std::nullopt;
    }
    return toast;
}

// --- addresses, documents, commands ---------------------------------------------------------

void App::open_url(std::string_view address) {
    if (!context) return;
    if (auto opened = base::open_with_desktop(address); !opened)
        base::log_warn(log_target, "opening " + std::string(address) + ": " + opened.error());
}

bool App::run_command(std::string_view id) {
    const auto internal_error = [this](std::string message) {
        show_toast_fmt("That didn't work: an internal error stopped it ({m}). Your documents are unchanged.",
                       {{"m", std::move(message)}});
        return true;
    };
    try {
        return command_runner->run(*this, id);
    } catch (const std::exception& e) {
        return internal_error(e.what());
    } catch (...) {
        return internal_error("unknown error");
    }
}

bool App::wants_dark() const {
    switch (theme) {
        case ThemePreference::Dark: return true;
        case ThemePreference::Light: return false;
        case ThemePreference::System: break;
    }
    return appearance.system_theme && appearance.system_theme() == SystemTheme::Dark;
}

void App::set_theme(ThemePreference preference) {
    theme = preference;
    // Before the toolkit exists the system's report is not asked: System starts light.
    dark_applied = theme == ThemePreference::Dark || (context && wants_dark());
    if (context && appearance.apply_theme) appearance.apply_theme(*context, dark_applied);
}

// --- small helpers ----------------------------------------------------------------------------

float wheel_step(ScrollSpeed speed) {
    switch (speed) {
        case ScrollSpeed::Slow: return 50;
        case ScrollSpeed::Normal: return 100;
        case ScrollSpeed::Fast: return 200;
    }
    return 100;
}

void App::open_tool_page(std::string page) {
    // The page grid is the "organize" page's view of the document: any other page leaves it.
    if (active_tab && *active_tab < tabs.size()) tabs[*active_tab].organize = page == "organize";
    tool_page = std::move(page);
    dock.settings.docking_left_open = true;
    dock.settings.reveal_queue.push_back(Panel::Tools);
}

void show_not_available(App& app, const engine::Command& command) {
    std::string label = i18n::tr_command(command.id, command.label);
    constexpr std::string_view ellipsis = "\u2026";
    if (label.ends_with(ellipsis)) label.resize(label.size() - ellipsis.size());
    app.show_toast_fmt("{label} is not available yet", {{"label", std::move(label)}});
}

bool show_dialog(App& app, std::string_view command_id, settings::Dialog dialog, settings::DialogPage page) {
    if (!app.drawn_dialogs.test(static_cast<std::size_t>(dialog))) {
        if (const engine::Command* command = engine::find_command(command_id)) show_not_available(app, *command);
        return false;
    }
    app.dialog = dialog;
    app.dialog_state = page;
    return true;
}

bool App::prompt_open() const { return password_prompt.has_value() || prompt_cards.other_open(); }

bool App::form_editing_active() const {
    return ((dock.settings.docking_left_open && tool_page == "form") || canvas_tool.kind == CanvasTool::Kind::Field) &&
           !form_preview;
}

std::optional<engine::DocId> App::active_document() const {
    if (!active_tab || *active_tab >= tabs.size()) return std::nullopt;
    return tabs[*active_tab].doc_id;
}

std::optional<std::uint64_t> App::document_revision(engine::DocId id) const {
    if (const engine::OpenDocument* d = engine.document(id)) return d->revision();
    return std::nullopt;
}

std::uint32_t App::max_texture_side() const { return page_view ? page_view->state().max_texture_side : 0; }

}  // namespace zantorel::gui::app

#include "zantorel/gui/app/control/control_methods.hpp"

#include "zantorel/gui/app/control/canvas_state.hpp"
#include "zantorel/gui/app/frame/commands.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zantorel/base/base64.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/hosts/combine_view.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/control/screenshots.hpp"
#include "zantorel/gui/control/widgets.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/settings/state_words.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/gui/app/control/start_options.hpp"

namespace zantorel::gui::app {

using namespace control;

namespace {

constexpr std::string_view kMethodList =
    "ui.state, ui.inspect, ui.click, ui.focus, ui.resize, ui.quit, ui.move, ui.drag, ui.type, ui.key, ui.command, "
    "ui.commands, ui.set, ui.open, ui.screenshot";

ControlOutcome message(std::string text) { return ControlOutcome::message(std::move(text)); }
ControlOutcome value(Json v) { return ControlOutcome::result(std::move(v)); }

// A number parameter as a finite single-precision coordinate.
std::expected<float, std::string> coordinate(const Json& params, std::string_view method, std::string_view name) {
    const Json* v = member(params, name);
    const float f = v && v->is_number() ? to_f32(v->get<double>()) : NAN;
    if (!std::isfinite(f))
        return std::unexpected(std::string(method) + ": " + std::string(name) + " must be a finite coordinate in points");
    return f;
}

WindowCommand window_command(WindowCommandKind kind) { return WindowCommand{kind, false, {}, {}, 0}; }

Json point_json(Vec2 p) { return Json{float_json(p.x), float_json(p.y)}; }

}  // namespace

namespace {

// What the document's last "Apply redactions" removed, by the counters' names.
Json redaction_json(const std::optional<redact::RedactionSummary>& summary) {
    if (!summary) return nullptr;
    return Json{{"annotations_removed", summary->annotations_removed},
                {"fields_removed", summary->fields_removed},
                {"forms_removed", summary->forms_removed},
                {"forms_rewritten", summary->forms_rewritten},
                {"glyphs_removed", summary->glyphs_removed},
                {"images_redacted", summary->images_redacted},
                {"images_removed", summary->images_removed},
                {"marks_applied", summary->marks_applied},
                {"pages", summary->pages},
                {"paths_clipped", summary->paths_clipped},
                {"paths_removed", summary->paths_removed},
                {"structure_elements_changed", summary->structure_elements_changed},
                {"xfa_removed", summary->xfa_removed}};
}

}  // namespace

std::optional<Json> report_document_entry(const app::App& app, std::size_t position,
                                          const canvas::DocumentTab& tab) {
    const engine::OpenDocument* document = app.engine.document(tab.doc_id);
    if (!document) return std::nullopt;
    return Json{{"active", app.active_tab == position},
                {"dirty", document->modified()},
                {"doc", tab.doc_id.value},
                {"name", document->name()},
                {"pages", document->summary().page_count()},
                {"path", document->path() ? Json(*document->path()) : Json(nullptr)},
                {"tab", position}};
}

std::optional<Json> report_tab_details(const app::App& app, std::size_t position, const canvas::DocumentTab& tab) {
    const engine::OpenDocument* document = app.engine.document(tab.doc_id);
    if (!document) return std::nullopt;
    // What the tab's page images hold: only the tab shown keeps any.
    const std::uint64_t image_bytes = canvas::held_bytes(tab.page_rasters) + canvas::held_bytes(tab.tiles) +
                                      canvas::held_bytes(tab.thumbnails) + canvas::held_bytes(tab.print_previews) +
                                      canvas::held_bytes(tab.grid_cards);
    // The form preparation's selected widgets as [full name, widget index], the primary first.
    Json fields = Json::array();
    for (const canvas::FieldKey& key : tab.field_selection.keys()) fields.push_back(Json{key.name, key.widget});
    return Json{{"doc", tab.doc_id.value},
                {"image_bytes", image_bytes},
                {"redaction", redaction_json(document->last_redaction())},
                {"selected_fields", std::move(fields)},
                {"tab", position}};
}

Json report_tabs(const app::App& app) {
    Json tabs = Json::array();
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (std::optional<Json> entry = report_tab_details(app, i, app.tabs[i])) tabs.push_back(std::move(*entry));
    return tabs;
}

Json report_pending_open(const app::PendingOpen& open) {
    return Json{{"name", open.name},
                {"path", open.source.path ? Json(*open.source.path) : Json(nullptr)},
                {"token", open.request_id}};
}

namespace {

// The notice of a job that has run a while, else a text recognition run's, else the
// export's progress while it counts more than one file, as their notices show them.
Json report_progress(const app::App& app) {
    if (const std::optional<app::JobNotice> job = app::job_notice(app, std::chrono::steady_clock::now()))
        return Json{{"fraction", float_json(job->done.value_or(0.0f))}, {"label", job->operation}};
    if (const auto& recognition = app.text_recognition.notice)
        return Json{{"fraction", float_json(recognition->fraction)}, {"label", recognition->text}};
    if (const std::optional<app::OptimizeNoticeLine> line = app::optimize_notice(app))
        return Json{{"fraction", float_json(line->fraction)}, {"label", line->text}};
    if (!app.export_progress) return nullptr;
    std::uint64_t done = 0, total = 0;
    {
        std::lock_guard lock(app.export_progress->mutex);
        if (app.export_progress->final_message) return nullptr;
        done = app.export_progress->done;
        total = app.export_progress->total;
    }
    if (total <= 1) return nullptr;
    const std::string label = app::fill_toast("Exporting\u2026 {d} of {t}",
                                              {{"d", std::to_string(done)}, {"t", std::to_string(total)}});
    return Json{{"fraction", float_json(static_cast<float>(static_cast<double>(done) / static_cast<double>(total)))},
                {"label", label}};
}

}  // namespace

namespace {

// The active tab's view, with its document's pages where a fit mode needs them.
Json report_active_canvas_state(const app::App& app, const canvas::DocumentTab& tab) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return report_canvas_state(tab);
    Json state = tab.fit == canvas::FitMode::None || !tab.laid_out
                     ? report_canvas_state(tab)
                     : report_canvas_state(tab, app::page_geometries(doc->summary()));
    state["selected_comment"] = selected_comment_json(tab, doc->summary().comments);
    return state;
}

}  // namespace

// The Combine Files view: its rows by name, the selected rows' positions, the state of
// each row's picture, the expanded rows' names in row order and what the preview shows.
Json report_combine(const app::App& app) {
    const combine::CombineState& c = app.combine;
    Json files = Json::array(), expanded = Json::array(), thumbnails = Json::array();
    for (const combine::CombineFile& row : c.rows) {
        files.push_back(row.name);
        if (c.expanded.contains(row.id)) expanded.push_back(row.name);
    }
    for (const combine::ThumbnailStatus& status : app::combine_thumbnail_states(app))
        thumbnails.push_back(combine::status_text(status));
    Json selected = Json::array();
    for (std::size_t position : combine::positions_of(c, c.selected)) selected.push_back(position);
    Json preview = nullptr;
    if (const std::optional<app::CombinePreviewSummary> shown = app::combine_preview_summary(app))
        preview = Json{{"file", shown->file}, {"page", shown->page + 1}, {"render", combine::status_text(shown->render)}};
    return Json{{"expanded", std::move(expanded)},
                {"files", std::move(files)},
                {"preview", std::move(preview)},
                {"selected", std::move(selected)},
                {"showing", app::combine_view_showing(app)},
                {"thumbnails", std::move(thumbnails)},
                {"view", app.combine_view == settings::CombineView::List ? "list" : "grid"},
                {"zoom", float_json(app.combine_zoom)}};
}

Json report_app_state(const app::App& app) {
    const DockSettings& dock = app.dock.settings;
    Json state = Json::object();
    state["docking"] = tavrin::ui::JsonForm<Workspace>::write(app.dock.workspace);
    state["documents"] = Json::array();
    for (std::size_t position = 0; position < app.tabs.size(); ++position)
        if (auto entry = report_document_entry(app, position, app.tabs[position]))
            state["documents"].push_back(std::move(*entry));
    state["pending_opens"] = Json::array();
    for (const app::PendingOpen& open : app.pending_opens) state["pending_opens"].push_back(report_pending_open(open));
    state["active"] = app.active_tab && *app.active_tab < app.tabs.size()
                          ? report_active_canvas_state(app, app.tabs[*app.active_tab])
                          : Json(nullptr);
    state["home"] = !app.active_tab.has_value();
    state["close_prompt"] = app.awaiting_save_prompt.has_value();
    state["password_prompt"] = app.password_prompt.has_value();
    state["progress"] = report_progress(app);
    state["combine"] = report_combine(app);
    state["default_mode"] = std::string(settings::word(app.default_mode));
    state["dialog"] = app.dialog ? Json(settings::dialog_state_word(*app.dialog, app.dialog_state)) : Json(nullptr);
    state["language"] = app.language;
    // What the window is drawn in: the chosen language once its catalogue is built.
    state["language_drawn"] = std::string(i18n::current_language().code());
    if (!dock.docking_left_open)
        state["left_panel"] = nullptr;
    else if (app.tool_page)
        state["left_panel"] = "Tool(" + debug_string(*app.tool_page) + ")";
    else
        state["left_panel"] = "AllTools";
    state["mode"] = std::string(settings::state_word(dock.workspace_mode));
    state["notice"] = app.toast ? Json(*app.toast) : Json(nullptr);
    state["palette_open"] = app.palette_open;
    state["quick_tool"] = app.canvas_tool.word();
    state["right_panel"] = dock.docking_right ? Json(settings::state_word(*dock.docking_right)) : Json(nullptr);
    state["theme"] = app.dark_applied ? "Dark" : "Light";
    state["theme_preference"] = std::string(settings::word(app.theme));
    state["tools_side"] = app.dock.workspace.tools_panel_location() ? "right" : "left";
    return state;
}

// --- the control step ----------------------------------------------------------------------

ControlState::ControlState(RequestReceiver requests, std::shared_ptr<ControlPluginState> plugin)
    : requests_(std::move(requests)), plugin_(std::move(plugin)) {}

ControlState::~ControlState() {
    for (std::future<void>& encoding : encoding_)
        if (encoding.valid()) encoding.wait();
}

std::uint64_t ControlState::current_frame() {
    auto lock = plugin_->lock();
    return lock.abandoned() ? 0 : lock->frame_counter;
}

void ControlState::serve(app::App& app, Context& ctx) {
    service_pending(ctx);
    while (auto call = requests_.try_take()) {
        Handled handled = handle(app, ctx, call->method, call->params);
        if (auto* outcome = std::get_if<ControlOutcome>(&handled)) {
            call->reply.send(std::move(*outcome));
        } else if (auto* after = std::get_if<After>(&handled)) {
            const std::uint64_t frame = current_frame();
            // Made in place in the list: a variant made first and moved in has GCC's
            // optimiser see the screenshot alternative's members read unset.
            pending_.emplace_back(std::in_place_type<WaitingReply>, std::move(after->value), std::move(call->reply),
                                  frame + after->frames, Progress{frame, Clock::now()});
        } else {
            const auto& shot = std::get<Screenshot>(handled);
            ctx.request_repaint();
            ScreenshotWait wait{0, shot.region, std::move(call->reply), Progress{current_frame(), Clock::now()},
                                shot.series, {}};
            ask_for_capture(ctx, wait);
            pending_.emplace_back(std::in_place_type<ScreenshotWait>, std::move(wait));
        }
    }
    if (!pending_.empty()) ctx.request_repaint();
}

void ControlState::service_pending(Context& ctx) {
    // The captures are taken out of the input, so that the encoders hold the last of each
    // and its pixels are freed beside the frame.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const CapturedImage>>> captures;
    for (Event& e : ctx.input().events)
        if (auto* shot = std::get_if<ScreenshotEvent>(&e); shot && shot->image)
            captures.emplace_back(shot->user_data, std::move(shot->image));
    const float ppp = framebuffer_scale();
    const Clock::time_point now = Clock::now();
    const std::uint64_t frame = current_frame();

    std::vector<Pending> taken = std::exchange(pending_, {});
    std::vector<Pending> kept;
    bool input_timed_out = false;
    for (Pending& entry : taken) {
        if (auto* wait = std::get_if<WaitingReply>(&entry)) {
            if (wait->target_frame <= frame) {
                wait->reply.send(value(std::move(wait->value)));
            } else if (still_waiting(wait->progress, frame, now)) {
                kept.push_back(std::move(entry));
            } else {
                input_timed_out = true;
                wait->reply.send(message(std::string(kInputTimeout)));
            }
            continue;
        }
        auto& shot = std::get<ScreenshotWait>(entry);
        const auto capture = std::find_if(captures.begin(), captures.end(),
                                          [&](const auto& c) { return c.first == shot.number; });
        if (capture == captures.end()) {
            if (still_waiting(shot.progress, frame, now))
                kept.push_back(std::move(entry));
            else
                shot.reply.send(message(std::string(kScreenshotTimeout)));
            continue;
        }
        shot.taken.push_back(capture->second);
        if (shot.taken.size() < shot.series.value_or(1)) {
            ask_for_capture(ctx, shot);
            kept.push_back(std::move(entry));
            continue;
        }
        answer_screenshot(std::move(shot.taken), shot.series.has_value(), shot.region, ppp, std::move(shot.reply));
    }
    if (input_timed_out) answer_timed_out_inputs(kept);
    pending_ = std::move(kept);
}

void ControlState::ask_for_capture(Context& ctx, ScreenshotWait& shot) {
    shot.number = next_screenshot_++;
    WindowCommand capture = window_command(WindowCommandKind::Screenshot);
    capture.user_data = shot.number;
    ctx.send_window_command(std::move(capture));
    ctx.request_repaint();
}

void ControlState::answer_screenshot(std::vector<std::shared_ptr<const CapturedImage>> images, bool series,
                                     std::optional<Region> region, float ppp, ReplySender reply) {
    std::erase_if(encoding_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // On a kept thread: a thread of its own would be joined in a later frame, which then
    // waits for the thread's end. The captures are let go there too.
    struct Encoding {
        std::vector<std::shared_ptr<const CapturedImage>> images;
        ReplySender reply;
    };
    auto held = std::make_shared<Encoding>(Encoding{std::move(images), std::move(reply)});
    encoding_.push_back(base::run_on_kept_thread([held, series, region, ppp] {
        Json pictures = Json::array();
        for (std::shared_ptr<const CapturedImage>& image : held->images) {
            auto encoded = screenshot_reply(*image, region, ppp);
            image.reset();
            if (!encoded) {
                held->reply.send(message(encoded.error()));
                return;
            }
            pictures.push_back(std::move(*encoded));
        }
        if (series)
            held->reply.send(value(Json{{"frames", std::move(pictures)}}));
        else
            held->reply.send(value(std::move(pictures[0])));
    }));
}

bool ControlState::still_waiting(Progress& progress, std::uint64_t frame, Clock::time_point now) const {
    if (frame > progress.frame) progress = Progress{frame, now};
    return now - progress.at <= pending_limit;
}

// The queued input is dropped whole when one call's input was not handled in time, so the
// calls still waiting for their input can't have it either: they get the time-out too.
void ControlState::answer_timed_out_inputs(std::vector<Pending>& kept) {
    {
        auto lock = plugin_->lock();
        if (!lock.abandoned()) lock->input_queue.clear();
    }
    std::vector<Pending> still;
    for (Pending& entry : kept) {
        if (auto* wait = std::get_if<WaitingReply>(&entry))
            wait->reply.send(message(std::string(kInputTimeout)));
        else
            still.push_back(std::move(entry));
    }
    kept = std::move(still);
}

ControlState::Handled ControlState::handle(app::App& app, Context& ctx, const std::string& method,
                                           const Json& params) {
    if (method == "ui.state") return state(app, ctx);
    if (method == "ui.inspect") return value(inspect_widgets(*plugin_, params, &last_text_fits(ctx)));
    if (method == "ui.click") return click(params);
    if (method == "ui.focus") return focus(params);
    if (method == "ui.resize") return resize(ctx, params);
    if (method == "ui.quit") return quit(app, ctx, params);
    if (method == "ui.move") return move(params);
    if (method == "ui.drag") return drag(params);
    if (method == "ui.type") return type(params);
    if (method == "ui.key") return key(params);
    if (method == "ui.command") return command(app, params);
    if (method == "ui.commands") return value(command_list(app));
    if (method == "ui.tabs") return value(report_tabs(app));
    if (method == "ui.set") {
        // A setting may change how the window is laid out or drawn, which the next frame must show
        // without waiting for input.
        ctx.request_repaint();
        return set(app, params);
    }
    if (method == "ui.open") {
        auto path = required_string(params, "ui.open", "path");
        if (!path) return message(path.error());
        return control_open(app, *path);
    }
    if (method == "ui.screenshot") return screenshot(app, ctx, params);
    if (method == "ui.dock" || method == "ui.dock.reset") {
        auto done = app::apply_dock_command(app, method == "ui.dock.reset", params);
        return done ? value(std::move(*done)) : message(done.error());
    }
    return message("unknown method " + debug_string(method) + " (" + std::string(kMethodList) + ")");
}

ControlState::Handled ControlState::state(app::App& app, Context& ctx) {
    Json s = report_app_state(app);
    const Rect screen = ctx.input().screen_rect;
    const float ppp = framebuffer_scale();
    s["window"] = Json{{"height", float_json(screen.height())},
                       {"pixels_per_point", float_json(ppp)},
                       {"width", float_json(screen.width())}};
#ifdef ZT_TEST_HOOKS
    // The text-fit probe: characters drawn without a glyph, as "U+XXXX".
    Json missing = Json::array();
    for (char32_t c : glyphs_missing(ctx)) {
        char name[16];
        std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
        missing.push_back(std::string(name));
    }
    s["glyphs_missing"] = std::move(missing);
#endif
    return value(std::move(s));
}

ControlState::Handled ControlState::quit(app::App& app, Context& ctx, const Json& params) {
    if (auto ok = check_params(params, "ui.quit", {}); !ok) return message(ok.error());
    // Running saves end first; the window then closes by itself.
    if (app::saves_running(app)) {
        app.quit_after_saves = true;
        ctx.request_repaint();
        return value(Json{{"needs_confirmation", false}, {"quitting", true}});
    }
    // Unsaved changes get the same prompt as closing the window would show.
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        if (!tab_has_unsaved_changes(app, i)) continue;
        app.awaiting_save_prompt = app::PendingAction::Quit;
        ctx.request_repaint();
        return value(Json{{"needs_confirmation", true}, {"quitting", false}});
    }
    // The same end as every quit: this run's snapshots go, then a requested update is
    // installed or the window closes.
    app::prepare_quit(app);
    app::install_pending_update(app, ctx);
    ctx.request_repaint();
    return value(Json{{"needs_confirmation", false}, {"quitting", true}});
}

ControlState::Handled ControlState::resize(Context& ctx, const Json& params) {
    if (auto ok = check_params(params, "ui.resize", {"width", "height"}); !ok) return message(ok.error());
    float size[2] = {};
    const std::string_view names[] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        const Json* v = member(params, names[i]);
        const double d = v && v->is_number() ? v->get<double>() : NAN;
        if (!(d >= 320 && d <= 8192))
            return message("ui.resize: " + std::string(names[i]) + " must be between 320 and 8192 logical points");
        size[i] = static_cast<float>(d);
    }
    WindowCommand inner = window_command(WindowCommandKind::InnerSize);
    inner.size = {size[0], size[1]};
    ctx.send_window_command(std::move(inner));
    ctx.request_repaint();
    return After{Json{{"requested", Json{float_json(size[0]), float_json(size[1])}}}, 2};
}

ControlState::Handled ControlState::move(const Json& params) {
    auto x = coordinate(params, "ui.move", "x");
    if (!x) return message(x.error());
    auto y = coordinate(params, "ui.move", "y");
    if (!y) return message(y.error());
    const std::uint32_t frames = plugin_->queue_input({{PointerMovedEvent{{*x, *y}}}});
    return After{Json{{"moved", point_json({*x, *y})}}, frames};
}

ControlState::Handled ControlState::type(const Json& params) {
    auto text = required_string(params, "ui.type", "text");
    if (!text) return message(text.error());
    const std::uint32_t frames = plugin_->queue_input({{TextEvent{*text}}});
    return After{Json{{"typed", true}}, frames};
}

namespace {

// The modifier keys of a key press let go after it, as a keyboard does: without them the
// modifiers would stay held for the input that follows (typed text would read as
// Ctrl shortcuts).
InputBatch modifier_releases(Modifiers held) {
    InputBatch out;
    auto release = [&](bool& flag, Key key) {
        if (!flag) return;
        flag = false;
        if (key == Key::Control) held.ctrl = held.command = false;
        out.push_back(KeyEvent{key, false, false, held});
    };
    held.ctrl = held.ctrl || held.command;
    release(held.shift, Key::Shift);
    release(held.alt, Key::Alt);
    release(held.mac_cmd, Key::Super);
    release(held.ctrl, Key::Control);
    return out;
}

}  // namespace

ControlState::Handled ControlState::key(const Json& params) {
    auto name = required_string(params, "ui.key", "key");
    if (!name) return message(name.error());
    const std::optional<Key> k = key_from_name(*name);
    if (!k) return message("ui.key: unknown key " + debug_string(*name) + " (for example A, Enter, Escape, ArrowDown, F5, ...)");
    auto mods = parse_modifiers(member(params, "modifiers"), "ui.key");
    if (!mods) return message(mods.error());
    std::vector<InputBatch> batches{{KeyEvent{*k, true, false, *mods}}, {KeyEvent{*k, false, false, *mods}}};
    // Copy and Cut come with their events, as the window system's keys bring them; a paste's
    // text is typed with ui.type.
    const std::optional<ClipboardKey> command = clipboard_key(*k, *mods);
    if (command == ClipboardKey::Copy) batches.front().push_back(CopyEvent{});
    if (command == ClipboardKey::Cut) batches.front().push_back(CutEvent{});
    if (mods->any()) batches.push_back(modifier_releases(*mods));
    const std::uint32_t frames = plugin_->queue_input(std::move(batches));
    return After{Json{{"key", *name}}, frames};
}

ControlState::Handled ControlState::click(const Json& params) {
    const Json* x = member(params, "x");
    const Json* y = member(params, "y");
    if (x && y && x->is_number() && y->is_number()) {
        auto fx = coordinate(params, "ui.click", "x");
        if (!fx) return message(fx.error());
        auto fy = coordinate(params, "ui.click", "y");
        if (!fy) return message(fy.error());
        auto button = parse_button(params, "ui.click");
        if (!button) return message(button.error());
        const Vec2 at{*fx, *fy};
        const std::uint32_t frames = plugin_->queue_input({{PointerMovedEvent{at}},
                                                           {PointerButtonEvent{at, *button, true, {}}},
                                                           {PointerButtonEvent{at, *button, false, {}}}});
        return After{Json{{"clicked", Json{x->get<double>(), y->get<double>()}}}, frames};
    }
    std::uint64_t id = 0;
    std::optional<std::string> label;
    {
        auto lock = plugin_->lock();
        if (lock.abandoned()) return message(std::string(kPoisoned));
        std::expected<FoundWidget, std::string> found;
        if (const Json* by_id = member(params, "id"))
            found = find_widget_by_id(lock.data(), *by_id, "ui.click");
        else if (const Json* by_label = member(params, "label"); by_label && by_label->is_string())
            found = find_widget_by_label(lock.data(), by_label->get<std::string>(), LabelRule::Click, "ui.click");
        else
            return message("ui.click: pass id, label, or x and y");
        if (!found) return message(found.error());
        if (found->node->disabled)
            return message("ui.click: widget " + std::to_string(found->id) + " (" +
                           found->node->label.value_or("unlabelled") + ") is disabled");
        id = found->id;
        label = found->node->label;
    }
    const std::uint32_t frames =
        plugin_->queue_input({{AccessActionEvent{AccessAction::Click, static_cast<WidgetId>(id)}}});
    return After{Json{{"clicked", std::to_string(id)}, {"label", label ? Json(*label) : Json(nullptr)}}, frames};
}

ControlState::Handled ControlState::focus(const Json& params) {
    if (auto ok = check_params(params, "ui.focus", {"id", "label"}); !ok) return message(ok.error());
    std::uint64_t id = 0;
    {
        auto lock = plugin_->lock();
        if (lock.abandoned()) return message(std::string(kPoisoned));
        const Json* by_id = member(params, "id");
        const Json* by_label = member(params, "label");
        std::expected<FoundWidget, std::string> found;
        if (by_id && !by_label)
            found = find_widget_by_id(lock.data(), *by_id, "ui.focus");
        else if (by_label && by_label->is_string() && !by_id)
            found = find_widget_by_label(lock.data(), by_label->get<std::string>(), LabelRule::Focus, "ui.focus");
        else
            return message("ui.focus: pass exactly one widget id or label");
        if (!found) return message(found.error());
        if (found->node->disabled || !found->node->focus)
            return message("ui.focus: widget " + std::to_string(found->id) + " is disabled or not focusable");
        id = found->id;
    }
    const std::uint32_t frames =
        plugin_->queue_input({{AccessActionEvent{AccessAction::Focus, static_cast<WidgetId>(id)}}});
    return After{Json{{"focus_requested", std::to_string(id)}}, frames};
}

ControlState::Handled ControlState::drag(const Json& params) {
    auto from = parse_point(params, "from");
    if (!from) return message(from.error());
    auto to = parse_point(params, "to");
    if (!to) return message(to.error());
    const float dx = to->x - from->x, dy = to->y - from->y;
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return message("ui.drag: from and to must be a finite distance apart, in points");
    std::uint64_t steps = 8;
    if (const Json* s = member(params, "steps"); s && (s->is_number_unsigned() || (s->is_number_integer() && s->get<std::int64_t>() >= 0)))
        steps = s->get<std::uint64_t>();
    const std::uint32_t moves = steps == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(steps, 200));
    auto mods = parse_modifiers(member(params, "modifiers"), "ui.drag");
    if (!mods) return message(mods.error());
    auto button = parse_button(params, "ui.drag");
    if (!button) return message(button.error());
    std::vector<InputBatch> batches;
    batches.push_back({PointerMovedEvent{*from}});
    batches.push_back({PointerButtonEvent{*from, *button, true, *mods}});
    for (std::uint32_t i = 1; i <= moves; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(moves);
        batches.push_back({PointerMovedEvent{{from->x + t * dx, from->y + t * dy}}});
    }
    // A key pressed while the button is still held (Escape cancelling a gesture).
    if (const Json* held = member(params, "key_while_held"); held && held->is_string()) {
        const std::optional<Key> key = key_from_name(held->get<std::string>());
        if (!key) return message("ui.drag: unknown key_while_held " + debug_string(held->get<std::string>()));
        batches.push_back({KeyEvent{*key, true, false, {}}});
        batches.push_back({KeyEvent{*key, false, false, {}}});
    }
    batches.push_back({PointerButtonEvent{*to, *button, false, *mods}});
    const std::uint32_t frames = plugin_->queue_input(std::move(batches));
    return After{Json{{"dragged", Json{point_json(*from), point_json(*to)}}}, frames};
}

ControlOutcome control_open(app::App& app, const std::string& path) {
    const std::size_t before = app.tabs.size();
    app::open_file(app, path);
    if (app.tabs.size() > before || app.password_prompt)
        return value(Json{{"opened", path}, {"password_prompt", app.password_prompt.has_value()}});
    const bool queued = std::ranges::any_of(app.pending_opens, [&](const app::PendingOpen& open) {
        return open.source.path && *open.source.path == path;
    });
    if (queued) return value(Json{{"accepted", path}, {"pending", true}});
    if (app.toast) return message(*app.toast);
    return message("couldn't open " + path);
}

ControlState::Handled ControlState::set(app::App& app, const Json& params) {
    const Json* v = member(params, "value");
    if (!v) return message("ui.set: missing parameter value");
    auto key = required_string(params, "ui.set", "key");
    if (!key) return message(key.error());
    const std::string text = v->is_string() ? v->get<std::string>() : compact_text(*v);
    if (auto done = app::apply_start_options(app, *key, text); !done) return message(done.error());
    return value(Json{{"set", *key}, {"value", text}});
}

namespace {

Json command_list_entry(const engine::Command& command, const app::App& app) {
    return Json{{"enabled", command_available(app, command)},
                {"id", std::string(command.id)},
                {"label", std::string(command.label)},
                {"menu", command.menu ? Json(std::string(*command.menu)) : Json(nullptr)},
                {"shortcut", command.shortcut ? Json(command.shortcut->label(false)) : Json(nullptr)}};
}

}  // namespace

Json command_list(const app::App& app) {
    Json list = Json::array();
    for (const engine::Command& command : engine::commands()) list.push_back(command_list_entry(command, app));
    list.push_back(Json{{"enabled", true},
                        {"id", "ui.dock"},
                        {"label", "Arrange Panel"},
                        {"params", "action, or operation/panel; move: target/zone/before; float/moveFloating: rect; "
                                   "resizeSplit: path/size; setStackOpen: open; resizeStack: height"}});
    return Json{{"commands", std::move(list)}};
}

ControlState::Handled ControlState::run_catalog_command(app::App& app, const std::string& id) {
    const engine::Command* command = engine::find_command(id);
    if (!command) return message("unknown command " + debug_string(id) + " (see ui.commands)");
    if (!command_available(app, *command)) return message(id + " is disabled right now");
    app.run_command(id);
    return value(Json{{"ran", id}});
}

ControlState::Handled ControlState::command(app::App& app, const Json& params) {
    auto id = required_string(params, "ui.command", "id");
    if (!id) return message(id.error());
    if (*id == "ui.dock") {
        const Json* inner = member(params, "params");
        auto done = app::apply_dock_command(app, false, inner ? *inner : params);
        return done ? value(std::move(*done)) : message(done.error());
    }
    return run_catalog_command(app, *id);
}

ControlState::Handled ControlState::screenshot(app::App& app, Context& ctx, const Json& params) {
    std::optional<Region> region;
    if (const Json* r = member(params, "region"); r && !r->is_null()) {
        auto parsed = parse_region(*r);
        if (!parsed) return message(parsed.error());
        region = *parsed;
    }
    std::optional<std::uint32_t> series;
    if (const Json* f = member(params, "frames"); f && !f->is_null()) {
        if (!f->is_number_integer() || f->get<std::int64_t>() < 1 || f->get<std::int64_t>() > 60)
            return message("ui.screenshot: frames must be a whole number from 1 to 60");
        series = static_cast<std::uint32_t>(f->get<std::int64_t>());
    }
    if (const Json* run = member(params, "run"); run && !run->is_null()) {
        const Json* method = run->is_object() ? member(*run, "method") : nullptr;
        if (!method || !method->is_string() || method->get<std::string>() == "ui.screenshot")
            return message("ui.screenshot: run must be a call {\"method\": ..., \"params\": ...} other than a screenshot");
        const Json* inner = member(*run, "params");
        Handled ran = handle(app, ctx, method->get<std::string>(), inner ? *inner : Json::object());
        if (auto* outcome = std::get_if<ControlOutcome>(&ran); outcome && std::holds_alternative<std::string>(outcome->value))
            return std::move(*outcome);
    }
    return Screenshot{region, series};
}

std::expected<ServerStart, std::string> attach_control(app::App& app, Context& ctx, ServerOptions options) {
    auto plugin = std::make_shared<ControlPluginState>();
    auto [sender, receiver] = request_channel();
    auto repainter = ctx.repainter();
    if (!repainter) return std::unexpected(std::string("the window can't be woken for the control channel"));
    auto started = start_control_server(std::move(sender), repainter, std::move(options));
    if (!started) return started;
    ctx.add_plugin(std::make_shared<ControlPlugin>(plugin));
    set_access_output(ctx, true);
    app.attach_control(std::make_shared<ControlState>(std::move(receiver), std::move(plugin)));
    return started;
}

}  // namespace zantorel::gui::app

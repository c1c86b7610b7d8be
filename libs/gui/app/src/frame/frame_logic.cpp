// The per-frame logic before the keyboard: the start of the frame and the
// appearance, then everything that arrived from outside the frame since the last one.
#include <sys/stat.h>
#include "zantorel/gui/app/edits/text_recognition.hpp"
#include "zantorel/gui/app/frame/appearance.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/hosts/signature_creator.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "zantorel/base/log.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/i18n/catalogue_builds.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/pdfa.hpp"
#include "zantorel/gui/app/hosts/redaction.hpp"
#include "zantorel/gui/app/hosts/compare_host.hpp"
#include "zantorel/gui/app/documents/inserting.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/documents/reloading.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

namespace zantorel::gui::app {

namespace {

// The system asked the program to end: nothing is asked, and the changes not saved stay
// in recovery snapshots that the next start offers, as after a crash. An autosave still
// being written is let finish first, so the last snapshot is the newest.
void end_keeping_snapshots(App& app, Context& ctx) {
    if (app.quit_confirmed) return;
    if (app.recovery.writing) {
        if (close_requested(ctx.input())) ctx.send_window_command({WindowCommandKind::CancelClose, false, {}, {}});
        return;
    }
    autosave_recovery(app);  // written before the program ends: the job is not cancelled
    app.awaiting_save_prompt.reset();
    app.quit_confirmed = true;
    ctx.send_window_command({WindowCommandKind::Close, false, {}, {}});
    ctx.request_repaint();
}
constexpr std::string_view kDocumentChanged = "The document changed while you were choosing a file, so nothing was changed.";
constexpr std::string_view kNoFile = "the dropped item has no file";

std::string display_name(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.empty() ? "dropped.pdf" : name;
}

// A dropped file's path from the program's working folder when it is relative, so that
// every dropped file is read off the frame by the path it names.
std::string absolute_path(const std::string& path) {
    if (path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

std::vector<std::string> dropped_paths(const FrameInput& in) {
    std::vector<std::string> out;
    for (const Event& e : in.events)
        if (const auto* d = std::get_if<FileDroppedEvent>(&e)) out.push_back(d->path);
    return out;
}

}  // namespace

FontScript font_script_of(std::string_view code) {
    if (code == "zh-hans") return FontScript::SimplifiedChinese;
    if (code == "zh-hant") return FontScript::TraditionalChinese;
    return FontScript::None;
}

// --- start of the frame ------------------------------------------------------------------

void begin_frame_logic(App& app, Context& ctx) {
    app.context = &ctx;
    update_dialog_generation(app);
    select_language(app);
    if (app.open_worker) app.open_worker->set_context(ctx.repainter());
    app.job_repaint->set(ctx.repainter());
    take_job_results(app);
    take_unlock_prompt(app);
    take_accessibility_check(app);
    take_pdfa_check(app);
    take_compare_jobs(app);
    take_redaction_work(app);
    take_signing_work(app);
    for (const std::string& notice : app.job_notices->take_all()) app.show_toast(notice);
}

// The window's first language is put in force at once (its catalogue was built with the
// first fonts). A language chosen later whose catalogue may not be built yet is built on a
// kept thread, the frames drawn in the language in force until then, and the frame after
// the build puts it in force.
void select_language(const App& app) {
    const i18n::Language* chosen = i18n::Language::from_code(app.language);
    const i18n::Language& wanted = chosen ? *chosen : i18n::system_language();
    const i18n::Language* in_force = i18n::current_language_if_set();
    if (in_force && in_force != &wanted && !i18n::catalogue_built_off_thread(wanted)) {
        std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
        (void)i18n::build_catalogue_off_thread(wanted, [repainter] {
            if (repainter) repainter->request_repaint();
        });
        if (!i18n::catalogue_built_off_thread(wanted)) return;
    }
    i18n::set_current_language(wanted);
}

// Fonts, light or dark, interface size, wheel step and motion: each compared with what
// is in force and applied only when it differs.
void apply_appearance(App& app, Context& ctx) {
    const FontScript script = font_script_of(i18n::current_language().code());
    if (!app.fonts_installed) {
        if (app.appearance.install_fonts) app.appearance.install_fonts(ctx, script, true);
        app.font_script = script;
        if (app.appearance.apply_theme) app.appearance.apply_theme(ctx, app.dark_applied);
        app.fonts_installed = true;
    } else {
        app.ready_to_draw = true;
        if (script != app.font_script) {
            if (app.appearance.install_fonts) app.appearance.install_fonts(ctx, script, false);
            app.font_script = script;
        }
    }

    if (const bool dark = app.wants_dark(); dark != app.dark_applied) {
        app.dark_applied = dark;
        if (app.appearance.apply_theme) app.appearance.apply_theme(ctx, dark);
    }

    auto valid = [](float f) { return std::isfinite(f) && f >= 0.5f && f <= 3.0f; };
    float factor = 1.0f;
    if (app.ui_scale_option) {
        std::optional<float> native = app.appearance.native_pixels_per_point ? app.appearance.native_pixels_per_point(ctx) : std::nullopt;
        const float n = native && std::isnormal(*native) && *native > 0 ? *native : 1.0f;
        factor = *app.ui_scale_option / n;
    } else if (app.ui_scale && valid(*app.ui_scale)) {
        factor = *app.ui_scale;
    } else if (valid(app.interface_size)) {
        factor = app.interface_size;
    }
    if (app.appearance.apply_ui_scale) app.appearance.apply_ui_scale(ctx, factor);

    if (const float step = wheel_step(app.scroll_speed); ctx.input().line_scroll_speed != step) set_line_scroll_speed(ctx, step);

    if (app.animation_query && ctx.time() - app.animations_checked_at >= 2.0) {
        app.animations_checked_at = ctx.time();
        if (auto off = app.animation_query()) app.system_animations_off = off;
    }
    const bool motion = app.animation_effects == AnimationEffects::On ||
                        (app.animation_effects == AnimationEffects::System && !app.system_animations_off.value_or(false));
    if (app.appearance.apply_motion) app.appearance.apply_motion(ctx, motion);
    if (motion) store_wheel_zoom(ctx, ctx.input().zoom_delta);
}

// --- answers of pending opens ------------------------------------------------------------

void take_open_answers(App& app, Context&) {
    std::vector<PendingOpen> entries = std::exchange(app.pending_opens, {});
    std::vector<std::pair<PendingOpen, OpenAnswer>> ready;
    std::vector<PendingOpen> kept;
    for (PendingOpen& entry : entries) {
        auto received = entry.reply.try_receive();
        if (std::holds_alternative<Channel<OpenAnswer>::Empty>(received)) {
            kept.push_back(std::move(entry));
        } else if (std::holds_alternative<Channel<OpenAnswer>::Closed>(received)) {
            app.show_toast_fmt("Couldn't open {name}: the background worker stopped", {{"name", entry.name}});
        } else if (OpenAnswer& answer = std::get<OpenAnswer>(received); answer.request_id == entry.request_id) {
            ready.emplace_back(std::move(entry), std::move(answer));
        } else {
            kept.push_back(std::move(entry));
        }
    }
    // Requests made while the answers are applied join the kept ones.
    app.pending_opens = std::move(kept);
    for (auto& [entry, answer] : ready) apply_open_answer(app, entry, std::move(answer));
    show_next_password_prompt(app);
}

void apply_open_answer(App& app, const PendingOpen& entry, OpenAnswer answer) {
    const std::string& name = entry.name;
    struct Apply {
        App& app;
        const PendingOpen& entry;
        // The answer's own destination, else the one the request was sent with.
        engine::LinkDestination destination_of(const OpenedAnswer& a) const {
            return std::holds_alternative<engine::LinkDestination::None>(a.destination.value) ? entry.destination
                                                                                              : a.destination;
        }
        void operator()(OpenedAnswer& a) const {
            if (auto* failure = std::get_if<OpenFailure>(&a.result)) {
                if (failure->kind == OpenFailure::Kind::Other) {
                    app.show_toast_fmt("Couldn't open {name}: {e}", {{"name", entry.name}, {"e", failure->text}});
                    return;
                }
                std::optional<std::string> message;
                if (failure->kind == OpenFailure::Kind::PasswordIncorrect) message = "Incorrect password. Try again.";
                // The retry opens the bytes that were read, never the file again.
                OpenSource kept = entry.source;
                if (!a.bytes.empty()) kept.bytes = a.bytes;
                kept.linked = false;
                raise_password_prompt(app, PasswordPrompt{entry.name, std::move(kept), entry.command, message,
                                                         destination_of(a), entry.activate});
                return;
            }
            auto& document = std::get<std::shared_ptr<engine::OpenDocument>>(a.result);
            auto tab = add_document_tab(app, std::move(*document), entry.activate, std::move(a.initial_view));
            if (!tab) {
                app.show_toast_fmt("Couldn't open {name}: {e}", {{"name", entry.name}, {"e", tab.error()}});
                return;
            }
            const DocId id = app.tabs[*tab].doc_id;
            if (a.file_state) app.known_file_states[id] = *a.file_state;
            apply_linked_destination(app, destination_of(a));
            if (entry.command) app.run_command(*entry.command);
        }
        void operator()(ReadFailureAnswer& a) const {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", entry.name}, {"e", a.text}});
        }
        void operator()(LinkedPdfFailureAnswer& a) const {
            app.show_toast_fmt("Couldn't follow linked PDF: {reason}", {{"reason", a.reason}});
        }
        void operator()(RecoveryFailureAnswer& a) const {
            app.show_toast_fmt("Couldn't recover {name}: {e}", {{"name", entry.name}, {"e", a.text}});
        }
        void operator()(RefusedAnswer& a) const {
            app.show_toast_fmt("Couldn't open {name}: {reason}", {{"name", entry.name}, {"reason", a.reason}});
        }
        // An image or a text file is converted off the frame, then opened; the waiting
        // command runs on the converted document.
        void operator()(HandedBackAnswer& a) const {
            open_converted_off_frame(app, entry.name, std::move(a.bytes), entry.command);
        }
    };
    (void)name;
    std::optional<recovery::RecoveryMeta> restored = take_recovery_request(app, entry.request_id);
    const std::size_t tabs_before = app.tabs.size();
    const std::size_t prompts_before = app.waiting_password_prompts.size() + (app.password_prompt ? 1 : 0);
    std::visit(Apply{app, entry}, answer.kind);
    if (restored) link_restored_snapshot(app, std::move(*restored), tabs_before, prompts_before);
}

// --- files dropped on a page grid --------------------------------------------------------

void handle_pending_insertion(App& app, Context& ctx) {
    if (!app.pending_insertion) return;
    const engine::OpenDocument* doc = app.active_tab ? app.engine.document(app.tabs[*app.active_tab].doc_id) : nullptr;
    const bool still_valid = app.active_tab && app.tabs[*app.active_tab].organize && !app.dialog && doc && doc->can_assemble() &&
                             app.tabs[*app.active_tab].doc_id == app.pending_insertion->target;
    if (!still_valid) {
        app.pending_insertion.reset();
        app.show_toast(kDocumentChanged);
        return;
    }
    // The page grid tells where the pointer let the files go; without that they go to
    // the default place once the second has passed.
    const std::optional<std::size_t> position = app.tabs[*app.active_tab].file_drop_index;
    if (!position && ctx.time() < app.pending_insertion->deadline) {
        ctx.request_repaint();
        return;
    }
    std::vector<DroppedEntry> files = std::move(app.pending_insertion->files);
    app.pending_insertion.reset();
    insert_dropped_files(app, std::move(files), position);
}

// --- files dropped on the window ---------------------------------------------------------

void take_dropped_files(App& app, Context& ctx) {
    std::vector<std::string> paths = dropped_paths(ctx.input());
    if (paths.empty()) return;
    // A picture or photo dropped on the signature creator's Image or Scan tab.
    if (drop_on_signature_creator(app, paths)) return;

    const engine::OpenDocument* doc = app.active_tab ? app.engine.document(app.tabs[*app.active_tab].doc_id) : nullptr;
    if (app.active_tab && app.tabs[*app.active_tab].organize && !app.dialog && doc && doc->can_assemble()) {
        std::vector<DroppedEntry> files;
        for (const std::string& path : paths) {
            const std::string name = display_name(path);
            if (path.empty()) {
                app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", name}, {"e", std::string(kNoFile)}});
                continue;
            }
            // Read by the insertion's job when its turn comes.
            files.push_back({name, absolute_path(path), {}});
        }
        drop_files_on_grid(app, ctx, std::move(files));
        return;
    }

    // Files dropped while the Combine Files view shows join its list.
    if (combine_view_showing(app)) {
        std::vector<std::string> taken;
        for (const std::string& path : paths) {
            if (path.empty()) {
                app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", std::string("dropped.pdf")}, {"e", std::string(kNoFile)}});
                continue;
            }
            taken.push_back(absolute_path(path));
        }
        drop_paths_on_combine(app, taken);
        return;
    }
    for (const std::string& path : paths) {
        if (path.empty()) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", display_name(path)}, {"e", std::string(kNoFile)}});
            continue;
        }
        // The open worker reads the file.
        open_file(app, absolute_path(path));
    }
}

void drop_files_on_grid(App& app, Context& ctx, std::vector<DroppedEntry> files) {
    if (files.empty()) return;
    app.pending_insertion = PendingInsertion{std::move(files), app.tabs[*app.active_tab].doc_id, ctx.time() + 1.0};
    ctx.request_repaint();
}

// --- hand-overs, the control channel, closing and reloading -----------------------------

void take_launched_documents(App& app) {
    if (!app.instance_messages) return;
    for (const auto& batch : app.instance_messages())
        for (const std::string& path : batch) open_file(app, path);
}

void serve_control_channel(App& app, Context& ctx) {
    if (app.control) app.control->serve(app, ctx);
}

void handle_close_request(App& app, Context& ctx) {
    if (end_requested(ctx.input())) {
        end_keeping_snapshots(app, ctx);
        return;
    }
    // A quit that waited for saves goes on once they are written.
    if (app.quit_after_saves && !saves_running(app)) {
        app.quit_after_saves = false;
        ctx.send_window_command({WindowCommandKind::Close, false, {}, {}});
        ctx.request_repaint();
    }
    if (!close_requested(ctx.input())) return;
    if (app.quit_confirmed) return;
    // A save is never cut off: the window stays, with the save's notice, until it ends.
    if (saves_running(app)) {
        ctx.send_window_command({WindowCommandKind::CancelClose, false, {}, {}});
        app.quit_after_saves = true;
        return;
    }
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        if (tab_has_unsaved_changes(app, i)) {
            ctx.send_window_command({WindowCommandKind::CancelClose, false, {}, {}});
            app.awaiting_save_prompt = PendingAction::Quit;
            return;
        }
    }
}

void take_reload_request(App& app) {
    const std::optional<DocId> id = std::exchange(app.reload_request, std::nullopt);
    if (!id) return;
    std::optional<std::size_t> tab;
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (app.tabs[i].doc_id == *id) tab = i;
    const engine::OpenDocument* doc = app.engine.document(*id);
    if (!tab || !doc || !doc->path()) return;
    if (auto state = file_state_of(*doc->path())) app.known_file_states[*id] = *state;
    // Read and opened on a job.
    reload_changed_document(app, *tab, std::nullopt);
}

// --- file watching -----------------------------------------------------------------------

void watch_files(App& app, Context& ctx) {
    // The tabs' documents, found in one pass while the tabs keep the engine's order.
    const std::vector<engine::OpenDocument>& docs = app.engine.documents();
    std::size_t next_doc = 0;
    auto document_of = [&](engine::DocId id) -> const engine::OpenDocument* {
        if (next_doc < docs.size() && docs[next_doc].id() == id) return &docs[next_doc++];
        const engine::OpenDocument* doc = app.engine.document(id);
        if (doc) next_doc = static_cast<std::size_t>(doc - docs.data()) + 1;
        return doc;
    };
    auto known_state = [&](engine::DocId id) {
        auto known = app.known_file_states.find(id);
        return known == app.known_file_states.end() ? std::nullopt : std::optional(known->second);
    };
    // The files wanted are compared with the ones watched where they stand: a new list
    // is made only when they differ.
    bool unchanged = true;
    std::size_t matched = 0;
    if (app.reload_changed_files) {
        for (const canvas::DocumentTab& tab : app.tabs) {
            const engine::OpenDocument* doc = document_of(tab.doc_id);
            if (!doc || !doc->path()) continue;
            if (matched >= app.watched_files.size() || app.watched_files[matched].id != tab.doc_id ||
                app.watched_files[matched].path != *doc->path() || app.watched_files[matched].state != known_state(tab.doc_id)) {
                unchanged = false;
                break;
            }
            ++matched;
        }
    }
    if (!unchanged || matched != app.watched_files.size()) {
        std::vector<WatchedFile> wanted;
        if (app.reload_changed_files) {
            next_doc = 0;
            for (const canvas::DocumentTab& tab : app.tabs) {
                const engine::OpenDocument* doc = document_of(tab.doc_id);
                if (!doc || !doc->path()) continue;
                wanted.push_back({tab.doc_id, *doc->path(), known_state(tab.doc_id)});
            }
        }
        app.watched_files = std::move(wanted);
        std::erase_if(app.known_file_states, [&](const auto& entry) {
            return std::ranges::none_of(app.watched_files, [&](const WatchedFile& w) { return w.id == entry.first; });
        });
        if (!app.file_watcher) {
            if (!app.watched_files.empty() && app.context && app.start_file_watcher)
                app.file_watcher = app.start_file_watcher(app.watched_files, ctx.repainter(), app.file_changes);
        } else if (!app.file_watcher->watch(app.watched_files)) {
            app.file_watcher.reset();
        }
    }
    for (FileChange& change : app.file_changes->take_all()) {
        std::optional<std::size_t> tab;
        for (std::size_t i = 0; i < app.tabs.size(); ++i)
            if (app.tabs[i].doc_id == change.id) tab = i;
        if (!tab) continue;
        auto known = app.known_file_states.find(change.id);
        if (known != app.known_file_states.end() && known->second == change.state) continue;
        app.known_file_states[change.id] = change.state;
        // A file that no longer ends like a PDF is not read in; the tab says that its
        // file changed, whether or not it holds changes of its own.
        if (tab_has_unsaved_changes(app, *tab) || !change.whole_pdf) {
            app.tabs[*tab].file_changed = true;
            app.changed_on_disk.insert(change.id);
        } else {
            reload_changed_document(app, *tab, std::move(change.bytes));
        }
    }
}

// --- updates, printing and export --------------------------------------------------------

void take_update_results(App& app) {
    if (!app.quiet_check_started && app.quiet_update_fetch) {
        app.quiet_check_started = true;
        app.quiet_update_fetch();
    }
    if (updates::take_update_results(app.update, app.edition_version)) app.show_toast_text(std::string(updates::kNewerNotice));
}

void take_export_progress(App& app, Context& ctx) {
    if (!app.export_progress && app.earlier_exports.empty()) return;
    // Every closing message that arrived is shown, the earlier exports' first, so that a
    // second export never hides the first one's.
    std::string closing;
    const auto take_message = [&](const std::shared_ptr<ExportProgress>& progress) {
        const std::lock_guard lock(progress->mutex);
        if (!progress->final_message) return false;
        closing += (closing.empty() ? "" : "\n") + std::move(*progress->final_message);
        return true;
    };
    std::erase_if(app.earlier_exports, take_message);
    if (app.export_progress && take_message(app.export_progress)) app.export_progress.reset();
    if (!closing.empty()) {
        app.show_toast_text(std::move(closing));
    } else if (app.export_progress) {
        std::unique_lock lock(app.export_progress->mutex);
        const std::uint64_t done = app.export_progress->done, total = app.export_progress->total;
        lock.unlock();
        if (total > 1)
            app.show_toast_fmt("Exporting\u2026 {d} of {t}", {{"d", std::to_string(done)}, {"t", std::to_string(total)}});
    }
    if (app.export_progress || !app.earlier_exports.empty()) ctx.request_repaint_after(std::chrono::milliseconds(200));
}

}  // namespace zantorel::gui::app

#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/commands/save_targets.hpp"
#include "zantorel/gui/content/added_items.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

// Whether the document holds Fill & Sign marks that "Flatten Fill & Sign when saving"
// turns into page content before the save.
bool has_marks_to_flatten(const app::App& app, engine::DocId id) {
    if (!app.flatten_fill_sign) return false;
    const engine::OpenDocument* doc = app.engine.document(id);
    return doc && std::ranges::any_of(doc->summary().comments, &engine::CommentEntry::fill_sign);
}

}  // namespace

bool tab_has_unsaved_changes(const app::App& app, std::size_t index) {
    if (index >= app.tabs.size()) return false;
    const engine::DocId id = app.tabs[index].doc_id;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return false;
    if (doc->modified()) return true;
    const auto found = app.typed_input.find(id);
    if (found == app.typed_input.end()) return false;
    const app::TypedInput& input = found->second;
    if (input.queued_edit || field_commits_pending(app, id)) return true;
    if (input.added_text && undrawable_char(*input.added_text)) return true;
    if (input.field_editor && pending_field_change(*input.field_editor, *doc->form_fields())) return true;
    if (input.fill_sign_text && !base::trim_white_space(input.fill_sign_text->text).empty()) return true;
    return input.paragraph_edit && paragraph_has_changes(*input.paragraph_edit);
}

namespace {

// A step of the chain with nothing after it goes on.
bool go_on(const Step& then, app::App& app) { return !then || then(app); }

// The value typed into the open field editor of `id`, once the values committed before it
// are in; the typing is never lost: refused, the editor opens again with it.
bool commit_field_editor(app::App& app, engine::DocId id, const Step& then) {
    app::TypedInput* input = typed_input_of(app, id);
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!input || !input->field_editor || !doc) return go_on(then, app);
    std::optional<engine::Edit> change = pending_field_change(*input->field_editor, *doc->form_fields());
    if (!change) return go_on(then, app);
    app::FieldEditor editor = std::move(*input->field_editor);
    input->field_editor.reset();
    if (apply_edit_on(app, id, std::move(*change))) return go_on(then, app);
    if (tab_of(app, id)) {
        editor.users_text = true;
        editor.focus_request = true;
        app.typed_input[id].field_editor = std::move(editor);
    }
    return false;
}

// The Fill & Sign text being typed on `id` becomes its mark, the last of what a save
// waits for.
bool commit_fill_sign_text(app::App& app, engine::DocId id, const Step& then) {
    app::TypedInput* after = tab_of(app, id) ? typed_input_of(app, id) : nullptr;
    if (!after || !after->fill_sign_text) return go_on(then, app);
    const app::FillSignText typed = *after->fill_sign_text;
    const std::string_view text = base::trim_white_space(typed.text);
    if (text.empty()) {
        after->fill_sign_text.reset();
        return go_on(then, app);
    }
    if (!apply_edit_on(app, id, fill_sign_text_edit(text, typed.page, typed.x, typed.y, typed.size, app.author)))
        return false;
    if (tab_of(app, id))
        if (app::TypedInput* now = typed_input_of(app, id)) now->fill_sign_text.reset();
    return go_on(then, app);
}

}  // namespace

bool commit_text_edit(app::App& app, Step then) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return go_on(then, app);
    const std::size_t index = *app.active_tab;
    if (!apply_pending_edit(app, index)) return false;
    if (index >= app.tabs.size()) return go_on(then, app);
    const engine::DocId id = app.tabs[index].doc_id;
    // What follows sees every value committed so far; a refused one stops it.
    return after_field_commits(app, id, [id, then = std::move(then)](app::App& a, bool all_in) {
        return all_in && commit_field_editor(a, id, then);
    });
}

namespace {

// The open text box becomes its edit, queued to go in before what follows; a box that
// makes no edit just closes.
void finish_text_box_into_edit(app::App& app, engine::DocId id, app::TypedInput& input) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return;
    std::optional<engine::Edit> edit = content_ui::finish_text_box(*input.added_text, input.added, doc->added_items().items);
    input.added_text.reset();
    if (!edit) return;
    if (!input.queued_edit) {
        input.queued_edit = edits::QueuedEdit{std::move(*edit), {}, {}, {}};
        return;
    }
    apply_edit_on(app, id, std::move(*edit));
}

}  // namespace

bool finish_pending_edits(app::App& app, engine::DocId id, Step then) {
    std::optional<std::size_t> index = tab_of(app, id);
    if (!index) return go_on(then, app);
    if (app::TypedInput* input = typed_input_of(app, id)) {
        if (input->added_text) {
            if (const std::optional<char32_t> c = undrawable_char(*input->added_text)) {
                input->added_text->error = true;
                app.tabs[*index].go_to_page(static_cast<std::size_t>(input->added_text->page));
                app.active_tab = *index;
                app.show_toast_text(undrawable_text_message(*c));
                return false;
            }
            finish_text_box_into_edit(app, id, *input);
        }
        // The paragraph being edited goes in first, as if its editing had finished.
        if (input->paragraph_edit && !input->queued_edit) {
            if (std::optional<engine::Edit> edit = finished_session_edit(*input->paragraph_edit))
                input->queued_edit = edits::QueuedEdit{std::move(*edit), std::move(input->paragraph_edit), {}, {}};
            input->paragraph_edit.reset();
        }
    }
    const app::TypedInput* input = typed_input_of(app, id);
    const bool to_commit = field_commits_pending(app, id) ||
                           (input && (input->queued_edit || input->field_editor ||
                                      (input->fill_sign_text &&
                                       !base::trim_white_space(input->fill_sign_text->text).empty())));
    if (app.active_tab != index) {
        if (!to_commit) return go_on(then, app);
        app.active_tab = *index;
    }
    return commit_text_edit(app, [id, then = std::move(then)](app::App& a) { return commit_fill_sign_text(a, id, then); });
}

namespace {

// The frame's part of a save once the file is written and read back: the same
// effects, in the same order, as when the save ran in the frame.
void finish_saving(app::App& app, engine::DocId id, const std::string& name, const std::string& path,
                   const std::function<void(app::App&)>& then, engine::JobResult result) {
    const bool for_revision = app.document_revision(id) == result.revision;
    if (auto applied = app.engine.finish_save(std::move(result)); !applied) {
        const engine::EngineError& e = applied.error();
        if (e.kind() == engine::EngineError::Kind::ReopenFailed)
            app.show_toast_fmt("Saved, but reopening failed: {e}", {{"e", e.message()}});
        else if (e.kind() == engine::EngineError::Kind::WriteFailed)
            app.show_toast_fmt("Couldn't save {name}: {e}", {{"name", path}, {"e", e.text()}});
        else
            app.show_toast_fmt("Couldn't save {name}: {e}", {{"name", name}, {"e", e.message()}});
        return;
    }
    // The file's new state is the document's own, not a change from outside.
    if (auto state = app::file_state_of(path)) app.known_file_states[id] = *state;
    app.changed_on_disk.erase(id);  // what is on disk now is this document's own version
    if (!for_revision) return;  // changed or closed meanwhile: it keeps its changes
    discard_recovery_snapshot(app, id);
    if (const auto index = tab_of(app, id)) {
        refresh_tab_pages(app, id);
        app.tabs[*index].file_changed = false;
    }
    app.show_toast_fmt("Saved {name}", {{"name", commands::file_display_name(path)}});
    if (then) then(app);
}

// Whether a save over the document's own file can't be an update and the user is asked
// first: the card is raised with `then` kept for the save it leads to.
bool asked_before_full_save(app::App& app, engine::DocId id, const std::string& path,
                            std::function<void(app::App&)>& then) {
    const auto plan = app.engine.save_plan(id);
    if (!plan || plan->kind != engine::SaveKind::FullRewrite || plan->reason != engine::FullRewriteReason::DamagedFile)
        return false;
    const engine::OpenDocument* doc = app.engine.document(id);
    app.prompt_cards.prompts.full_save = PendingFullSave{id, path, doc ? doc->name() : path, plan->breaks_signatures};
    app.prompt_cards.after_full_save = std::move(then);
    return true;
}

// Whether a save over the document's own file, which another program changed since it was
// read here, waits for the user's word; "Save anyway" comes back through the same card.
bool asked_before_overwriting(app::App& app, engine::DocId id, const std::string& path,
                              std::function<void(app::App&)>& then) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc || doc->path() != path || !app.changed_on_disk.contains(id)) return false;
    PendingFullSave record{id, path, doc->name(), doc->is_signed()};
    record.reason = FullSaveReason::ChangedOnDisk;
    app.prompt_cards.prompts.full_save = std::move(record);
    app.prompt_cards.after_full_save = std::move(then);
    return true;
}

// The name a save goes by while it runs or waits: "Saving “a.pdf”…".
std::string saving_operation(std::string_view file) {
    return i18n::fill_placeholders(i18n::tr("Saving \u201c{name}\u201d\u2026"), {{"name", std::string(file)}});
}

// A save that must wait for the values committed before it takes its place behind them
// under its name, and the document is busy with it meanwhile; a second one is refused
// with that reason. None when nothing is pending and the save goes on now.
std::optional<bool> wait_to_save(app::App& app, engine::DocId id, std::string_view file, AfterCommits resume) {
    if (!field_commits_pending(app, id)) return std::nullopt;
    if (operation_waiting(app, id)) {
        if (std::optional<std::string> busy = busy_reason(app, id)) app.show_toast_text(std::move(*busy));
        return false;
    }
    return after_field_commits(app, id, std::move(resume), saving_operation(file));
}

// The save itself, its marks flattened when asked.
bool write_flattened_document(app::App& app, engine::DocId id, const std::string& path, engine::SaveMode mode,
                              std::function<void(app::App&)> then) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) {
        app.show_toast("The document was closed before it could be saved.");
        return false;
    }
    const std::string name = doc->name();
    if (asked_before_overwriting(app, id, path, then)) return false;
    if (mode == engine::SaveMode::Incremental && asked_before_full_save(app, id, path, then)) return false;
    auto job = app.engine.save_job(id, mode, path);
    if (job) {
        job->operation = saving_operation(commands::file_display_name(path));
        auto started = start_job(app, std::move(*job),
                                 [id, name, path, then = std::move(then)](app::App& a, engine::JobResult result) {
                                     finish_saving(a, id, name, path, then, std::move(result));
                                 });
        if (started) return true;
        job = std::unexpected(started.error());
    }
    app.show_toast_fmt("Couldn't save {name}: {e}", {{"name", name}, {"e", job.error().message()}});
    return false;
}

// Writes the document once everything typed is in. With "Flatten Fill & Sign when
// saving" on, the marks become page content first, on the edit job; the save follows in
// the frame that takes its result.
bool write_document(app::App& app, engine::DocId id, const std::string& path, engine::SaveMode mode,
                    std::function<void(app::App&)> then) {
    if (!has_marks_to_flatten(app, id)) return write_flattened_document(app, id, path, mode, std::move(then));
    return start_edit_settled(app, id, engine::edits::FlattenFillSign{},
                              [id, path, mode, then = std::move(then)](app::App& a, bool flattened) mutable {
                                  if (flattened) write_flattened_document(a, id, path, mode, std::move(then));
                              });
}

bool start_save(app::App& app, engine::DocId id, const std::string& path, engine::SaveMode mode,
                std::function<void(app::App&)> then) {
    const auto resume = [id, path, mode, then](app::App& a, bool all_in) {
        return all_in && start_save(a, id, path, mode, then);
    };
    if (const std::optional<bool> waits = wait_to_save(app, id, commands::file_display_name(path), resume)) return *waits;
    return finish_pending_edits(app, id, [id, path, mode, then = std::move(then)](app::App& a) {
        return write_document(a, id, path, mode, then);
    });
}

}  // namespace

bool save_document_as(app::App& app, engine::DocId id, const std::string& path, std::function<void(app::App&)> then) {
    // Over the document's own file the changes are appended; another file may be
    // written whole when an update is not possible.
    const engine::OpenDocument* doc = app.engine.document(id);
    const engine::SaveMode mode =
        doc && doc->path() == path ? engine::SaveMode::Incremental : engine::SaveMode::FullIfNeeded;
    return start_save(app, id, path, mode, std::move(then));
}

void answer_full_save_prompt(app::App& app, const PendingFullSave& record, FullSaveAnswer answer,
                             std::function<void(app::App&)> then) {
    switch (answer) {
        case FullSaveAnswer::SaveAs: save_or_ask(app, record.document, std::move(then), true); return;
        case FullSaveAnswer::SaveInFull:
            if (record.reason == FullSaveReason::ChangedOnDisk) {
                // The user chose this version over the one on disk; the save goes on as asked.
                app.changed_on_disk.erase(record.document);
                save_document_as(app, record.document, record.path, std::move(then));
                return;
            }
            start_save(app, record.document, record.path, engine::SaveMode::FullIfNeeded, std::move(then));
            return;
        case FullSaveAnswer::Cancel: return;
    }
}

namespace {

// The save dialog opens in the folder of the document's own file, when it has one.
pickers::DialogRequest save_request(std::string proposed_name, const std::optional<std::string>& path) {
    pickers::DialogRequest request;
    request.kind = pickers::DialogKind::SaveFile;
    request.description.filters = {pickers::FileFilter{"PDF", {"pdf"}}};
    request.description.file_name = std::move(proposed_name);
    std::error_code failed;
    if (path)
        if (const std::filesystem::path absolute = std::filesystem::absolute(*path, failed); !failed)
            request.description.start_folder = absolute.lexically_normal().parent_path();
    return request;
}

}  // namespace

bool save_or_ask(app::App& app, engine::DocId id, std::function<void(app::App&)> then, bool always_ask) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return false;
    if (!commands::save_needs_dialog(always_ask, doc->path()))
        return save_document_as(app, id, *doc->path(), std::move(then));
    // The document is named by the answer, not guarded: a change while the dialog is
    // open is saved with it.
    show_file_dialog(app, save_request(commands::proposed_save_name(doc->name()), doc->path()), std::nullopt,
                         [id, then = std::move(then)](app::App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) save_document_as(a, id, paths.front().string(), then);
                         });
    return false;
}

bool save_tab(app::App& app, std::size_t index, bool always_ask) {
    if (index >= app.tabs.size()) return false;
    const engine::DocId id = app.tabs[index].doc_id;
    const engine::OpenDocument* doc = app.engine.document(id);
    const auto resume = [id, always_ask](app::App& a, bool all_in) {
        const std::optional<std::size_t> now = tab_of(a, id);
        return all_in && now && save_tab(a, *now, always_ask);
    };
    if (const std::optional<bool> waits = wait_to_save(app, id, doc ? doc->name() : std::string(), resume)) return *waits;
    return finish_pending_edits(app, id, [id, always_ask](app::App& a) { return save_or_ask(a, id, {}, always_ask); });
}

namespace {

// The frame's part of a revert: the saved version read on the job takes the document's
// place, unless the document changed or closed meanwhile, which keeps what it has.
void take_reverted(app::App& app, engine::JobResult result,
                   const std::shared_ptr<std::optional<engine::OpenDocument>>& opened) {
    const engine::DocId id = result.doc;
    if (!result.outcome) {
        if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled && app.engine.document(id))
            show_error(app, result.outcome.error());
        return;
    }
    if (!*opened || !engine::put_reopened(app.engine, id, result.revision, std::move(**opened))) return;
    for (canvas::DocumentTab& tab : app.tabs)
        if (tab.doc_id == id)
            if (const engine::OpenDocument* now = app.engine.document(id)) tab.reload(app::page_geometries(now->summary()));
    // What was typed belongs to the changes thrown away.
    if (app::TypedInput* input = typed_input_of(app, id)) {
        input->field_editor.reset();
        input->queued_edit.reset();
    }
    discard_recovery_snapshot(app, id);
    app.show_toast("Reverted to the last saved version");
}

// Returns to the last saved state once the values committed before are in: the saved
// version is read again on a job, as opening reads a file.
void revert_now(app::App& app, engine::DocId id) {
    auto job = engine::revert_job(app.engine, id);
    if (!job) {
        show_error(app, job.error());
        return;
    }
    job->order.operation =
        i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", job->order.operation}});
    auto taken = [opened = job->opened](app::App& a, engine::JobResult result) {
        take_reverted(a, std::move(result), opened);
    };
    if (auto started = start_job(app, std::move(job->order), std::move(taken)); !started) show_error(app, started.error());
}

}  // namespace

void revert_to_saved(app::App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    // The values committed before are in first: the changes thrown away are all of them.
    after_field_commits(app, id, [id](app::App& a, bool) {
        revert_now(a, id);
        return true;
    });
}

}  // namespace zantorel::gui::app

// edits/: changing a document: the edit runner, pending edits, field commits, undo and page actions.
// The one road by which the interface changes a document: an edit applied to the
// active tab's document as one undoable step, with the tab brought in step afterwards.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// Applies the edit to the active document, once its field commits are in (these
// functions all wait for them first: at once when none is pending, else in the frame
// that takes the last one's result). A refusal is shown once as "{label} failed: {e}"
// (an operation the engine can't do yet is shown in its own words); true when the engine
// accepted the edit, also when the document closed right after it, and while it waits.
bool apply_edit(app::App& app, engine::Edit edit);
// apply_edit on the document `id` now, without waiting: for a step whose turn it is.
bool apply_edit_on(app::App& app, engine::DocId id, engine::Edit edit);
// apply_edit for a single edit the user asked for: when the engine must read the whole
// document again after it, that reading runs on a job and the tab is brought in step
// (or the failure shown, the step taken back) in the frame that takes the job's result.
// `then` runs once the edit is in: at once, or in that frame. True when the edit was
// applied, its reading started or it waits for the field commits before it.
bool start_edit(app::App& app, engine::Edit edit, std::function<void(app::App&)> then = {});
// start_edit on the document `id`, whichever tab is active.
bool start_edit_on(app::App& app, engine::DocId id, engine::Edit edit, std::function<void(app::App&)> then = {});

// What follows an edit once it is settled: told whether the engine took it (a refusal
// has been shown by then).
using SettledEdit = std::function<void(app::App&, bool accepted)>;
// start_edit_on with `settled` run either way, once the edit is settled: at once, or in
// the frame that takes the job's result. False (and `settled` never run) when the edit
// was refused at once.
bool start_edit_settled(app::App& app, engine::DocId id, engine::Edit edit, SettledEdit settled);
// start_edit_settled with `kept`, a copy of `edit` made beside the frame, which the
// window's upkeep after the edit reads: the engine takes `edit` itself, so a step of
// tens of thousands of marks is not copied in the frame.
bool start_edit_settled(app::App& app, engine::DocId id, engine::Edit edit, std::shared_ptr<const engine::Edit> kept,
                        SettledEdit settled);
// start_edit_settled for a field commit, which does not wait for the commits before it
// (field_commits.hpp orders them); `job` names the job its reading runs on, if any.
bool start_field_commit_edit(app::App& app, engine::DocId id, engine::Edit edit, SettledEdit settled,
                             std::optional<engine::JobId>& job);

// The notice that an edit on `id` is done (translated text, placeholders filled), unless
// the edit left a character its font can't draw: that was told instead, and stays.
void tell_edit_done(app::App& app, engine::DocId id, std::string_view text,
                    std::initializer_list<std::pair<std::string_view, std::string>> values = {});

// The toast of a refused edit: the translated label and the engine's reason.
std::string edit_failure_text(const engine::Edit& edit, const engine::EngineError& error);

// The reason shown when a move of page objects is refused.
std::string object_move_error_text(const engine::EngineError& error);

// Makes the newest comment of `page` that answers no other the tab's selected comment,
// scrolled to; none when the page has no such comment.
void select_newest_comment(canvas::DocumentTab& tab, const engine::OpenDocument& doc, std::uint64_t page);

// The index of the first tab showing `id`.
std::optional<std::size_t> tab_of(const app::App& app, engine::DocId id);

// Brings the tab showing `id` up to date with the engine's page layout of the document.
void refresh_tab_pages(app::App& app, engine::DocId id);

// The error of an engine operation, shown as it is worded.
void show_error(app::App& app, const engine::EngineError& error);

// Whether the engine answered that it can't do the operation in this build yet.
bool names_missing_operation(const engine::EngineError& error);
// Shows a failed operation as `message` (such as "Couldn't split: {e}") with the error's
// text; an operation the engine lacks is shown in the engine's words.
void show_operation_error(app::App& app, std::string_view message, const engine::EngineError& error);

}  // namespace zantorel::gui::app

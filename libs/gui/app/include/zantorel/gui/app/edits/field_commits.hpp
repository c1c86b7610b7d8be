// Field values committed by the field editor (and by clicks on check boxes, radio
// buttons and choice lists) reach the document one after another: a large form fills a
// field in on the engine's edit job, so the user goes on to the next field at once, and
// the values committed meanwhile wait their turn in the order they were committed. A
// paragraph's rewrite and a change of the format bar go in the same way, on the edit job
// (the paragraph is drawn as typed until its result lands). A refused value (or
// paragraph) comes back into its editor with the engine's reason; whatever needs the
// document as filled in (a save, another edit, undo) waits for the commits first: it takes
// its place in the same queue, behind the values committed before it, and runs when the
// frame that takes the last of their results reaches it. Nothing waits inside a frame.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/gui/app/edits/field_commit_records.hpp"
#include "zantorel/gui/edits/typed_input.hpp"

namespace zantorel::gui::app {

class App;

// Whether the queued edit stores a field value.
bool is_field_commit(const edits::QueuedEdit& queued);
// Applies the commit (a field value, or the rewrite of a paragraph whose editing ended)
// now, or after the commits before it. False when the engine refused typed input at once
// (its editor is back).
bool commit_field_value(App& app, engine::DocId id, edits::QueuedEdit queued);
// Applies what the format bar changed of the open paragraph, in its turn behind the
// commits before it; once it is in, the paragraph's editing goes on from what the page
// shows, with whatever was typed or changed meanwhile kept. Refused, the session keeps
// its values for the next change.
void commit_format_change(App& app, engine::DocId id);
// The paragraphs committed to the document whose rewrites have not landed yet: the one
// being applied first, then those waiting, as they were typed.
std::vector<const edits::ParagraphEdit*> paragraphs_landing(const App& app, engine::DocId id);
// Whether commits of the document are still being applied or waiting.
bool field_commits_pending(const App& app, engine::DocId id);
// Runs `next` once every value committed to the document so far is in (or refused): at
// once when none is pending, else from the frame that takes the last of their results.
// `operation`, when given, names what the document is busy with meanwhile. Returns
// `next`'s answer when it ran at once, true when it waits.
bool after_field_commits(App& app, engine::DocId id, AfterCommits next, std::string operation = {});
// The operation of the first step waiting for the document's commits under a name.
std::optional<std::string> operation_waiting(const App& app, engine::DocId id);
// Whether `job` applies a field commit (the document's commands stay available then:
// they wait for it instead).
bool is_field_commit_job(const App& app, engine::DocId id, engine::JobId job);

}  // namespace zantorel::gui::app

// Field values committed by the field editor (and by clicks on check boxes, radio
// buttons and choice lists) reach the document one after another: a large form fills a
// field in on the engine's edit job, so the user goes on to the next field at once, and
// the values committed meanwhile wait their turn in the order they were committed. A
// refused value comes back into its editor with the engine's reason; whatever needs the
// document as filled in (a save, another edit, undo) waits for the commits first.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <optional>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/gui/edits/typed_input.hpp"

namespace zantorel::gui::app {

class App;

// The commits of one document.
struct FieldCommits {
    bool in_flight = false;                 // one is being applied
    std::optional<engine::Edit> applying;   // that one
    std::optional<engine::JobId> job;       // the edit job it runs on, if any
    std::deque<edits::QueuedEdit> waiting;  // committed after it, oldest first
    std::size_t refusals = 0;               // typed values the engine refused so far
};
using FieldCommitQueues = std::map<engine::DocId, FieldCommits>;

// Whether the queued edit stores a field value.
bool is_field_commit(const edits::QueuedEdit& queued);
// Applies the commit now, or after the commits before it. False when the engine
// refused typed input at once (its editor is back).
bool commit_field_value(App& app, engine::DocId id, edits::QueuedEdit queued);
// Whether commits of the document are still being applied or waiting.
bool field_commits_pending(const App& app, engine::DocId id);
// Waits until every commit of the document is applied (or refused); false when typed
// input was refused meanwhile.
bool settle_field_commits(App& app, engine::DocId id);
// Whether `job` applies a field commit (the document's commands stay available then:
// they wait for it instead).
bool is_field_commit_job(const App& app, engine::DocId id, engine::JobId job);

}  // namespace zantorel::gui::app

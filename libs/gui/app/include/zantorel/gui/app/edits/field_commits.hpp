// Field values committed by the field editor (and by clicks on check boxes, radio
// buttons and choice lists) reach the document one after another: a large form fills a
// field in on the engine's edit job, so the user goes on to the next field at once, and
// the values committed meanwhile wait their turn in the order they were committed. A
// refused value comes back into its editor with the engine's reason; whatever needs the
// document as filled in (a save, another edit, undo) waits for the commits first: it takes
// its place in the same queue, behind the values committed before it, and runs when the
// frame that takes the last of their results reaches it. Nothing waits inside a frame.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/gui/edits/typed_input.hpp"

namespace zantorel::gui::app {

class App;

// What follows the commits before it, once they are in: told whether all of them went
// in (a refused one is back in its editor with the engine's reason by then). It answers
// whether it went on; that answer matters only when it runs at once.
using AfterCommits = std::function<bool(App&, bool all_in)>;

// A step waiting in a document's queue of commits.
struct WaitingStep {
    AfterCommits next;
    std::size_t refusals = 0;  // the document's refusals when it was queued
    // What the document is busy with meanwhile ("Saving “a.pdf”…"): the commands that
    // would change it are refused with it. Empty for a step that leaves them free.
    std::string operation;
};

// The commits of one document.
struct FieldCommits {
    bool in_flight = false;                 // one is being applied
    std::optional<engine::Edit> applying;   // that one
    std::optional<engine::JobId> job;       // the edit job it runs on, if any
    // Committed after it, and the steps waiting for them, oldest first.
    std::deque<std::variant<edits::QueuedEdit, WaitingStep>> waiting;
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

// edits/: what the App keeps of the field values (and paragraphs) committed and not in
// their documents yet: each document's queue of commits and of the steps waiting for
// them. The functions over them are in field_commits.hpp.
#pragma once

#include <algorithm>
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
    // The paragraph that one rewrites, drawn as it was typed until the result lands.
    std::optional<edits::ParagraphEdit> landing;
    // Committed after it, and the steps waiting for them, oldest first.
    std::deque<std::variant<edits::QueuedEdit, WaitingStep>> waiting;
    std::size_t refusals = 0;               // typed values the engine refused so far

    // Whether a commit is being applied or waiting.
    bool pending() const {
        return in_flight || std::ranges::any_of(waiting, [](const auto& entry) {
                   return std::holds_alternative<edits::QueuedEdit>(entry);
               });
    }
    // The operation of the first step waiting under a name.
    std::optional<std::string> operation_waiting() const {
        for (const auto& entry : waiting)
            if (const WaitingStep* step = std::get_if<WaitingStep>(&entry); step && !step->operation.empty())
                return step->operation;
        return std::nullopt;
    }
};
using FieldCommitQueues = std::map<engine::DocId, FieldCommits>;

}  // namespace zantorel::gui::app

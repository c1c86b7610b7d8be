// The Action Wizard's state and what its buttons do. The state lives in the App for the
// whole run, so closing and opening the dialog again shows what was there; the user's
// actions are the App's settings list, saved with the settings. The view draws the list
// or the editor and returns the clicks (WizardRequests); apply_wizard_requests carries
// them out after the drawing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/shared_record.hpp"
#include "zantorel/engine/actions.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::actions {

// The action being edited: a copy, with the name it was opened under (none for a new one).
struct ActionEditor {
    std::optional<std::string> old_name;
    engine::Action action;
};

// What a run and the interface share: the final message (none while it runs), the files
// finished before the one being processed, and the run's file count.
struct ActionRunState {
    std::optional<std::string> message;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};
using ActionRun = base::SharedRecord<ActionRunState>;

struct ActionWizard {
    std::optional<std::string> selected_action;
    std::optional<ActionEditor> action_editor;  // the editor is shown while present
    std::size_t add_step_choice = 0;            // into the default steps; kept between editings
    std::shared_ptr<ActionRun> action_run;      // the run in progress
};

// --- the list ------------------------------------------------------------------------------

// The built-in actions, then a copy of each of the user's, in order.
std::vector<engine::Action> combined_actions(std::span<const engine::Action> user);
// The first action of the list named exactly `name`.
const engine::Action* find_action(std::span<const engine::Action> list, std::string_view name);
// The position of the first of the user's actions named exactly `name`.
std::optional<std::size_t> user_action_index(std::span<const engine::Action> user, std::string_view name);
// An empty selection, or one no action carries, becomes the first action's name.
void repair_selection(ActionWizard& wizard, std::span<const engine::Action> combined);
// The name and description as shown: translated for a built-in action, as typed otherwise.
std::string shown_name(const engine::Action& action);
std::string shown_description(const engine::Action& action);
// "2. Reduce file size", "1. Add watermark: DRAFT": the position from 1, the translated
// label and the step's text when it has one.
std::string step_line(std::size_t position, const engine::ActionStep& step);

// --- the editor ----------------------------------------------------------------------------

// The name without white space around it.
std::string trimmed_name(std::string_view name);
// A built-in action's name, or another user action's, compared byte for byte.
bool is_duplicate_name(const ActionEditor& editor, std::span<const engine::Action> user);
// A name that is neither empty nor taken, and at least one step.
bool can_save(const ActionEditor& editor, std::span<const engine::Action> user);
// The label the add-step box shows: the default step at min(choice, 11).
const engine::ActionStep& chosen_default_step(std::size_t choice);

// --- the clicks of one frame ------------------------------------------------------------------

struct WizardRequests {
    // The list.
    std::optional<std::string> select;  // a stored, untranslated name
    bool new_action = false;
    bool edit = false;    // the first user action with the selected name
    bool remove = false;  // the same, deleted at once
    bool start = false;
    bool close = false;
    // The editor.
    std::optional<std::size_t> remove_step;
    std::optional<std::size_t> choose_step;  // the add-step box's pick
    bool add_step = false;
    bool save = false;  // only while it can be saved
    bool cancel = false;
};

// Carries out a frame's clicks; true when the dialog is to close (Start or Close).
bool apply_wizard_requests(ActionWizard& wizard, std::vector<engine::Action>& user, const WizardRequests& requests);

// The dialog's body: the list while no editor is open, else the editor. It changes only
// the texts of the action being edited; everything else comes back as requests.
WizardRequests action_wizard(Context& ctx, ActionWizard& wizard, std::span<const engine::Action> user);

}  // namespace zantorel::gui::actions

#include "zantorel/gui/actions/wizard.hpp"

#include <algorithm>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/engine/action_runs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::actions {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const std::vector<engine::ActionStep>& default_steps() {
    static const std::vector<engine::ActionStep> steps = engine::default_action_steps();
    return steps;
}

// The editor's Save: the name stored trimmed, in place of the action it was opened
// from when that is still there, else at the end; the saved action is then selected.
void save_editor(ActionWizard& wizard, std::vector<engine::Action>& user) {
    ActionEditor editor = std::move(*wizard.action_editor);
    wizard.action_editor.reset();
    editor.action.name = trimmed_name(editor.action.name);
    wizard.selected_action = editor.action.name;
    const std::optional<std::size_t> old = editor.old_name ? user_action_index(user, *editor.old_name) : std::nullopt;
    if (old)
        user[*old] = std::move(editor.action);
    else
        user.push_back(std::move(editor.action));
}

void apply_editor_requests(ActionWizard& wizard, std::vector<engine::Action>& user, const WizardRequests& r) {
    ActionEditor& editor = *wizard.action_editor;
    std::vector<engine::ActionStep>& steps = editor.action.steps;
    if (r.remove_step && *r.remove_step < steps.size())
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(*r.remove_step));
    if (r.choose_step) wizard.add_step_choice = *r.choose_step;
    if (r.add_step) steps.push_back(chosen_default_step(wizard.add_step_choice));
    if (r.cancel) {
        wizard.action_editor.reset();
        return;
    }
    if (r.save && can_save(editor, user)) save_editor(wizard, user);
}

// GCC 12 at -O3 says the selected action's index may be read unset; it is read only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
bool apply_list_requests(ActionWizard& wizard, std::vector<engine::Action>& user, const WizardRequests& r) {
    if (r.select) wizard.selected_action = *r.select;
    if (r.new_action) {
        wizard.action_editor = ActionEditor{std::nullopt, engine::Action{}};
        return false;
    }
    const std::optional<std::size_t> index =
        wizard.selected_action ? user_action_index(user, *wizard.selected_action) : std::nullopt;
    if (r.edit && index) {
        wizard.action_editor = ActionEditor{user[*index].name, user[*index]};
        return false;
    }
    if (r.remove && index) {
        user.erase(user.begin() + static_cast<std::ptrdiff_t>(*index));
        wizard.selected_action.reset();
    }
    return r.start || r.close;
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

}  // namespace

std::vector<engine::Action> combined_actions(std::span<const engine::Action> user) {
    std::vector<engine::Action> list = engine::builtin_actions();
    list.insert(list.end(), user.begin(), user.end());
    return list;
}

const engine::Action* find_action(std::span<const engine::Action> list, std::string_view name) {
    const auto it = std::ranges::find(list, name, &engine::Action::name);
    return it == list.end() ? nullptr : &*it;
}

std::optional<std::size_t> user_action_index(std::span<const engine::Action> user, std::string_view name) {
    const auto it = std::ranges::find(user, name, &engine::Action::name);
    if (it == user.end()) return std::nullopt;
    return static_cast<std::size_t>(it - user.begin());
}

void repair_selection(ActionWizard& wizard, std::span<const engine::Action> combined) {
    if (wizard.selected_action && find_action(combined, *wizard.selected_action)) return;
    if (combined.empty())
        wizard.selected_action.reset();
    else
        wizard.selected_action = combined.front().name;
}

std::string shown_name(const engine::Action& action) {
    return action.builtin ? std::string(i18n::tr(std::string_view(action.name))) : action.name;
}

std::string shown_description(const engine::Action& action) {
    return action.builtin ? std::string(i18n::tr(std::string_view(action.description))) : action.description;
}

std::string step_line(std::size_t position, const engine::ActionStep& step) {
    std::string line = std::to_string(position) + ". " + std::string(i18n::tr(engine::step_kind_label(step.kind())));
    if (const auto text = step.text(); text && !text->empty()) line += ": " + std::string(*text);
    return line;
}

std::string trimmed_name(std::string_view name) {
    while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
    return std::string(name);
}

bool is_duplicate_name(const ActionEditor& editor, std::span<const engine::Action> user) {
    const std::string name = trimmed_name(editor.action.name);
    const std::vector<engine::Action> builtins = engine::builtin_actions();
    if (find_action(builtins, name)) return true;
    if (!find_action(user, name)) return false;
    return !editor.old_name || *editor.old_name != name;
}

bool can_save(const ActionEditor& editor, std::span<const engine::Action> user) {
    return !trimmed_name(editor.action.name).empty() && !is_duplicate_name(editor, user) &&
           !editor.action.steps.empty();
}

const engine::ActionStep& chosen_default_step(std::size_t choice) {
    const auto& steps = default_steps();
    return steps[std::min(choice, steps.size() - 1)];
}

bool apply_wizard_requests(ActionWizard& wizard, std::vector<engine::Action>& user, const WizardRequests& requests) {
    if (wizard.action_editor) {
        apply_editor_requests(wizard, user, requests);
        return false;
    }
    return apply_list_requests(wizard, user, requests);
}

}  // namespace zantorel::gui::actions

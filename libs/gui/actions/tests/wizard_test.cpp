// The Action Wizard's list and editor: the selection, the lines of the details, what
// New, Edit, Delete, Save, Cancel, Remove and Add Step do, the duplicate test, and the
// views drawn headless.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/engine/action_runs.hpp"
#include "zantorel/gui/actions/wizard.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::actions {
namespace {

using engine::Action;
using engine::ActionStep;
using enum engine::ActionStepKind;

Action user_action(std::string name, std::vector<ActionStep> steps = {ActionStep(AddWatermark, "DRAFT")}) {
    return Action{std::move(name), "", std::move(steps), false};
}

TEST(ActionList, BuiltInsFirstAndLookupsTakeTheFirstName) {
    const std::vector<Action> user{user_action("Mine"), user_action("Add Page Numbers")};
    const std::vector<Action> list = combined_actions(user);
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0].name, "Prepare for Distribution");
    EXPECT_EQ(list[5].name, "Mine");
    // A hand-edited user action with a built-in's name: lookups find the built-in.
    const Action* found = find_action(list, "Add Page Numbers");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->builtin);
    EXPECT_EQ(user_action_index(user, "Add Page Numbers"), 1u);
    EXPECT_EQ(user_action_index(user, "mine"), std::nullopt) << "names compare byte for byte";
}

TEST(ActionList, SelectionRepair) {
    const std::vector<Action> list = combined_actions({});
    struct Case {
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {std::nullopt, "Prepare for Distribution"},
        {"Gone", "Prepare for Distribution"},
        {"Sanitize Documents", "Sanitize Documents"},
    };
    for (const Case& c : cases) {
        ActionWizard w;
        w.selected_action = c.before;
        repair_selection(w, list);
        EXPECT_EQ(w.selected_action, c.after);
    }
    ActionWizard w;
    w.selected_action = "x";
    repair_selection(w, {});
    EXPECT_EQ(w.selected_action, std::nullopt);
}

TEST(ActionList, StepLines) {
    EXPECT_EQ(step_line(2, ActionStep(ReduceFileSize)), "2. Reduce file size");
    EXPECT_EQ(step_line(1, ActionStep(AddWatermark)), "1. Add watermark") << "no colon without a text";
    EXPECT_EQ(step_line(3, ActionStep(AddFooter, "Page <<1>> of <<n>>")), "3. Add footer: Page <<1>> of <<n>>");
    EXPECT_EQ(step_line(1, ActionStep(Sanitize, "dropped")), "1. Sanitize document");
}

TEST(ActionList, NewEditDeleteActOnTheUserAction) {
    std::vector<Action> user{user_action("Add Page Numbers"), user_action("Mine")};
    ActionWizard w;
    // The built-in of that name is what the details show; Edit opens the user's copy.
    WizardRequests r;
    r.select = "Add Page Numbers";
    r.edit = true;
    EXPECT_FALSE(apply_wizard_requests(w, user, r));
    ASSERT_TRUE(w.action_editor);
    EXPECT_EQ(w.action_editor->old_name, "Add Page Numbers");
    EXPECT_EQ(w.action_editor->action.name, user[0].name);
    EXPECT_EQ(w.action_editor->action.steps, user[0].steps);

    w.action_editor.reset();
    WizardRequests remove;
    remove.select = "Mine";
    remove.remove = true;
    apply_wizard_requests(w, user, remove);
    EXPECT_EQ(user.size(), 1u);
    EXPECT_EQ(w.selected_action, std::nullopt);
    repair_selection(w, combined_actions(user));
    EXPECT_EQ(w.selected_action, "Prepare for Distribution");

    // Edit and Delete do nothing for a built-in.
    WizardRequests builtin;
    builtin.select = "Sanitize Documents";
    builtin.edit = builtin.remove = true;
    apply_wizard_requests(w, user, builtin);
    EXPECT_FALSE(w.action_editor);
    EXPECT_EQ(user.size(), 1u);

    WizardRequests fresh;
    fresh.new_action = true;
    apply_wizard_requests(w, user, fresh);
    ASSERT_TRUE(w.action_editor);
    EXPECT_EQ(w.action_editor->old_name, std::nullopt);
    EXPECT_TRUE(w.action_editor->action.name.empty());
    EXPECT_TRUE(w.action_editor->action.steps.empty());
    EXPECT_FALSE(w.action_editor->action.builtin);

    ActionWizard list;
    WizardRequests start;
    start.start = true;
    EXPECT_TRUE(apply_wizard_requests(list, user, start));
    WizardRequests close;
    close.close = true;
    EXPECT_TRUE(apply_wizard_requests(list, user, close));
}

TEST(ActionEditorTest, DuplicatesAndWhatCanBeSaved) {
    const std::vector<Action> user{user_action("Mine"), user_action("Other")};
    struct Case {
        std::optional<std::string> old_name;
        std::string name;
        std::size_t steps;
        bool duplicate, saveable;
    };
    const Case cases[] = {
        {std::nullopt, "Draft", 0, false, false},  // no step yet
        {std::nullopt, "Draft", 1, false, true},
        {std::nullopt, "   ", 1, false, false},
        {std::nullopt, "  Draft ", 1, false, true},
        {std::nullopt, "Add Page Numbers", 1, true, false},  // built-in names are reserved
        {std::nullopt, " Mark as Confidential", 1, true, false},
        {std::nullopt, "Mine", 1, true, false},
        {std::nullopt, "mine", 1, false, true},
        {"Mine", "Mine", 1, false, true},  // keeping its own name
        {"Mine", "Other", 1, true, false},
        {"Mine", "Add Page Numbers", 1, true, false},
    };
    for (const Case& c : cases) {
        ActionEditor e{c.old_name, user_action(c.name, std::vector<ActionStep>(c.steps, ActionStep(FlattenFields)))};
        EXPECT_EQ(is_duplicate_name(e, user), c.duplicate) << c.name;
        EXPECT_EQ(can_save(e, user), c.saveable) << c.name;
    }
}

TEST(ActionEditorTest, StepsRemoveAddAndTheKeptChoice) {
    std::vector<Action> user;
    ActionWizard w;
    w.action_editor = ActionEditor{std::nullopt, Action{}};
    WizardRequests pick;
    pick.choose_step = 7;  // "Add header": the default list puts it before the footer
    pick.add_step = true;
    apply_wizard_requests(w, user, pick);
    ASSERT_EQ(w.action_editor->action.steps.size(), 1u);
    EXPECT_EQ(w.action_editor->action.steps[0].kind(), AddHeader);
    EXPECT_EQ(w.action_editor->action.steps[0].text(), "");
    WizardRequests again;
    again.add_step = true;
    apply_wizard_requests(w, user, again);
    EXPECT_EQ(w.action_editor->action.steps.size(), 2u);
    EXPECT_EQ(w.action_editor->action.steps[1].kind(), AddHeader) << "the choice is kept";
    EXPECT_EQ(chosen_default_step(99).kind(), RunJavascript);

    *w.action_editor->action.steps[0].text_mut() = "first";
    WizardRequests remove;
    remove.remove_step = 0;
    apply_wizard_requests(w, user, remove);
    ASSERT_EQ(w.action_editor->action.steps.size(), 1u);
    EXPECT_EQ(w.action_editor->action.steps[0].text(), "");

    WizardRequests cancel;
    cancel.cancel = true;
    apply_wizard_requests(w, user, cancel);
    EXPECT_FALSE(w.action_editor);
    EXPECT_TRUE(user.empty());
    EXPECT_EQ(w.add_step_choice, 7u) << "the choice lasts to the next editing";
}

TEST(ActionEditorTest, SaveAppendsOrReplacesInPlace) {
    std::vector<Action> user{user_action("A"), user_action("B")};
    ActionWizard w;
    WizardRequests save;
    save.save = true;

    // Renamed: replaces the action it was opened from, trimmed, and selects it.
    w.action_editor = ActionEditor{"A", user_action("  A2  ", {ActionStep(SetTitle, "T")})};
    w.action_editor->action.description = " kept as typed ";
    apply_wizard_requests(w, user, save);
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].name, "A2");
    EXPECT_EQ(user[0].description, " kept as typed ");
    EXPECT_EQ(w.selected_action, "A2");
    EXPECT_FALSE(w.action_editor);

    // New: appended at the end.
    w.action_editor = ActionEditor{std::nullopt, user_action("C")};
    apply_wizard_requests(w, user, save);
    ASSERT_EQ(user.size(), 3u);
    EXPECT_EQ(user[2].name, "C");

    // Its old name gone meanwhile: appended as a new action.
    w.action_editor = ActionEditor{"Vanished", user_action("D")};
    apply_wizard_requests(w, user, save);
    ASSERT_EQ(user.size(), 4u);
    EXPECT_EQ(user[3].name, "D");

    // Not saveable: the click does nothing and the editor stays.
    w.action_editor = ActionEditor{std::nullopt, user_action("B")};
    apply_wizard_requests(w, user, save);
    EXPECT_TRUE(w.action_editor);
    EXPECT_EQ(user.size(), 4u);
}

// --- drawn headless ---------------------------------------------------------------------------

struct WizardWindow {
    testing::Harness h;
    ActionWizard wizard;
    std::vector<Action> user;
    bool closed = false;
    WizardWindow() { set_access_output(h.ui(), true); }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) {
            WizardRequests r;
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(20, 20));
                ImGui::SetNextWindowSize(ImVec2(760, 640));
                ImGui::Begin("dialog");
                r = action_wizard(ui, wizard, user);
                ImGui::End();
            });
            closed = apply_wizard_requests(wizard, user, r) || closed;
        }
    }
    const WidgetDescription* node(std::string_view label) {
        return testing::node_labelled(h.ui(), label);
    }
    bool click(std::string_view label) {
        frames();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        frames();
        return true;
    }
};

TEST(ActionWizardView, ListShowsTheBuiltInsAndTheirSteps) {
    WizardWindow w;
    w.frames();
    for (const char* name : {"Prepare for Distribution", "Optimize Scanned Documents", "Add Page Numbers",
                             "Mark as Confidential", "Sanitize Documents"})
        EXPECT_NE(w.node(name), nullptr) << name;
    EXPECT_EQ(w.wizard.selected_action, "Prepare for Distribution");
    EXPECT_EQ(w.node("Edit\u2026"), nullptr);
    EXPECT_EQ(w.node("Delete"), nullptr);
    ASSERT_TRUE(w.click("Optimize Scanned Documents"));
    EXPECT_EQ(w.wizard.selected_action, "Optimize Scanned Documents");
    EXPECT_NE(w.node("2. Reduce file size"), nullptr);
    ASSERT_TRUE(w.click("Start"));
    EXPECT_TRUE(w.closed);
}

TEST(ActionWizardView, EditorSavesANewAction) {
    WizardWindow w;
    ASSERT_TRUE(w.click("New Action\u2026"));
    ASSERT_TRUE(w.wizard.action_editor);
    ASSERT_NE(w.node("action-name"), nullptr);
    EXPECT_NE(w.node("Add the steps this action runs, in order."), nullptr);
    ASSERT_NE(w.node("Save"), nullptr);
    EXPECT_FALSE(w.node("Save")->enabled);
    w.wizard.action_editor->action.name = "Mark as Confidential";
    w.frames();
    EXPECT_NE(w.node("An action with this name already exists."), nullptr);
    w.wizard.action_editor->action.name = "Draft";
    w.wizard.add_step_choice = 6;
    ASSERT_TRUE(w.click("Add Step"));
    ASSERT_NE(w.node("step-text-1"), nullptr) << "the watermark step has a text field";
    *w.wizard.action_editor->action.steps[0].text_mut() = "DRAFT";
    EXPECT_TRUE(w.node("Save")->enabled);
    ASSERT_TRUE(w.click("Save"));
    EXPECT_FALSE(w.wizard.action_editor);
    ASSERT_EQ(w.user.size(), 1u);
    EXPECT_EQ(w.user[0].steps, (std::vector<ActionStep>{ActionStep(AddWatermark, "DRAFT")}));
    EXPECT_NE(w.node("Edit\u2026"), nullptr) << "the saved action is selected";
    EXPECT_FALSE(w.closed) << "the editor never closes the dialog";
}

}  // namespace
}  // namespace zantorel::gui::actions

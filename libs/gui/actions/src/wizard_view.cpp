#include <algorithm>
#include <cfloat>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/engine/action_runs.hpp"
#include "zantorel/gui/actions/wizard.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::actions {

namespace {

// The dialog is at least this wide.
constexpr float kDialogWidth = 620;
constexpr float kListColumnWidth = 220, kListWidth = 208, kListHeight = 260;
constexpr float kNameFieldWidth = 320, kStepFieldWidth = 220, kAddStepWidth = 240;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

Color32 text_colour(Context& ctx) { return colour(palette_or_light(ctx), Swatch::Text); }
Color32 secondary_colour(Context& ctx) { return colour(palette_or_light(ctx), Swatch::TextSecondary); }
// The fill of the cards in dialogs.
Color32 card_colour(Context& ctx) { return colour(palette_or_light(ctx), Swatch::Hover); }

void heading(Context& ctx, std::string_view text, float size) {
    painted_label(ctx, text, semibold_font(size), text_colour(ctx));
}

void secondary_line(Context& ctx, std::string_view text) {
    wrapped_label(text, secondary_colour(ctx));
    report_last_item(ctx, WidgetRole::Label, text);
}

// A frame with an inner margin on every side, corner radius 6, filled with the card
// colour, at least `min_width` wide; its body is drawn inside.
template <class Body>
void card_frame(Context& ctx, std::string_view id, float margin, float min_width, Body&& body) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::PushID(std::string(id).c_str());
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(min_width, margin));
    ImGui::Indent(margin);
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ImGui::Unindent(margin);
    ImGui::Dummy(ImVec2(std::max(0.0f, ImGui::GetItemRectMax().x - start.x), margin));
    ImGui::EndGroup();
    ImGui::PopID();
    const ImVec2 end(std::max(ImGui::GetItemRectMax().x + margin, start.x + min_width), ImGui::GetItemRectMax().y);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(start, end, to_toolkit(card_colour(ctx)), 6);
    list->ChannelsMerge();
}

// A plain toolkit button, described by its label.
bool plain_button(Context& ctx, std::string_view label, bool enabled = true) {
    const std::string shown(label);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(shown.c_str());
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::Button, label);
    return clicked && enabled;
}

// A one-line text field bound to `text`, described under its id.
void line_field(Context& ctx, std::string_view id, std::string& text, float width) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(toolkit_id.c_str(), text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                     resize_string_callback, &text);
    describe_widget(ctx, ImGui::GetItemID(), [&] {
        WidgetDescription d;
        d.role = WidgetRole::TextField;
        d.label = std::string(id);
        d.text = text;
        return d;
    });
}

// Moves the cursor so that items `width` wide end at the row's right edge.
void align_right(float width) {
    const float room = ImGui::GetContentRegionAvail().x;
    if (room > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - width);
}

// --- the list view ---------------------------------------------------------------------------

void action_list(Context& ctx, const ActionWizard& wizard, std::span<const engine::Action> combined,
                 WizardRequests& r) {
    ImGui::BeginGroup();
    const float top = ImGui::GetCursorPosY();
    for (std::size_t i = 0; i < combined.size(); ++i) {
        const engine::Action& action = combined[i];
        const std::string label = shown_name(action);
        const bool selected = wizard.selected_action == action.name;
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(label.c_str(), selected, 0, ImVec2(kListWidth, 0))) r.select = action.name;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, selected);
        ImGui::PopID();
    }
    const float used = ImGui::GetCursorPosY() - top;
    if (used < kListHeight) ImGui::Dummy(ImVec2(kListWidth, kListHeight - used));
    ImGui::EndGroup();
}

void action_list_column(Context& ctx, const ActionWizard& wizard, std::span<const engine::Action> combined,
                        WizardRequests& r) {
    card_frame(ctx, "action-list", 6, kListColumnWidth, [&] { action_list(ctx, wizard, combined, r); });
}

void action_details(Context& ctx, const ActionWizard& wizard, std::span<const engine::Action> combined) {
    const engine::Action* action = wizard.selected_action ? find_action(combined, *wizard.selected_action) : nullptr;
    if (!action) return;
    ImGui::BeginGroup();
    heading(ctx, shown_name(*action), 15);
    if (!action->description.empty()) secondary_line(ctx, shown_description(*action));
    vertical_space(6);
    heading(ctx, tr_text("Steps"), 13);
    for (std::size_t i = 0; i < action->steps.size(); ++i) toolkit_label(ctx, step_line(i + 1, action->steps[i]));
    ImGui::EndGroup();
}

void wizard_columns(Context& ctx, const ActionWizard& wizard, std::span<const engine::Action> combined,
                    WizardRequests& r) {
    action_list_column(ctx, wizard, combined, r);
    ImGui::SameLine(0, 12);
    action_details(ctx, wizard, combined);
}

void run_buttons(Context& ctx, WizardRequests& r) {
    const std::string start = std::string(i18n::tr_ctx("action wizard", "Start")), close = tr_text("Close");
    ImGui::SameLine();
    align_right(action_button_width(ctx, close) + ImGui::GetStyle().ItemSpacing.x + action_button_width(ctx, start));
    if (action_button(ctx, close, false).clicked) r.close = true;
    ImGui::SameLine();
    if (action_button(ctx, start, true).clicked) r.start = true;
}

void action_list_buttons(Context& ctx, const ActionWizard& wizard, std::span<const engine::Action> user,
                         WizardRequests& r) {
    if (plain_button(ctx, tr_text("New Action\u2026"))) r.new_action = true;
    if (wizard.selected_action && user_action_index(user, *wizard.selected_action)) {
        ImGui::SameLine();
        if (plain_button(ctx, tr_text("Edit\u2026"))) r.edit = true;
        ImGui::SameLine();
        if (plain_button(ctx, tr_text("Delete"))) r.remove = true;
    }
    run_buttons(ctx, r);
}

void list_view(Context& ctx, ActionWizard& wizard, std::span<const engine::Action> user, WizardRequests& r) {
    heading(ctx, tr_text("Action Wizard"), 18);
    vertical_space(8);
    const std::vector<engine::Action> combined = combined_actions(user);
    repair_selection(wizard, combined);
    wizard_columns(ctx, wizard, combined, r);
    vertical_space(10);
    action_list_buttons(ctx, wizard, user, r);
}

// --- the editor view -------------------------------------------------------------------------

void action_name_grid(Context& ctx, ActionEditor& editor) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
    if (ImGui::BeginTable("action-edit", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        toolkit_label(ctx, tr_text("Action name:"));
        ImGui::TableNextColumn();
        line_field(ctx, "action-name", editor.action.name, kNameFieldWidth);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        toolkit_label(ctx, tr_text("Description:"));
        ImGui::TableNextColumn();
        line_field(ctx, "action-description", editor.action.description, kNameFieldWidth);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void step_row(Context& ctx, std::size_t index, engine::ActionStep& step, WizardRequests& r) {
    ImGui::PushID(static_cast<int>(index));
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, std::to_string(index + 1) + ". " + tr_text(engine::step_kind_label(step.kind())));
    if (std::string* text = step.text_mut()) {
        ImGui::SameLine();
        line_field(ctx, "step-text-" + std::to_string(index + 1), *text, kStepFieldWidth);
    }
    const std::string remove = tr_text("Remove");
    ImGui::SameLine();
    align_right(ImGui::CalcTextSize(remove.c_str()).x + ImGui::GetStyle().FramePadding.x * 2);
    if (plain_button(ctx, remove)) r.remove_step = index;
    ImGui::PopID();
}

void action_steps_frame(Context& ctx, ActionEditor& editor, WizardRequests& r) {
    const float width = ImGui::GetContentRegionAvail().x;
    card_frame(ctx, "action-steps", 8, width, [&] {
        ImGui::PushItemWidth(width - 16);
        if (editor.action.steps.empty()) secondary_line(ctx, tr_text("Add the steps this action runs, in order."));
        for (std::size_t i = 0; i < editor.action.steps.size(); ++i) step_row(ctx, i, editor.action.steps[i], r);
        ImGui::PopItemWidth();
    });
}

void add_step_row(Context& ctx, const ActionWizard& wizard, WizardRequests& r) {
    const std::vector<engine::ActionStep> steps = engine::default_action_steps();
    std::vector<std::string> entries;
    for (const engine::ActionStep& step : steps) entries.push_back(tr_text(engine::step_kind_label(step.kind())));
    const std::size_t current = std::min(wizard.add_step_choice, steps.size() - 1);
    // The popup holds all twelve steps without scrolling.
    const float rows = ImGui::GetTextLineHeightWithSpacing() * static_cast<float>(steps.size());
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, rows + ImGui::GetStyle().WindowPadding.y * 2));
    if (auto picked = text_combo(ctx, "action-add-step", entries[current], entries, current, kAddStepWidth))
        r.choose_step = *picked;
    ImGui::SameLine();
    if (plain_button(ctx, tr_text("Add Step"))) r.add_step = true;
}

void editor_footer(Context& ctx, bool saveable, WizardRequests& r) {
    const std::string save = tr_text("Save"), cancel = tr_text("Cancel");
    align_right(action_button_width(ctx, cancel) + ImGui::GetStyle().ItemSpacing.x + action_button_width(ctx, save));
    if (action_button(ctx, cancel, false).clicked) r.cancel = true;
    ImGui::SameLine();
    if (action_button(ctx, save, true, saveable).clicked && saveable) r.save = true;
}

void editor_view(Context& ctx, ActionWizard& wizard, std::span<const engine::Action> user, WizardRequests& r) {
    ActionEditor& editor = *wizard.action_editor;
    heading(ctx, tr_text(editor.old_name ? "Edit Action" : "New Action"), 18);
    vertical_space(8);
    action_name_grid(ctx, editor);
    vertical_space(6);
    heading(ctx, tr_text("Steps"), 13);
    action_steps_frame(ctx, editor, r);
    add_step_row(ctx, wizard, r);
    vertical_space(10);
    if (is_duplicate_name(editor, user)) secondary_line(ctx, tr_text("An action with this name already exists."));
    editor_footer(ctx, can_save(editor, user), r);
}

}  // namespace

WizardRequests action_wizard(Context& ctx, ActionWizard& wizard, std::span<const engine::Action> user) {
    WizardRequests r;
    ImGui::Dummy(ImVec2(kDialogWidth, 0));
    if (wizard.action_editor)
        editor_view(ctx, wizard, user, r);
    else
        list_view(ctx, wizard, user, r);
    return r;
}

}  // namespace zantorel::gui::actions

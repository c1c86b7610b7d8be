// The drawn rows of the signing, redaction, compare and export pieces.
#include <algorithm>
#include <string>
#include <variant>

#include <imgui.h>

#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/dialogs/signing_pieces.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::dialogs {

namespace {

// A selectable option of a choice row, greyed and not clickable while disabled.
bool graphic_option(Context& ctx, std::string_view text, bool selected, bool enabled) {
    const std::string shown(text);
    const ImVec2 size(ImGui::CalcTextSize(shown.c_str()).x + 12, ImGui::GetFrameHeight());
    const bool clicked = ImGui::Selectable(shown.c_str(), selected,
                                           enabled ? ImGuiSelectableFlags_None : ImGuiSelectableFlags_Disabled, size);
    report_widget(ctx, last_item_response(enabled), WidgetRole::SelectableLabel, text, selected);
    return clicked && enabled;
}

}  // namespace

void fill_sign_graphic_option(Context& ctx, SigningGraphicState& state) {
    const bool selected = std::holds_alternative<FillSignGraphic>(state.graphic);
    if (graphic_option(ctx, i18n::tr("Fill & Sign signature"), selected, state.fill_sign_saved))
        choose_fill_sign_graphic(state);
}

void image_graphic_option(Context& ctx, SigningGraphicState& state) {
    const bool selected = std::holds_alternative<ImageGraphic>(state.graphic);
    if (graphic_option(ctx, i18n::tr("Image"), selected, state.chosen_image.has_value())) choose_image_graphic(state);
}

void sign_cancel_buttons(Context& ctx, SigningGraphicState& state) {
    const std::string sign(i18n::tr("Sign")), cancel(i18n::tr("Cancel"));
    const ImGuiStyle& style = ImGui::GetStyle();
    // An action button is its label and 26 points wide.
    const auto button_width = [](const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x + 26; };
    // Laid out from the right edge leftwards: Sign last in the row, Cancel before it.
    const float right = ImGui::GetContentRegionMax().x;
    const float start = right - button_width(sign) - style.ItemSpacing.x - button_width(cancel);
    ImGui::SameLine(std::max(start, ImGui::GetCursorPosX()));
    if (action_button(ctx, cancel, false).clicked) state.cancel_requested = true;
    ImGui::SameLine();
    if (action_button(ctx, sign, true).clicked) state.sign_requested = true;
}

void redaction_no_colour_checkbox(Context& ctx, RedactionFill& fill) {
    bool none = !fill.has_value();
    const std::string text(i18n::tr("No colour"));
    const bool changed = themed_checkbox(ctx, text.c_str(), none);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, text, none);
    if (changed) set_redaction_no_colour(fill, none);
}

void compare_action_buttons(Context& ctx, CompareAction& action) {
    if (action_button(ctx, i18n::tr("Mark as comments"), false).clicked) action = {CompareAction::Kind::MarkAsComments};
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Report…"), false).clicked) action = {CompareAction::Kind::Report};
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Clear"), false).clicked) action = {CompareAction::Kind::Clear};
}

}  // namespace zantorel::gui::dialogs

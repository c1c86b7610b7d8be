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
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::dialogs {

void fill_sign_graphic_option(Context& ctx, settings::SignGraphic& graphic, bool fill_sign_saved) {
    const bool selected = std::holds_alternative<settings::FillSignSignature>(graphic);
    if (radio_button(ctx, i18n::tr("Fill & Sign signature"), selected, fill_sign_saved))
        choose_fill_sign_graphic(graphic, fill_sign_saved);
}

void image_graphic_option(Context& ctx, settings::SignGraphic& graphic,
                          const std::optional<settings::SignatureImage>& chosen_image) {
    const bool selected = std::holds_alternative<settings::SignatureImage>(graphic);
    if (radio_button(ctx, i18n::tr("Image"), selected, chosen_image.has_value()))
        choose_image_graphic(graphic, chosen_image);
}

void sign_cancel_buttons(Context& ctx, SignCancelAnswers& answers, bool sign_enabled) {
    const std::string_view sign = i18n::tr("Sign"), cancel = i18n::tr("Cancel");
    const ImGuiStyle& style = ImGui::GetStyle();
    // Laid out from the right edge leftwards: Sign last in the row, Cancel before it.
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float start = right - action_button_width(ctx, sign) - style.ItemSpacing.x - action_button_width(ctx, cancel);
    ImGui::SameLine(std::max(start, ImGui::GetCursorPosX()));
    if (action_button(ctx, cancel, false).clicked) answers.cancel_requested = true;
    ImGui::SameLine();
    if (action_button(ctx, sign, true, sign_enabled).clicked) answers.sign_requested = true;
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

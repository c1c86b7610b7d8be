#include <algorithm>
#include <string>

#include <imgui.h>

#include "zantorel/gui/dialogs/signing_pieces.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/sign/dialog_pieces.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::sign {

namespace {

void check_box(Context& ctx, std::string_view label, bool& value) {
    const std::string text(label);
    themed_checkbox(ctx, text.c_str(), value);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, text, value);
}

}  // namespace

void signature_graphic_options(Context& ctx, settings::SignGraphic& graphic, bool fill_sign_saved,
                               const std::optional<settings::SignatureImage>& chosen_image, bool& choose_image,
                               bool choose_enabled) {
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, i18n::tr("Graphic"));
    ImGui::SameLine();
    if (radio_button(ctx, i18n::tr("Signer's name"), std::holds_alternative<settings::SignerName>(graphic)))
        graphic = settings::SignerName{};
    ImGui::SameLine();
    dialogs::fill_sign_graphic_option(ctx, graphic, fill_sign_saved);
    ImGui::SameLine();
    dialogs::image_graphic_option(ctx, graphic, chosen_image);
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Choose image\u2026"), false, choose_enabled).clicked) choose_image = true;
}

void signature_text_options(Context& ctx, ::zantorel::sign::AppearanceSwitches& s) {
    check_box(ctx, i18n::tr("Name"), s.show_name);
    ImGui::SameLine();
    check_box(ctx, i18n::tr("Date"), s.show_date);
    ImGui::SameLine();
    check_box(ctx, i18n::tr("Reason"), s.show_reason);
    ImGui::SameLine();
    check_box(ctx, i18n::tr("Location"), s.show_location);
    ImGui::SameLine();
    check_box(ctx, i18n::tr("Distinguished name"), s.show_subject);
    ImGui::SameLine();
    check_box(ctx, i18n::tr("Labels"), s.show_labels);
}

void id_wizard_footer(Context& ctx, bool last_page, bool enabled, bool& confirm, bool& cancel) {
    const std::string_view primary = i18n::tr(last_page ? "Save" : "Continue");
    const std::string_view cancel_text = i18n::tr("Cancel");
    // Laid out from the right edge leftwards.
    const float width = action_button_width(ctx, primary) + ImGui::GetStyle().ItemSpacing.x +
                        action_button_width(ctx, cancel_text);
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    if (action_button(ctx, cancel_text, false).clicked) cancel = true;
    ImGui::SameLine();
    if (action_button(ctx, primary, true, enabled).clicked) confirm = true;
}

}  // namespace zantorel::gui::sign

// The checker result's menu and rule explanation, "Validate all" and the signature
// row's header, drawn.
#include <imgui.h>

#include <cfloat>

#include "zantorel/gui/chrome/context_items.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/panels/row_pieces.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "tools_drawing.hpp"

namespace zantorel::gui::panels {

bool check_result_menu(Context& ctx, const CheckResult& result, std::optional<CheckerRequest>& request,
                       std::optional<std::size_t>& explained_rule) {
    ImGui::SetNextWindowSizeConstraints(ImVec2(170, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (!ImGui::BeginPopupContextItem("check-result-menu")) return false;
    for (const CheckMenuEntry& entry : check_result_menu_entries(result)) {
        if (entry.separator_before) ImGui::Separator();
        if (chrome::menu_action_entry(ctx, entry.label, entry.enabled))
            choose_check_menu_entry(entry.action, result, request, explained_rule);
    }
    ImGui::EndPopup();
    return true;
}

void rule_explanation(Context& ctx, std::size_t rule, const ThemePalette& palette) {
    const std::expected<std::string, std::string> text = rule_explanation_text(rule);
    const std::string& shown = text ? *text : text.error();
    wrapped_label(ctx, shown, FontId{}, colour(palette, Swatch::TextSecondary));
}

void signatures_empty_state(Context& ctx, const ThemePalette& palette) {
    sized_empty_state(ctx, "signature", "This document has no signatures.", palette, 32, 6);
}

void validate_all_button(Context& ctx, std::optional<SignaturePanelRequest>& request) {
    if (action_button(ctx, i18n::tr("Validate all"), false).clicked)
        request = SignaturePanelRequest{SignaturePanelRequest::ValidateAll{}};
}

bool signature_row_header(Context& ctx, bool expanded, std::string_view icon, Color32 tint, std::string_view title,
                          const ThemePalette& palette) {
    ImGui::PushID("signature-row-header");
    const bool chevron = icon_button(ctx, expanded ? "chevron-down" : "chevron-right", 20, false,
                                     i18n::tr(expanded ? "Collapse" : "Expand"))
                             .clicked;
    ImGui::SameLine();
    icon_image(ctx, icon, 16, tint);
    ImGui::SameLine();
    const FontId font{12.5f, "semibold"};
    const Vec2 size = measure(ctx, font, title);
    const Response r = allocate(ctx, size, Sense::Click, scoped_id("signature-row-title", title));
    report_widget(ctx, r, WidgetRole::Button, title);
    if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour(palette, Swatch::Text), title);
    ImGui::PopID();
    return chevron || r.clicked;
}

}  // namespace zantorel::gui::panels

// "Set Alternate Text": one figure at a time with its preview, its text and its tick.
#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "zantorel/gui/a11y/views.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::a11y {

namespace {

constexpr float kAreaWidth = 380, kAreaHeight = 220;
// The dialog's content is laid out this wide.
constexpr float kDialogWidth = 520;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

std::string caption(const AltTextDialogState& s) {
    const FigureInfo& figure = s.figures[s.index];
    const std::string page = figure.page_index ? i18n::fill_placeholders(i18n::tr(" on page {p}"),
                                                                          {{"p", std::to_string(*figure.page_index + 1)}})
                                               : std::string();
    return i18n::fill_placeholders(i18n::tr("Figure {i} of {n}{page}"), {{"i", std::to_string(s.index + 1)},
                                                                          {"n", std::to_string(s.figures.size())},
                                                                          {"page", page}});
}

void preview_area(Context& ctx, const ThemePalette& p, const std::optional<AltTextPreview>& preview) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const ImVec2 end(start.x + kAreaWidth + 16, start.y + kAreaHeight + 16);
    list->AddRectFilled(start, end, to_toolkit(colour(p, Swatch::Surface)), 6);
    list->AddRect(start, end, to_toolkit(colour(p, Swatch::Separator)), 6);
    const ImVec2 area(start.x + 8, start.y + 8);
    if (preview && preview->width > 0 && preview->height > 0) {
        const float scale =
            std::min({kAreaWidth / preview->width, kAreaHeight / preview->height, 2.0f});
        const float w = preview->width * scale, h = preview->height * scale;
        const ImVec2 min(area.x + (kAreaWidth - w) / 2, area.y + (kAreaHeight - h) / 2);
        list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(preview->texture)), min,
                       ImVec2(min.x + w, min.y + h));
    } else {
        const std::string text = tr_text("No preview");
        const ImVec2 size = ImGui::CalcTextSize(text.c_str());
        ImGui::SetCursorScreenPos(ImVec2(area.x + (kAreaWidth - size.x) / 2, area.y + (kAreaHeight - size.y) / 2));
        painted_label(ctx, text, FontId{13, "proportional"}, colour(p, Swatch::TextMuted));
    }
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(kAreaWidth + 16, kAreaHeight + 16));
}

void text_box(Context& ctx, AltTextDialogState& s) {
    const bool decorative = s.decorative[s.index];
    ImGui::BeginDisabled(decorative);
    toolkit_label(ctx, tr_text("Alternate text"));
    std::string& text = s.texts[s.index];
    const std::string hint = tr_text("Describe the figure");
    ImGui::InputTextMultiline("##alt-text", &text, ImVec2(kAreaWidth, ImGui::GetTextLineHeight() * 3 + 8));
    report_text_field(ctx, last_item_response().id, !decorative, text, hint, false);
    ImGui::EndDisabled();
    bool ticked = decorative;
    const std::string label = tr_text("Decorative figure");
    if (themed_checkbox(ctx, label.c_str(), ticked)) s.decorative[s.index] = ticked;
    report_last_item(ctx, WidgetRole::Checkbox, label, true, ticked);
}

void arrows_and_buttons(Context& ctx, AltTextDialogState& s, AltTextAnswer& answer) {
    if (icon_button(ctx, "chevron-left", 28, false, tr_text("Previous figure"), s.index > 0).clicked && s.index > 0)
        --s.index;
    ImGui::SameLine();
    const bool has_next = s.index + 1 < s.figures.size();
    if (icon_button(ctx, "chevron-right", 28, false, tr_text("Next figure"), has_next).clicked && has_next) ++s.index;
    ImGui::SameLine();
    const std::string save = tr_text("Save & Close"), cancel = tr_text("Cancel");
    const float width = action_button_width(ctx, save) + action_button_width(ctx, cancel) + ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    answer.cancel = action_button(ctx, cancel, false).clicked;
    ImGui::SameLine();
    answer.save = action_button(ctx, save, true).clicked;
}

}  // namespace

AltTextAnswer alt_text_dialog_ui(Context& ctx, AltTextDialogState& state, std::optional<AltTextPreview> preview) {
    const ThemePalette p = palette_or_light(ctx);
    AltTextAnswer answer;
    ImGui::Dummy(ImVec2(kDialogWidth, 0));
    painted_label(ctx, tr_text("Set Alternate Text"), semibold_font(18), colour(p, Swatch::Text));
    vertical_space(8);
    if (state.figures.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextSecondary)));
        toolkit_label(ctx, tr_text("This document has no tagged figures."));
        ImGui::PopStyleColor();
        const std::string close = tr_text("Close");
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(),
                                      ImGui::GetWindowContentRegionMax().x - action_button_width(ctx, close)));
        answer.cancel = action_button(ctx, close, true).clicked;
        return answer;
    }
    state.index = std::min(state.index, state.figures.size() - 1);
    state.texts.resize(state.figures.size());
    state.decorative.resize(state.figures.size(), false);
    ImGui::PushID("alt-text");
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextSecondary)));
    toolkit_label(ctx, caption(state));
    ImGui::PopStyleColor();
    vertical_space(6);
    preview_area(ctx, p, preview);
    vertical_space(8);
    ImGui::PushID(static_cast<int>(state.index));
    text_box(ctx, state);
    ImGui::PopID();
    vertical_space(10);
    arrows_and_buttons(ctx, state, answer);
    ImGui::PopID();
    return answer;
}

}  // namespace zantorel::gui::a11y

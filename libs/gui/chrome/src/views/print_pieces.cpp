// The print dialog's pieces, drawn with the toolkit.
#include <imgui.h>

#include "zantorel/gui/chrome/print_pieces.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::chrome {

namespace {

void check(Context& ctx, std::string_view label, bool& value) {
    const std::string shown(i18n::tr(label));
    themed_checkbox(ctx, shown.c_str(), value);
    report_last_item(ctx, WidgetRole::Checkbox, shown, true, value);
}

bool button(Context& ctx, std::string_view label, bool enabled) {
    const std::string shown(i18n::tr(label));
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(shown.c_str());
    ImGui::EndDisabled();
    report_last_item(ctx, WidgetRole::Button, shown, enabled);
    return clicked && enabled;
}

}  // namespace

void print_copies_row(Context& ctx, std::uint32_t& copies, bool& collate, bool& grayscale) {
    const float start = ImGui::GetCursorPosX();
    std::int64_t value = copies;
    const std::int64_t min = kMinCopies, max = kMaxCopies;
    ImGui::SetNextItemWidth(70);
    ImGui::DragScalar("##copies", ImGuiDataType_S64, &value, 0.25f, &min, &max, "%lld", ImGuiSliderFlags_AlwaysClamp);
    copies = clamp_copies(value);
    report_last_item(ctx, WidgetRole::Slider, "copies", true, std::nullopt, static_cast<double>(copies));
    follow_on_row(choice_width(i18n::tr("Collate")), start);
    check(ctx, "Collate", collate);
    follow_on_row(choice_width(i18n::tr("Print in grayscale")), start);
    check(ctx, "Print in grayscale", grayscale);
}

void printer_properties_buttons(Context& ctx, bool& panel_open, std::map<std::string, std::string>& overrides) {
    if (button(ctx, "Done", true)) panel_open = false;
    ImGui::SameLine();
    if (button(ctx, "Reset to printer defaults", !overrides.empty())) overrides.clear();
}

void pdf_page_row(Context& ctx, MatchPageFields fields, std::span<const content::Size> page_sizes,
                  std::size_t reference_page, Unit unit) {
    if (reference_page >= page_sizes.size()) return;
    const content::Size size = page_sizes[reference_page];
    toolkit_label(ctx, i18n::fill_placeholders(i18n::tr("PDF page: {size}"),
                                               {{"size", page_size_text(size.width, size.height, unit)}}));
    ImGui::SameLine();
    if (button(ctx, "Match page at 100%", paper_for_page_size(size.width, size.height).has_value()))
        match_page(fields, size.width, size.height);
}

void sizing_mode_selector(Context& ctx, SizingMode& mode, std::size_t& sheet) {
    constexpr std::pair<SizingMode, std::string_view> kModes[] = {
        {SizingMode::Size, i18n::tr_noop("Size")}, {SizingMode::Poster, i18n::tr_noop("Poster")}, {SizingMode::Multiple, i18n::tr_noop("Multiple")},
        {SizingMode::Booklet, i18n::tr_noop("Booklet")}};
    bool first = true;
    for (const auto& [value, label] : kModes) {
        if (!first) ImGui::SameLine(0, 0);
        first = false;
        if (selectable_tab(ctx, i18n::tr(label), mode == value).clicked) {
            mode = value;
            sheet = 0;
        }
    }
}

void size_mode_scaling(Context& ctx, ScalingChoice& scaling) {
    constexpr std::pair<ScalingChoice, std::string_view> kChoices[] = {
        {ScalingChoice::Fit, i18n::tr_noop("Fit")}, {ScalingChoice::ActualSize, i18n::tr_noop("Actual size")},
        {ScalingChoice::ShrinkOversized, i18n::tr_noop("Shrink oversized pages")}};
    for (const auto& [value, label] : kChoices)
        if (radio_button(ctx, i18n::tr(label), scaling == value)) scaling = value;
}

void custom_scale_row(Context& ctx, ScalingChoice& scaling, double& custom_scale) {
    if (radio_button(ctx, i18n::tr("Custom scale:"), scaling == ScalingChoice::Custom)) scaling = ScalingChoice::Custom;
    ImGui::SameLine();
    const bool enabled = scaling == ScalingChoice::Custom;
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(90);
    const std::string format = "%.0f" + std::string(" %%");
    ImGui::DragScalar("##custom-scale", ImGuiDataType_Double, &custom_scale, 1.0f, &kMinCustomScale, &kMaxCustomScale,
                      format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    custom_scale = clamp_custom_scale(custom_scale);
    report_last_item(ctx, WidgetRole::Slider, "custom-scale", enabled, std::nullopt, custom_scale);
}

}  // namespace zantorel::gui::chrome

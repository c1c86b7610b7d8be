#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/page_range.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui {

namespace {

void row_label(Context& ctx, std::string_view shown) {
    const std::string text(shown);
    ctx.note_text(text);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.c_str());
    Response r = last_item_response(true);
    r.id = ImGui::GetID(text.c_str());  // a text has no id of its own
    report_widget(ctx, r, WidgetRole::Label, text);
}

bool radio(Context& ctx, std::string_view shown, bool active) {
    const std::string text(shown);
    ctx.note_text(text);
    const bool clicked = themed_radio(ctx, text.c_str(), active);
    report_widget(ctx, last_item_response(true), WidgetRole::RadioButton, text, active);
    return clicked;
}

void page_drag(Context& ctx, const char* id, std::uint64_t& value, std::uint64_t max, bool enabled) {
    const std::uint64_t min = 1;
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(70);
    ImGui::DragScalar(id, ImGuiDataType_U64, &value, 0.25f, &min, &max, "%llu", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::Slider, id + 2, std::nullopt, static_cast<double>(value));
}

}  // namespace

void page_range_row(Context& ctx, PageRangeChoice& choice, std::uint64_t page_count) {
    const std::uint64_t max = std::max<std::uint64_t>(page_count, 1);
    if (radio(ctx, i18n::tr("All pages"), choice.all_pages)) choice.all_pages = true;
    ImGui::SameLine();
    if (radio(ctx, i18n::tr("Pages from"), !choice.all_pages)) choice.all_pages = false;
    ImGui::SameLine();
    page_drag(ctx, "##mark-from", choice.from, max, !choice.all_pages);
    ImGui::SameLine();
    row_label(ctx, i18n::tr("to"));
    ImGui::SameLine();
    page_drag(ctx, "##mark-to", choice.to, max, !choice.all_pages);
    ImGui::SameLine();
    row_label(ctx, i18n::tr("Subset"));
    ImGui::SameLine();
    const std::string shown(i18n::tr(page_subset_label(choice.subset)));
    ImGui::SetNextItemWidth(170);
    if (ImGui::BeginCombo("##mark-subset", shown.c_str())) {
        for (PageSubset subset : kPageSubsets) {
            const std::string text(i18n::tr(page_subset_label(subset)));
            if (ImGui::Selectable(text.c_str(), subset == choice.subset)) choice.subset = subset;
            report_widget(ctx, last_item_response(true), WidgetRole::SelectableLabel, text, subset == choice.subset);
        }
        ImGui::EndCombo();
    } else {
        report_widget(ctx, last_item_response(true), WidgetRole::ComboBox, "mark-subset");
    }
}

}  // namespace zantorel::gui

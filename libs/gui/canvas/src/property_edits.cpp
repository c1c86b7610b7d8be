#include "zantorel/gui/canvas/property_edits.hpp"

#include <algorithm>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::tr;

constexpr float kGridMinColumnWidth = 140;
constexpr float kGridColumnGap = 18;
constexpr float kGridRowGap = 8;

std::string_view page_label(FieldPropertiesPage page) noexcept {
    switch (page) {
        case FieldPropertiesPage::General: return "General";
        case FieldPropertiesPage::Appearance: return "Appearance";
        case FieldPropertiesPage::Options: return "Options";
    }
    return "General";
}

}  // namespace

std::string_view tag_property_label(engine::TagProperty property) noexcept {
    switch (property) {
        case engine::TagProperty::TagType: return "Tag type";
        case engine::TagProperty::Title: return "Title";
        case engine::TagProperty::ActualText: return "Actual text";
        case engine::TagProperty::AlternateText: return "Alternate text";
        case engine::TagProperty::Language: return "Language";
    }
    return "Tag type";
}

void push_tag_property_edit(std::vector<engine::Edit>& edits, const StructureTag& tag, engine::TagProperty property,
                            const std::optional<std::string>& old_value, std::string_view new_text) {
    std::optional<std::string> new_value;
    if (!new_text.empty()) new_value = std::string(new_text);
    if (new_value == old_value) return;
    edits.emplace_back(engine::edits::SetTagProperties{tag.id, property, std::move(new_value)});
}

std::optional<engine::Edit> tag_form_edit(std::vector<engine::Edit> edits) {
    if (edits.empty()) return std::nullopt;
    if (edits.size() == 1) return std::move(edits.front());
    return engine::Edit(engine::edits::Batch{"Change tag properties", std::move(edits)});
}

Response properties_grid(Context&, const std::function<void()>& body) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(kGridColumnGap / 2, kGridRowGap / 2));
    const bool open = ImGui::BeginTable("props", 2, ImGuiTableFlags_SizingFixedFit);
    Response response;
    if (open) {
        ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed, kGridMinColumnWidth);
        ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch, kGridMinColumnWidth);
        body();
        ImGui::EndTable();
        response = last_item_response();
    }
    ImGui::PopStyleVar();
    return response;
}

std::vector<FieldPropertiesPage> field_properties_pages(FieldOptionsFlags flags) {
    std::vector<FieldPropertiesPage> pages = {FieldPropertiesPage::General, FieldPropertiesPage::Appearance};
    if (flags.any()) pages.push_back(FieldPropertiesPage::Options);
    return pages;
}

void field_properties_tabs(Context& ui, std::uint8_t& page, FieldOptionsFlags flags) {
    bool first = true;
    for (const FieldPropertiesPage entry : field_properties_pages(flags)) {
        if (!first) ImGui::SameLine();
        first = false;
        const std::string label(tr(page_label(entry)));
        const bool selected = page == static_cast<std::uint8_t>(entry);
        const ImVec2 size(ImGui::CalcTextSize(label.c_str()).x, 0);
        if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_None, size))
            page = static_cast<std::uint8_t>(entry);
        report_widget(ui, last_item_response(), WidgetRole::SelectableLabel, label, selected);
    }
}

}  // namespace zantorel::gui::canvas

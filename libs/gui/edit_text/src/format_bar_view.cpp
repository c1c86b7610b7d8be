#include "zantorel/gui/edit_text/format_bar.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include <imgui.h>

#include "zantorel/gui/content/views.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::edit_text {

namespace {

constexpr std::array<double, 4> kLineSpacings{1, 1.15, 1.5, 2};

void underline_and_line_spacing(Context& ui, edits::ParagraphEdit& s) {
    ImGui::BeginGroup();
    if (icon_button(ui, "underline", 26, s.underline, i18n::tr("Underline")).clicked) s.underline = !s.underline;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110);
    const std::string shown = line_spacing_text(s.line_spacing);
    if (ImGui::BeginCombo("##line-spacing", shown.c_str())) {
        for (double value : kLineSpacings) {
            const std::string entry = line_spacing_text(value);
            if (ImGui::Selectable(entry.c_str(), s.line_spacing == value)) s.line_spacing = value;
        }
        ImGui::EndCombo();
    }
    ImGui::EndGroup();
}

void number_row(const char* label, const char* id, double& value, float speed, double low, double high,
                const char* format) {
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(90);
    ImGui::DragScalar(id, ImGuiDataType_Double, &value, speed, &low, &high, format, ImGuiSliderFlags_AlwaysClamp);
    value = std::clamp(value, low, high);
    ImGui::EndGroup();
}

// The page's own face the save keeps while no font, family or weight is chosen: the
// paragraph's first run's font as the page's font list names it; empty otherwise.
std::string kept_source_face(const edits::ParagraphEdit& s, const DocumentFontChoices& fonts) {
    const bool face_kept = !s.font_resource && s.style.family == s.initial_style.family &&
                           s.style.bold == s.initial_style.bold && s.style.italic == s.initial_style.italic;
    if (!face_kept || !s.snapshot || s.snapshot->paragraph.runs.empty()) return {};
    const std::size_t first = s.snapshot->paragraph.runs.front();
    if (first >= s.snapshot->runs.size()) return {};
    const std::string& resource = s.snapshot->runs[first].resource;
    const auto entry = std::ranges::find(fonts.page_fonts, resource, &PageFontEntry::resource);
    return entry == fonts.page_fonts.end() ? std::string() : entry->display;
}

}  // namespace

std::string line_spacing_text(double spacing) {
    if (spacing == 0) return std::string(i18n::tr("Line spacing"));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f\u00d7", spacing);
    return text;
}

double clamped_character_spacing(double points) { return std::clamp(points, -5.0, 50.0); }
double clamped_horizontal_scale(double percent) { return std::clamp(percent, 10.0, 400.0); }

bool spacing_rows(Context& ui, edits::ParagraphEdit& s) {
    const double line = s.line_spacing, character = s.character_spacing, scale = s.horizontal_scale;
    const bool underline = s.underline;
    ImGui::PushID("spacing-rows");
    underline_and_line_spacing(ui, s);
    const std::string character_label(i18n::tr("Character spacing pt"));
    number_row(character_label.c_str(), "##character-spacing", s.character_spacing, 0.1f, -5, 50, "%.1f pt");
    const std::string scale_label(i18n::tr("Horizontal scale %"));
    number_row(scale_label.c_str(), "##horizontal-scale", s.horizontal_scale, 1, 10, 400, "%.0f %%");
    ImGui::PopID();
    return !(line == s.line_spacing) || !(character == s.character_spacing) || !(scale == s.horizontal_scale) ||
           underline != s.underline;
}

FormatBarAnswer paragraph_format_bar(Context& ui, const ThemePalette& palette, edits::ParagraphEdit& s,
                                     const DocumentFontChoices& fonts) {
    FormatBarAnswer answer;
    ImGui::PushID("document-fonts");
    ImGui::SetNextItemWidth(-1);
    page_font_list(ui, answer.changed, s.font_resource, fonts.page_fonts);
    // A choice from a list or a button gives the keyboard back to the paragraph, so that
    // typing and Escape go on there; a colour is left to its picker.
    bool chosen = answer.changed;
    answer.load_font = action_button(ui, i18n::tr("Load font\u2026"), false).clicked;
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    answer.installed_font = installed_font_list(ui, fonts.installed);
    ImGui::PopID();
    if (const std::optional<engine::AddedText> styled = content_ui::text_format_panel(ui, palette, s.style, kept_source_face(s, fonts))) {
        engine::AddedText recoloured = s.style;
        recoloured.color = styled->color;
        chosen = chosen || !(recoloured == *styled);
        s.style = *styled;
        answer.changed = true;
    }
    if (chosen) s.focus_request = true;
    answer.changed = spacing_rows(ui, s) || answer.changed;
    return answer;
}

}  // namespace zantorel::gui::edit_text

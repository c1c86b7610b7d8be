// The PDF/A dialog's body.
#include <algorithm>

#include <imgui.h>

#include "zantorel/gui/dialogs/pdfa.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::dialogs {

namespace {

constexpr float kDialogWidth = 520;
constexpr float kReportMaxHeight = 260;
constexpr float kReportMinHeight = 120;
const FontId kSmallText{11, "proportional"};

// A label wrapping at the box's edge, reported like any other label.
void wrapped_line(Context& ctx, std::string_view text, Color32 colour) {
    wrapped_label(text, colour);
    Response r = last_item_response();
    r.id = ImGui::GetID(text.data(), text.data() + text.size());  // a text has no id of its own
    report_widget(ctx, r, WidgetRole::Label, text);
}

void text_line(Context& ctx, std::string_view text, Color32 colour) {
    painted_label(ctx, text, FontId{}, colour);
}

void declared_section(Context& ctx, const ThemePalette& palette, const preflight::ConformanceClaims& claims) {
    text_line(ctx, i18n::fill_placeholders(i18n::tr("Declared conformance: {shown}"), {{"shown", declared_conformance(claims)}}),
              colour(palette, Swatch::Text));
    if (!claims.output_intents.empty()) {
        std::string list;
        for (const std::string& intent : claims.output_intents) list += (list.empty() ? "" : ", ") + intent;
        text_line(ctx, i18n::fill_placeholders(i18n::tr("Output intent: {list}"), {{"list", list}}),
                  colour(palette, Swatch::TextSecondary));
    }
}

bool level_row(Context& ctx, engine::PdfaLevel& level) {
    toolkit_label(ctx, i18n::tr("Conformance level:"));
    ImGui::SameLine();
    const std::vector<std::string> names{std::string(engine::pdfa_level_name(engine::PdfaLevel::A2b)),
                                         std::string(engine::pdfa_level_name(engine::PdfaLevel::A3b))};
    const std::size_t current = level == engine::PdfaLevel::A3b ? 1 : 0;
    const std::optional<std::size_t> picked = text_combo(ctx, "pdfa-level", names[current], names, current, 160);
    if (!picked || *picked == current) return false;
    level = *picked == 1 ? engine::PdfaLevel::A3b : engine::PdfaLevel::A2b;
    return true;
}

void report_lines(Context& ctx, const ThemePalette& palette, const PdfaReport& report, engine::PdfaLevel level) {
    if (!report) {
        wrapped_line(ctx, i18n::tr("Verify to see what the document needs."), colour(palette, Swatch::TextSecondary));
        return;
    }
    if (report->empty()) {
        wrapped_line(ctx,
                     i18n::fill_placeholders(i18n::tr("No problems found: the document conforms to {level}."),
                                             {{"level", engine::pdfa_level_name(level)}}),
                     colour(palette, Swatch::Text));
        return;
    }
    for (const preflight::PdfaFinding& finding : *report) {
        wrapped_line(ctx, finding_message_line(finding), colour(palette, Swatch::Text));
        painted_label(ctx, finding_clause_line(finding), kSmallText, colour(palette, Swatch::TextSecondary));
    }
}

// The card-coloured box with the report, as tall as the report (at least 120 points) up to
// 260 points, scrolled past that. The report's height is the one it had in the frame
// before: a box that took the room left in the card would grow the card frame by frame.
void report_box(Context& ctx, const ThemePalette& palette, const PdfaReport& report, engine::PdfaLevel level) {
    constexpr float kPadding = 8;
    ImGuiStorage* kept = ImGui::GetStateStorage();
    const ImGuiID report_height = ImGui::GetID("pdfa-report-height");
    const float height = std::min(kept->GetFloat(report_height, kReportMinHeight) + 2 * kPadding, kReportMaxHeight);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, to_toolkit(colour(palette, Swatch::Surface)));
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit(colour(palette, Swatch::Separator)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kPadding, kPadding));
    ImGui::BeginChild("pdfa-report", ImVec2(kDialogWidth, height), true, ImGuiWindowFlags_AlwaysUseWindowPadding);
    const float top = ImGui::GetCursorPosY();
    report_lines(ctx, palette, report, level);
    const float lines = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y - top;
    if (lines < kReportMinHeight) ImGui::Dummy(ImVec2(1, kReportMinHeight - lines - ImGui::GetStyle().ItemSpacing.y));
    kept->SetFloat(report_height, std::max(lines, kReportMinHeight));
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(2);
}

}  // namespace

PdfaDialogAnswer pdfa_dialog_ui(Context& ctx, const ThemePalette& palette, engine::PdfaLevel& level,
                                const preflight::ConformanceClaims& claims, const PdfaReport& report, bool busy) {
    PdfaDialogAnswer answer;
    ImGui::Dummy(ImVec2(kDialogWidth, 0));
    painted_label(ctx, "PDF/A", semibold_font(18), colour(palette, Swatch::Text));
    vertical_space(6);
    declared_section(ctx, palette, claims);
    vertical_space(6);
    answer.level_changed = level_row(ctx, level);
    vertical_space(6);
    report_box(ctx, palette, report, level);
    vertical_space(10);

    const std::string save = std::string(i18n::tr("Save as PDF/A")), verify = std::string(i18n::tr("Verify")),
                      close = std::string(i18n::tr("Close"));
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float width = action_button_width(ctx, close) + action_button_width(ctx, verify) +
                        action_button_width(ctx, save) + 2 * spacing;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    answer.close = action_button(ctx, close, false).clicked;
    ImGui::SameLine();
    answer.verify = action_button(ctx, verify, false, !busy).clicked;
    ImGui::SameLine();
    answer.save_as_pdfa = action_button(ctx, save, true, !busy).clicked;
    return answer;
}

}  // namespace zantorel::gui::dialogs

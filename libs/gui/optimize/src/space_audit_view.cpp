#include <algorithm>
#include <string>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/optimize/dialogs.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::optimize {

namespace {

constexpr float kDialogWidth = 440;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

// Moves the cursor so that an item `width` wide ends at the cell's right edge.
void align_right(float width) {
    const float room = ImGui::GetContentRegionAvail().x;
    if (room > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - width);
}

// A number at the cell's right edge, plain or strong.
void number_cell(Context& ctx, const std::string& text, bool strong) {
    ImGui::TableNextColumn();
    const FontId font = strong ? semibold_font(13) : FontId{};
    align_right(measure(ctx, font, text).x);
    painted_label(ctx, text, font, colour(palette_or_light(ctx), Swatch::Text));
}

void header_cell(Context& ctx, std::string_view english) {
    ImGui::TableNextColumn();
    painted_label(ctx, tr_text(english), FontId{}, colour(palette_or_light(ctx), Swatch::TextSecondary));
}

void usage_row(Context& ctx, const SpaceUsage& row) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    painted_label(ctx, tr_text(audit_row_label(row.category)), FontId{}, colour(palette_or_light(ctx), Swatch::Text));
    number_cell(ctx, audit_bytes_text(row.bytes), false);
    number_cell(ctx, audit_percent_text(row.percent), false);
}

void total_row(Context& ctx, std::uint64_t total) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    painted_label(ctx, tr_text("Total"), semibold_font(13), colour(palette_or_light(ctx), Swatch::Text));
    number_cell(ctx, audit_bytes_text(total), true);
    number_cell(ctx, "100.00%", true);
}

}  // namespace

void space_audit_table(Context& ctx, std::span<const SpaceUsage> rows) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12, 2));
    if (ImGui::BeginTable("space-audit", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("description", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("bytes", ImGuiTableColumnFlags_WidthFixed, 100);
        ImGui::TableSetupColumn("percentage", ImGuiTableColumnFlags_WidthFixed, 90);
        ImGui::TableNextRow();
        header_cell(ctx, "Description");
        header_cell(ctx, "Bytes");
        header_cell(ctx, "Percentage");
        for (const SpaceUsage& row : shown_audit_rows(rows)) usage_row(ctx, row);
        total_row(ctx, audit_total(rows));
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

bool space_audit_dialog(Context& ctx, std::span<const SpaceUsage> rows) {
    ImGui::Dummy(ImVec2(kDialogWidth, 0));
    painted_label(ctx, tr_text("Space Audit"), semibold_font(18), colour(palette_or_light(ctx), Swatch::Text));
    vertical_space(8);
    space_audit_table(ctx, rows);
    vertical_space(12);
    const std::string ok = tr_text("OK");
    align_right(action_button_width(ctx, ok));
    return action_button(ctx, ok, true).clicked;
}

}  // namespace zantorel::gui::optimize

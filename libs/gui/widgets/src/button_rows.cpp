#include "zantorel/gui/widgets/button_rows.hpp"

#include <algorithm>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui {

RowClicks dialog_buttons(Context& ctx, std::string_view primary_label) { return button_row(ctx, primary_label, true); }

RowClicks button_row(Context& ctx, std::string_view primary_label, bool primary_enabled, bool with_cancel) {
    RowClicks clicks;
    clicks.primary = action_button(ctx, i18n::tr(primary_label), true, primary_enabled).clicked && primary_enabled;
    if (with_cancel) {
        ImGui::SameLine();
        clicks.cancel = action_button(ctx, i18n::tr("Cancel"), false).clicked;
    }
    return clicks;
}

RowClicks button_row_at_right(Context& ctx, std::string_view primary_label, bool primary_enabled) {
    const std::string_view primary = i18n::tr(primary_label), cancel = i18n::tr("Cancel");
    const float row = action_button_width(ctx, primary) + ImGui::GetStyle().ItemSpacing.x + action_button_width(ctx, cancel);
    const float room = ImGui::GetContentRegionAvail().x;
    if (room > row) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room - row);
    return button_row(ctx, primary_label, primary_enabled);
}

RowClicks button_pair_row(Context& ctx, std::string_view primary_label, std::string_view secondary_label,
                          bool primary_enabled, bool secondary_enabled) {
    RowClicks clicks;
    clicks.primary = action_button(ctx, i18n::tr(primary_label), true, primary_enabled).clicked && primary_enabled;
    ImGui::SameLine();
    clicks.cancel = action_button(ctx, i18n::tr(secondary_label), false, secondary_enabled).clicked && secondary_enabled;
    return clicks;
}

void ocr_start_row(Context& ctx, bool can_start, bool& start, bool& cancel) {
    const RowClicks c = button_pair_row(ctx, "Recognize text", "Cancel", can_start, true);
    if (c.primary) start = true;
    if (c.cancel) cancel = true;
}

void redaction_footer_buttons(Context& ctx, std::uint64_t marks, std::optional<std::string>& pending) {
    const bool any = marks > 0;
    const RowClicks c = button_pair_row(ctx, "Redact all", "Clear all", any, any);
    if (c.primary) pending = "redact.apply";
    if (c.cancel) pending = "redact.clear";
}

void accessibility_start_row(Context& ctx, bool& start, bool& cancel) {
    const RowClicks c = button_pair_row(ctx, "Start Checking", "Cancel", true, true);
    if (c.primary) start = true;
    if (c.cancel) cancel = true;
}

std::optional<std::string_view> dialog_button_row(Context& ctx, std::string_view primary,
                                                  std::span<const std::string_view> further) {
    // Drawn left to right from where the row must begin so that the primary button ends
    // at the right edge: the further buttons in reverse order, then the primary one.
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    float total = action_button_width(ctx, i18n::tr(primary));
    for (std::string_view label : further) total += gap + action_button_width(ctx, i18n::tr(label));
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - total));
    std::optional<std::string_view> clicked;
    for (std::size_t i = further.size(); i-- > 0;) {
        ImGui::PushID(static_cast<int>(i));
        if (action_button(ctx, i18n::tr(further[i]), false).clicked) clicked = further[i];
        ImGui::PopID();
        ImGui::SameLine();
    }
    if (action_button(ctx, i18n::tr(primary), true).clicked) clicked = primary;
    return clicked;
}

void confirm_close_row(Context& ctx, std::string_view primary_label, bool enabled, bool& confirm, bool& close) {
    const RowClicks c = button_row(ctx, primary_label, enabled);
    if (c.primary) confirm = close = true;
    if (c.cancel) close = true;
}

std::string_view print_primary_label(bool printer_chosen) { return printer_chosen ? "Print" : "Save as PDF"; }

bool export_range_has_pages(bool all_pages, std::uint64_t first, std::uint64_t last, std::uint64_t page_count) {
    if (all_pages) return page_count > 0;
    const std::uint64_t from = std::max<std::uint64_t>(first, 1);
    const std::uint64_t to = std::min(last, page_count);
    return from <= to;
}

}  // namespace zantorel::gui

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

void create_row(Context& ctx, bool& create, bool& cancel) {
    const RowClicks c = button_row(ctx, "Create", true);
    create = c.primary;
    cancel = c.cancel;
}

void ok_row(Context& ctx, bool& ok) { ok = button_row(ctx, "OK", true, false).primary; }

void confirm_close_row(Context& ctx, std::string_view primary_label, bool enabled, bool& confirm, bool& close) {
    const RowClicks c = button_row(ctx, primary_label, enabled);
    if (c.primary) confirm = close = true;
    if (c.cancel) close = true;
}

void confirm_cancel_row(Context& ctx, std::string_view primary_label, bool enabled, bool& confirm, bool& cancel) {
    const RowClicks c = button_row(ctx, primary_label, enabled);
    if (c.primary) confirm = true;
    if (c.cancel) cancel = true;
}

std::string_view print_primary_label(bool printer_chosen) { return printer_chosen ? "Print" : "Save as PDF"; }

bool export_range_has_pages(bool all_pages, std::uint64_t first, std::uint64_t last, std::uint64_t page_count) {
    if (all_pages) return page_count > 0;
    const std::uint64_t from = std::max<std::uint64_t>(first, 1);
    const std::uint64_t to = std::min(last, page_count);
    return from <= to;
}

ToolFooterClicks tool_dialog_footer(Context& ctx, ToolFooterKind kind, bool split_valid) {
    ToolFooterClicks out;
    RowClicks c;
    switch (kind) {
        case ToolFooterKind::Split:
            c = button_row(ctx, "Split", split_valid);
            out.split = c.primary;
            break;
        case ToolFooterKind::NumberPages:
        case ToolFooterKind::DocumentPropertiesChanged:
            c = button_row(ctx, "OK", true);
            out.ok = c.primary;
            break;
        case ToolFooterKind::Recovery:
            c = button_row(ctx, "Recover", true, false);
            out.recover = c.primary;
            ImGui::SameLine();
            out.discard = action_button(ctx, i18n::tr("Discard"), false).clicked;
            break;
        case ToolFooterKind::Other:
            c = button_row(ctx, "Close", true, false);
            break;
    }
    out.close = c.primary || c.cancel || out.discard;
    return out;
}

void two_part_footer(const std::function<void()>& first, const std::function<void()>& second) {
    ImGui::BeginGroup();
    if (first) first();
    ImGui::EndGroup();
    ImGui::Dummy(ImVec2(0, 16 - ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginGroup();
    if (second) second();
    ImGui::EndGroup();
}

}  // namespace zantorel::gui

#include "zantorel/gui/stamps/stamps_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/caption_rows.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::stamps {

namespace {

Color32 stamp_colour(annot::StampKind kind, std::uint8_t alpha) {
    const annot::Rgb c = annot::colour(kind);
    const auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v * 255.0, 0.0, 255.0)); };
    return Color32::rgba_unmultiplied(byte(c.r), byte(c.g), byte(c.b), alpha);
}

void centred_text(Context& ctx, ImDrawList* list, const FontId& font, Color32 c, std::string_view text, float cx,
                  float cy, float limit) {
    const std::optional<std::string> shown = elide_to_width(ctx, font, text, limit);
    if (!shown) return;
    const Vec2 extent = measure(ctx, font, *shown);
    paint_text(ctx, list, {cx - extent.x / 2, cy - extent.y / 2}, font, c, *shown);
}

// One built-in stamp: a 38-point row with its preview.
bool stamp_row(Context& ctx, annot::StampKind kind, bool selected) {
    const float width = ImGui::GetContentRegionAvail().x;
    const std::string id = "stamp-" + std::to_string(static_cast<int>(kind));
    const Response r = allocate(ctx, Vec2{width, 38}, Sense::Click, scoped_id(id));
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    ImDrawList* list = ImGui::GetWindowDrawList();
    paint_chrome_fill(ctx, list, progress, r.rect, 6, selected);
    const float left = r.rect.min.x + 8;
    const float top = r.rect.min.y + 5 + progress.press;
    const float height = 28;
    const float w = std::min(r.rect.width() - 16, 200.0f);
    const float right = left + w, bottom = top + height;
    const Color32 c = stamp_colour(kind, 255);
    const FontId label_font = semibold_font(11);
    const std::string_view label = annot::label(kind);
    const annot::StampGroup group = annot::group(kind);
    if (group == annot::StampGroup::SignHere) {
        const ImVec2 points[5] = {{left, top + height / 2}, {left + 0.45f * height, top}, {right, top},
                                  {right, bottom}, {left + 0.45f * height, bottom}};
        list->AddConvexPolyFilled(points, 5, to_toolkit(c));
        centred_text(ctx, list, label_font, Color32::rgb(255, 255, 255), label, (left + right) / 2 + 0.225f * height,
                     (top + bottom) / 2, w - 10);
    } else {
        list->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), to_toolkit(stamp_colour(kind, 26)), 4);
        list->AddRect(ImVec2(left, top), ImVec2(right, bottom), to_toolkit(c), 4, 0, 1.5f);
        const float cy = (top + bottom) / 2 - (group == annot::StampGroup::Dynamic ? 4 : 0);
        centred_text(ctx, list, label_font, c, label, (left + right) / 2, cy, w - 10);
        if (group == annot::StampGroup::Dynamic) {
            list->PushClipRect(ImVec2(left + 2, top + 2), ImVec2(right - 2, bottom - 2), true);
            centred_text(ctx, list, FontId{7.5f}, c, "By name at time, date", (left + right) / 2, bottom - 6, w - 8);
            list->PopClipRect();
        }
    }
    report_widget(ctx, r, WidgetRole::Button, label, selected);
    return r.clicked;
}

void custom_stamps_section(Context& ctx, PaletteSelection selected, std::span<const CustomStamp> custom,
                           PaletteChoice& choice) {
    const ThemePalette p = palette_or_light(ctx);
    hint_text(ctx, "Custom");
    for (const std::string& category : stamp_categories(custom)) {
        painted_label(ctx, category, FontId{12}, colour(p, Swatch::TextMuted));
        for (std::size_t i = 0; i < custom.size(); ++i) {
            if (custom[i].category != category) continue;
            ImGui::PushID(static_cast<int>(i));
            const bool is_selected = selected.custom == i;
            const std::string label = custom[i].name + "##custom-stamp";
            if (ImGui::Selectable(label.c_str(), is_selected, 0, ImVec2(0, 28))) choice.custom = i;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, custom[i].name, is_selected);
            if (ImGui::BeginPopupContextItem("custom-stamp-menu")) {
                const std::string remove(i18n::tr("Delete stamp"));
                if (ImGui::MenuItem(remove.c_str())) choice.delete_custom = i;
                report_widget(ctx, last_item_response(), WidgetRole::Button, remove);
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }
    }
    vertical_space(4);
    const Response create = action_button(ctx, i18n::tr("Create custom stamp\xE2\x80\xA6"), false);
    if (create.hovered && tooltip_due(ctx)) ImGui::SetTooltip("%s", std::string(i18n::tr("From a PDF page or an image")).c_str());
    if (create.clicked) choice.create = true;
}

}  // namespace

PaletteChoice stamp_palette(Context& ctx, PaletteSelection selected, std::span<const CustomStamp> custom) {
    PaletteChoice choice;
    std::optional<annot::StampGroup> group;
    for (annot::StampKind kind : palette_order()) {
        if (group != annot::group(kind)) {
            group = annot::group(kind);
            hint_text(ctx, group_heading(*group));
        }
        if (stamp_row(ctx, kind, selected.stamp == kind)) choice.stamp = kind;
    }
    custom_stamps_section(ctx, selected, custom, choice);
    return choice;
}

StampDialogClicks create_stamp_dialog_card(Context& ctx, PendingStamp& pending, std::span<const std::string> categories) {
    StampDialogClicks clicks;
    clicks.card = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        const ThemePalette p = palette_or_light(ctx);
        painted_label(ctx, i18n::tr("Create Custom Stamp"), semibold_font(18), colour(p, Swatch::Text));
        vertical_space(8);
        painted_label(ctx, i18n::fill_placeholders(i18n::tr("From {file}"), {{"file", pending.file}}), FontId{12.5f},
                  colour(p, Swatch::TextMuted));
        vertical_space(8);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 4));
        if (ImGui::BeginTable("stamp-create", 2, ImGuiTableFlags_SizingFixedFit)) {
            const auto row = [&](std::string_view label) { grid_row_label(ctx, label); };
            row("Category:");
            const std::string hint(i18n::tr("e.g. My stamps"));
            ImGui::SetNextItemWidth(200);
            ImGui::InputTextWithHint("##stamp-category", hint.c_str(), pending.category.data(),
                                     pending.category.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                                     resize_string_callback, &pending.category);
            report_text_field(ctx, ImGui::GetItemID(), true, pending.category, hint, false);
            if (!categories.empty()) {
                ImGui::SameLine();
                ImGui::SetNextItemWidth(24);
                if (ImGui::BeginCombo("##stamp-categories", "", ImGuiComboFlags_NoPreview)) {
                    for (const std::string& c : categories)
                        if (ImGui::Selectable(c.c_str(), c == pending.category)) pending.category = c;
                    ImGui::EndCombo();
                }
                report_widget(ctx, last_item_response(), WidgetRole::ComboBox, "stamp-categories");
            }
            row("Name:");
            ImGui::SetNextItemWidth(200);
            ImGui::InputText("##stamp-name", pending.name.data(), pending.name.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &pending.name);
            report_text_field(ctx, ImGui::GetItemID(), true, pending.name, {}, false);
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
        vertical_space(12);
        const bool valid = stamp_dialog_valid(pending);
        const RowClicks r = button_row(ctx, "OK", valid);
        clicks.ok = r.primary && valid;
        clicks.cancel = r.cancel;
    });
    return clicks;
}

}  // namespace zantorel::gui::stamps

// The page controls at the foot of the side rail: zoom out and in, the page display
// button with its zoom menu, view rotation, the fit toggle, the zoom read-out, page
// stepping, the page count and the page-number field.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "bars.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::chrome {

namespace {

// The zoom menu of the page display button.
void zoom_menu(Context& ctx, const canvas::DocumentTab& tab, ChromeActions& actions) {
    std::optional<std::string_view> chosen;
    for (const ZoomMenuItem& item : kZoomMenu) {
        switch (item.kind) {
            case ZoomMenuItem::Kind::Separator: ImGui::Separator(); break;
            case ZoomMenuItem::Kind::PageDisplay:
                if (std::optional<std::string_view> c = page_display_section(ctx, tab)) chosen = c;
                break;
            case ZoomMenuItem::Kind::Command:
            case ZoomMenuItem::Kind::ActualSize:
            case ZoomMenuItem::Kind::ZoomToPageLevel:
                if (!ImGui::MenuItem(std::string(tr(item.label)).c_str())) break;
                if (item.kind == ZoomMenuItem::Kind::ActualSize)
                    actions.push_back(ChangeView{tab.doc_id, ViewChange::ActualSize});
                else if (item.kind == ZoomMenuItem::Kind::ZoomToPageLevel)
                    actions.push_back(ChangeView{tab.doc_id, ViewChange::FitPageFromTop});
                else
                    chosen = item.command;
                break;
        }
    }
    if (chosen) {
        ImGui::CloseCurrentPopup();
        actions.push_back(RunCommand{std::string(*chosen)});
    }
}

}  // namespace

void rail_page_controls(Context& ctx, const canvas::DocumentTab& tab, const engine::OpenDocument& doc, Rect rail,
                        const ThemePalette& p, ChromeActions& actions) {
    constexpr float kGap = 2;
    const float centre = (rail.min.x + rail.max.x) / 2;
    float bottom = rail.max.y - 8;
    // Hover texts are made only while the pointer is over the rail.
    const std::optional<Vec2> pointer = ctx.input().pointer.latest;
    const bool pointer_here = pointer && rail.contains(*pointer);
    auto tip = [&](std::string_view text, std::string_view key = {}, bool shift = false) {
        if (!pointer_here) return std::string();
        return key.empty() ? std::string(tr(text))
                           : i18n::fill_placeholders(tr(text), {{"key", shortcut_text(key, shift)}});
    };
    auto place = [&](float width, float height) {
        bottom -= height;
        ImGui::SetCursorScreenPos(ImVec2(std::round(centre - width / 2), bottom));
        bottom -= kGap;
    };
    auto button = [&](std::string_view icon, float size, const std::string& hover, const char* id) {
        place(size, size);
        ImGui::PushID(id);
        const Response r = icon_button(ctx, icon, size, false, hover);
        ImGui::PopID();
        return r;
    };
    auto change = [&](ViewChange c) { actions.push_back(ChangeView{tab.doc_id, c}); };
    if (button("zoom-out", 32, tip("Zoom out ({key})", "\u2212"), "zoom-out").clicked) change(ViewChange::ZoomOut);
    if (button("zoom-in", 32, tip("Zoom in ({key})", "+"), "zoom-in").clicked) change(ViewChange::ZoomIn);
    const std::string display_tip =
        pointer_here ? i18n::fill_placeholders(tr("Page display: {layout}"),
                                               {{"layout", std::string(tr(page_display_name(tab.layout)))}})
                     : std::string();
    const Response display = button(page_display_icon(tab.layout), 32, display_tip, "page-display");
    if (display.clicked) ImGui::OpenPopup("zoom_menu");
    ImGui::SetNextWindowPos(ImVec2(display.rect.max.x + 4, display.rect.min.y), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(220, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("zoom_menu")) {
        zoom_menu(ctx, tab, actions);
        ImGui::EndPopup();
    }
    if (button("rotate-cw", 32, tip("Rotate view clockwise ({key})", "+", true), "rotate").clicked)
        change(ViewChange::RotateClockwiseFromTop);
    if (button(fit_toggle_icon(tab.fit), 32, tip("Toggle fit page / fit width"), "fit").clicked)
        change(ViewChange::ToggleFit);

    const FontId readout_font{11, "medium"};
    const FontId count_font{11};
    place(40, 16);
    const std::string readout = zoom_readout(tab.zoom);
    const Vec2 readout_size = measure(ctx, readout_font, readout);
    const ImVec2 box = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    paint_text(ctx, list, {box.x + (40 - readout_size.x) / 2, box.y + (16 - readout_size.y) / 2}, readout_font,
               col(p, Swatch::Text), readout);
    bottom -= 6;
    if (button("chevron-down", 30, tip("Next page"), "next-page").clicked) change(ViewChange::NextPage);
    if (button("chevron-up", 30, tip("Previous page"), "previous-page").clicked) change(ViewChange::PreviousPage);

    const std::string count = std::to_string(doc.summary().page_count());
    const Vec2 count_size = measure(ctx, count_font, count);
    place(count_size.x, count_size.y);
    const ImVec2 count_at = ImGui::GetCursorScreenPos();
    paint_text(ctx, list, {count_at.x, count_at.y}, count_font, col(p, Swatch::Text), count);

    // The page-number field: a framed single-line field in the canvas's "page-input" scope.
    const FontId field_font{12, "medium"};
    const float field_height = line_height(ctx, field_font) + 8;
    place(38, field_height);
    const ImVec2 field_at = ImGui::GetCursorScreenPos();
    list->AddRectFilled(field_at, ImVec2(field_at.x + 38, field_at.y + field_height), to_toolkit(col(p, Swatch::Field)), 5);
    list->AddRect(field_at, ImVec2(field_at.x + 38, field_at.y + field_height), to_toolkit(col(p, Swatch::Border)), 5);
    char buffer[64];
    const std::size_t n = std::min(tab.page_field.size(), sizeof buffer - 1);
    std::copy_n(tab.page_field.data(), n, buffer);
    buffer[n] = '\0';
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 4));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(col(p, Swatch::Text)));
    if (ImFont* font = ctx.font_for(field_font)) ImGui::PushFont(font);
    ImGui::SetNextItemWidth(38);
    ImGui::PushOverrideID(static_cast<ImGuiID>(canvas::page_input_scope()));
    // "Go to page" hands the field the focus: it starts editing in the frame the focus arrives.
    const WidgetId field_id = canvas::page_input_id();
    if (ctx.focused() == field_id && ctx.focused_before() != field_id && GImGui->ActiveId != field_id)
        ImGui::SetKeyboardFocusHere();
    const bool entered = ImGui::InputText(canvas::kPageInputLabel, buffer, sizeof buffer,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    const bool left_with_enter = ImGui::IsItemDeactivated() && key_pressed(ctx.input(), Key::Enter);
    const std::string field_tip(tr("Current page \u2014 type a page number or label (such as iv) and press Enter"));
    // Assistive tools reach the field as the pointer's tooltip describes it.
    report_text_field(ctx, field_id, true, buffer, field_tip, false);
    if (pointer_here && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", field_tip.c_str());
    ImGui::PopID();
    if (ctx.font_for(field_font)) ImGui::PopFont();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    const bool submit = entered || left_with_enter;
    if (submit || tab.page_field != buffer) actions.push_back(EditPageField{tab.doc_id, buffer, submit});
}

}  // namespace zantorel::gui::chrome

// The "Set Page Boxes" dialog on screen.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/pagetools/pageboxes.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/choice_box.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::pagetools {

namespace {

using settings::Unit;

constexpr float kPreviewSide = 200;
constexpr double kPreviewPage = 180;

void heading(Context& ctx, std::string_view text) {
    const FontId font = semibold_font(18);
    const ThemePalette p = palette_or_light(ctx);
    Response r = allocate(ctx, measure(ctx, font, text), Sense::Hover, scoped_id("dialog-heading", text));
    if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour(p, Swatch::Text), text);
    report_widget(ctx, r, WidgetRole::Label, text);
}

void grid_label(Context& ctx, std::string_view english) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    const std::string_view shown = i18n::tr(english);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    report_widget(ctx, last_item_response(), WidgetRole::Label, shown);
    ImGui::TableNextColumn();
}

// A margin shown in the unit; a change is taken back into points.
void margin_row(Context& ctx, std::string_view label, std::string_view id, double& margin, Unit unit) {
    grid_label(ctx, label);
    double shown = margin_in_unit(margin, unit);
    const double min = 0, max = 10000;
    const std::string format = "%.3f " + std::string(unit_short_name(unit));
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(140);
    const bool changed = ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_Double, &shown,
                                           static_cast<float>(unit_drag_speed(unit)), &min, &max, format.c_str(),
                                           ImGuiSliderFlags_AlwaysClamp);
    report_widget(ctx, last_item_response(), WidgetRole::Slider, id, std::nullopt, shown);
    if (changed) margin = margin_from_unit(shown, unit);
}

void page_boxes_grid(Context& ctx, PageBoxesState& s, std::uint64_t current_page, std::uint64_t page_count) {
    if (!ImGui::BeginTable("boxes-grid", 2, ImGuiTableFlags_SizingFixedFit, ImVec2(0, 0))) return;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
    grid_label(ctx, "Box");
    {
        std::vector<LabelledChoice<PageBox>> boxes;
        for (PageBox b : box_choices()) boxes.push_back({b, organize::page_box_key(b)});
        choice_box<PageBox>(ctx, "boxes-which", s.which, boxes, 140);
    }
    grid_label(ctx, "Units");
    {
        std::vector<LabelledChoice<Unit>> units;
        for (Unit u : unit_choices()) units.push_back({u, unit_short_name(u)});
        choice_box<Unit>(ctx, "boxes-unit", s.unit, units, 140);
    }
    margin_row(ctx, "Top", "boxes-top", s.margins.top, s.unit);
    margin_row(ctx, "Bottom", "boxes-bottom", s.margins.bottom, s.unit);
    margin_row(ctx, "Left", "boxes-left", s.margins.left, s.unit);
    margin_row(ctx, "Right", "boxes-right", s.margins.right, s.unit);
    grid_label(ctx, "");
    if (action_button(ctx, i18n::tr("Set to zero"), false).clicked) s.margins = {};
    grid_label(ctx, "Pages");
    page_scope_choice(ctx, s.pages, current_page, page_count);
    ImGui::PopStyleVar();
    ImGui::EndTable();
}

void preview(Context& ctx, const PageBoxesState& s, const organize::PageBoxes& page, std::uint64_t index) {
    const geom::Rect& m = page.media;
    const double w = std::max(m.x1 - m.x0, 1.0), h = std::max(m.y1 - m.y0, 1.0);
    const double scale = kPreviewPage / std::max(w, h);
    const Response area = allocate(ctx, {kPreviewSide, kPreviewSide}, Sense::Hover, scoped_id("boxes-preview", ""));
    if (!area.visible) return;
    const ThemePalette p = palette_or_light(ctx);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const float pw = static_cast<float>(w * scale), ph = static_cast<float>(h * scale);
    const ImVec2 a{area.rect.min.x + (kPreviewSide - pw) / 2, area.rect.min.y + (kPreviewSide - ph) / 2};
    const ImVec2 b{a.x + pw, a.y + ph};
    painter->AddRectFilled(a, b, IM_COL32_WHITE);
    painter->AddRect({a.x - 0.5f, a.y - 0.5f}, {b.x + 0.5f, b.y + 0.5f}, to_toolkit(colour(p, Swatch::Border)), 0, 0, 1);
    const float k = static_cast<float>(scale);
    const ImVec2 ba{a.x + static_cast<float>(s.margins.left) * k, a.y + static_cast<float>(s.margins.top) * k};
    const ImVec2 bb{b.x - static_cast<float>(s.margins.right) * k, b.y - static_cast<float>(s.margins.bottom) * k};
    if (bb.x > ba.x && bb.y > ba.y) painter->AddRect(ba, bb, to_toolkit(colour(p, Swatch::Accent)), 0, 0, 1.5f);
    const std::string label =
        i18n::fill_placeholders(i18n::tr("Page {label}"), {{"label", std::to_string(index + 1)}});
    const FontId font{11, {}};
    const Vec2 extent = measure(ctx, font, label);
    paint_text(ctx, painter, {(a.x + b.x) / 2 - extent.x / 2, b.y + 6}, font, colour(p, Swatch::TextMuted), label);
}

void page_boxes_body(Context& ctx, PageBoxesState& s, std::uint64_t current_page, std::span<const organize::PageBoxes> boxes) {
    ImGui::BeginGroup();
    page_boxes_grid(ctx, s, current_page, std::max<std::uint64_t>(boxes.size(), 1));
    ImGui::EndGroup();
    if (current_page >= boxes.size()) return;
    ImGui::SameLine(0, 16);
    preview(ctx, s, boxes[current_page], current_page);
}

}  // namespace

PageBoxesAnswer page_boxes_dialog(Context& ctx, PageBoxesState& state, const PageBoxesView& view) {
    reload_margins(state, view.boxes, view.current_page, view.units_setting);
    heading(ctx, i18n::tr("Set Page Boxes"));
    ImGui::Dummy(ImVec2(0, 8));
    page_boxes_body(ctx, state, view.current_page, view.boxes);
    ImGui::Dummy(ImVec2(0, 12));
    PageBoxesAnswer answer;
    ok_cancel_row(ctx, answer.ok, answer.cancel);
    return answer;
}

}  // namespace zantorel::gui::pagetools

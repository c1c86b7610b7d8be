// One open tool page of the Tools panel, drawn with the toolkit.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "tools_drawing.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/panels/tools_panel.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::panels {

namespace {

using engine::ToolStatus;

// A frame with a 10-point margin on every side, corner radius 8, filled with the
// selected colour, without border, around what `body` draws.
template <class Body>
void notice_frame(const ThemePalette& palette, Body&& body) {
    constexpr float margin = 10;
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, margin - ImGui::GetStyle().ItemSpacing.y));
    ImGui::Indent(margin);
    // The right margin: what wraps at the right edge stays inside.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->WorkRect.Max.x -= margin;
    window->ContentRegionRect.Max.x -= margin;
    body();
    window->WorkRect.Max.x += margin;
    window->ContentRegionRect.Max.x += margin;
    ImGui::Unindent(margin);
    ImGui::Dummy(ImVec2(width, margin - ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndGroup();
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(start, end, to_toolkit(colour(palette, Swatch::Selected)), 8);
    list->ChannelsMerge();
}

// A one-line label of the given height, its text centred vertically.
void row_label(Context& ctx, std::string_view text, const FontId& font, Color32 colour, float height) {
    const Vec2 size = measure(ctx, font, text);
    const Response r = allocate(ctx, {size.x, height}, Sense::Hover, scoped_id("row-label", text));
    report_widget(ctx, r, WidgetRole::Label, text);
    if (r.visible)
        paint_text(ctx, ImGui::GetWindowDrawList(), {r.rect.min.x, r.rect.min.y + (height - size.y) / 2}, font, colour,
                   text);
}

// The "edit" page's controls above its list: the page editing tool's hints. The
// editors of a text being edited or of a selected added item come with text editing.
void edit_controls(Context& ctx, const ToolsPanelView& view, const ThemePalette& palette) {
    if (view.tool != PageTool::EditObjects) return;
    for (const std::string& line : edit_tool_hints(view.selection))
        wrapped_label(ctx, line, FontId{13, "proportional"}, colour(palette, Swatch::Text));
    space(6);
}

// The list's height: the content's as measured in the last frame within the limit,
// and at least 64 points once the content has to scroll.
float list_height(Context& ctx, WidgetId id, float limit) {
    const std::optional<float> content = ctx.memory().get<float>(id);
    if (content && *content <= limit) return std::max(*content, 1.0f);
    return std::max(limit, 64.0f);
}

void item_list(Context& ctx, const engine::ToolPage& page, const ThemePalette& palette, ToolPageBodies& bodies,
               std::optional<std::string>& picked) {
    const bool redaction_page = page.id == "redact";
    const float limit = item_list_height_limit(ImGui::GetContentRegionAvail().y, redaction_page);
    const WidgetId id = scoped_id("tool-page-list", page.id);
    if (ImGui::BeginChild(id, ImVec2(0, list_height(ctx, id, limit)))) {
        tool_page_list(ctx, page, palette, bodies, picked);
        ctx.memory().insert(id, ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
    }
    ImGui::EndChild();
}

}  // namespace

HeaderClicks tool_page_header(Context& ctx, const ThemePalette& palette, std::string_view title, bool back_button) {
    constexpr float button = 26;
    HeaderClicks clicks;
    const std::string_view shown = i18n::tr(title);
    ImGui::PushID("tool-page-header");
    if (back_button) {
        clicks.back = icon_button(ctx, "chevron-left", button, false, i18n::tr("Back to all tools")).clicked;
        ImGui::SameLine();
    }
    const float width = std::max(ImGui::GetContentRegionAvail().x - button - ImGui::GetStyle().ItemSpacing.x, 1.0f);
    const Response r = allocate(ctx, {width, button}, Sense::Hover, scoped_id("tool-page-title"));
    report_widget(ctx, r, WidgetRole::Label, shown);
    if (r.visible)
        paint_elided_line(ctx, shown, FontId{15.5f, "semibold"}, colour(palette, Swatch::Text), r.rect.min.x,
                          (r.rect.min.y + r.rect.max.y) / 2, width);
    hover_text(ctx, r, shown);
    ImGui::SameLine();
    clicks.close = icon_button(ctx, "x", button, false, i18n::tr("Close panel")).clicked;
    ImGui::PopID();
    space(2);
    ImGui::Separator();
    space(4);
    return clicks;
}

bool form_preview_switch(Context& ctx, bool previewing) {
    const Response r = action_button(ctx, preview_switch_label(previewing), previewing);
    hover_text(ctx, r, i18n::tr("Try the form as people filling it in will see it"));
    return r.clicked;
}

void redaction_marks_row(Context& ctx, std::uint64_t marks, const ThemePalette& palette,
                         std::optional<std::string>& picked) {
    if (const std::optional<std::string> count = redaction_count_text(marks)) {
        row_label(ctx, *count, FontId{13, "proportional"}, colour(palette, Swatch::TextSecondary), 28);
        ImGui::SameLine();
    }
    redaction_footer_buttons(ctx, marks, picked);
}

ToolsPanelActions show_tool_page(Context& ctx, const engine::ToolPage& page, const ToolsPanelView& view,
                                 ToolPageBodies& bodies) {
    ToolsPanelActions actions;
    const ThemePalette palette = palette_or_light(ctx);
    const HeaderClicks header = tool_page_header(ctx, palette, page.title, true);
    actions.back_to_catalogue = header.back;
    actions.close_panel = header.close;
    if (page.status.kind == ToolStatus::Kind::Planned && engine::all_items_planned(page))
        notice_frame(palette, [&] { planned_page_notice(ctx, page.status.milestone, palette); });

    if (page.id == "measure") {
        bodies.measure_page(ctx);
        return actions;
    }
    if (page.id == "stamp") {
        wrapped_label(ctx, i18n::tr("Choose a stamp, then click on the page to place it."), FontId{13, "proportional"},
                      colour(palette, Swatch::TextMuted));
        const float height = std::max(ImGui::GetContentRegionAvail().y, 64.0f);
        if (ImGui::BeginChild("stamp-palette", ImVec2(0, height))) bodies.stamp_palette(ctx);
        ImGui::EndChild();
        return actions;
    }
    if (page.id == "form") {
        if (form_preview_switch(ctx, view.form_preview)) actions.toggle_form_preview = true;
        space(6);
    }
    if (page.id == "edit") {
        edit_controls(ctx, view, palette);
        bodies.added_item_editors(ctx);
    }

    item_list(ctx, page, palette, bodies, actions.picked);
    if (page.id == "redact") {
        space(8);
        redaction_marks_row(ctx, view.redaction_marks, palette, actions.picked);
    }
    return actions;
}

}  // namespace zantorel::gui::panels

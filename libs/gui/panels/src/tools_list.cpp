// The list of a tool page's tools, section by section, drawn with the toolkit.
#include <imgui.h>

#include <algorithm>

#include "tools_drawing.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/panels/tools_panel.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::panels {

namespace {

// The badge of a ready tool: green text on a pale green pill.
constexpr Color32 kReadyText = Color32::rgb(30, 123, 67);
constexpr Color32 kReadyFill = Color32::rgb(221, 243, 228);

}  // namespace

Response tool_list_row(Context& ctx, const engine::ToolPage& page, const engine::ToolItem& item,
                       const ThemePalette& palette) {
    const bool ready = item.status.is_ready();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const std::string_view label = i18n::tr(item.label);
    const Response r = allocate(ctx, {width, kToolCardHeight}, Sense::Click, scoped_id("tool-item", item.command));
    report_widget(ctx, r, WidgetRole::Button, label);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Rect& row = r.rect;
        const float dy = progress.press;
        const float centre_y = (row.min.y + row.max.y) / 2 + dy;
        paint_chrome_fill(ctx, list, progress, row, 6, false);
        const Vec2 icon_at{row.min.x + 6, row.min.y + 8 + dy};
        const Color32 tint =
            ready ? Color32::rgb(page.color.r, page.color.g, page.color.b) : colour(palette, Swatch::TextMuted);
        paint_icon(ctx, list, {icon_at, icon_at + Vec2{18, 18}}, item.icon, 17, tint);

        const FontId badge_font{9.5f, "semibold"};
        const std::string badge = item_badge_text(item.status);
        const float badge_text = measure(ctx, badge_font, badge).x;
        const Rect pill{{row.max.x - 5 - badge_text - 10, centre_y - 8}, {row.max.x - 5, centre_y + 8}};
        list->AddRectFilled(to_toolkit(pill.min), to_toolkit(pill.max),
                            to_toolkit(ready ? kReadyFill : colour(palette, Swatch::Pressed)), 4);
        paint_text(ctx, list, {pill.min.x + 5, centre_y - line_height(ctx, badge_font) / 2}, badge_font,
                   ready ? kReadyText : colour(palette, Swatch::TextSecondary), badge);

        const float left = row.min.x + 34;
        paint_elided_line(ctx, label, FontId{13, "proportional"},
                          colour(palette, ready ? Swatch::Text : Swatch::TextSecondary), left, centre_y,
                          pill.min.x - 8 - left);
    }
    hand_cursor_on_hover(r);
    hover_text(ctx, r, item_hover_text(item));
    return r;
}

void tool_page_list(Context& ctx, const engine::ToolPage& page, const ThemePalette& palette, ToolPageBodies& bodies,
                    std::optional<std::string>& picked) {
    for (std::size_t s = 0; s < page.sections.size(); ++s) {
        const engine::ToolSection& section = page.sections[s];
        ImGui::PushID(static_cast<int>(s));
        hint_text(ctx, section.title);
        for (const engine::ToolItem& item : section.items)
            if (item_listed(page.id, item) && tool_list_row(ctx, page, item, palette).clicked)
                picked = std::string(item.command);
        ImGui::PopID();
    }
    if (page.id == "fill_sign") {
        hint_text(ctx, "Sign yourself");
        if (std::optional<std::string> chosen = bodies.sign_yourself(ctx)) picked = std::move(chosen);
    }
}

}  // namespace zantorel::gui::panels

// The Tools panel's contents and its "All tools" page, drawn with the toolkit.
#include <imgui.h>

#include <algorithm>

#include "tools_drawing.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/panels/tools_panel.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::panels {

namespace {

using engine::ToolStatus;

constexpr Color32 kWhite = Color32::rgb(255, 255, 255);

// The badge pill of a card: 16 points high, 10 wider than its text, its centre 10 points
// plus half the text's width left of the card's right edge.
void paint_card_badge(Context& ctx, ImDrawList* list, const Rect& card, std::string_view text, float text_width,
                      const ThemePalette& palette) {
    const FontId font{9.5f, "semibold"};
    const float centre_x = card.max.x - 10 - text_width / 2;
    const float centre_y = (card.min.y + card.max.y) / 2;
    const Rect pill{{centre_x - (text_width + 10) / 2, centre_y - 8}, {centre_x + (text_width + 10) / 2, centre_y + 8}};
    list->AddRectFilled(to_toolkit(pill.min), to_toolkit(pill.max), to_toolkit(colour(palette, Swatch::AccentStrong)), 4);
    paint_text(ctx, list, {centre_x - text_width / 2, centre_y - line_height(ctx, font) / 2}, font, kWhite, text);
}

// "View more" / "View less": a link at 13 points in the accent text colour.
bool link_button(Context& ctx, std::string_view label, const ThemePalette& palette) {
    const FontId font{13, "proportional"};
    const Vec2 size = measure(ctx, font, label);
    const Response r = allocate(ctx, size, Sense::Click, scoped_id("tools-view-more"));
    report_widget(ctx, r, WidgetRole::Button, label);
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Color32 c = colour(palette, Swatch::AccentText);
        paint_text(ctx, list, r.rect.min, font, c, label);
        if (r.hovered)
            list->AddLine(to_toolkit(Vec2{r.rect.min.x, r.rect.max.y - 0.5f}),
                          to_toolkit(Vec2{r.rect.max.x, r.rect.max.y - 0.5f}), to_toolkit(c), 1);
    }
    hand_cursor_on_hover(r);
    return r.clicked;
}

}  // namespace

bool paint_elided_line(Context& ctx, std::string_view text, const FontId& font, Color32 colour, float left,
                       float centre_y, float max_width) {
    const std::optional<std::string> shown = elide_to_width(ctx, font, text, std::max(max_width, 1.0f));
    if (shown && !shown->empty())
        paint_text(ctx, ImGui::GetWindowDrawList(), {left, centre_y - line_height(ctx, font) / 2}, font, colour, *shown);
    return !text.empty() && (!shown || *shown != text);
}

void planned_page_notice(Context& ctx, std::string_view milestone, const ThemePalette& palette) {
    wrapped_label(ctx, planned_notice_text(milestone), FontId{12, "proportional"}, colour(palette, Swatch::Text));
}

Response tool_card(Context& ctx, const engine::ToolPage& page, const ThemePalette& palette) {
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const std::string_view title = i18n::tr(page.title);
    const Response r = allocate(ctx, {width, kToolCardHeight}, Sense::Click, scoped_id("tool-card", page.id));
    report_widget(ctx, r, WidgetRole::Button, title);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    bool shortened = false;
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Rect& card = r.rect;
        const float centre_y = (card.min.y + card.max.y) / 2;
        paint_chrome_fill(ctx, list, progress, card, 6, false);
        const Vec2 icon_at{card.min.x + 6, card.min.y + 7};
        paint_icon(ctx, list, {icon_at, icon_at + Vec2{20, 20}}, page.icon, 19,
                   Color32::rgb(page.color.r, page.color.g, page.color.b));

        const FontId badge_font{9.5f, "semibold"}, planned_font{10.5f, "medium"};
        std::string badge, planned;
        float badge_width = 0, planned_width = 0;
        float reserve = 8;
        if (page.badge) {
            badge = std::string(i18n::tr(*page.badge));
            badge_width = measure(ctx, badge_font, badge).x;
            reserve = badge_width + 26;
        } else if (page.status.kind == ToolStatus::Kind::Planned && r.hovered) {
            planned = planned_label_text(page.status.milestone);
            planned_width = measure(ctx, planned_font, planned).x;
            reserve = planned_width + 18;
        }
        shortened = paint_elided_line(ctx, title, FontId{13.5f, "proportional"}, colour(palette, Swatch::Text),
                                      card.min.x + 36, centre_y, card.width() - 36 - reserve);
        if (!badge.empty()) paint_card_badge(ctx, list, card, badge, badge_width, palette);
        if (!planned.empty())
            paint_text(ctx, list, {card.max.x - 10 - planned_width, centre_y - line_height(ctx, planned_font) / 2},
                       planned_font, colour(palette, Swatch::TextMuted), planned);
    }
    hand_cursor_on_hover(r);
    hover_text(ctx, r, tool_card_hover_text(page, shortened));
    return r;
}

ToolsPanelActions tools_catalogue(Context& ctx, const ToolsPanelView& view) {
    ToolsPanelActions actions;
    const ThemePalette palette = palette_or_light(ctx);
    if (tool_page_header(ctx, palette, "All tools", false).close) actions.close_panel = true;
    if (ImGui::BeginChild("tools-catalogue")) {
        const auto pages = engine::tool_pages();
        const std::size_t shown = catalogue_pages_shown(pages.size(), view.show_all);
        for (std::size_t i = 0; i < shown; ++i)
            if (tool_card(ctx, pages[i], palette).clicked) actions.open_page = std::string(pages[i].id);
        ImGui::Dummy(ImVec2(0, 4));
        if (link_button(ctx, i18n::tr(view.show_all ? "View less" : "View more"), palette)) actions.toggle_show_all = true;
    }
    ImGui::EndChild();
    return actions;
}

ToolsPanelActions tools_panel_contents(Context& ctx, const ToolsPanelView& view, ToolPageBodies& bodies) {
    if (!view.open_page) return tools_catalogue(ctx, view);
    const engine::ToolPage* page = engine::find_tool_page(*view.open_page);
    if (!page) {
        ToolsPanelActions actions;
        actions.drop_unknown_page = true;
        return actions;
    }
    return show_tool_page(ctx, *page, view, bodies);
}

}  // namespace zantorel::gui::panels

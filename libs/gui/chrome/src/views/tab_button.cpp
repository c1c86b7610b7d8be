// The document tab's button: sensing, painting and the keyboard focus outline.
#include "zantorel/gui/chrome/tab_button.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::chrome {

namespace {

constexpr float kLargestSide = 1'000'000;
const FontId kTitleFont{13};

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void stroke_inside(ImDrawList* list, const FocusOutline& outline, Color32 colour) {
    const float half = outline.width / 2;
    list->AddRect(ImVec2(outline.rect.min.x + half, outline.rect.min.y + half),
                  ImVec2(outline.rect.max.x - half, outline.rect.max.y - half), to_toolkit(colour), 0, 0, outline.width);
}

}  // namespace

bool usable_tab_rect(const Rect& rect) {
    return finite(rect.min) && finite(rect.max) && rect.width() > 0 && rect.height() > 0 &&
           rect.width() <= kLargestSide && rect.height() <= kLargestSide;
}

std::optional<FocusOutline> tab_focus_outline(const Rect& rect, float stroke_width) {
    if (!(rect.width() > 4) || !(rect.height() > 4)) return std::nullopt;
    const Rect ring = rect.expanded(-2);
    const float width = std::min(stroke_width, std::min(ring.width(), ring.height()) / 2);
    if (!std::isfinite(width) || !(width > 0)) return std::nullopt;
    return FocusOutline{ring, width};
}

Color32 document_tab_fill(const ThemePalette& palette, bool selected, ChromeProgress progress) {
    const Color32 hover = colour(palette, Swatch::Hover);
    if (selected) {
        const Color32 panel = colour(palette, Swatch::Panel);
        return mix(mix(panel, mix(panel, hover, 0.65f), progress.hover), hover, progress.press);
    }
    return mix(mix(Color32{}, hover, progress.hover), colour(palette, Swatch::Pressed), progress.press);
}

Response document_tab_button(Context& ctx, WidgetId id, Rect rect, const ThemePalette& palette, std::string_view icon,
                             std::string_view title, std::string_view shown, bool selected,
                             std::optional<TabFocusStroke> focus_stroke) {
    if (!usable_tab_rect(rect)) {
        // Still one item under its id, so that what the caller asks of the last item
        // (its menu, its hover text) finds this tab and nothing else.
        Response inert = interact(ctx, Rect{}, Sense::Hover, id, false);
        inert.hovered = inert.clicked = inert.held = false;
        return inert;
    }
    const Response r = interact(ctx, rect, Sense::Click, id);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Color32 fill = document_tab_fill(palette, selected, progress);
        if (fill.a > 0)
            list->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max), to_toolkit(fill), 7,
                                ImDrawFlags_RoundCornersTop);
        const float cy = (rect.min.y + rect.max.y) / 2;
        paint_icon(ctx, list, {{rect.min.x + 6, cy - 8}, {rect.min.x + 22, cy + 8}}, icon, 15,
                   colour(palette, selected ? Swatch::Accent : Swatch::TextSecondary));
        paint_text(ctx, list, {rect.min.x + 28, cy - line_height(ctx, kTitleFont) / 2}, kTitleFont,
                   colour(palette, selected ? Swatch::Text : Swatch::TextSecondary), shown);
        if (has_focus(ctx, id)) {
            const TabFocusStroke stroke = focus_stroke.value_or(TabFocusStroke{1, colour(palette, Swatch::Accent)});
            if (const std::optional<FocusOutline> outline = tab_focus_outline(rect, stroke.width))
                stroke_inside(list, *outline, stroke.colour);
        }
    }
    report_widget(ctx, r, WidgetRole::SelectableLabel, title, selected);
    return r;
}

}  // namespace zantorel::gui::chrome

// The document tab of the tab row as one button: the rectangle it may take, its fill
// through the hover and press animation, the icon and the title, and the keyboard focus
// outline drawn inside it.
#pragma once

#include <optional>
#include <string_view>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui::chrome {

// Whether a tab's rectangle can be drawn and sensed: finite corners, each side positive
// and at most 1,000,000 points.
bool usable_tab_rect(const Rect& rect);

// A focus outline: the rectangle whose inside edge it follows and its width.
struct FocusOutline {
    Rect rect;
    float width = 0;
    friend bool operator==(const FocusOutline&, const FocusOutline&) = default;
};
// The focus outline of a focused tab: its rectangle inset by 2 points, the stroke capped
// at half the inset rectangle's smaller side; none for a tab of 4 points or less either
// way, or a stroke width that is not a positive finite number.
std::optional<FocusOutline> tab_focus_outline(const Rect& rect, float stroke_width);

// The fill of a document tab for its hover and press progress: a selected tab starts
// from the panel colour and moves towards the panel colour mixed 65 % towards the hover
// colour, an unselected one from nothing towards the hover colour; pressing moves on
// towards the hover (selected) or pressed (unselected) colour.
Color32 document_tab_fill(const ThemePalette& palette, bool selected, ChromeProgress progress);

// The stroke of a tab's own focus outline, in place of the theme's.
struct TabFocusStroke {
    float width = 1;
    Color32 colour;
};

// The document tab in `rect` with the id `id`: its fill with the top corners rounded 7,
// the icon in a 16-point box 6 points from the left, `shown` (the title as it fits) 28
// points from the left, and the focus outline while it holds the keyboard focus. An
// unusable rectangle draws nothing and takes no input. Reported as a selectable label
// named `title` with its selected state.
Response document_tab_button(Context& ctx, WidgetId id, Rect rect, const ThemePalette& palette, std::string_view icon,
                             std::string_view title, std::string_view shown, bool selected,
                             std::optional<TabFocusStroke> focus_stroke = std::nullopt);

}  // namespace zantorel::gui::chrome

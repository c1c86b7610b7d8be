// The shared buttons and small controls that every dialog, panel and bar uses in place
// of the toolkit's stock look. Each draws at the layout's cursor in the current frame
// with the palette of the theme (the light one before a theme is applied) and reports
// itself to the accessibility tree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zantorel/gui/theme/response.hpp"

struct ImDrawList;

namespace zantorel::gui {

// A push button: "medium" 12.5 pt, (label width + 26) × 28 points, round ends. The
// primary one is filled with the accent colour.
Response action_button(Context& ctx, std::string_view label, bool primary, bool enabled = true);
// The width `action_button` gives a label.
float action_button_width(Context& ctx, std::string_view label);
// The same with a 15-point icon before the label: (label width + 46) × 30 points.
Response icon_action_button(Context& ctx, std::string_view icon, std::string_view label, bool primary,
                            bool enabled = true);
// A chrome button with an icon and a label: (label width + 38) × `height` points.
Response icon_label_button(Context& ctx, std::string_view icon, std::string_view label, float height);

// A pill with a main part and a menu part (its last 28 points).
struct SplitResponse {
    Response main;
    Response menu;
};
SplitResponse split_button(Context& ctx, std::string_view icon, std::string_view label, std::string_view menu_label);

// The look of a search field that opens the command palette when clicked (the caller
// opens it), 32 points high, with the shortcut of "view.palette" at its right end.
Response palette_search_field(Context& ctx, std::string_view placeholder, float width);
// The same with the shortcut text given (empty for none).
Response palette_search_field(Context& ctx, std::string_view placeholder, float width, std::string_view shortcut);

// Paints one row label: `text` elided to `width` with its left edge at x and its
// vertical centre at y, clipped to the row; the rectangle of the painted text.
Rect paint_text_in_row(Context& ctx, float x, float y, std::string_view text, const FontId& font, Color32 colour,
                       float width);

// A group title of a dialog: 10 points of space, the translated text in "semibold"
// 10.5 pt with 0.6 points of letter spacing in the muted colour, 2 points of space.
void section_heading(Context& ctx, std::string_view text);

// A panel's caption or hint line: 10 points of space, the translated text at 10.5 pt
// in the muted colour, 2 points of space.
void hint_text(Context& ctx, std::string_view text);

// The dialog look for the toolkit's controls drawn while it lives: bordered fields
// filled with the hover colour, buttons in the field colour, corner radius 4, the accent
// focus frame, controls at least 30 points high.
class DialogStyle {
public:
    explicit DialogStyle(Context& ctx);
    ~DialogStyle();
    DialogStyle(const DialogStyle&) = delete;
    DialogStyle& operator=(const DialogStyle&) = delete;
};
[[nodiscard]] inline DialogStyle apply_dialog_style(Context& ctx) { return DialogStyle(ctx); }

// The edition's logo ("PDF Ostrel - from Varnell"), at most the available width and
// `max_height` tall.
Response brand_logo(Context& ctx, float max_height);

// The reseller's contact card: the command id of a clicked link, or none.
std::optional<std::string_view> brand_mark(Context& ctx);

// A toolkit menu entry with the shortcut text right-aligned in the weak text colour.
bool menu_item_with_shortcut(Context& ctx, std::string_view label, std::string_view shortcut, bool enabled = true);

// The eight 7 × 7 handle squares centred on the given points, in their order.
std::array<Rect, 8> resize_handle_rects(const std::array<Vec2, 8>& centres);

}  // namespace zantorel::gui

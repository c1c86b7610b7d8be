// The toolkit side of added items: the pointer read for the pages, the selection layer
// painted over a page, the floating text box, and the Edit image and Format text
// sections with the Add text tool's hint.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/content/added_items.hpp"
#include "zantorel/gui/content/panels.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/palette.hpp"

struct ImDrawList;

namespace zantorel::gui::content_ui {

// This frame's pointer over the pages; `on_pages` when the page area is hovered with
// no window above it.
AddedPointer read_added_pointer(Context& ui, bool on_pages);

// The hover outline, the selection frame and its handles of one page.
void paint_added_items(ImDrawList* painter, const AddedPaint& paint);
// The same over the pages, clipped to `clip` (the visible part of the page).
void paint_added_items_over_pages(const Rect& clip, const AddedPaint& paint);
// No widget holds the keyboard: the keys may act on the selection.
bool keyboard_free();

struct TextBoxOutcome {
    std::optional<engine::Edit> edit;
    bool done_pressed = false;
    bool open = false;  // the box was drawn this frame
};
// The open text box over its page, when that page is drawn: its field, its ✓ and ✕,
// and the message of a character the fonts can't draw. `hold` keeps a lost focus from
// finishing the box.
TextBoxOutcome show_text_box(Context& ui, engine::DocId doc, edits::TypedInput& input,
                             std::span<const std::pair<std::size_t, canvas::DrawnPage>> drawn,
                             std::span<const canvas::PageGeometry> pages,
                             std::span<const engine::ListedAddedItem> items, bool hold);

ImagePanelAnswer image_panel(Context& ui, const ThemePalette& palette, const engine::AddedImage& image);
// `source_face`, when not empty, is what the family box shows while the family is left
// as it is: the page's own face an edited paragraph keeps.
std::optional<engine::AddedText> text_format_panel(Context& ui, const ThemePalette& palette,
                                                   const engine::AddedText& text, std::string_view source_face = {});
void text_box_hint(Context& ui, const ThemePalette& palette);

}  // namespace zantorel::gui::content_ui

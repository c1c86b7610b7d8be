// What a custom widget learns from the toolkit about the pointer and the keyboard: the
// rectangle it took, and whether it is hovered, clicked, held or focused.
#pragma once

#include <cstdint>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

enum class Sense : std::uint8_t {
    Hover,  // hover only: not clickable, takes no keyboard focus
    Click,  // clickable with the primary button, activated from the keyboard, focusable
};

struct Response {
    WidgetId id = 0;
    Rect rect;
    bool visible = true;  // inside the clip rectangle: worth painting
    bool enabled = true;
    bool hovered = false;
    bool clicked = false;       // a primary click, or an activation from the keyboard
    bool held = false;          // the primary button went down on it and is still down
    bool focused = false;       // holds the keyboard focus
    bool focus_visible = false; // the focus came from the keyboard and is to be shown
};

// Takes `size` points at the layout's cursor as one item with the id `id` and senses it.
Response allocate(Context& ctx, Vec2 size, Sense sense, WidgetId id, bool enabled = true);
// Senses `rect` as an item with the id `id` without moving the layout's cursor.
Response interact(Context& ctx, Rect rect, Sense sense, WidgetId id, bool enabled = true);
// The id of `text` in the current id scope of the layout (the toolkit's GetID).
WidgetId scoped_id(std::string_view text);
WidgetId scoped_id(std::string_view first, std::string_view second);

// The pointing hand while `response` is hovered and enabled.
void hand_cursor_on_hover(const Response& response);
void text_cursor_on_hover(const Response& response);

}  // namespace zantorel::gui

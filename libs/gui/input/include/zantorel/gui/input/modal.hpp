// The frame in which the interface shows its modal dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

class Context;

struct ModalResponse {
    WidgetId id = 0;
    bool shown = false;             // the contents were drawn in this frame
    bool backdrop_clicked = false;  // the primary button was pressed outside the dialog, drawn and topmost
    Rect rect;                      // the dialog as drawn
};

// Shows a modal dialog whose id is made from `id_text`, in the palette's card colours
// (opaque white fill and a #dadade border before a palette is stored), margins 20/16,
// corner radius 10, the style's window shadow, over a black backdrop at alpha 100.
// The dialog stays open while the caller keeps showing it each frame. A frame whose contents
// need another size than the one the card was given (the first one, or one whose contents
// changed) measures them without drawing the card, and asks for the next frame at once: a
// card is drawn only at the size and place its contents have.
ModalResponse show_themed_modal(Context& ctx, std::string_view id_text, const std::function<void(WidgetId)>& contents);

// A card closed by a press on its backdrop says so: `show_themed_modal` notes each such
// press, and the window shows the notice once (`take_closed_by_click_outside`, after the
// frame's views).
void note_closed_by_click_outside(Context& ctx);
bool take_closed_by_click_outside(Context& ctx);

template <class F>
auto show_themed_modal_with(Context& ctx, std::string_view id_text, F&& contents)
    -> std::pair<ModalResponse, std::optional<decltype(contents(WidgetId{}))>> {
    std::optional<decltype(contents(WidgetId{}))> inner;
    ModalResponse r = show_themed_modal(ctx, id_text, [&](WidgetId id) { inner.emplace(contents(id)); });
    return {r, std::move(inner)};
}

}  // namespace zantorel::gui

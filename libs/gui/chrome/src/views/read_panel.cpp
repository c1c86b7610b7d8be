// The splitter along the left edge of the Read mode's right panel: dragging it sets the
// panel's width within its limits.
#include <imgui.h>

#include "bars.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::chrome {

void read_panel_splitter(Context& ctx, Rect panel, const ChromeView& view, ReadPanelState& st, ChromeActions& actions) {
    const Rect edge{{panel.min.x, panel.min.y}, {panel.min.x + 6, panel.max.y}};
    const Response r = interact(ctx, edge, Sense::Hover, scoped_id("read_panel_splitter"));
    const PointerState& pointer = ctx.input().pointer;
    // Once grabbed, the drag goes on while the button is held, wherever the edge has moved.
    const bool grabbed =
        pointer.down[0] && pointer.press_origin && (st.drag_start || edge.contains(*pointer.press_origin));
    if (r.hovered || grabbed) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (!grabbed) {
        st.drag_start.reset();
        return;
    }
    if (!st.drag_start) st.drag_start = view.read_panel_width;
    if (pointer.latest)
        actions.push_back(
            SetReadPanelWidth{read_panel_drag_width(*st.drag_start, pointer.latest->x - pointer.press_origin->x)});
}

}  // namespace zantorel::gui::chrome

// The crop tool on screen: the pointer it reads and the drag it paints.
#include <imgui.h>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/pagetools/crop.hpp"

namespace zantorel::gui::pagetools {

namespace {

CropPointer crop_pointer(Context& ctx, const CropDrag& drag, bool input_allowed) {
    CropPointer p;
    if (!input_allowed || menu_open()) return p;
    const FrameInput& in = ctx.input();
    p.hover = in.pointer.latest;
    p.press_origin = in.pointer.press_origin;
    p.down = in.pointer.is_down(PointerButton::Primary);
    // A drag starts once the held press passes the drag threshold; the one already
    // recorded from this press goes on.
    p.drag_started = p.down && in.pointer.dragging && p.press_origin &&
                     !(drag.active && drag.start == *p.press_origin);
    p.drag_stopped = in.pointer.was_released(PointerButton::Primary);
    p.double_clicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    return p;
}

void paint_crop(const Rect& page, const Rect& sel, const Rect& clip) {
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(clip.min), to_toolkit(clip.max), true);
    const ImU32 dim = IM_COL32(0, 0, 0, 70);
    painter->AddRectFilled({page.min.x, page.min.y}, {page.max.x, sel.min.y}, dim);
    painter->AddRectFilled({page.min.x, sel.max.y}, {page.max.x, page.max.y}, dim);
    painter->AddRectFilled({page.min.x, sel.min.y}, {sel.min.x, sel.max.y}, dim);
    painter->AddRectFilled({sel.max.x, sel.min.y}, {page.max.x, sel.max.y}, dim);
    painter->AddRect(to_toolkit(sel.min), to_toolkit(sel.max), IM_COL32(20, 115, 230, 255), 0, 0, 1);
    painter->PopClipRect();
}

}  // namespace

bool crop_page_ui(Context& ctx, CropDrag& drag, std::optional<edits::QueuedEdit>& pending, const CropPage& page,
                  bool input_allowed, bool allowed, const Rect& clip) {
    const CropFrame frame = crop_page_step(drag, pending, page, crop_pointer(ctx, drag, input_allowed), allowed);
    if (frame.cursor == CropCursor::Crosshair) request_pointer_shape(PointerShape::Crosshair);
    if (frame.cursor == CropCursor::NotAllowed) request_pointer_shape(PointerShape::NotAllowed);
    if (frame.selection) paint_crop(page.drawn.rect, *frame.selection, clip);
    return frame.open_dialog;
}

}  // namespace zantorel::gui::pagetools

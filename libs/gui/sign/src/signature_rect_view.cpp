// The signature-rectangle tool on screen: the pointer it reads and the area it paints.
#include <imgui.h>

#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/sign/signature_rect.hpp"

namespace zantorel::gui::sign {

namespace {

RectPointer rect_pointer(Context& ctx, bool input_allowed) {
    RectPointer p;
    if (!input_allowed) return p;
    const FrameInput& in = ctx.input();
    p.hover = in.pointer.latest;
    p.press_origin = in.pointer.press_origin;
    p.down = in.pointer.is_down(PointerButton::Primary);
    p.released = in.pointer.was_released(PointerButton::Primary);
    return p;
}

void paint_area(const Rect& area) {
    ImDrawList* painter = page_layer_painter();
    painter->AddRectFilled(to_toolkit(area.min), to_toolkit(area.max), IM_COL32(0x14, 0x73, 0xE6, 28));
    painter->AddRect(to_toolkit(area.min), to_toolkit(area.max), IM_COL32(0x14, 0x73, 0xE6, 255), 0, 0, 1);
}

}  // namespace

std::optional<DrawnSignatureRect> signature_rect_view(Context& ctx, std::optional<RectDrag>& drag, std::size_t page,
                                                      const canvas::DrawnPage& drawn,
                                                      const render::PageGeometry* geometry, bool input_allowed) {
    const RectFrame frame = signature_rect_step(drag, page, drawn, geometry, rect_pointer(ctx, input_allowed));
    if (frame.crosshair) request_pointer_shape(PointerShape::Crosshair);
    if (frame.painting) paint_area(*frame.painting);
    return frame.finished;
}

}  // namespace zantorel::gui::sign

// The window's own frame where the program draws it: the request for the window system's
// decorations as the setting asks, the one-point outline and the resize edges, while the
// window is neither maximized nor full screen.
#include <imgui.h>

#include "bars.hpp"

namespace zantorel::gui::chrome {

namespace {

void set_resize_cursor(ResizeDirection direction) {
    switch (direction) {
        case ResizeDirection::North:
        case ResizeDirection::South: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS); break;
        case ResizeDirection::East:
        case ResizeDirection::West: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); break;
        case ResizeDirection::NorthEast:
        case ResizeDirection::SouthWest: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNESW); break;
        case ResizeDirection::NorthWest:
        case ResizeDirection::SouthEast: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE); break;
    }
}

// The outline and the resize edges.
void border_controls(Context& ctx, WindowFrameState& st) {
    const PointerState& held = ctx.input().pointer;
    if (!held.down[0]) st.drag_sent = false;
    if (ctx.input().facts.maximized.value_or(false) || ctx.input().facts.full_screen.value_or(false)) return;
    // A press in a zone that starts to drag resizes the window by that edge or corner.
    if (held.dragging && held.press_origin && !st.drag_sent)
        for (const ResizeZone& zone : resize_zones(ctx.input().screen_rect, kResizeThickness, kResizeCorner))
            if (zone.rect.width() > 0 && zone.rect.height() > 0 && zone.rect.contains(*held.press_origin)) {
                ctx.send_window_command(resize_request(zone.direction));
                st.drag_sent = true;
                break;
            }
    const Rect screen = ctx.input().screen_rect;
    const std::optional<ThemePalette> stored = theme_palette(ctx);
    const bool dark = stored && stored->dark;
    ImGui::GetForegroundDrawList()->AddRect(to_toolkit(screen.min), to_toolkit(screen.max),
                                            to_toolkit(Color32::black_alpha(dark ? 160 : 60)));
    const std::optional<Vec2> pointer = ctx.input().pointer.latest;
    if (!pointer) return;
    for (const ResizeZone& zone : resize_zones(screen, kResizeThickness, kResizeCorner)) {
        if (zone.rect.width() <= 0 || zone.rect.height() <= 0 || !zone.rect.contains(*pointer)) continue;
        set_resize_cursor(zone.direction);
        break;
    }
}

}  // namespace

void window_frame(Context& ctx, const ChromeView& view, WindowFrameState& st) {
    if (!st.captions) return;
    if (std::optional<bool> shown = decoration_request(st.decorations_sent, view.system_title_bar))
        ctx.send_window_command(window_request(WindowCommandKind::Decorations, *shown));
    st.decorations_sent = view.system_title_bar;
    if (!view.system_title_bar) border_controls(ctx, st);
}

}  // namespace zantorel::gui::chrome

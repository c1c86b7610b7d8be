#include "zantorel/gui/canvas/view.hpp"

#include <imgui_internal.h>

#include <cmath>

#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::canvas {

namespace {

constexpr float kGapHitHalfSide = 11.0f;
constexpr float kGapRadius = 9.0f;
constexpr float kGapPlusHalf = 4.0f;
// Palette entries the gap marker paints with.
constexpr std::size_t kAccent = 14;
constexpr std::size_t kFill = 1;
constexpr std::size_t kStroke = 5;
constexpr std::size_t kText = 8;

void add_quad(ImDrawList* painter, std::uint64_t texture, const TexturedQuad& q, ImU32 colour) {
    painter->AddImageQuad(toolkit_texture(texture), to_toolkit(q[0].pos), to_toolkit(q[1].pos), to_toolkit(q[2].pos),
                          to_toolkit(q[3].pos), to_toolkit(q[0].uv), to_toolkit(q[1].uv), to_toolkit(q[2].uv),
                          to_toolkit(q[3].uv), colour);
}

// The top-level window under `pos`, front-most first, as the toolkit hit-tests.
ImGuiWindow* window_at(Vec2 pos) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    for (int i = g.Windows.Size - 1; i >= 0; --i) {
        ImGuiWindow* w = g.Windows[i];
        if (!w->WasActive || w->Hidden || (w->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
        if (w->OuterRectClipped.Contains(to_toolkit(pos))) return w;
    }
    return nullptr;
}

bool press_may_start_drag(Context& ui, Vec2 press, const Rect& area) {
    if (any_widget_has_focus(ui)) return false;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 cmin = list->GetClipRectMin(), cmax = list->GetClipRectMax();
    const Rect clip{{std::max(cmin.x, area.min.x), std::max(cmin.y, area.min.y)},
                    {std::min(cmax.x, area.max.x), std::min(cmax.y, area.max.y)}};
    if (!clip.contains(press)) return false;
    ImGuiWindow* under = window_at(press);
    ImGuiWindow* own = ImGui::GetCurrentWindow();
    return under && own && under->RootWindow == own->RootWindow;
}

}  // namespace

ToolkitTexture toolkit_texture(std::uint64_t id) {
    return reinterpret_cast<ToolkitTexture>(static_cast<std::uintptr_t>(id));
}

void paint_rotated_texture(const DrawnPage& page, ImDrawList* painter, std::uint64_t texture, float l, float t,
                           float r, float b) {
    add_quad(painter, texture, rotated_texture_quad(page, l, t, r, b), IM_COL32_WHITE);
}

void paint_placed_image(const DrawnPage& page, ImDrawList* painter, std::uint64_t texture,
                        const PageGeometry& geometry, std::array<double, 4> rect, int rotation, Color32 tint) {
    add_quad(painter, texture, placed_image_quad(page, geometry, rect, rotation, tint), to_toolkit(tint));
}

bool organise_gap_marker(Context& ui, std::uint64_t salt, Vec2 point, float gap_height, const std::string& label,
                         const ThemePalette& palette) {
    ImGui::PushID("org-gap");
    ImGui::PushID(reinterpret_cast<const char*>(&salt), reinterpret_cast<const char*>(&salt) + sizeof salt);
    ImGui::SetCursorScreenPos(to_toolkit(point - Vec2{kGapHitHalfSide, kGapHitHalfSide}));
    const bool clicked = ImGui::InvisibleButton(label.c_str(), ImVec2(2 * kGapHitHalfSide, 2 * kGapHitHalfSide));
    const bool hovered = ImGui::IsItemHovered();
    if (hovered && tooltip_due(ui)) ImGui::SetTooltip("%s", label.c_str());
    ImGui::PopID();
    ImGui::PopID();

    ImDrawList* painter = ImGui::GetWindowDrawList();
    const Color32 accent = palette.colours[kAccent];
    if (hovered)
        painter->AddLine(to_toolkit(Vec2{point.x, point.y - gap_height / 2}),
                         to_toolkit(Vec2{point.x, point.y + gap_height / 2}), to_toolkit(accent), 3.0f);
    painter->AddCircleFilled(to_toolkit(point), kGapRadius, to_toolkit(hovered ? accent : palette.colours[kFill]));
    painter->AddCircle(to_toolkit(point), kGapRadius, to_toolkit(hovered ? accent : palette.colours[kStroke]), 0, 1.0f);
    const ImU32 plus = hovered ? IM_COL32_WHITE : to_toolkit(palette.colours[kText]);
    painter->AddLine(to_toolkit(Vec2{point.x - kGapPlusHalf, point.y}), to_toolkit(Vec2{point.x + kGapPlusHalf, point.y}),
                     plus, 1.5f);
    painter->AddLine(to_toolkit(Vec2{point.x, point.y - kGapPlusHalf}), to_toolkit(Vec2{point.x, point.y + kGapPlusHalf}),
                     plus, 1.5f);
    return clicked;
}

Vec2 middle_button_pan(GestureState& state, Context& ui, const Rect& area) {
    const FrameInput& in = ui.input();
    PanInput pan;
    if (in.pointer.latest && std::isfinite(in.pointer.latest->x) && std::isfinite(in.pointer.latest->y))
        pan.pointer = in.pointer.latest;
    pan.pressed = in.pointer.was_pressed(PointerButton::Middle);
    pan.press = first_press_position(in, PointerButton::Middle);
    pan.down = in.pointer.is_down(PointerButton::Middle);
    pan.released = in.pointer.was_released(PointerButton::Middle);
    pan.window_focused = in.window_focused;
    pan.press_accepted = pan.press && press_may_start_drag(ui, *pan.press, area);
    return middle_button_pan(state, pan);
}

void show_pan_pointer(const GestureState& state, Context&, const Rect&) {
    // The toolkit's hand is the nearest shape the window system offers to a grabbing hand.
    if (state.panning) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

void handle_view_keys(DocumentTab& tab, Context& ui) { tab.handle_view_keys(ui.input(), any_widget_has_focus(ui)); }

}  // namespace zantorel::gui::canvas

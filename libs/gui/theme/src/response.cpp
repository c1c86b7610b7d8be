#include "zantorel/gui/theme/response.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstdint>
#include <string>

#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

namespace {

Response sense_item(Context& ctx, Rect rect, Sense sense, WidgetId id, bool enabled, bool visible) {
    Response r;
    r.id = id;
    r.rect = rect;
    r.visible = visible;
    r.enabled = enabled;
    const ImRect bb(to_toolkit(rect.min), to_toolkit(rect.max));
    if (sense == Sense::Hover || !enabled) {
        // A widget turned off while it held the press (one pressed from the keyboard holds
        // it until its next frame) lets go of it: no other widget would take the pointer.
        if (!enabled && GImGui->ActiveId == id) ImGui::ClearActiveID();
        r.hovered = visible && ImGui::ItemHoverable(bb, id);
        return r;
    }
    // The toolkit lets go of a held press whose widget was not kept alive in the frame
    // before: a widget whose id was made by hand (a hashed index, say) would lose a press
    // held for longer than a frame, and a click held as long as a person holds it would
    // do nothing.
    ImGui::KeepAliveID(id);
    bool hovered = false, held = false;
    r.clicked = visible && ImGui::ButtonBehavior(bb, id, &hovered, &held, 0);
    r.hovered = hovered;
    r.held = held;
    r.focused = has_focus(ctx, id) || ImGui::GetFocusID() == id;
    ImGuiContext& g = *GImGui;
    r.focus_visible = g.NavId == id && !g.NavDisableHighlight;
    return r;
}

ImGuiItemFlags item_flags(Sense sense, bool enabled) {
    ImGuiItemFlags flags = 0;
    if (sense == Sense::Hover) flags |= ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus;
    if (!enabled) flags |= ImGuiItemFlags_Disabled;
    return flags;
}

}  // namespace

Response allocate(Context& ctx, Vec2 size, Sense sense, WidgetId id, bool enabled) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    ImGui::ItemSize(bb);
    const bool visible = ImGui::ItemAdd(bb, id, nullptr, item_flags(sense, enabled));
    return sense_item(ctx, rect_from_toolkit(bb.Min, bb.Max), sense, id, enabled, visible);
}

Response interact(Context& ctx, Rect rect, Sense sense, WidgetId id, bool enabled) {
    const ImRect bb(to_toolkit(rect.min), to_toolkit(rect.max));
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 cursor = window->DC.CursorPos;
    const bool visible = ImGui::ItemAdd(bb, id, nullptr, item_flags(sense, enabled));
    window->DC.CursorPos = cursor;
    return sense_item(ctx, rect, sense, id, enabled, visible);
}

WidgetId scoped_id(std::string_view text) { return ImGui::GetID(text.data(), text.data() + text.size()); }

WidgetId scoped_id(std::string_view first, std::string_view second) {
    if (first.empty() || second.empty()) {
        ImGui::PushID(first.data(), first.data() + first.size());
        const WidgetId id = scoped_id(second);
        ImGui::PopID();
        return id;
    }
    // The same id as pushing `first` and asking for `second`: the widgets of a window
    // ask with the same few `first` texts again and again, so their scope is kept.
    struct Scope {
        ImGuiID seed = 0;
        std::string first;
        ImGuiID id = 0;
    };
    // Room for the scopes of a frame's windows and pushed ids: the bars ask from a few
    // dozen (seed, first) pairs in every frame.
    thread_local std::array<Scope, 128> scopes;
    const ImGuiID seed = ImGui::GetCurrentWindow()->IDStack.back();
    const std::uint32_t mixed = (seed ^ (static_cast<std::uint32_t>(first.size()) << 8) ^
                                 static_cast<unsigned char>(first[0])) * 0x9E3779B1u;
    Scope& scope = scopes[(mixed >> 25) % scopes.size()];
    if (scope.seed != seed || scope.first != first) {
        scope.seed = seed;
        scope.first.assign(first);
        scope.id = ImHashStr(first.data(), first.size(), seed);
    }
    const WidgetId id = ImHashStr(second.data(), second.size(), scope.id);
    ImGui::KeepAliveID(id);
    return id;
}

void hand_cursor_on_hover(const Response& response) {
    if (response.hovered && response.enabled) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
}

void text_cursor_on_hover(const Response& response) {
    if (response.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
}

}  // namespace zantorel::gui

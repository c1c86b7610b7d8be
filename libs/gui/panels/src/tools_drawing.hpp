// Small drawing steps the Tools panel's views share.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string_view>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"

namespace zantorel::gui::panels {

// An empty state as views.hpp's empty_state draws it, with the icon's size and the
// space under it given.
void sized_empty_state(Context& ctx, std::string_view icon, std::string_view message, const ThemePalette& palette,
                       float icon_size, float gap);

inline void space(float points) { ImGui::Dummy(ImVec2(0, points)); }

// The hover text of a widget, once the pointer has rested on it.
inline void hover_text(Context& ctx, const Response& r, std::string_view text) {
    if (!text.empty() && r.hovered && tooltip_due(ctx))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// A label wrapped to the available width, in a font and colour.
inline void wrapped_label(Context& ctx, std::string_view text, const FontId& font, Color32 colour) {
    ctx.note_text(text);
    ImFont* face = ctx.font_for(font);
    if (!face) face = ImGui::GetFont();
    const float wrap = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, wrap, begin, end);
    const Response r = allocate(ctx, {size.x, size.y}, Sense::Hover, scoped_id("wrapped-label", text));
    report_widget(ctx, r, WidgetRole::Label, text);
    if (r.visible)
        ImGui::GetWindowDrawList()->AddText(face, font.size, to_toolkit(r.rect.min), to_toolkit(colour), begin, end, wrap);
}

}  // namespace zantorel::gui::panels

#include "zantorel/gui/widgets/framed_section.hpp"

#include <imgui.h>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

void framed_section(Context& ctx, std::string_view caption, const std::function<void()>& body, bool outlined) {
    constexpr float margin = 10;
    const ThemePalette palette = palette_or_light(ctx);
    painted_label(ctx, caption, semibold_font(13), colour(palette, Swatch::Text));
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The body draws in front; the card behind it is filled once its height is known.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, margin - gap));
    ImGui::Indent(margin);
    body();
    ImGui::Unindent(margin);
    ImGui::Dummy(ImVec2(width, margin - gap));
    ImGui::EndGroup();
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(start, end, to_toolkit(colour(palette, Swatch::Surface)), 6);
    if (outlined) list->AddRect(start, end, to_toolkit(colour(palette, Swatch::Separator)), 6);
    list->ChannelsMerge();
}

}  // namespace zantorel::gui

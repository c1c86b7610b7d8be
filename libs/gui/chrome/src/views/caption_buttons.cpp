// The window's own caption buttons: minimize, maximize or restore, and close, each a
// round button that sends its window request.
#include <imgui.h>

#include <cmath>

#include "bars.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::chrome {

void caption_buttons(Context& ctx, Vec2 at, const std::vector<CaptionButton>& buttons) {
    const ThemePalette p = palette_or_light(ctx);
    const bool maximized = ctx.input().facts.maximized.value_or(false);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 stroke = to_toolkit(col(p, Swatch::Text));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const float left = at.x + static_cast<float>(i) * (kCaptionButtonSize + kCaptionButtonGap);
        const Rect rect{{left, at.y}, {left + kCaptionButtonSize, at.y + kCaptionButtonSize}};
        const std::string label(tr(caption_label(buttons[i], maximized)));
        ImGui::PushID(static_cast<int>(i));
        const Response r = interact(ctx, rect, Sense::Click, scoped_id("caption"));
        ImGui::PopID();
        const Vec2 c{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2};
        if (r.visible) {
            const float opacity = r.held ? 0.28f : r.hovered ? 0.16f : 0.10f;
            list->AddCircleFilled(to_toolkit(c), 12, to_toolkit(scale_channels(col(p, Swatch::Text), opacity)));
            if (r.focus_visible) list->AddCircle(to_toolkit(c), 11.5f, to_toolkit(col(p, Swatch::Accent)), 0, 1);
            const float ox = c.x - 8, oy = c.y - 8;
            auto X = [&](float d) { return std::round(ox + d) + 0.5f; };
            auto Y = [&](float d) { return std::round(oy + d) + 0.5f; };
            auto line = [&](float ax, float ay, float bx, float by) {
                list->AddLine(ImVec2(X(ax), Y(ay)), ImVec2(X(bx), Y(by)), stroke, 1.25f);
            };
            switch (buttons[i]) {
                case CaptionButton::Minimize: line(4, 11, 11, 11); break;
                case CaptionButton::Maximize:
                    if (maximized) {
                        list->AddRect(ImVec2(X(4), Y(6)), ImVec2(X(10), Y(12)), stroke, 1, 0, 1.25f);
                        line(6, 6, 6, 4);
                        line(6, 4, 12, 4);
                        line(12, 4, 12, 10);
                        line(12, 10, 10, 10);
                    } else {
                        list->AddRect(ImVec2(X(4), Y(4)), ImVec2(X(11), Y(11)), stroke, 1, 0, 1.25f);
                    }
                    break;
                case CaptionButton::Close:
                    line(4, 4, 11, 11);
                    line(11, 4, 4, 11);
                    break;
            }
        }
        if (r.hovered) ImGui::SetTooltip("%s", label.c_str());
        if (r.clicked) ctx.send_window_command(caption_command(buttons[i], maximized));
    }
}

}  // namespace zantorel::gui::chrome

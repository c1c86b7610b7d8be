#include "zantorel/gui/widgets/themed_choices.hpp"

#include <imgui.h>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {

namespace {

// The style changes of one choice widget, taken back when it is drawn.
class ChoiceLook {
public:
    ChoiceLook(Context& ctx, std::optional<float> radius) : palette_(palette_or_light(ctx)) {
        const ImGuiStyle& style = ImGui::GetStyle();
        if (radius) var(ImGuiStyleVar_FrameRounding, *radius);
        const ImVec4 field = to_toolkit_vec4(colour(palette_, Swatch::Field));
        const ImVec4& fill = style.Colors[ImGuiCol_FrameBg];
        if (!palette_.dark && fill.x == field.x && fill.y == field.y && fill.z == field.z && fill.w == field.w)
            col(ImGuiCol_FrameBg, colour(palette_, Swatch::Hover));
        outline_added_ = style.FrameBorderSize <= 0 || style.Colors[ImGuiCol_Border].w <= 0;
        if (outline_added_) {
            var(ImGuiStyleVar_FrameBorderSize, 1.0f);
            col(ImGuiCol_Border, colour(palette_, Swatch::Border));
        }
    }
    ~ChoiceLook() {
        ImGui::PopStyleColor(colours_);
        ImGui::PopStyleVar(vars_);
    }
    ChoiceLook(const ChoiceLook&) = delete;
    ChoiceLook& operator=(const ChoiceLook&) = delete;

    // The hovered outline over the widget's square or circle just drawn.
    void hovered_outline(bool round) const {
        if (!outline_added_ || !ImGui::IsItemHovered()) return;
        const float side = ImGui::GetFrameHeight();
        const ImVec2 at = ImGui::GetItemRectMin();
        const ImU32 secondary = to_toolkit(colour(palette_, Swatch::TextSecondary));
        ImDrawList* list = ImGui::GetWindowDrawList();
        if (round)
            list->AddCircle(ImVec2(at.x + side / 2, at.y + side / 2), (side - 1) / 2, secondary, 16, 1.0f);
        else
            list->AddRect(at, ImVec2(at.x + side, at.y + side), secondary, ImGui::GetStyle().FrameRounding, 0, 1.0f);
    }

private:
    void var(ImGuiStyleVar which, float value) {
        ImGui::PushStyleVar(which, value);
        ++vars_;
    }
    void col(ImGuiCol which, Color32 c) {
        ImGui::PushStyleColor(which, to_toolkit_vec4(c));
        ++colours_;
    }

    ThemePalette palette_;
    bool outline_added_ = false;
    int colours_ = 0;
    int vars_ = 0;
};

}  // namespace

bool themed_radio(Context& ctx, const char* label, bool selected, std::optional<float> radius) {
    const ChoiceLook look(ctx, radius);
    const bool clicked = ImGui::RadioButton(label, selected);
    look.hovered_outline(true);
    return clicked;
}

bool themed_checkbox(Context& ctx, const char* label, bool& value, std::optional<float> radius) {
    const ChoiceLook look(ctx, radius);
    const bool changed = ImGui::Checkbox(label, &value);
    look.hovered_outline(false);
    return changed;
}

}  // namespace zantorel::gui

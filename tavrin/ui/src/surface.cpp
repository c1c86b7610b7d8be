#include "tavrin/ui/docking/surface.hpp"

namespace tavrin::ui {

namespace {

bool within(float value, float low, float high) { return std::isfinite(value) && value >= low && value <= high; }

}  // namespace

DockStyle dock_surface_style() {
    DockStyle style;
    style.outline = DockStroke{1.0f, ImGui::GetColorU32(ImGuiCol_Border)};
    style.body_fill = ImGui::GetColorU32(ImGuiCol_WindowBg);
    style.header_fill = ImGui::GetColorU32(ImGuiCol_FrameBg);
    style.tab_fill_active = ImGui::GetColorU32(ImGuiCol_ButtonActive);
    style.text_active = ImGui::GetColorU32(ImGuiCol_Text);
    style.text_inactive = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    style.accent = ImGui::GetColorU32(ImGuiCol_NavHighlight);
    return style;
}

bool valid_dock_style(const DockStyle& style) noexcept {
    return std::isfinite(style.header_height) && style.header_height > 0 && style.header_height <= 4096 &&
           within(style.gap, 0, 4096) && within(style.min_extent, 0, 4096) && within(style.outline.width, 0, 4096) &&
           std::isfinite(style.font.size) && style.font.size > 0 && style.font.size <= 4096;
}

ImGuiID dock_id(ImGuiID surface, std::string_view salt) { return ImHashStr(salt.data(), salt.size(), surface); }

ImGuiID dock_path_id(ImGuiID surface, std::string_view salt, const std::vector<bool>& path) {
    // The length goes first, so that [false] and [] differ.
    std::uint64_t length = path.size();
    ImGuiID id = ImHashData(&length, sizeof length, dock_id(surface, salt));
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i]) bits |= std::uint64_t{1} << (i % 64);
        if (i % 64 == 63 || i + 1 == path.size()) {
            id = ImHashData(&bits, sizeof bits, id);
            bits = 0;
        }
    }
    return id;
}

std::string floating_window_name(ImGuiID area) {
    char name[40];
    std::snprintf(name, sizeof name, "##dock-floating-%08X", area);
    return name;
}

namespace surface_detail {

ImU32 scaled(ImU32 colour, float factor) {
    // Each channel of the premultiplied colour scaled leaves the straight colour's
    // components as they are and scales its opacity.
    unsigned alpha = (colour >> IM_COL32_A_SHIFT) & 0xFF;
    unsigned scaled_alpha = static_cast<unsigned>(std::lround(static_cast<float>(alpha) * factor));
    return (colour & ~IM_COL32_A_MASK) | (std::min(scaled_alpha, 255u) << IM_COL32_A_SHIFT);
}

void stroke_inside(ImDrawList* list, const Rect& rect, float width, ImU32 colour) {
    if (!(width > 0) || !std::isfinite(width) || !drawable(rect)) return;
    width = std::min(width, std::min(rect.width, rect.height) / 2);
    // The toolkit centres a stroke half a point inside the rectangle it is given; the rest
    // of the inset keeps wider strokes inside too.
    float inset = std::max(width / 2 - 0.5f, 0.0f);
    list->AddRect(ImVec2(rect.x + inset, rect.y + inset), ImVec2(rect.x + rect.width - inset, rect.y + rect.height - inset),
                  colour, 0.0f, 0, width);
}

ImVec2 text_extent(const DockFont& font, std::string_view text) {
    ImFont* face = font.face ? font.face : ImGui::GetFont();
    if (!face) return ImVec2(0, 0);
    return face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void centred_text(ImDrawList* list, const DockFont& font, const Rect& rect, ImU32 colour, std::string_view text) {
    if (!drawable(rect)) return;
    ImFont* face = font.face ? font.face : ImGui::GetFont();
    ImVec2 size = text_extent(font, text);
    ImVec2 at(rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2);
    ImVec4 clip(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
    list->AddText(face, font.size, ImVec2(std::floor(at.x), std::floor(at.y)), colour, text.data(),
                  text.data() + text.size(), 0.0f, &clip);
}

}  // namespace surface_detail

}  // namespace tavrin::ui

// What the chrome's views share: the fixed, undecorated toolkit window each bar is
// placed in, the palette's colours, the measured-text key and the pieces one bar draws
// inside another (the caption buttons in the tab strip, the page display section in the
// View menu and the zoom menu, the page controls in the rail).
#pragma once

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/chrome/views.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::chrome {

inline constexpr ImGuiWindowFlags kBarFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                              ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                              ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;
inline constexpr float kTabSpacing = 4;

inline Color32 col(const ThemePalette& p, Swatch s) { return colour(p, s); }
inline std::string_view tr(std::string_view english) { return i18n::tr(english); }

// A fixed, undecorated bar window on `rect` with a fill and inner margins; runs `body`
// inside it.
template <class F>
void bar_window(const char* id, Rect rect, Color32 fill, ImVec2 padding, F body) {
    ImGui::SetNextWindowPos(to_toolkit(rect.min));
    ImGui::SetNextWindowSize(to_toolkit(rect.max - rect.min));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(fill));
    ImGui::Begin(id, nullptr, kBarFlags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    body();
    ImGui::End();
}

// The font drawn for a size, as baked at the moment.
FontKey font_key(Context& ctx, const FontId& id);

// The shortcut text of Ctrl (and Shift) with `key`, translated.
std::string shortcut_text(std::string_view key, bool shift = false);

// A row of caption buttons from `at`, left to right, each sending its window request.
void caption_buttons(Context& ctx, Vec2 at, const std::vector<CaptionButton>& buttons);

// The main menu's body: the command menus of the catalogue and the View menu.
void main_menu(Context& ctx, const ChromeView& view, Color32 heading, ChromeActions& actions);

// The "Page display" section of the View menu and the zoom menu: the command chosen in
// this frame (the menu then closes).
std::optional<std::string_view> page_display_section(Context& ctx, const canvas::DocumentTab& tab);

// The page controls at the foot of the rail, in a centred column filled from the bottom
// upward.
void rail_page_controls(Context& ctx, const canvas::DocumentTab& tab, const engine::OpenDocument& doc, Rect rail,
                        const ThemePalette& p, ChromeActions& actions);

}  // namespace zantorel::gui::chrome

// The appearance choices outside the menus: the Appearance section of the Preferences
// window with its "Appearance mode" drop-down and the two theme cards, each showing a
// miniature window in its own appearance's colours.
#pragma once

#include <array>
#include <string_view>

#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/chrome/actions.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::chrome {

// The drop-down's entries, in their order: English label and the command each runs.
struct AppearanceModeEntry {
    std::string_view label;
    std::string_view command;
    ThemePreference choice;
};
inline constexpr std::array<AppearanceModeEntry, 3> kAppearanceModes{{
    {i18n::tr_noop("Use system setting"), "view.theme.system", ThemePreference::System},
    {i18n::tr_noop("Light"), "view.theme.light", ThemePreference::Light},
    {i18n::tr_noop("Dark"), "view.theme.dark", ThemePreference::Dark},
}};

// The label the closed drop-down shows for a choice (English).
std::string_view appearance_mode_label(ThemePreference choice);

// Draws the section at the layout's cursor; a choice in the drop-down asks for its command.
void appearance_section(Context& ctx, ThemePreference theme, ChromeActions& actions);

// The miniature window of an appearance, drawn in that appearance's colours whatever
// the appearance in effect, `width` wide and 118 points high at the layout's cursor.
void theme_preview(Context& ctx, bool dark, float width);

inline constexpr float kThemePreviewHeight = 118;

}  // namespace zantorel::gui::chrome

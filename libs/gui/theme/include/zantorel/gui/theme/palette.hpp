// The interface's two appearances: the twenty named colours every widget paints with,
// how an appearance is chosen and written into the toolkit, and the fill and hover
// animation of chrome controls (the flat buttons of bars, menus, rails and tabs).
//
// Colours are kept premultiplied and mixed channel by channel on their stored 8-bit
// values; `to_toolkit` turns a mix back into the straight alpha the renderer takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/theme/response.hpp"

struct ImDrawList;

namespace zantorel::gui {

// The palette's colours by index (ThemePalette::colours).
enum class Swatch : std::uint8_t {
    TitleBar,         // background of the tab strip and caption row
    Panel,            // fill of bars and panels
    SidePanel,        // fill of the side-panel host
    Canvas,           // behind the pages
    Surface,          // windows, dialogs, buttons, cards
    Border,           // outline of windows, buttons, fields and cards
    Separator,        // separators, panel edges, outline of non-interactive frames
    Text,             // text and glyphs
    TextSecondary,    // secondary text, icons inside fields
    TextMuted,        // placeholders, counts, hints
    Icon,             // icons of labelled buttons
    Hover,            // fill of a hovered control
    Pressed,          // fill of a pressed control
    SelectedPressed,  // fill of a selected control while pressed
    Accent,           // focus rings, selection outline, badges
    AccentText,       // links and accent-coloured text
    Selected,         // fill of a selected control
    Field,            // background of text fields and inputs
    AccentStrong,     // second accent
    Shadow,           // shadow colour
};
inline constexpr std::size_t swatch_count = 20;
static_assert(swatch_count == std::tuple_size_v<decltype(ThemePalette::colours)>);

inline Color32 colour(const ThemePalette& p, Swatch s) { return p.colours[static_cast<std::size_t>(s)]; }

// The corner radius of controls, in points (the palette's one-byte value).
inline constexpr std::uint8_t control_radius = 6;

ThemePalette light_palette();
ThemePalette dark_palette();
ThemePalette palette_for(bool dark);
// The stored palette, or the light one before a theme was applied.
ThemePalette palette_or_light(Context& ctx);

// round(a·(1−t) + b·t) per channel, alpha included, clamped to 0..255.
Color32 mix(Color32 a, Color32 b, float t);
// Every channel, alpha included, multiplied by `factor` and rounded (clamped to 0..255).
Color32 scale_channels(Color32 c, float factor);

// The dark flag of a theme choice: Dark and Light decide; System follows the window
// system's report and gives light when there is none.
bool effective_dark(ThemePreference choice, SystemTheme system);

// Builds the palette for `dark`, stores it under "zantorel-theme", and writes the
// toolkit style derived from it into both of the toolkit layer's styles.
void apply_theme(Context& ctx, bool dark);

// Applies the theme on the first call and afterwards only when the effective dark flag
// changes; answers whether it applied.
struct ThemeState {
    bool applied_once = false;
    bool dark = false;  // the stored (applied) dark flag
};
bool refresh_theme(Context& ctx, ThemeState& state, ThemePreference choice, SystemTheme system);

// The fill of a chrome control for its hover and press progress (0..1).
Color32 chrome_fill_color(float hover, float press, const ThemePalette& palette, bool selected);

// Hover and press progress of a chrome control: a pair of bool animations kept under
// the control's id, hover over 0.12 s and press over 0.06 s, eased out; instant while
// motion effects are off.
struct ChromeProgress {
    float hover = 0;
    float press = 0;
};
ChromeProgress animate_chrome_button(Context& ctx, const Response& response);

// Paints a chrome control's background with the stored palette (light before one is
// stored); nothing when the fill is fully transparent.
void paint_chrome_fill(Context& ctx, ImDrawList* list, ChromeProgress progress, Rect rect, float radius, bool selected);

}  // namespace zantorel::gui

// The look the interface writes into the toolkit: a light and a dark style, text
// styles, motion values, shadows and the themed modal frame.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/gui/input/types.hpp"

struct ImGuiStyle;

namespace zantorel::gui {

class Context;

// A font by size in points and family. The families "proportional" and "monospace"
// always exist; named families ("semibold", "medium", ...) are registered by the theme.
struct FontId {
    float size = 13;
    std::string family = "proportional";
    friend bool operator==(const FontId&, const FontId&) = default;
};

enum class TextStyle : std::uint8_t { Small, Body, Monospace, Button, Heading };

// A soft shadow: drawn `offset` away from its box, spread by `spread` and faded over `blur`.
struct Shadow {
    Vec2 offset;
    float blur = 0;
    float spread = 0;
    Color32 color;
};

struct ScrollAnimation {
    float duration_min = 0.1f;
    float duration_max = 0.3f;
    float points_per_second = 1000;
};

struct ScrollBarStyle {
    bool floating = false;         // bars float above the content
    float bar_width = 10;          // hovered or dragged
    float floating_width = 2;      // floating bar while not hovered
    bool foreground_colour = false;
};

// The toolkit's own style record (colours, roundings, outlines), held behind a source
// file so that this header stays free of the toolkit. Copies are deep; the toolkit
// layer and the theme's sources reach the record through `get()`.
class ToolkitStyle {
public:
    ToolkitStyle();  // the toolkit's defaults
    ToolkitStyle(const ToolkitStyle& other);
    ToolkitStyle& operator=(const ToolkitStyle& other);
    ~ToolkitStyle();

    ImGuiStyle& get() { return *style_; }
    const ImGuiStyle& get() const { return *style_; }

private:
    std::unique_ptr<ImGuiStyle> style_;
};

struct Style {
    ToolkitStyle toolkit;  // the toolkit's own style (colours, roundings) the rest is written onto
    bool dark = false;
    Vec2 item_spacing{8, 4};
    Vec2 button_padding{6, 3};
    float menu_margin = 6;
    ScrollBarStyle scroll;
    float tooltip_delay = 0.5f;  // seconds the pointer rests before a tooltip shows
    std::map<TextStyle, FontId> text_styles;
    float animation_time = 1.0f / 12.0f;
    ScrollAnimation scroll_animation;
    Shadow window_shadow;
    Shadow popup_shadow;

    static Style light();
    static Style dark_style();
    FontId text_font(TextStyle s) const;
};

enum class ThemePreference : std::uint8_t { Dark, Light, System };
enum class SystemTheme : std::uint8_t { Dark, Light, Unknown };

// The toolkit's two styles and the rule that picks the one in use.
struct Styles {
    Style dark = Style::dark_style();
    Style light = Style::light();
    ThemePreference preference = ThemePreference::System;
    SystemTheme system = SystemTheme::Unknown;
    bool fallback_dark = false;  // used when the system's theme is not known

    bool dark_in_use() const;
    Style& in_use() { return dark_in_use() ? dark : light; }
    const Style& in_use() const { return dark_in_use() ? dark : light; }
};

// The interface palette of the current appearance, stored by the theme code under
// "zantorel-theme": 20 colours, one further one-byte value and the dark flag.
struct ThemePalette {
    std::array<Color32, 20> colours{};
    std::uint8_t extra = 6;
    bool dark = false;
    // The colours compared as one block of bytes.
    friend bool operator==(const ThemePalette& a, const ThemePalette& b) {
        static_assert(sizeof(Color32) == 4);
        return std::memcmp(a.colours.data(), b.colours.data(), sizeof a.colours) == 0 && a.extra == b.extra &&
               a.dark == b.dark;
    }
};
// The palette stored under "zantorel-theme", or none before the theme first applied one.
std::optional<ThemePalette> theme_palette(Context& ctx);

// Writes the chrome's spacing, scroll-bar, tooltip and text-style values into the style in use.
void apply_chrome_style(Context& ctx);
// Writes the motion values into both styles, dark first. Zero times and an unbounded
// speed switch motion off.
void set_motion_style(Context& ctx, float animation_time, float scroll_min, float scroll_max, float points_per_second);
inline constexpr float unbounded_speed = std::numeric_limits<float>::infinity();
// Points per wheel line.
void set_line_scroll_speed(Context& ctx, float points_per_line);
// From now on the toolkit layer no longer zooms on Command+Plus, Minus or 0 by itself.
void disable_keyboard_zoom(Context& ctx);

// Writes our style onto the toolkit's current style.
void apply_to_toolkit(const Style& style);

}  // namespace zantorel::gui

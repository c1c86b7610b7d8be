// The App's record of what the frame asks of the interface's look (frame/appearance.hpp):
// the system's light or dark report, the fonts of a script, the theme colours and the
// interface scale.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui::app {

// Which extra system fonts the interface language needs.
enum class FontScript : std::uint8_t { None, SimplifiedChinese, TraditionalChinese };

struct Appearance {
    // The system's appearance as the desktop reports it.
    std::function<SystemTheme()> system_theme;
    // First frame: image loaders and fonts; later frames: fonts for a new script.
    std::function<void(Context&, FontScript, bool first_frame)> install_fonts;
    // Applies the light or dark colours (and stores the palette under "zantorel-theme").
    std::function<void(Context&, bool dark)> apply_theme;
    // Sets the toolkit's zoom factor when it differs from the one in force.
    std::function<void(Context&, float factor)> apply_ui_scale;
    // Switches motion effects on or off in the toolkit's style.
    std::function<void(Context&, bool on)> apply_motion;
    // The display's native pixels per point; none when not reported.
    std::function<std::optional<float>(Context&)> native_pixels_per_point;

    // The answers that hold until the theme code installs its own.
    static Appearance toolkit_layer();
};

}  // namespace zantorel::gui::app

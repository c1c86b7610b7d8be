// What the frame asks of the interface's look: the system's light or dark report,
// the fonts of a script, the theme colours and the interface scale. The theme code
// installs the real answers (tests/frame_keys_test.cpp its own); until then the system's
// report is unknown, fonts stay the toolkit's own, and the toolkit layer's styles apply.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui::app {

// Which extra system fonts the interface language needs.
enum class FontScript : std::uint8_t { None, SimplifiedChinese, TraditionalChinese };
// "zh-hans" gives Simplified Chinese, "zh-hant" Traditional Chinese, every other code none.
FontScript font_script_of(std::string_view language_code);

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

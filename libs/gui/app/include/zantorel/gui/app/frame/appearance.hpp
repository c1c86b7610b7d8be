// What the frame asks of the interface's look: the system's light or dark report,
// the fonts of a script, the theme colours and the interface scale. The theme code
// installs the real answers (tests/frame_keys_test.cpp its own); until then the system's
// report is unknown, fonts stay the toolkit's own, and the toolkit layer's styles apply.
#pragma once

#include <string_view>

#include "zantorel/gui/app/frame/appearance_state.hpp"

namespace zantorel::gui::app {

// "zh-hans" gives Simplified Chinese, "zh-hant" Traditional Chinese, every other code none.
FontScript font_script_of(std::string_view language_code);

}  // namespace zantorel::gui::app

// The logo drawn ahead with a drawing of the caller's, for the frames that take it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/gui/widgets/logo.hpp"

namespace zantorel::gui {

// The logo's pixels at a size, in the straight alpha the renderer blends, or none.
using LogoDrawing = std::function<std::optional<std::vector<std::uint8_t>>(int width, int height)>;

// begin_early_logo with `draw` drawing the pixels. A drawing that throws counts as one
// that drew nothing: the frame then draws the logo itself.
std::shared_ptr<EarlyLogo> begin_early_logo(int width, int height, LogoDrawing draw);

}  // namespace zantorel::gui

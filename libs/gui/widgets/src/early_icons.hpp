// The icons drawn ahead with a drawing of the caller's, for the frames that take them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui {

// The texture pixels of the icon of index `icon` (in icon_names()) at a size, or none.
using IconDrawing = std::function<std::optional<std::vector<std::uint8_t>>(std::size_t icon, int width, int height)>;

// begin_early_icons with `draw` drawing each listed icon. A reading or drawing that
// throws ends the drawing ahead: the frames draw what is left themselves.
std::shared_ptr<EarlyIcons> begin_early_icons(std::optional<std::filesystem::path> list_file, IconDrawing draw);

}  // namespace zantorel::gui

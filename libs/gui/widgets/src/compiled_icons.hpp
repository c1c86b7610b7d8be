// The icon files, compiled in by libs/gui/widgets/CMakeLists.txt from assets/icons/lucide.
#pragma once

#include <span>

#include "zantorel/base/compiled_in.hpp"

namespace zantorel::gui::detail {

// Named by the icon's name, in the order of names.txt.
std::span<const base::CompiledFile> lucide_icon_files();

}  // namespace zantorel::gui::detail

// The edition's logo, compiled in by libs/gui/widgets/CMakeLists.txt.
#pragma once

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::detail {

base::ByteView logo_png_file();

}  // namespace zantorel::gui::detail

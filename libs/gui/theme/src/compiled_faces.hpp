// The interface's four font files, compiled in by libs/gui/theme/CMakeLists.txt.
#pragma once

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::detail {

base::ByteView inter_regular();
base::ByteView inter_medium();
base::ByteView inter_semibold();
base::ByteView jetbrains_mono_regular();

}  // namespace zantorel::gui::detail

// The measurement unit the system suggests when the settings hold none.
#pragma once

#include <optional>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::settings {

// From the locale variables LC_ALL, LC_MEASUREMENT and LANG, in this order: the first
// that names a territory decides, inches for the United States, Liberia and Myanmar
// (US, LR, MM) and millimetres for every other; none when no variable names one.
std::optional<Unit> system_measurement_unit(const i18n::EnvironmentLookup& environment);

// The unit of the process environment, worked out on the first call and kept for the
// run; inches when the system decides nothing.
Unit default_unit();

}  // namespace zantorel::gui::settings

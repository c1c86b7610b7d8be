// The JSON text of stored settings and of the records they hold: the program's
// canonical JSON (zantorel/base/json.hpp).
#pragma once

#include "zantorel/base/json.hpp"

namespace zantorel::gui::settings {

using base::Json;
using base::parse_json;
using base::write_json;

}  // namespace zantorel::gui::settings

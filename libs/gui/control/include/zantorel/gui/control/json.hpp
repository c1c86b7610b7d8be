// JSON as the control channel reads and writes it: requests read with a nesting limit,
// replies written compactly with the keys of every object in ascending byte order,
// floating-point numbers with a decimal point and non-finite numbers as null.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "zantorel/base/json.hpp"
#include "zantorel/base/text.hpp"

namespace zantorel::gui::control {

using base::Json;

// Arrays and objects in a request may nest this deep.
inline constexpr std::size_t kRequestDepthLimit = 128;

// Reads one JSON value. The error describes what was wrong, then " at line {l} column {c}".
std::expected<Json, std::string> parse_request(std::string_view text);

// The compact text of a value, as the JSON library writes it (its digits for a double
// are not always those of base::write_json, and the replies keep them). Text that is not
// valid UTF-8 is written with U+FFFD in place of the invalid bytes.
std::string compact_text(const Json& value);

// How messages quote a name and debug words write their texts.
using base::debug_string;

// A single-precision number as the replies write it: widened to double, null when it is
// not finite.
Json float_json(float value);

}  // namespace zantorel::gui::control

// The program's JSON text: a reader with a nesting limit and the canonical compact
// writer, whose text is the same for the same value whatever order the value was built
// in (stored settings and the records they hold are written with it).
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zantorel::base {

// A JSON value; every object keeps its keys in ascending byte order.
using Json = nlohmann::json;

// Arrays and objects may nest this deep; one more level is refused.
inline constexpr std::size_t kJsonDepthLimit = 128;

// Why a JSON text was refused: the reader's own description, or the nesting limit.
struct JsonReadFault {
    std::string what;
    bool too_deep = false;
};

// Reads exactly one JSON value whose arrays and objects nest at most `depth_limit` deep.
std::expected<Json, JsonReadFault> read_json_limited(std::string_view text, std::size_t depth_limit);

// Reads exactly one JSON value. Refused: malformed text, text after the value,
// numbers beyond the range of a double, and nesting deeper than kJsonDepthLimit.
std::expected<Json, std::string> parse_json(std::string_view text);

// The compact text of a value: no white space, keys in ascending byte order, strings
// as UTF-8 with quotes, backslashes and control characters escaped (invalid UTF-8
// becomes U+FFFD), integers as written, floating-point numbers in the shortest form
// that reads back to the same double, with ".0" when whole and an exponent from 1e16
// up and below 1e-4 (1e+16, 1e-05), and null for a number that is not finite.
std::string write_json(const Json& value);

// The text `write_json` gives a double.
std::string format_double(double value);

}  // namespace zantorel::base

// The parameter rules that the control methods share. Every failure is the message the
// client gets back; the method name leads it where the rule says so.
#pragma once

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/control/json.hpp"
#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui::control {

// A rectangle in points: left, top, right, bottom.
struct Region {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    friend bool operator==(const Region&, const Region&) = default;
};

// A double as a single-precision number, infinite when it lies beyond the float range.
float to_f32(double value);

// The numbers of a JSON array in their order, as doubles (integers to the nearest
// double) or narrowed to floats; every element that is not a number is skipped.
std::vector<double> json_array_numbers(const Json& array);
std::vector<float> json_array_numbers_f32(const Json& array);

// Null params pass when no name is permitted; otherwise params must be an object whose
// member names (in byte order) are all permitted.
std::expected<void, std::string> check_params(const Json& params, std::string_view method,
                                              std::initializer_list<std::string_view> permitted);

// Four numbers (other elements skipped) with x0 < x1 and y0 < y1.
std::expected<Region, std::string> parse_region(const Json& value);

// The member "button": absent or not a string is primary.
std::expected<PointerButton, std::string> parse_button(const Json& params, std::string_view method);

// The member `name` of "ui.drag" as [x, y] in finite points.
std::expected<Vec2, std::string> parse_point(const Json& params, std::string_view name);

// A list of modifier names; anything but an array (or nothing) is no modifiers.
std::expected<Modifiers, std::string> parse_modifiers(const Json* value, std::string_view method);

// The key of a key name: exact and case-sensitive, except that single letters are taken
// in either case.
std::optional<Key> key_from_name(std::string_view name);

// "{method}: missing string parameter {name}" when the member is absent or not a string.
std::expected<std::string, std::string> required_string(const Json& params, std::string_view method,
                                                        std::string_view name);

// The member, or null when params is not an object or lacks it.
const Json* member(const Json& params, std::string_view name);

}  // namespace zantorel::gui::control

// Small text helpers of the canvas's words and typed input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zantorel::gui::canvas {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
// A decimal number with an optional leading "+", digits only, fitting in 64 bits.
std::optional<std::uint64_t> parse_decimal(std::string_view text);
// A floating-point number filling the whole text (an optional leading "+" allowed).
std::optional<double> parse_number(std::string_view text);

}  // namespace zantorel::gui::canvas

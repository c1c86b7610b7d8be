// Range validation and field calculation, run natively.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/forms/af.hpp"

namespace zantorel::forms {

// The message for a value outside the range, chosen by which bounds the validation
// has; nothing when the value is valid (no validation, a blank text, not a number).
std::optional<std::string> validate_range(const std::optional<RangeValidation>& validation, std::string_view text);

// The value texts of a field name, as the caller decides (recalculation gives the
// first value of the field and of every field below it).
using FieldValueLookup = std::function<std::vector<std::string>(std::string_view name)>;

// Most nested parentheses and negations the notation evaluates.
inline constexpr std::size_t kMaxNotationDepth = 64;

// The calculated value as canonical number text; nothing for None and for a
// notation that does not evaluate to a finite number.
std::optional<std::string> evaluate_calculation(const FieldCalculation& calculation, const FieldValueLookup& lookup);

}  // namespace zantorel::forms

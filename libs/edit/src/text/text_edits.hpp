// Steps the writers of edited text share when they take show operations out of a
// page: what keeps the line move of a removed ' or ", and the ActualText of the
// marked-content spans around removed text.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "zantorel/edit/splice.hpp"

namespace zantorel::edit::detail {

// What keeps the line move of a ' or " operation: T*, after Tw and Tc for "; nothing
// for the other operators.
OperationList line_move_of(const content::Operation& op);

// The BDC operation with its ActualText set to the text, or taken out when none.
content::Operation with_actual_text(const content::Operation& bdc, const std::optional<std::string>& text);

// The index of the EMC that closes the marked-content sequence opened at `begin`.
std::size_t span_end(std::span<const content::Operation> operations, std::size_t begin);

}  // namespace zantorel::edit::detail

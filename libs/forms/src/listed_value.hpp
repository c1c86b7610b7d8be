// The typed value a list of value texts stands for in a field of a given kind: the
// form model's own convention (an unchecked box has no texts), which script reports
// and default values follow too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/forms/values.hpp"

namespace zantorel::forms::detail {

// Text: the first text or the empty text; check box: on with at least one text;
// radio group: the first text or off; choice fields: the whole list; none for push
// buttons and signature fields, which take no such value.
std::optional<FieldValue> listed_value(FieldKind kind, const std::vector<std::string>& texts);

}  // namespace zantorel::forms::detail

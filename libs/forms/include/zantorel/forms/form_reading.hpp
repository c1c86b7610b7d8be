// Reading the form after another walk of the pages' annotations.
#pragma once

#include <vector>

#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

// read_form for pages whose annotations were loaded already: an annotation object n with
// not_widgets[n] set is known to be no widget, and the read does not load it again to
// look for fields that only the pages list.
Form read_form(const cos::Document& document, const std::vector<bool>& not_widgets);

}  // namespace zantorel::forms

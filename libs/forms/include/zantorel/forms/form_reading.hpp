// Reading the form after another walk of the pages' annotations.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

// read_form for pages whose annotations were loaded already: an annotation object n with
// not_widgets[n] set is known to be no widget, and the read does not load it again to
// look for fields that only the pages list; the objects in `loaded` (by number, as the
// document holds them) are taken rather than loaded again.
Form read_form(const cos::Document& document, const std::vector<bool>& not_widgets,
               std::unordered_map<std::uint32_t, cos::ObjectRef> loaded = {});

}  // namespace zantorel::forms

// The objects an array entry of a dictionary refers to.
#pragma once

#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

// The references of the array `dict` holds (or refers to) under `key`, in order; entries
// that are not references are left out, and a missing entry gives none.
std::vector<ObjectId> reference_list(const Document& document, const Dictionary& dict, std::string_view key);

}  // namespace zantorel::cos

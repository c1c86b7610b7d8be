// Text entries of the document information dictionary (the trailer's Info).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

// The entry's decoded text; nothing when Info or the entry is missing or the entry
// is not a String.
std::optional<std::string> info_text(const Document& doc, std::string_view key);

}  // namespace zantorel::cos

// Unicode case mapping for the form model's comparisons.
#pragma once

#include <string>
#include <string_view>

namespace zantorel::xfa {

// The text lower-cased by Unicode's root rules (UTF-8 in, UTF-8 out).
std::string unicode_lower(std::string_view text);

}  // namespace zantorel::xfa

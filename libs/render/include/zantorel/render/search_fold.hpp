// The one folding rule for case-insensitive comparisons.
#pragma once

#include <string>
#include <string_view>

namespace zantorel::render {

// Folds every character on its own: all forms of i to "i", all sigmas to the
// ordinary small sigma, anything else to its full lowercase mapping. No
// normalisation; invalid UTF-8 bytes become U+FFFD.
std::string search_fold(std::string_view text);
// The same rule for one character.
char32_t search_fold_char(char32_t c);

}  // namespace zantorel::render

// Case mapping of interface texts.
#pragma once

#include <string>
#include <string_view>

namespace zantorel::gui::i18n {

// The text with full Unicode lower-casing, independent of the language ("ÉDITER" gives
// "éditer", "İ" two characters); the text unchanged when it cannot be mapped.
std::string lower_case(std::string_view text);
// The same with full Unicode upper-casing ("ß" gives "SS").
std::string upper_case(std::string_view text);

}  // namespace zantorel::gui::i18n

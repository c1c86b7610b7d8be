// Natural text order: case does not count and runs of ASCII digits compare by their value.
#pragma once

#include <compare>
#include <string_view>

namespace zantorel::gui::i18n {

// Compares two UTF-8 texts character by character. Two runs of ASCII digits compare as
// numbers of any length (leading zeros dropped, never converted to a machine integer);
// other characters compare by their full lower-case forms (root locale), code point by
// code point. Invalid UTF-8 bytes read as U+FFFD.
std::strong_ordering compare_natural(std::string_view a, std::string_view b);

}  // namespace zantorel::gui::i18n

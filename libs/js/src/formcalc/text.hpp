// Texts as the FormCalc library sees them: UTF-8, counted in characters (Unicode
// scalar values, each invalid part one character as base/utf8.hpp reads it), searched
// in linear time, trimmed by White_Space, and case-mapped by the Unicode full case
// mappings of the root locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::js {

// The number of characters of the text.
std::size_t formcalc_char_count(std::string_view text) noexcept;

// The byte offset after the first n characters; the text's size when it has fewer.
std::size_t formcalc_char_offset(std::string_view text, std::uint64_t n) noexcept;

// The byte offset of the first occurrence of a non-empty needle at or after `from`,
// or npos. Linear in the sizes, whatever the texts: long needles end in glibc's
// memmem (two-way) when a quicker search does too much work.
std::size_t formcalc_find(std::string_view haystack, std::string_view needle, std::size_t from = 0) noexcept;

// The non-overlapping occurrences of a non-empty needle, counted from the left.
std::uint64_t formcalc_count_occurrences(std::string_view haystack, std::string_view needle) noexcept;

// Every non-overlapping occurrence of a non-empty needle replaced, from the left.
std::string formcalc_replace_all(std::string_view text, std::string_view needle, std::string_view replacement);

// The text without White_Space at its start, or at its end.
std::string_view formcalc_trim_start(std::string_view text) noexcept;
std::string_view formcalc_trim_end(std::string_view text) noexcept;

enum class FormCalcCase : std::uint8_t { Upper, Lower };

// The text in upper or lower case; none when the case mapping fails.
std::optional<std::string> formcalc_change_case(std::string_view text, FormCalcCase to);
// The same for any text, without the path of ASCII texts.
std::optional<std::string> formcalc_unicode_change_case(std::string_view text, FormCalcCase to);

}  // namespace zantorel::js

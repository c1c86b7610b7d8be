// Simple-font encodings: the built-in base tables and the Differences array.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::fonts {

// 256 characters indexed by code; 0 means no character.
using EncodingTable = std::array<char32_t, 256>;

const EncodingTable& standard_encoding_table();
const EncodingTable& win_ansi_encoding_table();
const EncodingTable& mac_roman_encoding_table();

// The table a base-encoding name selects ("StandardEncoding", "WinAnsiEncoding",
// "MacRomanEncoding"), or nullptr for any other name (MacExpertEncoding included).
const EncodingTable* base_encoding_table(std::string_view name);

// Every code of the table that has a character gets it as its encoding entry.
void apply_base_encoding(UnicodeMap& map, const EncodingTable& table);

// One element of a Differences array: an Integer, a Name's bytes, or anything else.
struct DifferencesOther {};
using DifferencesElement = std::variant<DifferencesOther, std::int64_t, std::string_view>;

// Walks a Differences array: an Integer sets the current code (clamped to 0 ..
// 4,294,967,295); a Name maps the current code to its glyph's text, or removes the
// code's entry when the name gives none, then moves to the next code.
void apply_differences(UnicodeMap& map, std::span<const DifferencesElement> elements);

}  // namespace zantorel::fonts

// Dates between the XFA data (year, month and day joined by hyphens: 2024-03-15) and the
// display pattern of the AcroForm field written from it (mm/dd/yyyy). A pattern is read as
// tokens: runs of one letter y, m or d in either case (yyyy, yy, mm, m, dd and d mean
// something; other runs such as mmm are literal), and every other character on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::xfa {

std::vector<std::string> tokenize_date_pattern(std::string_view pattern);

// The data date shown in the pattern; a value that is not a data date comes back unchanged.
std::string format_data_date(std::string_view value, std::string_view pattern);

// The data date (YYYY-MM-DD) of a text written in the pattern; none when the text does not
// follow it, or year, month or day is missing, or the month is past 1..12 or the day past 1..31.
std::optional<std::string> parse_display_date(std::string_view text, std::string_view pattern);

// The pattern a field's format script passes to AFDate_FormatEx, between the first two
// double quotes after the call; none without one.
std::optional<std::string> field_date_pattern(const cos::Document& document, cos::ObjectId field);

}  // namespace zantorel::xfa

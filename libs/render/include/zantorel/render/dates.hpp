// Showing PDF dates ("D:YYYYMMDDHHmmSS+hh'mm'") as "YYYY-MM-DD HH:mm".
#pragma once

#include <string>
#include <string_view>

namespace zantorel::render {

// The short display form of a PDF date; the input unchanged when it does not
// start (after any "D:" prefixes) with twelve ASCII digits.
std::string parse_pdf_date(std::string_view text);

}  // namespace zantorel::render

#include "tavrin/print/sheets/number.hpp"

#include <charconv>
#include <cmath>

namespace tavrin::print {

std::string format_number(double x) {
    if (!std::isfinite(x)) return "0";
    // The largest double has 309 integer digits.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text.empty() || text == "-" || text == "-0") return "0";
    return text;
}

}  // namespace tavrin::print

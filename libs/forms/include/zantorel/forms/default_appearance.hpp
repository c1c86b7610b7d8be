// The default appearance text of a field (DA) and the writing of numbers into
// content streams, shared by every appearance the form library draws.
#pragma once

#include <string>
#include <string_view>

namespace zantorel::forms {

struct DefaultAppearance {
    std::string font = "Helv";   // the font resource name without its slash
    double size = 0;             // 0: fitted by the appearance builder
    std::string colour = "0 g";  // the fill colour operator with its operands as written
    friend bool operator==(const DefaultAppearance&, const DefaultAppearance&) = default;
};

// The last usable Tf (size at most 300; a negative, non-finite or unreadable size is
// 0) and the last g, rg or k whose operands all read as numbers. Never fails.
DefaultAppearance parse_default_appearance(std::string_view text);

// A number for content: three decimals at most, correctly rounded, trailing zeros
// and point removed, magnitudes below 0.0005 and "-0" written 0, never an exponent.
// A value that is not finite is written 0.
std::string format_content_number(double value);

}  // namespace zantorel::forms

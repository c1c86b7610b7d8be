// Date and time pictures such as "mm/dd/yy" or "h:MM tt": reading a typed date and
// time guided by a picture, and writing one by it. Independent of any locale:
// month and weekday names are English.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::forms {

struct DateTimeValue {
    std::int32_t year = 2000;
    unsigned month = 1;   // 1 to 12
    unsigned day = 1;     // 1 to 31
    unsigned hour = 0;    // 0 to 23
    unsigned minute = 0;  // 0 to 59
    unsigned second = 0;  // 0 to 59
    friend bool operator==(const DateTimeValue&, const DateTimeValue&) = default;
};

// Nothing when the text cannot be read with the picture or names no valid date and time.
std::optional<DateTimeValue> parse_date_text(std::string_view text, std::string_view picture);
// The value written by the picture's letters (d, m, y, H, h, M, s, t runs); every
// other character copied.
std::string format_date_value(const DateTimeValue& value, std::string_view picture);

}  // namespace zantorel::forms

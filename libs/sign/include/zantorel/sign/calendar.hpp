// The lengths of the months of the Gregorian calendar, for dates that are checked or
// moved by their fields.
#pragma once

#include <cstdint>

namespace zantorel::sign {

// The days of a month of the Gregorian calendar (29 in February of a leap year: one
// divisible by 4 and not by 100, or by 400); 0 for a month outside 1 to 12.
std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) noexcept;

}  // namespace zantorel::sign

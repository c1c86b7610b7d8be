// FormCalc's calendar: day numbers (day 1 is 1900-01-01, day 0 the day before) on the
// proleptic Gregorian calendar, civil dates, and dates written and read through date
// pictures, whose runs of D, M and Y (either case) stand for day, month and year.
// English month names, no locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::js {

struct CivilDate {
    std::int64_t year = 1970;
    std::uint32_t month = 1;  // 1 to 12
    std::uint32_t day = 1;    // 1 to 31
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The day number of 1970-01-01.
inline constexpr std::int64_t kFormCalcUnixDay = 25'568;

// The date of a day number; callers keep the magnitude below 10^8.
CivilDate formcalc_civil_from_day(std::int64_t day);

// The day number of a date. A day past the end of its month counts on into the next
// months: 2023-02-31 is 2023-03-03. Months outside 1 to 12 count as January.
std::int64_t formcalc_day_from_civil(const CivilDate& date);

// The date written with a picture: D day, DD two digits, M month, MM two digits, MMM
// "Jan", MMMM "January", YY the year's last two digits, YYYY four or more; every other
// character is copied.
std::string formcalc_format_date(const CivilDate& date, std::string_view picture);

// The date a text holds, read with a picture; white space around the text and text
// after the picture's end are ignored. None when the text does not match, has no
// year, or the date is out of range (years beyond 200,000 either way).
std::optional<CivilDate> formcalc_parse_date(std::string_view text, std::string_view picture);

}  // namespace zantorel::js

#include "formcalc/calendar.hpp"

#include <array>
#include <limits>

#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {"January", "February", "March",     "April",
                                                          "May",     "June",     "July",      "August",
                                                          "September", "October", "November", "December"};

constexpr std::int64_t kDaysPer400Years = 146'097;
// Days from 0000-03-01, the start of the calendar's cycle, to 1970-01-01.
constexpr std::int64_t kCycleStartToUnix = 719'468;
constexpr std::int64_t kYearRange = 200'000;

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A run of one of the picture letters D, M and Y, in either case.
struct Run {
    char letter = 0;     // upper case; 0 for a literal character
    std::size_t length;  // characters of the run, or bytes of the literal character
};

Run run_at(std::string_view picture, std::size_t i) {
    const char letter = ascii_upper(picture[i]);
    if (letter != 'D' && letter != 'M' && letter != 'Y') return {0, base::decode_utf8(picture, i).length};
    std::size_t end = i + 1;
    while (end < picture.size() && ascii_upper(picture[end]) == letter) ++end;
    return {letter, end - i};
}

// The number in at least `width` characters, zero-padded after a minus sign.
std::string padded(std::int64_t n, std::size_t width) {
    const bool negative = n < 0;
    std::string digits = std::to_string(negative ? -static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n));
    const std::size_t sign = negative ? 1 : 0;
    if (digits.size() + sign < width) digits.insert(0, width - digits.size() - sign, '0');
    return negative ? "-" + digits : digits;
}

void write_run(std::string& out, const Run& run, const CivilDate& date) {
    const bool named = date.month >= 1 && date.month <= 12;
    switch (run.letter) {
        case 'D': out += padded(date.day, run.length == 1 ? 1 : 2); break;
        case 'M':
            if (run.length <= 2) {
                out += padded(date.month, run.length);
            } else if (named) {
                const std::string_view name = kMonthNames[date.month - 1];
                out += run.length == 3 ? name.substr(0, 3) : name;
            }
            break;
        default:
            if (run.length <= 2) {
                out += padded(((date.year % 100) + 100) % 100, 2);
            } else {
                out += padded(date.year, 4);
            }
            break;
    }
}

// Whether the text at `at` begins with the name, ASCII letters in either case.
bool starts_with_name(std::string_view text, std::size_t at, std::string_view name) {
    if (text.size() - at < name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii_lower(text[at + i]) != ascii_lower(name[i])) return false;
    return true;
}

// The month whose full name or three-letter abbreviation starts the text at `at`,
// and the bytes it takes; January's forms are tried before February's.
std::optional<std::pair<std::uint32_t, std::size_t>> month_name_at(std::string_view text, std::size_t at) {
    for (std::size_t m = 0; m < kMonthNames.size(); ++m) {
        const std::string_view name = kMonthNames[m];
        if (starts_with_name(text, at, name)) return std::pair{static_cast<std::uint32_t>(m + 1), name.size()};
        if (starts_with_name(text, at, name.substr(0, 3))) return std::pair{static_cast<std::uint32_t>(m + 1), 3};
    }
    return std::nullopt;
}

// At most `most` digits at `at`, stopping at the first other character; none without a
// digit or for a value beyond a signed 64-bit number.
std::optional<std::int64_t> digits_at(std::string_view text, std::size_t& at, std::size_t most) {
    std::int64_t value = 0;
    std::size_t read = 0;
    while (read < most && at < text.size() && is_digit(text[at])) {
        const int digit = text[at] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++at;
        ++read;
    }
    if (read == 0) return std::nullopt;
    return value;
}

std::uint32_t saturated_u32(std::int64_t n) {
    return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(n);
}

}  // namespace

CivilDate formcalc_civil_from_day(std::int64_t day) {
    const std::int64_t z = day - kFormCalcUnixDay + kCycleStartToUnix;
    const std::int64_t era = (z >= 0 ? z : z - (kDaysPer400Years - 1)) / kDaysPer400Years;
    const std::int64_t doe = z - era * kDaysPer400Years;                       // day of the era, 0 to 146,096
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // year of the era
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // day of the March year
    const std::int64_t mp = (5 * doy + 2) / 153;                               // March is 0
    const auto d = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t formcalc_day_from_civil(const CivilDate& date) {
    const std::int64_t m = date.month >= 1 && date.month <= 12 ? date.month : 1;
    const std::int64_t y = date.year - (m <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5;  // the month's first day
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * kDaysPer400Years + doe - kCycleStartToUnix + kFormCalcUnixDay + (static_cast<std::int64_t>(date.day) - 1);
}

std::string formcalc_format_date(const CivilDate& date, std::string_view picture) {
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const Run run = run_at(picture, i);
        if (run.letter == 0) {
            out.append(picture.substr(i, run.length));
        } else {
            write_run(out, run, date);
        }
        i += run.length;
    }
    return out;
}

std::optional<CivilDate> formcalc_parse_date(std::string_view text, std::string_view picture) {
    text = base::trim_white_space(text);
    std::size_t at = 0;
    std::optional<std::int64_t> year;
    std::uint32_t month = 1, day = 1;
    for (std::size_t i = 0; i < picture.size();) {
        const Run run = run_at(picture, i);
        if (run.letter == 0) {
            if (at >= text.size() || text.substr(at, run.length) != picture.substr(i, run.length)) return std::nullopt;
            at += run.length;
        } else if (run.letter == 'M' && run.length >= 3) {
            const auto found = month_name_at(text, at);
            if (!found) return std::nullopt;
            month = found->first;
            at += found->second;
        } else {
            const auto value = digits_at(text, at, run.length == 1 ? 2 : run.length);
            if (!value) return std::nullopt;
            if (run.letter == 'D') day = saturated_u32(*value);
            if (run.letter == 'M') month = saturated_u32(*value);
            if (run.letter == 'Y') year = run.length <= 2 ? (*value < 50 ? 2000 : 1900) + *value : *value;
        }
        i += run.length;
    }
    if (!year || *year < -kYearRange || *year > kYearRange) return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return CivilDate{*year, month, day};
}

}  // namespace zantorel::js

#include <limits>

#include "decimal.hpp"

#include "zantorel/sign/calendar.hpp"
#include "zantorel/sign/der.hpp"

namespace zantorel::sign {

namespace {

constexpr std::int64_t kSecondsPerDay = 86'400;

// Days since 1970-01-01 of a proleptic Gregorian date; months outside 1 to 12 and
// days outside the month roll over.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Months counted from March, so that the leap day ends the year.
    y += (m - 3) >= 0 ? (m - 3) / 12 : (m - 3 - 11) / 12;
    const std::int64_t mp = ((m - 3) % 12 + 12) % 12;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    std::uint32_t month;
    std::uint32_t day;
};

Civil civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<std::uint32_t>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<std::uint32_t>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t saturating_sum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// An optionally signed decimal number of a zone offset, none when it is not one.
std::optional<std::int64_t> signed_number(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    if (negative && text.starts_with('+')) return std::nullopt;
    const auto magnitude = unsigned_decimal(text, std::numeric_limits<std::int64_t>::max());
    if (!magnitude) return std::nullopt;
    const auto value = static_cast<std::int64_t>(*magnitude);
    return negative ? -value : value;
}

// The field of a PDF date at [at, at + width): its default when it does not fit in
// the text, none when it is there but not a number.
std::optional<std::uint32_t> date_field(std::string_view text, std::size_t at, std::size_t width, std::uint32_t fallback) {
    if (text.size() < at + width) return fallback;
    return unsigned_decimal32(text.substr(at, width));
}

}  // namespace

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) noexcept {
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 4: case 6: case 9: case 11: return 30;
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default: return 0;
    }
}

DerTime time_from_unix_seconds(std::int64_t seconds) {
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rem = seconds % kSecondsPerDay;
    if (rem < 0) {
        rem += kSecondsPerDay;
        --days;
    }
    const Civil date = civil_from_days(days);
    DerTime t;
    // Years outside the field's range only come from absurd clock values.
    t.year = date.year < 0 ? 0
             : date.year > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                      : static_cast<std::uint32_t>(date.year);
    t.month = date.month;
    t.day = date.day;
    t.hour = static_cast<std::uint32_t>(rem / 3600);
    t.minute = static_cast<std::uint32_t>(rem / 60 % 60);
    t.second = static_cast<std::uint32_t>(rem % 60);
    return t;
}

DerTime time_add_seconds(const DerTime& time, std::int64_t seconds) {
    const std::int64_t days = days_from_civil(time.year, time.month, time.day);
    const std::int64_t since_epoch = days * kSecondsPerDay + std::int64_t{time.hour} * 3600 +
                                     std::int64_t{time.minute} * 60 + std::int64_t{time.second};
    return time_from_unix_seconds(saturating_sum(since_epoch, seconds));
}

std::optional<DerTime> pdf_date_to_der_time(std::string_view text) {
    if (text.starts_with("D:")) text.remove_prefix(2);
    if (text.size() < 4) return std::nullopt;
    const auto year = unsigned_decimal32(text.substr(0, 4));
    if (!year || *year == 0) return std::nullopt;
    DerTime t;
    t.year = *year;
    struct Field {
        std::uint32_t* into;
        std::size_t at;
        std::uint32_t fallback;
    };
    for (const Field f : {Field{&t.month, 4, 1}, Field{&t.day, 6, 1}, Field{&t.hour, 8, 0}, Field{&t.minute, 10, 0},
                          Field{&t.second, 12, 0}}) {
        auto v = date_field(text, f.at, 2, f.fallback);
        if (!v) return std::nullopt;
        *f.into = *v;
    }
    const std::string_view zone = text.size() > 14 ? text.substr(14) : std::string_view();
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return t;
    const auto part = [&](std::size_t at) -> std::int64_t {
        if (zone.size() < at + 2) return 0;
        return signed_number(zone.substr(at, 2)).value_or(0);
    };
    const std::int64_t offset = part(1) * 3600 + part(4) * 60;
    return time_add_seconds(t, zone[0] == '+' ? -offset : offset);
}

}  // namespace zantorel::sign

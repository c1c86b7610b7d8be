// The date, time and picture built-ins: date, time, date2num, isodate2num, num2date,
// datefmt, localdatefmt, timefmt, localtimefmt, num2time, num2gmtime, time2num,
// isotime2num, format, parse. All in UTC and English; locale arguments are never read.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>

#include "formcalc/builtins.hpp"
#include "formcalc/calendar.hpp"
#include "formcalc/numbers.hpp"
#include "formcalc/try.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::js {

namespace {

using Result = ScriptResult<FormCalcValue>;

constexpr std::string_view kIsoDate = "YYYY-MM-DD";
constexpr std::string_view kCompactDate = "YYYYMMDD";
constexpr std::string_view kDefaultDate = "MMM D, YYYY";
constexpr std::string_view kTimePicture = "HH:MM:SS";
// Day numbers the date functions write; larger ones give Null or stay numbers.
constexpr double kDayLimit = 1e8;
constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// The milliseconds since 1970-01-01T00:00:00 UTC; a clock before 1970 gives 0.
std::int64_t unix_milliseconds(const FormCalcContext& ctx) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(ctx.wall_clock().time_since_epoch());
    return std::max<std::int64_t>(since.count(), 0);
}

// The date picture of a datefmt style; 0 and unknown styles give the default.
std::string_view date_picture(std::int64_t style) {
    switch (style) {
        case 1: return "M/D/YY";
        case 3: return "MMMM D, YYYY";
        case 4: return "EEEE, MMMM D, YYYY";
        default: return kDefaultDate;
    }
}

// Whether the picture holds the two letters in a row, ASCII letters in either case.
bool has_pair(std::string_view picture, std::string_view lower_pair) {
    return base::ascii_lower(picture).find(lower_pair) != std::string::npos;
}

// A text read with the picture, else as "YYYYMMDD", else as "YYYY-MM-DD".
Result day_number_of(std::string_view text, std::string_view picture) {
    for (const std::string_view tried : {picture, kCompactDate, kIsoDate}) {
        if (const std::optional<CivilDate> date = formcalc_parse_date(text, tried))
            return FormCalcValue::of_number(static_cast<double>(formcalc_day_from_civil(*date)));
    }
    return FormCalcValue::of_number(0);
}

std::string date_of_day(double day, std::string_view picture) {
    return formcalc_format_date(formcalc_civil_from_day(static_cast<std::int64_t>(std::trunc(day))), picture);
}

std::string two_digits(std::uint64_t n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

// One piece of a time text: an optional "+", then only digits, within 64 bits.
std::optional<std::uint64_t> time_piece(std::string_view piece) {
    piece = base::trim_white_space(piece);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// A day number written with a date picture: a text that is one decimal number below
// 10^8 is a day, a text in "YYYY-MM-DD" a date; any other text stays as it is.
std::string format_date_value(std::string text, std::string_view picture) {
    if (is_number_text(text)) {
        if (const std::optional<double> day = parse_leading_number(text); day && std::fabs(*day) < kDayLimit)
            return date_of_day(*day, picture);
    }
    if (const std::optional<CivilDate> date = formcalc_parse_date(text, kIsoDate))
        return formcalc_format_date(*date, picture);
    return text;
}

// The digits of the part before the point grouped in threes with ",".
std::string grouped(std::string_view number) {
    const std::size_t point = std::min(number.find('.'), number.size());
    std::string out;
    out.reserve(number.size() + point / 3);
    for (std::size_t i = 0; i < number.size(); ++i) {
        const bool digit = number[i] >= '0' && number[i] <= '9';
        if (digit && i > 0 && i < point && (point - i) % 3 == 0) out.push_back(',');
        out.push_back(number[i]);
    }
    return out;
}

// A number written with a number picture: its decimals are the digit places ("9", "z",
// "Z") after the first "."; "," groups the whole part, "$" and a minus sign go in front.
std::string format_number(double x, std::string_view picture) {
    int decimals = 0;
    if (const std::size_t point = picture.find('.'); point != std::string_view::npos) {
        const std::string_view after = picture.substr(point + 1);
        const auto places = std::count_if(after.begin(), after.end(), [](char c) { return c == '9' || c == 'z' || c == 'Z'; });
        decimals = static_cast<int>(std::min<std::ptrdiff_t>(places, 20));
    }
    std::string text = fixed_number_text(std::fabs(x), decimals);
    if (picture.find(',') != std::string_view::npos) text = grouped(text);
    if (picture.find('$') != std::string_view::npos) text.insert(0, 1, '$');
    if (x < 0) text.insert(0, 1, '-');
    return text;
}

}  // namespace

Result builtin_date(FormCalcContext& ctx, std::string_view, FormCalcArgs) {
    const std::int64_t seconds = unix_milliseconds(ctx) / 1000;
    return FormCalcValue::of_number(static_cast<double>(seconds / kSecondsPerDay + kFormCalcUnixDay));
}

Result builtin_time(FormCalcContext& ctx, std::string_view, FormCalcArgs) {
    return FormCalcValue::of_number(static_cast<double>(unix_milliseconds(ctx) % kMillisecondsPerDay));
}

Result builtin_date2num(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(text, formcalc_arg_text(ctx, args, 0));
    if (args.size() < 2) return day_number_of(text, kIsoDate);
    FC_TRY(picture, formcalc_arg_text(ctx, args, 1));
    return day_number_of(text, picture);
}

Result builtin_isodate2num(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(text, formcalc_arg_text(ctx, args, 0));
    return day_number_of(text, kIsoDate);
}

Result builtin_num2date(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    std::string picture(kDefaultDate);
    if (args.size() >= 2) {
        FC_TRY(given, formcalc_arg_text(ctx, args, 1));
        picture = std::move(given);
    }
    if (!std::isfinite(n) || std::fabs(n) >= kDayLimit) return FormCalcValue::null();
    return FormCalcValue::of_text(date_of_day(n, picture));
}

// Also localdatefmt.
Result builtin_datefmt(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    if (args.empty()) return FormCalcValue::of_text(std::string(kDefaultDate));
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    constexpr double kLow = std::numeric_limits<std::int32_t>::min();
    constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
    const auto style = std::isnan(n) ? 0 : static_cast<std::int64_t>(std::clamp(n, kLow, kHigh));
    return FormCalcValue::of_text(std::string(date_picture(style)));
}

// Also localtimefmt.
Result builtin_timefmt(FormCalcContext&, std::string_view, FormCalcArgs) {
    return FormCalcValue::of_text(std::string(kTimePicture));
}

// Also num2gmtime.
Result builtin_num2time(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    if (!std::isfinite(n) || n < 0) return FormCalcValue::null();
    const std::uint64_t s = formcalc_count_of(n / 1000);
    return FormCalcValue::of_text(two_digits(s / 3600 % 24) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60));
}

// Also isotime2num. Hours, minutes and seconds too large for 64 bits saturate.
Result builtin_time2num(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(text, formcalc_arg_text(ctx, args, 0));
    std::array<std::uint64_t, 3> hms{};
    std::size_t read = 0;
    for (const std::string_view piece : base::split_at_any(text, ":")) {
        if (read == hms.size()) break;
        if (const std::optional<std::uint64_t> value = time_piece(piece)) hms[read++] = *value;
    }
    using base::saturating_add;
    using base::saturating_mul;
    const std::uint64_t seconds =
        saturating_add(saturating_add(saturating_mul(hms[0], 3600), saturating_mul(hms[1], 60)), hms[2]);
    return FormCalcValue::of_number(static_cast<double>(saturating_mul(seconds, 1000)));
}

Result builtin_format(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(picture, formcalc_arg_text(ctx, args, 0));
    FC_TRY(value, formcalc_arg(ctx, args, 1));
    if (has_pair(picture, "yy") || has_pair(picture, "dd"))
        return FormCalcValue::of_text(format_date_value(formcalc_to_text(ctx, value), picture));
    return FormCalcValue::of_text(format_number(formcalc_to_number(ctx, value), picture));
}

Result builtin_parse(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(picture, formcalc_arg_text(ctx, args, 0));
    FC_TRY(text, formcalc_arg_text(ctx, args, 1));
    if (has_pair(picture, "yy")) {
        const std::optional<CivilDate> date = formcalc_parse_date(text, picture);
        if (!date) return FormCalcValue::null();
        return FormCalcValue::of_text(formcalc_format_date(*date, kIsoDate));
    }
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; });
    const std::optional<double> n = parse_leading_number(kept);
    return n ? FormCalcValue::of_number(*n) : FormCalcValue::null();
}

}  // namespace zantorel::js

// Reading and writing dates and times by their pictures.
#include <array>
#include <cstdint>
#include <vector>

#include "unicode.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/forms/dates.hpp"

namespace zantorel::forms {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::int64_t kFirstTooLargeYear = std::int64_t(1) << 31;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 0 is Sunday. A month outside 1..12 counts as January (of the next year for
// months past 12).
unsigned weekday(const DateTimeValue& value) {
    std::int64_t year = value.year;
    unsigned month = value.month;
    if (month < 1 || month > 12) {
        if (month > 12) ++year;
        month = 1;
    }
    const std::int64_t days = cos::days_from_civil(year, month, value.day);
    const std::int64_t w = (days + 4) % 7;  // 1970-01-01 was a Thursday
    return static_cast<unsigned>(w < 0 ? w + 7 : w);
}

std::string number(std::int64_t value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string name_part(std::string_view name, std::size_t run) { return std::string(run == 3 ? name.substr(0, 3) : name); }

std::string month_text(unsigned month, std::size_t run) {
    if (run <= 2) return number(month, run);
    if (month < 1 || month > 12) return number(month, 1);
    return name_part(kMonths[month - 1], run);
}

std::string year_text(std::int32_t year, std::size_t run) {
    if (run >= 4) return number(year, 4);
    std::int64_t short_year = std::int64_t(year) % 100;
    if (short_year < 0) short_year += 100;
    return number(short_year, 2);
}

std::string run_text(const DateTimeValue& value, char letter, std::size_t run) {
    const std::size_t two = run == 2 ? 2 : 1;
    switch (letter) {
        case 'd':
            if (run <= 2) return number(value.day, run);
            return name_part(kWeekdays[weekday(value)], run);
        case 'm': return month_text(value.month, run);
        case 'y': return year_text(value.year, run);
        case 'H': return number(value.hour, two);
        case 'h': return number(value.hour % 12 == 0 ? 12 : value.hour % 12, two);
        case 'M': return number(value.minute, two);
        case 's': return number(value.second, two);
        case 't':
            if (run == 2) return value.hour < 12 ? "am" : "pm";
            return value.hour < 12 ? "a" : "p";
        default: return std::string(run, letter);
    }
}

// ---------------------------------------------------------------------------
// Reading

enum class Part : std::uint8_t { Hour, Minute, Second, Day, Month, Year, Literal };

struct PictureField {
    Part part;
    std::optional<std::uint32_t> literal;  // Literal: the run's value when it fits
};

struct Token {
    std::string text;
    bool digits = false;
};

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

// Maximal runs of letters and digits whose characters are all ASCII digits or all not.
std::vector<Token> tokens_of(std::string_view text) {
    std::vector<Token> tokens;
    bool in_token = false;
    base::for_each_utf8(text, [&](char32_t c) {
        if (!detail::is_alphanumeric(c)) {
            in_token = false;
            return;
        }
        const bool digit = is_ascii_digit(c);
        if (!in_token || tokens.back().digits != digit) tokens.push_back({std::string(), digit});
        base::append_utf8(tokens.back().text, c);
        in_token = true;
    });
    return tokens;
}

std::optional<std::uint32_t> small_number(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + std::uint64_t(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<PictureField> picture_fields(std::string_view picture) {
    const std::string prepared = replace_all(replace_all(std::string(picture), "dddd", " "), "ddd", " ");
    std::vector<PictureField> fields;
    const auto add = [&](Part part) {
        if (fields.empty() || fields.back().part != part || part == Part::Literal) fields.push_back({part, {}});
    };
    for (std::size_t i = 0; i < prepared.size();) {
        const char c = prepared[i];
        if (is_digit(c)) {
            const std::size_t start = i;
            while (i < prepared.size() && is_digit(prepared[i])) ++i;
            fields.push_back({Part::Literal, small_number(std::string_view(prepared).substr(start, i - start))});
            continue;
        }
        switch (c) {
            case 'H':
            case 'h': add(Part::Hour); break;
            case 'M': add(Part::Minute); break;
            case 's': add(Part::Second); break;
            case 'd': add(Part::Day); break;
            case 'm': add(Part::Month); break;
            case 'y': add(Part::Year); break;
            default: break;
        }
        ++i;
    }
    return fields;
}

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned month_length(std::int64_t year, unsigned month) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11: return 30;
        case 2: return is_leap(year) ? 29 : 28;
        default: return 31;
    }
}

// The numbers and the month named by the text's tokens.
struct TextParts {
    std::vector<std::uint32_t> numbers;
    std::optional<unsigned> month_by_name;
};

TextParts text_parts(std::string_view text) {
    TextParts parts;
    for (const Token& token : tokens_of(text)) {
        if (token.digits) {
            if (const std::optional<std::uint32_t> value = small_number(token.text)) {
                parts.numbers.push_back(*value);
                continue;
            }
        }
        if (token.text.size() < 3) continue;
        const std::string lower = detail::lower_case(token.text);
        for (std::size_t m = 0; m < kMonths.size(); ++m) {
            if (detail::lower_case(kMonths[m]).starts_with(lower)) {
                parts.month_by_name = static_cast<unsigned>(m + 1);
                break;
            }
        }
    }
    return parts;
}

}  // namespace

std::string format_date_value(const DateTimeValue& value, std::string_view picture) {
    std::string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char letter = picture[i];
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == letter) ++run;
        out += run_text(value, letter, run);
        i += run;
    }
    return out;
}

std::optional<DateTimeValue> parse_date_text(std::string_view text, std::string_view picture) {
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    const std::string lower = detail::lower_case(trimmed);
    const bool afternoon = lower.find("pm") != std::string::npos || lower.ends_with('p');
    const bool morning = lower.find("am") != std::string::npos;
    const TextParts parts = text_parts(trimmed);

    std::int64_t year = 2000;
    std::uint32_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::size_t cursor = 0;
    const auto next = [&]() -> std::optional<std::uint32_t> {
        if (cursor >= parts.numbers.size()) return std::nullopt;
        return parts.numbers[cursor++];
    };
    for (const PictureField& field : picture_fields(picture)) {
        switch (field.part) {
            case Part::Literal:
                if (cursor < parts.numbers.size() && field.literal == parts.numbers[cursor]) ++cursor;
                break;
            case Part::Hour: hour = next().value_or(0); break;
            case Part::Minute: minute = next().value_or(0); break;
            case Part::Second: second = next().value_or(0); break;
            case Part::Day: {
                const std::optional<std::uint32_t> value = next();
                if (!value) return std::nullopt;
                day = *value;
                break;
            }
            case Part::Month: {
                if (parts.month_by_name) {
                    month = *parts.month_by_name;
                    break;
                }
                const std::optional<std::uint32_t> value = next();
                if (!value) return std::nullopt;
                month = *value;
                break;
            }
            case Part::Year: {
                const std::optional<std::uint32_t> value = next();
                if (!value || *value >= kFirstTooLargeYear) return std::nullopt;
                year = *value < 100 ? (*value < 50 ? 2000 + *value : 1900 + *value) : *value;
                break;
            }
        }
    }
    if (cursor < parts.numbers.size()) return std::nullopt;
    if (afternoon && hour < 12) hour += 12;
    if (morning && hour == 12) hour = 0;
    if (picture.find_first_of("ymd") != std::string_view::npos) {
        if (month < 1 || month > 12 || day < 1 || day > month_length(year, month)) return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return DateTimeValue{static_cast<std::int32_t>(year), month, day, hour, minute, second};
}

}  // namespace zantorel::forms

#include "zantorel/engine/dates.hpp"

#include <algorithm>

#include "text_util.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::engine {

namespace {

constexpr DateLanguage kLanguages[] = {
#include "date_names.inc"
};

bool is_time_letter(char32_t c) { return c == U'H' || c == U'h' || c == U'M' || c == U's' || c == U't'; }
bool is_date_letter(char32_t c) { return c == U'y' || c == U'm' || c == U'd'; }

std::string utf8_of(char32_t c, std::uint32_t times = 1) {
    std::string out;
    for (std::uint32_t i = 0; i < times; ++i) base::append_utf8(out, c);
    return out;
}

std::string two_digits(std::uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }
std::string four_digits(std::uint64_t n) {
    std::string s = std::to_string(n);
    return std::string(s.size() < 4 ? 4 - s.size() : 0, '0') + s;
}

bool valid_date(const CalendarDate& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

// Sakamoto's method: 0 is Sunday.
unsigned weekday_of(const CalendarDate& d) {
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    std::int64_t y = d.year - (d.month < 3 ? 1 : 0);
    const std::int64_t w = (y + y / 4 - y / 100 + y / 400 + kOffsets[d.month - 1] + d.day) % 7;
    return static_cast<unsigned>(w);
}

std::string_view hint_for(char32_t c) {
    if (c == U'y') return "yy or yyyy";
    if (c == U'm') return "m, mm, mmm or mmmm";
    return "d, dd, ddd or dddd";
}

}  // namespace

std::vector<DateToken> tokenize_date_format(std::string_view format) {
    const std::u32string chars = base::decode_utf8(format);
    std::vector<DateToken> tokens;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == U'\\') {
            tokens.push_back({i + 1 < chars.size() ? chars[i + 1] : U'\\', 1, true});
            ++i;
            continue;
        }
        if (!tokens.empty() && !tokens.back().escaped && tokens.back().c == chars[i])
            ++tokens.back().count;
        else
            tokens.push_back({chars[i], 1, false});
    }
    return tokens;
}

std::u32string date_codes(std::string_view format) {
    std::u32string out;
    for (const DateToken& t : tokenize_date_format(format))
        if (!t.escaped) out.append(t.count, t.c);
    return out;
}

std::expected<std::string, std::string> validate_date_format(std::string_view format) {
    const std::string trimmed(trim_white_space(format));
    if (trimmed.empty()) return std::unexpected(std::string("the date format is empty"));
    if (base::decode_utf8(trimmed).size() > kDateFormatLimit)
        return std::unexpected("the date format is longer than " + std::to_string(kDateFormatLimit) + " characters");
    const std::u32string codes = date_codes(trimmed);
    for (char32_t c : codes)
        if (is_time_letter(c))
            return std::unexpected("`" + utf8_of(c) + "` is a time letter (H h M s t); put \\ before it to show it as is");
    if (std::ranges::none_of(codes, is_date_letter))
        return std::unexpected(std::string("the date format shows no year (y), month (m) or day (d)"));
    for (const DateToken& t : tokenize_date_format(trimmed)) {
        if (t.escaped || !is_date_letter(t.c)) continue;
        const bool fits = t.c == U'y' ? (t.count == 2 || t.count == 4) : (t.count >= 1 && t.count <= 4);
        if (!fits)
            return std::unexpected("`" + utf8_of(t.c, t.count) + "` is not a date code; use " + std::string(hint_for(t.c)));
    }
    return trimmed;
}

std::span<const DateLanguage> date_languages() { return kLanguages; }

const DateLanguage* find_date_language(std::string_view code) {
    const std::string wanted = ascii_lower(trim_white_space(code));
    for (const DateLanguage& row : kLanguages)
        if (row.code == wanted) return &row;
    return nullptr;
}

std::string format_date(std::string_view format, const CalendarDate& date, const DateLanguage& language) {
    const std::vector<DateToken> tokens = tokenize_date_format(format);
    const bool valid = valid_date(date);
    const bool month_named = date.month >= 1 && date.month <= 12;
    const bool day_as_number = std::ranges::any_of(
        tokens, [](const DateToken& t) { return !t.escaped && t.c == U'd' && t.count <= 2; });
    std::string out;
    for (const DateToken& t : tokens) {
        if (t.escaped) {
            out += utf8_of(t.c);
        } else if (t.c == U'y') {
            if (t.count <= 3) {
                const std::int64_t r = ((date.year % 100) + 100) % 100;
                out += two_digits(static_cast<std::uint64_t>(r));
            } else {
                out += four_digits(static_cast<std::uint64_t>(std::clamp<std::int64_t>(date.year, 0, 9999)));
            }
        } else if (t.c == U'm') {
            if (t.count == 1 || (t.count >= 3 && !month_named))
                out += std::to_string(date.month);
            else if (t.count == 2)
                out += two_digits(date.month);
            else if (t.count == 3)
                out += language.short_months[date.month - 1];
            else
                out += (language.has_genitive() && day_as_number ? language.genitive_months : language.months)[date.month - 1];
        } else if (t.c == U'd') {
            if (t.count == 1 || (t.count >= 3 && !valid))
                out += std::to_string(date.day);
            else if (t.count == 2)
                out += two_digits(date.day);
            else if (t.count == 3)
                out += language.short_weekdays[weekday_of(date)];
            else
                out += language.weekdays[weekday_of(date)];
        } else {
            out += utf8_of(t.c, t.count);
        }
    }
    return out;
}

std::string date_format_of(const Engine& engine) {
    return engine.date_format.value_or(std::string(kDefaultDateFormat));
}

std::expected<void, std::string> set_date_format(Engine& engine, std::string_view format) {
    auto valid = validate_date_format(format);
    if (!valid) return std::unexpected(valid.error());
    if (*valid == kDefaultDateFormat)
        engine.date_format.reset();
    else
        engine.date_format = std::move(*valid);
    return {};
}

std::expected<std::string, std::string> format_now(const Engine& engine, std::optional<std::string_view> format,
                                                   std::optional<std::string_view> language) {
    std::string chosen;
    if (format) {
        auto valid = validate_date_format(*format);
        if (!valid) return std::unexpected(valid.error());
        chosen = std::move(*valid);
    } else {
        chosen = date_format_of(engine);
    }
    std::optional<std::string_view> code = language;
    if (!code && engine.date_language()) code = *engine.date_language();
    const DateLanguage* row = code ? find_date_language(*code) : nullptr;
    const Today today = engine.now();
    return format_date(chosen, CalendarDate{today.year, today.month, today.day}, row ? *row : kLanguages[0]);
}

std::string win_ansi_missing_chars(std::string_view text) {
    std::u32string missing;
    for (char32_t c : base::decode_utf8(text)) {
        if (c == U'?') continue;
        if (fonts::encode_win_ansi(utf8_of(c)) == "?" && missing.find(c) == std::u32string::npos) missing += c;
    }
    std::string out;
    for (char32_t c : missing) base::append_utf8(out, c);
    return out;
}

std::expected<std::string, std::string> fill_sign_date(const Engine& engine, std::optional<std::string_view> format,
                                                       std::optional<std::string_view> language) {
    auto today = format_now(engine, format, language);
    if (!today) return today;
    const std::string missing = win_ansi_missing_chars(*today);
    if (missing.empty()) return today;
    return std::unexpected("\"" + *today + "\" can't be written into the PDF yet: Fill & Sign text is Western European only (" +
                           missing + "); pick a numeric format such as dd.mm.yyyy");
}

}  // namespace zantorel::engine

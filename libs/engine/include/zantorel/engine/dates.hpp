// The dates Fill & Sign writes: a small format language ("m/d/yyyy", "d mmmm yyyy"),
// its check with the messages the user sees, month and weekday names in the 22 date
// languages, the engine's chosen format, and the characters of a text that the
// standard fonts (WinAnsiEncoding) can't draw.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::engine {

class Engine;

inline constexpr std::string_view kDefaultDateFormat = "m/d/yyyy";
inline constexpr std::size_t kDateFormatLimit = 64;  // characters

// One run of a format: a character repeated `count` times, or one escaped character.
struct DateToken {
    char32_t c = 0;
    std::uint32_t count = 1;
    bool escaped = false;
    friend bool operator==(const DateToken&, const DateToken&) = default;
};
std::vector<DateToken> tokenize_date_format(std::string_view format);
// The unescaped characters of a format.
std::u32string date_codes(std::string_view format);
// The format without surrounding white space, or the message why it can't be used.
std::expected<std::string, std::string> validate_date_format(std::string_view format);

struct DateLanguage {
    std::string_view code;
    std::array<std::string_view, 12> months;
    std::array<std::string_view, 12> short_months;
    std::array<std::string_view, 7> weekdays;        // Sunday first
    std::array<std::string_view, 7> short_weekdays;  // Sunday first
    std::array<std::string_view, 12> genitive_months;  // empty texts: the language has none
    bool has_genitive() const noexcept { return !genitive_months[0].empty(); }
};
// The 22 rows in table order (English first).
std::span<const DateLanguage> date_languages();
// The row of a code (trimmed, ASCII letters in any case), none when there is none.
const DateLanguage* find_date_language(std::string_view code);

struct CalendarDate {
    std::int64_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
};
// A valid format (as `validate_date_format` leaves it) written for the date.
std::string format_date(std::string_view format, const CalendarDate& date, const DateLanguage& language);

// The engine's format ("m/d/yyyy" when none is stored).
std::string date_format_of(const Engine& engine);
// Checks and stores the format (none for the default); the message on failure, and
// nothing is stored then.
std::expected<void, std::string> set_date_format(Engine& engine, std::string_view format);
// Today written with the format (the engine's when none) in the language (the engine's
// when none; English for a code not in the table); a message for a refused format.
std::expected<std::string, std::string> format_now(const Engine& engine, std::optional<std::string_view> format,
                                                   std::optional<std::string_view> language);

// The characters of `text` WinAnsiEncoding has no code for, each once, in order.
std::string win_ansi_missing_chars(std::string_view text);

// Today as the Fill & Sign Date tool writes it (`format_now`), or the message why it
// can't: the format's refusal, or a date holding characters the standard fonts lack.
std::expected<std::string, std::string> fill_sign_date(const Engine& engine, std::optional<std::string_view> format,
                                                       std::optional<std::string_view> language);

}  // namespace zantorel::engine

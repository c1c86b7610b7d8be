// The placeholders of header and footer texts: page numbers, the page count, dates
// and Bates numbers.
#include <algorithm>
#include <charconv>
#include <vector>

#include "zantorel/edit/decorations.hpp"

namespace zantorel::edit {

namespace {

constexpr std::string_view kBatesName = "Bates Number";
constexpr std::uint64_t kDefaultBatesDigits = 6;
constexpr std::uint64_t kMaxBatesDigits = 15;

constexpr std::array<std::string_view, 12> kMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                       "July",    "August",   "September", "October", "November", "December"};

std::vector<std::string_view> split_fields(std::string_view token) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t hash = token.find('#');
        fields.push_back(token.substr(0, hash));
        if (hash == std::string_view::npos) return fields;
        token.remove_prefix(hash + 1);
    }
}

// An unsigned decimal number of 64 bits with at most one leading "+"; none for
// anything else (an empty field and a lone sign included).
std::optional<std::uint64_t> unsigned_field(std::string_view field) {
    if (field.starts_with('+')) field.remove_prefix(1);
    if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

std::string padded(std::uint64_t value, std::size_t digits) {
    std::string text = std::to_string(value);
    if (text.size() < digits) text.insert(0, digits - text.size(), '0');
    return text;
}

std::string two_digit_year(std::int64_t year) {
    const std::int64_t rest = ((year % 100) + 100) % 100;
    return padded(static_cast<std::uint64_t>(rest), 2);
}

std::string_view month_name(std::uint32_t month) {
    return kMonthNames[std::clamp<std::uint32_t>(month, 1, 12) - 1];
}

std::string bates_text(std::string_view token, std::uint64_t bates_number) {
    const std::vector<std::string_view> fields = split_fields(token);
    std::uint64_t digits = kDefaultBatesDigits;
    if (fields.size() >= 2)
        if (const auto value = unsigned_field(fields[1])) digits = std::clamp<std::uint64_t>(*value, 1, kMaxBatesDigits);
    const std::string_view prefix = fields.size() >= 4 ? fields[3] : std::string_view();
    const std::string_view suffix = fields.size() >= 5 ? fields[4] : std::string_view();
    return std::string(prefix) + padded(bates_number, static_cast<std::size_t>(digits)) + std::string(suffix);
}

// The replacement of a token; none when it names no placeholder.
std::optional<std::string> replacement(std::string_view token, std::uint32_t page, std::uint64_t count,
                                       std::uint64_t bates, const CalendarDate& date) {
    const std::string p = std::to_string(page), n = std::to_string(count);
    const std::string year = std::to_string(date.year), yy = two_digit_year(date.year);
    const std::string m = std::to_string(date.month), d = std::to_string(date.day);
    const std::string mm = padded(date.month, 2), dd = padded(date.day, 2);
    if (token == "n") return n;
    if (token == "1") return p;
    if (token == "1 of n") return p + " of " + n;
    if (token == "1/n") return p + "/" + n;
    if (token == "Page 1") return "Page " + p;
    if (token == "Page 1 of n") return "Page " + p + " of " + n;
    if (token == "m/d") return m + "/" + d;
    if (token == "m/d/yy") return m + "/" + d + "/" + yy;
    if (token == "m/d/yyyy") return m + "/" + d + "/" + year;
    if (token == "mm/dd/yy") return mm + "/" + dd + "/" + yy;
    if (token == "mm/dd/yyyy") return mm + "/" + dd + "/" + year;
    if (token == "d/m/yy") return d + "/" + m + "/" + yy;
    if (token == "d/m/yyyy") return d + "/" + m + "/" + year;
    if (token == "dd/mm/yyyy") return dd + "/" + mm + "/" + year;
    if (token == "yyyy-mm-dd") return year + "-" + mm + "-" + dd;
    if (token == "mmmm d, yyyy") return std::string(month_name(date.month)) + " " + d + ", " + year;
    if (token.starts_with(kBatesName)) return bates_text(token, bates);
    return std::nullopt;
}

}  // namespace

std::string expand_placeholders(std::string_view text, std::uint32_t page_number, std::uint64_t page_count,
                                std::uint64_t bates_number, const CalendarDate& date) {
    std::string out;
    out.reserve(text.size());
    for (;;) {
        const std::size_t open = text.find("<<");
        if (open == std::string_view::npos) break;
        out += text.substr(0, open);
        const std::size_t close = text.find(">>", open + 2);
        if (close == std::string_view::npos) {
            text.remove_prefix(open);
            break;
        }
        const std::string_view token = text.substr(open + 2, close - open - 2);
        if (auto value = replacement(token, page_number, page_count, bates_number, date))
            out += *value;
        else
            out += text.substr(open, close + 2 - open);
        text.remove_prefix(close + 2);
    }
    out += text;
    return out;
}

std::optional<std::uint64_t> bates_start_number(std::span<const std::string, kHeaderFooterSlots> texts) {
    static constexpr std::string_view kOpening = "<<Bates Number";
    for (const std::string& text : texts) {
        const std::size_t open = text.find(kOpening);
        if (open == std::string::npos) continue;
        const std::size_t close = text.find(">>", open + 2);
        if (close == std::string::npos) continue;
        const std::vector<std::string_view> fields =
            split_fields(std::string_view(text).substr(open + 2, close - open - 2));
        if (fields.size() < 3) return 1;
        return unsigned_field(fields[2]).value_or(1);
    }
    return std::nullopt;
}

}  // namespace zantorel::edit

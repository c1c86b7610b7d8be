// The small texts of signing: the display form of a PDF date, numbers as appearance
// content writes them, the byte range, and the placeholders' search.
#include <algorithm>
#include <charconv>
#include <functional>

#include "zantorel/sign/signing.hpp"

namespace zantorel::sign {

namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool char_boundary(std::string_view text, std::size_t at) {
    return at == 0 || at >= text.size() || !is_continuation(text[at]);
}

// Characters [from, to) of the date, when the text holds them and the cut falls on
// character boundaries; "00" otherwise.
std::string date_field(std::string_view digits, std::size_t from, std::size_t to) {
    if (to > digits.size() || !char_boundary(digits, from) || !char_boundary(digits, to)) return "00";
    return std::string(digits.substr(from, to - from));
}

constexpr std::size_t kDateDigits = 14;

// All offsets of the needle in the haystack, at most `limit` of them.
std::vector<std::size_t> occurrences(base::ByteView haystack, std::string_view needle, std::size_t limit) {
    std::vector<std::size_t> found;
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const char* begin = reinterpret_cast<const char*>(haystack.data());
    const char* end = begin + haystack.size();
    for (const char* at = begin; found.size() < limit;) {
        const auto [match, match_end] = searcher(at, end);
        if (match == end) break;
        found.push_back(static_cast<std::size_t>(match - begin));
        at = match + 1;
    }
    return found;
}

std::optional<std::size_t> last_before(base::ByteView file, std::string_view needle, std::size_t end) {
    const std::string_view text = base::as_chars(file.first(std::min(end, file.size())));
    const std::size_t at = text.rfind(needle);
    if (at == std::string_view::npos) return std::nullopt;
    return at;
}

}  // namespace

std::string pdf_date_display(std::string_view text) {
    if (text.starts_with("D:")) text.remove_prefix(2);
    std::string_view digits = text;
    std::optional<std::string_view> zone;
    if (text.size() > kDateDigits && char_boundary(text, kDateDigits)) {
        digits = text.substr(0, kDateDigits);
        zone = text.substr(kDateDigits);
    }
    std::string out = date_field(digits, 0, 4) + "." + date_field(digits, 4, 6) + "." + date_field(digits, 6, 8) + " " +
                      date_field(digits, 8, 10) + ":" + date_field(digits, 10, 12) + ":" + date_field(digits, 12, 14);
    // The zone follows after a space: " Z", or " +02'00'" and the like as written.
    if (zone) {
        out += ' ';
        out += *zone;
    }
    return out;
}

std::string pdf_number_text(double value) {
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error != std::errc()) return "0";
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos) return text;
    while (text.ends_with('0')) text.pop_back();
    if (text.ends_with('.')) text.pop_back();
    return text;
}

std::string byte_range_text(std::uint64_t first_length, std::uint64_t second_offset, std::uint64_t second_length) {
    return "0 " + std::to_string(first_length) + " " + std::to_string(second_offset) + " " +
           std::to_string(second_length);
}

SignResult<PlaceholderPositions> locate_signature_placeholders(base::ByteView file, std::size_t reserved) {
    const std::vector<std::size_t> matches = occurrences(file, kByteRangePlaceholder, 2);
    if (matches.size() != 1) return std::unexpected(SignError::document("ByteRange placeholder not found"));
    const std::size_t at = matches.front();
    const auto object_start = last_before(file, "obj", at);
    if (!object_start) return std::unexpected(SignError::document("signature object not found"));
    const auto object_end = occurrences(file.subspan(at), "endobj", 1);
    if (object_end.empty()) return std::unexpected(SignError::document("unterminated signature object"));
    const std::size_t end = at + object_end.front();
    std::string placeholder(2 * reserved + 2, '0');
    placeholder.front() = '<';
    placeholder.back() = '>';
    const base::ByteView object = file.subspan(*object_start, end - *object_start);
    const auto contents = occurrences(object, placeholder, 1);
    if (contents.empty()) return std::unexpected(SignError::document("Contents placeholder not found"));
    const std::size_t start = *object_start + contents.front();
    return PlaceholderPositions{at, start, start + placeholder.size()};
}

}  // namespace zantorel::sign

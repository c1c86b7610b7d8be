#include "formcalc/text.hpp"

#include <string.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

// Whether the eight bytes at `p` are all ASCII.
bool ascii_word(const char* p) noexcept {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080ull) == 0;
}

bool all_ascii(std::string_view text) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        if (!ascii_word(text.data() + i)) return false;
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// Walks characters from byte `i` until `n` are passed or the text ends; ASCII runs go
// eight bytes at a time. Gives the byte offset reached and lowers n by the characters
// passed.
std::size_t walk_chars(std::string_view text, std::size_t i, std::uint64_t& n) noexcept {
    while (n > 0 && i < text.size()) {
        if (n >= 8 && i + 8 <= text.size() && ascii_word(text.data() + i)) {
            i += 8;
            n -= 8;
            continue;
        }
        i += base::decode_utf8(text, i).length;
        --n;
    }
    return i;
}

// Needles shorter than this are found by their first byte and a comparison; longer
// ones by memmem, which is linear whatever the texts.
constexpr std::size_t kShortNeedle = 8;

struct CaseMapCloser {
    void operator()(UCaseMap* map) const noexcept { ucasemap_close(map); }
};

// The root locale's case map, opened once; ICU's mapping calls only read it.
const UCaseMap* root_case_map() {
    static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCaseMap, CaseMapCloser> opened(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) opened.reset();
        return opened;
    }();
    return map.get();
}

void ascii_change_case(std::string& text, FormCalcCase to) noexcept {
    const char from_low = to == FormCalcCase::Upper ? 'a' : 'A';
    const char from_high = to == FormCalcCase::Upper ? 'z' : 'Z';
    for (char& c : text)
        if (c >= from_low && c <= from_high) c = static_cast<char>(c ^ 0x20);
}

}  // namespace

std::size_t formcalc_char_count(std::string_view text) noexcept {
    std::uint64_t n = std::numeric_limits<std::uint64_t>::max();
    walk_chars(text, 0, n);
    return static_cast<std::size_t>(std::numeric_limits<std::uint64_t>::max() - n);
}

std::size_t formcalc_char_offset(std::string_view text, std::uint64_t n) noexcept { return walk_chars(text, 0, n); }

std::size_t formcalc_find(std::string_view haystack, std::string_view needle, std::size_t from) noexcept {
    if (needle.empty() || from > haystack.size() || haystack.size() - from < needle.size())
        return std::string_view::npos;
    const char* begin = haystack.data() + from;
    const char* end = haystack.data() + haystack.size();
    const void* found = nullptr;
    if (needle.size() == 1) {
        found = std::memchr(begin, needle.front(), static_cast<std::size_t>(end - begin));
    } else if (needle.size() < kShortNeedle) {
        // Each candidate costs at most kShortNeedle bytes of comparison.
        const char* last = end - needle.size();
        for (const char* p = begin; p <= last; ++p) {
            p = static_cast<const char*>(std::memchr(p, needle.front(), static_cast<std::size_t>(last - p) + 1));
            if (!p) break;
            if (std::memcmp(p + 1, needle.data() + 1, needle.size() - 1) == 0) {
                found = p;
                break;
            }
        }
    } else {
        found = ::memmem(begin, static_cast<std::size_t>(end - begin), needle.data(), needle.size());
    }
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data()) : std::string_view::npos;
}

std::uint64_t formcalc_count_occurrences(std::string_view haystack, std::string_view needle) noexcept {
    if (needle.size() == 1) return static_cast<std::uint64_t>(std::count(haystack.begin(), haystack.end(), needle.front()));
    std::uint64_t count = 0;
    for (std::size_t at = formcalc_find(haystack, needle); at != std::string_view::npos;
         at = formcalc_find(haystack, needle, at + needle.size()))
        ++count;
    return count;
}

std::string formcalc_replace_all(std::string_view text, std::string_view needle, std::string_view replacement) {
    std::string out;
    if (needle.size() == 1) {
        // One byte: a plain walk, without a search call for every occurrence.
        const char c = needle.front();
        out.reserve(text.size());
        for (const char t : text) {
            if (t == c) {
                out.append(replacement);
            } else {
                out.push_back(t);
            }
        }
        return out;
    }
    std::size_t from = 0;
    for (std::size_t at = formcalc_find(text, needle); at != std::string_view::npos;
         at = formcalc_find(text, needle, from)) {
        out.append(text, from, at - from);
        out.append(replacement);
        from = at + needle.size();
    }
    out.append(text, from);
    return out;
}

std::string_view formcalc_trim_start(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        const base::Utf8Char ch = base::decode_utf8(text, start);
        if (!ch.valid || !base::is_white_space(ch.c)) break;
        start += ch.length;
    }
    return text.substr(start);
}

std::string_view formcalc_trim_end(std::string_view text) noexcept {
    // Forward, remembering where the last character that stays ends: UTF-8 read
    // backwards cannot tell an invalid part from the end of a valid sequence.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        i += ch.length;
        if (!ch.valid || !base::is_white_space(ch.c)) end = i;
    }
    return text.substr(0, end);
}

std::optional<std::string> formcalc_change_case(std::string_view text, FormCalcCase to) {
    std::string out(text);
    if (all_ascii(text)) {
        ascii_change_case(out, to);
        return out;
    }
    const UCaseMap* map = root_case_map();
    if (!map || text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 3)) return std::nullopt;
    // Most texts keep their length; the first try learns the length of those that grow.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const auto capacity = static_cast<std::int32_t>(out.size());
        const auto length = static_cast<std::int32_t>(text.size());
        const std::int32_t written =
            to == FormCalcCase::Upper
                ? ucasemap_utf8ToUpper(map, out.data(), capacity, text.data(), length, &status)
                : ucasemap_utf8ToLower(map, out.data(), capacity, text.data(), length, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(written), '\0');
            continue;
        }
        if (U_FAILURE(status)) return std::nullopt;
        out.resize(static_cast<std::size_t>(written));
        return out;
    }
    return std::nullopt;
}

}  // namespace zantorel::js

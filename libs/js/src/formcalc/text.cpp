#include "formcalc/text.hpp"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <limits>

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
// ones by find_long.
constexpr std::size_t kShortNeedle = 8;

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// Eight ASCII bytes with the letters from `first` to `first` + 25 changed in case: a
// byte's top bit tells whether adding to it passed 127, and no sum carries into the next.
std::uint64_t change_case_of_word(std::uint64_t word, unsigned char first) noexcept {
    const std::uint64_t at_least_first = word + (0x80 - first) * kEveryByte;
    const std::uint64_t past_last = word + (0x80 - first - 26) * kEveryByte;
    const std::uint64_t letters = (at_least_first ^ past_last) & (0x80 * kEveryByte);
    return word ^ (letters >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// An ASCII text with its letters changed in case, eight bytes at a time.
std::string ascii_change_case(std::string_view text, FormCalcCase to) {
    const unsigned char first = to == FormCalcCase::Upper ? 'a' : 'A';
    std::string out(text);
    std::size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, out.data() + i, sizeof word);
        word = change_case_of_word(word, first);
        std::memcpy(out.data() + i, &word, sizeof word);
    }
    for (; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (static_cast<unsigned char>(c - first) < 26) out[i] = static_cast<char>(c ^ 0x20);
    }
    return out;
}

// Long needles: the places of their last byte are found with memchr, and each is
// checked, first by the needle's first kShortNeedle bytes, then whole. Once the checks
// have cost more than four times the bytes passed, memmem (two-way) takes over: the
// work stays linear, and a needle whose last byte is rare in the text is found at the
// speed of memchr.
const char* find_long(const char* begin, const char* end, std::string_view needle) noexcept {
    const std::size_t m = needle.size();
    std::size_t cost = 0;
    for (const char* at = begin + m - 1; at < end;) {
        const auto* hit = static_cast<const char*>(std::memchr(at, needle.back(), static_cast<std::size_t>(end - at)));
        if (!hit) return nullptr;
        const char* start = hit - (m - 1);
        if (std::memcmp(start, needle.data(), kShortNeedle) != 0) {
            cost += kShortNeedle;
        } else if (std::memcmp(start, needle.data(), m) == 0) {
            return start;
        } else {
            cost += m;
        }
        if (cost > 4 * static_cast<std::size_t>(start - begin) + m)
            return static_cast<const char*>(::memmem(start, static_cast<std::size_t>(end - start), needle.data(), m));
        at = hit + 1;
    }
    return nullptr;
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
        found = find_long(begin, end, needle);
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
    if (all_ascii(text)) return ascii_change_case(text, to);
    return formcalc_unicode_change_case(text, to);
}

}  // namespace zantorel::js

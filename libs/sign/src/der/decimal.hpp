// The decimal numbers of DER times, PDF dates and dotted OIDs.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace zantorel::sign {

// Digits with one optional leading "+", at most `max`; none for anything else (no
// digit, another character, a larger value).
inline std::optional<std::uint64_t> unsigned_decimal(std::string_view text,
                                                     std::uint64_t max = std::numeric_limits<std::uint64_t>::max()) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

inline std::optional<std::uint32_t> unsigned_decimal32(std::string_view text) {
    const auto v = unsigned_decimal(text, std::numeric_limits<std::uint32_t>::max());
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

}  // namespace zantorel::sign

// Decimal floating-point reading, independent of the C locale.
#pragma once

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::cos::detail {

// Length of the longest prefix of s that reads as a decimal floating-point number:
// an optional sign, then inf / infinity / nan (any case) or digits with an optional
// point (at least one digit in all) and an optional exponent. 0 when none.
inline std::size_t real_prefix_length(std::string_view s) noexcept {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    auto word_at = [&](std::string_view w) {
        if (s.size() - i < w.size()) return false;
        for (std::size_t k = 0; k < w.size(); ++k) {
            char c = s[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != w[k]) return false;
        }
        return true;
    };
    if (word_at("infinity")) return i + 8;
    if (word_at("inf")) return i + 3;
    if (word_at("nan")) return i + 3;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t exp_digits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++exp_digits;
        if (exp_digits > 0) i = j;
    }
    return i;
}

// Converts a complete decimal number as matched by real_prefix_length. Values out of
// the double range become infinities (large) or zeros (small).
inline double convert_real(std::string_view s) noexcept {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    double v = 0.0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow and underflow from the decimal exponent of the first
        // non-zero digit.
        long long exp10 = 0;
        std::size_t e = s.find_first_of("eE");
        std::string_view mant = s.substr(0, e);
        if (e != std::string_view::npos) {
            std::string_view ex = s.substr(e + 1);
            bool eneg = false;
            if (!ex.empty() && (ex.front() == '+' || ex.front() == '-')) {
                eneg = ex.front() == '-';
                ex.remove_prefix(1);
            }
            for (char c : ex) {
                exp10 = exp10 * 10 + (c - '0');
                if (exp10 > 100000000) break;
            }
            if (eneg) exp10 = -exp10;
        }
        std::size_t point = mant.find('.');
        long long int_digits = static_cast<long long>(point == std::string_view::npos ? mant.size() : point);
        long long idx = 0, first_nonzero = -1;
        for (char c : mant) {
            if (c == '.') continue;
            if (c != '0') {
                first_nonzero = idx;
                break;
            }
            ++idx;
        }
        v = (first_nonzero >= 0 && exp10 + int_digits - first_nonzero > 0) ? std::numeric_limits<double>::infinity()
                                                                          : 0.0;
    } else if (ec != std::errc()) {
        v = 0.0;
    }
    (void)p;
    return negative ? -v : v;
}

// The value of the longest readable prefix, or 0.0 when none reads.
inline double parse_real_prefix(std::string_view s) noexcept {
    const std::size_t n = real_prefix_length(s);
    if (n == 0) return 0.0;
    return convert_real(s.substr(0, n));
}

// The value of s when the whole of it reads as a decimal floating-point number.
inline std::optional<double> parse_real_exact(std::string_view s) noexcept {
    if (s.empty() || real_prefix_length(s) != s.size()) return std::nullopt;
    return convert_real(s);
}

}  // namespace zantorel::cos::detail

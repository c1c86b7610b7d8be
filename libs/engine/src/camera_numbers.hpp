// The number rules the photo code shares: real numbers turned into integers by
// truncation with saturation (not-a-number becomes 0), halves rounded away from zero,
// and channel values limited to a byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zantorel::engine::camera_numbers {

// Truncated towards zero, held at the limits of T; not-a-number gives 0.
template <class T>
constexpr T saturating_int(double v) noexcept {
    if (std::isnan(v)) return T{0};
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

// Rounded, halves away from zero, then as an integer by the rule above.
template <class T>
T rounded_int(double v) noexcept {
    return saturating_int<T>(std::round(v));
}
template <class T>
T rounded_int(float v) noexcept {
    return saturating_int<T>(static_cast<double>(std::round(v)));
}

// round(v) limited to 0..255.
inline std::uint8_t rounded_byte(double v) noexcept {
    if (!(v > 0)) return 0;
    const double r = std::round(v);
    return r >= 255 ? std::uint8_t{255} : static_cast<std::uint8_t>(r);
}

}  // namespace zantorel::engine::camera_numbers

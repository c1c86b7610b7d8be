// The number rules the photo code shares: real numbers turned into integers by
// truncation with saturation (not-a-number becomes 0), halves rounded away from zero,
// channel values limited to a byte, and row passes shared out over a few threads.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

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

// Runs `band(first_row, end_row)` over bands of the rows on a few threads at once; each
// output row is written by one band alone, so the result equals a single pass's. A band
// whose thread can't be started runs on the calling thread.
template <class Band>
void for_row_bands(std::uint32_t rows, Band&& band) {
    constexpr std::uint32_t kRowsPerBand = 64;
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), 8u));
    const std::uint32_t bands = std::clamp<std::uint32_t>(rows / kRowsPerBand, 1, cores);
    if (bands == 1) {
        band(std::uint32_t{0}, rows);
        return;
    }
    const std::uint32_t share = (rows + bands - 1) / bands;
    std::vector<std::future<void>> running;
    for (std::uint32_t first = share; first < rows; first += share) {
        const std::uint32_t end = std::min(rows, first + share);
        try {
            running.push_back(std::async(std::launch::async, [&band, first, end] { band(first, end); }));
        } catch (const std::system_error&) {
            band(first, end);
        }
    }
    band(std::uint32_t{0}, std::min(rows, share));
    for (auto& r : running) r.get();
}

}  // namespace zantorel::engine::camera_numbers

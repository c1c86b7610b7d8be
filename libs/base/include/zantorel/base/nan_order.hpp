// The smaller and the larger of two numbers where a NaN gives way to the other number
// (two NaNs give NaN): the edges of boxes that may lack one.
#pragma once

#include <cmath>

namespace zantorel::base {

inline float min_ignoring_nan(float a, float b) noexcept {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? a : b;
}
inline float max_ignoring_nan(float a, float b) noexcept {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? b : a;
}

}  // namespace zantorel::base

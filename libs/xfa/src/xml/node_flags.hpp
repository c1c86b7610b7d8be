// The flag bits of a node record.
#pragma once

#include <cstdint>

namespace zantorel::xfa::detail {

inline constexpr std::uint8_t kCdataFlag = 1;
inline constexpr std::uint8_t kFromSourceFlag = 2;  // the value lies in the source, not the pool
inline constexpr std::uint8_t kEmptyTagFlag = 4;    // an element written as an empty-element tag

}  // namespace zantorel::xfa::detail

#pragma once

#include <array>
#include <cstdint>

namespace zantorel::fonts::detail {

// Advance widths in thousandths of the font size, one row per standard font in
// StandardFont order, indexed by the single-byte code.
extern const std::array<std::array<std::uint16_t, 256>, 14> kStandardWidths;

}  // namespace zantorel::fonts::detail

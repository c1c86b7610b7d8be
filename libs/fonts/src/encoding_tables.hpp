// Generated tables (see tools/fontdata/gen_encoding_tables.py).
#pragma once

#include <array>

namespace zantorel::fonts::detail {

extern const std::array<char32_t, 256> kStandardEncoding;
extern const std::array<char32_t, 256> kWinAnsiEncoding;
extern const std::array<char32_t, 256> kMacRomanEncoding;

}  // namespace zantorel::fonts::detail

// UTF-8 helpers of this library over byte views (the decoding is base/utf8.hpp).
#pragma once

#include <cstdint>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::cos::detail {

using base::append_utf8;

inline bool is_valid_utf8(base::ByteView s) { return base::is_valid_utf8(base::as_chars(s)); }
inline std::string utf8_lossy(base::ByteView s) { return base::utf8_lossy(base::as_chars(s)); }

}  // namespace zantorel::cos::detail

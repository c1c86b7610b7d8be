// UTF-8 helpers used inside this library.
#pragma once

#include "zantorel/base/utf8.hpp"

namespace zantorel::cos::detail {

using base::append_utf8;
using base::decode_utf8_at;
using base::for_each_utf8_char;
using base::is_valid_utf8;
using base::utf8_lossy;

}  // namespace zantorel::cos::detail

#pragma once

#include "zantorel/base/bytes.hpp"

namespace zantorel::fonts::detail {

// The handwriting font of typed signatures (Dancing Script Regular).
base::ByteView signature_font_bytes();
// The outline font for characters the handwriting font lacks (Inter Regular).
base::ByteView fallback_font_bytes();

}  // namespace zantorel::fonts::detail

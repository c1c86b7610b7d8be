// Packet bytes decoded onto the end of a joined text.
#pragma once

#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::xfa {

// The text decode_packet_text gives, appended to `out`; false, and `out` as it was, when
// it gives none.
bool append_packet_text(base::ByteView bytes, std::string& out);

}  // namespace zantorel::xfa

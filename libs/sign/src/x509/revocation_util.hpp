// Steps shared by the CRL and OCSP readers.
#pragma once

#include <optional>

#include "zantorel/sign/der.hpp"

namespace zantorel::sign {

// A serial for comparison: one leading 0x00 removed from two or more octets.
ByteVec revocation_serial(ByteView serial);

// this_update ≤ time, and time ≤ next_update when there is one.
bool current_at(const DerTime& time, const DerTime& this_update, const std::optional<DerTime>& next_update);

}  // namespace zantorel::sign

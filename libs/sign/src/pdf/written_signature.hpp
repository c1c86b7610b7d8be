// A field's signature as the file holds it, for when the object reader can't read it.
#pragma once

#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/sign/signature_fields.hpp"

namespace zantorel::sign {

// The /ByteRange numbers of a field's signature that the object reader could not read
// (its /Contents damaged, say), taken from the bytes of the field's /V object as the
// file holds them: damage must not make a signed field read as an empty one. None when
// /V reads, is not a reference to an object at a place in the file, or its bytes hold
// no /ByteRange array.
std::optional<std::vector<double>> unreadable_signature_byte_range(const cos::Document& document,
                                                                   const SignatureField& field);

}  // namespace zantorel::sign

// A field's signature as the file holds it, for when the object reader can't read it.
#pragma once

#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/sign/signature_fields.hpp"

namespace zantorel::sign {

// A field's signature that the object reader could not read (a letter in its /Contents
// or its /ByteRange, say), as the bytes of the field's /V object hold it: damage must not
// make a signed field read as an empty one.
struct WrittenSignature {
    // The numbers of its /ByteRange array; none when the bytes hold no such array or a
    // word of it is not a number.
    std::optional<std::vector<double>> byte_range;
};

// None when /V reads, is not a reference to an object at a place in the file, or the
// bytes there are not a dictionary under that object's header.
std::optional<WrittenSignature> unreadable_signature(const cos::Document& document, const SignatureField& field);

}  // namespace zantorel::sign

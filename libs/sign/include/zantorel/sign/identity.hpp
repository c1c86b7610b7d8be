// The identity every signature is made with, and its loading from a digital-ID file:
// a PKCS #12 file as DER, PEM-armoured (the label is not read) or bare Base64.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/sign/private_key.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

struct SigningIdentity {
    PrivateKey key;
    Certificate certificate;         // holds the key's public key
    std::vector<Certificate> chain;  // the other certificates that came with it, in order
    std::optional<std::string> name;
};

SignResult<SigningIdentity> load_identity_file(ByteView bytes, std::string_view password);

// Base64 with every ASCII white space byte removed first; canonical padding required.
SignResult<ByteVec> decode_armoured_base64(ByteView text);

}  // namespace zantorel::sign

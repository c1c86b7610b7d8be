// X.509 certificates as the user's trusted list keeps them: read from PEM or DER text
// and written as PEM.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::crypt {

// Every certificate a text holds, in order, as DER: the CERTIFICATE blocks of a PEM
// text (other blocks are passed over), or the certificates of DER bytes laid end to
// end. Fails with "no certificate found (expected DER or PEM)" when there is none.
std::expected<std::vector<base::ByteVec>, std::string> parse_certificates(base::ByteView text);

// The PEM text of a DER certificate: standard Base64 in lines of 64 characters between
// the CERTIFICATE marker lines, each line ending in "\n".
std::string certificate_to_pem(base::ByteView der);

}  // namespace zantorel::crypt

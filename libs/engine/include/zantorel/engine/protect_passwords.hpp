// The rules the passwords of "Protect with password" must meet before the document is
// encrypted, tested in order; the first broken one's text is the refusal.
#pragma once

#include <expected>

#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

// Nothing when the request's passwords can protect a document at its encryption; else
// a Message error with the first broken rule's text. The passwords are compared as
// given and as the encryption prepares them (PDFDocEncoding cut and padded to 32
// bytes, or SASLprep for AES-256), so that two passwords a reader takes for the same
// one, or a password a reader takes for none, are refused.
std::expected<void, EngineError> check_protect_passwords(const ProtectOptions& options);

}  // namespace zantorel::engine

// The one-line summary of a document's signatures above its pages.
#pragma once

#include <optional>
#include <span>

#include "zantorel/gui/canvas/notices.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::gui::canvas {

// None without a signed field. An invalid signature is told first: a valid
// certification does not hide a later signature that broke; then a valid certification
// names its signer; then whether every signature is valid.
std::optional<SignatureStatus> signature_banner(std::span<const ::zantorel::sign::SignatureReport> reports);

}  // namespace zantorel::gui::canvas

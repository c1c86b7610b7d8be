// The Signatures panel: every signature field of the document with how its signature
// validated, signed fields first and each group by revision; a row expands, by field
// name, into the report's lines, the signature's details and what can be done with it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/panels/requests.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::gui::panels {

// The rows in the order they are listed: indices into the reports.
std::vector<std::size_t> signature_row_order(std::span<const ::zantorel::sign::SignatureReport> reports);
// "Rev. 2: Signed by Ann", "Rev. 1: Certified by an unknown signer", "Unsigned signature field: Approval".
std::string signature_row_text(const ::zantorel::sign::SignatureReport& report);
// The row's icon and its colour.
struct SignatureMark {
    std::string_view icon;
    Color32 colour;
};
SignatureMark signature_mark(const ::zantorel::sign::SignatureReport& report);
// "Signature is valid:", "Signature validity is UNKNOWN:", "Signature is INVALID:".
std::string_view verdict_heading(::zantorel::sign::SignatureStatus status);
// Opens a closed row, closes an open one.
void toggle_signature_row(std::vector<std::string>& expanded, const std::string& field);

// The panel's body for the active document.
void signatures_body(Context& ctx, InspectorContext& ic, std::vector<std::string>& expanded,
                     std::optional<std::string>& trust_asked);
// What the user confirms before a document's certificate is trusted: its subject, its
// issuer and the SHA-256 fingerprint of its encoding.
std::string trust_question(const ::zantorel::sign::Certificate& certificate);
// What "Show certificate…" hands over: the signer's certificate first, then the report's
// other certificates in their order.
std::vector<::zantorel::sign::Certificate> signature_certificates(const ::zantorel::sign::SignatureReport& report);

}  // namespace zantorel::gui::panels

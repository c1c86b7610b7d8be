// Changing a document in place towards PDF/A: what PDF/A forbids and can be removed
// goes, an sRGB output intent and a fresh XMP packet come in, and the report runs again.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::preflight {

struct PdfaConversion {
    std::vector<std::string> changes;
    std::vector<PdfaFinding> remaining;
};

// The conversion removes the encryption, which only the owner may do: why an encrypted
// document opened without owner access can't be converted, or nothing.
std::optional<std::string> conversion_refusal(const cos::Document& doc);

// Changes the document as it goes: a caller that must keep the document on failure
// converts a copy.
std::expected<PdfaConversion, cos::CosError> convert_to_pdfa(cos::Document& doc, PdfaLevel level);

}  // namespace zantorel::preflight

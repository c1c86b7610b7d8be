// Changing a document in place towards PDF/A: what PDF/A forbids and can be removed
// goes, an sRGB output intent and a fresh XMP packet come in, and the report runs again.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::preflight {

struct PdfaConversion {
    std::vector<std::string> changes;
    std::vector<PdfaFinding> remaining;
};

// Changes the document as it goes: a caller that must keep the document on failure
// converts a copy.
std::expected<PdfaConversion, cos::CosError> convert_to_pdfa(cos::Document& doc, PdfaLevel level);

}  // namespace zantorel::preflight

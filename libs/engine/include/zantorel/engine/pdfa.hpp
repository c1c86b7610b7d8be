// PDF/A for the interface: the report of an open document at a level, the
// conformance it claims, and the same readings of a copied tree for a job. Only the
// callers that include this header see the PDF/A library's headers.
#pragma once

#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/preflight/claims.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::engine {

// The level in the PDF/A library's terms.
preflight::PdfaLevel library_pdfa_level(PdfaLevel level) noexcept;

// The findings at the level; empty without an editable object tree (or when reading
// the tree crashed).
std::vector<preflight::PdfaFinding> pdfa_findings(const OpenDocument& doc, PdfaLevel level);
// What the document claims; empty claims without an editable object tree.
preflight::ConformanceClaims conformance_claims(const OpenDocument& doc);

// The same over a tree copied for a job; none when reading it crashed, so that a
// broken file never reads as one without problems.
std::optional<std::vector<preflight::PdfaFinding>> pdfa_findings_of(const cos::Document& tree, PdfaLevel level);
preflight::ConformanceClaims conformance_claims_of(const cos::Document& tree);

}  // namespace zantorel::engine

#include "zantorel/engine/pdfa.hpp"

#include "pdfa_dispatch.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/preflight/convert.hpp"

namespace zantorel::engine {

preflight::PdfaLevel library_pdfa_level(PdfaLevel level) noexcept {
    return level == PdfaLevel::A3b ? preflight::PdfaLevel::A3b : preflight::PdfaLevel::A2b;
}

std::optional<std::vector<preflight::PdfaFinding>> pdfa_findings_of(const cos::Document& tree, PdfaLevel level) {
    auto findings = run_guarded([&] { return preflight::check_pdfa(tree, library_pdfa_level(level)); });
    if (findings.crashed()) return std::nullopt;
    return std::move(findings.result());
}

preflight::ConformanceClaims conformance_claims_of(const cos::Document& tree) {
    auto claims = run_guarded([&] { return preflight::read_conformance_claims(tree); });
    if (claims.crashed()) return {};
    return std::move(claims.result());
}

std::vector<preflight::PdfaFinding> pdfa_findings(const OpenDocument& doc, PdfaLevel level) {
    if (!doc.editor()) return {};
    return pdfa_findings_of(doc.editor()->document, level).value_or(std::vector<preflight::PdfaFinding>{});
}

preflight::ConformanceClaims conformance_claims(const OpenDocument& doc) {
    if (!doc.editor()) return {};
    return conformance_claims_of(doc.editor()->document);
}

DispatchResult convert_to_pdfa_edit(cos::Document& document, const edits::ConvertToPdfa& edit) {
    if (auto refusal = preflight::conversion_refusal(document))
        return std::unexpected(EngineError::failed(std::move(*refusal)));
    auto converted = preflight::convert_to_pdfa(document, library_pdfa_level(edit.level));
    if (!converted) return std::unexpected(EngineError::failed(converted.error().message()));
    return {};
}

}  // namespace zantorel::engine

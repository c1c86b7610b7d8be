#include "zantorel/gui/dialogs/pdfa.hpp"

#include "zantorel/base/text.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::dialogs {

std::string declared_conformance(const preflight::ConformanceClaims& claims) {
    std::vector<std::string> shown;
    if (claims.pdfa) shown.push_back("PDF/A-" + std::to_string(claims.pdfa->part) + base::ascii_lower(claims.pdfa->conformance));
    if (claims.pdfua_part) shown.push_back("PDF/UA-" + std::to_string(*claims.pdfua_part));
    if (shown.empty()) return std::string(i18n::tr("none"));
    std::string out;
    for (const std::string& s : shown) out += (out.empty() ? "" : ", ") + s;
    return out;
}

std::string finding_message_line(const preflight::PdfaFinding& finding) {
    std::string line = finding.text([](std::string_view english) { return std::string(i18n::tr(english)); });
    if (finding.page)
        line += i18n::fill_placeholders(i18n::tr(" (page {p})"), {{"p", std::to_string(*finding.page + 1)}});
    return line;
}

std::string finding_clause_line(const preflight::PdfaFinding& finding) {
    std::string line = "ISO 19005 " + finding.clause;
    if (!finding.fixable) line += i18n::tr("  \u00B7 not fixable here");
    return line;
}

std::string conversion_outcome(std::size_t remaining, engine::PdfaLevel level) {
    if (remaining == 0)
        return i18n::fill_placeholders(i18n::tr("The document now conforms to {level}; save it to keep the changes"),
                                       {{"level", engine::pdfa_level_name(level)}});
    if (remaining == 1) return std::string(i18n::tr("Fixed what could be fixed; 1 problem remains"));
    return i18n::fill_placeholders(i18n::tr("Fixed what could be fixed; {n} problems remain"),
                                   {{"n", std::to_string(remaining)}});
}

}  // namespace zantorel::gui::dialogs

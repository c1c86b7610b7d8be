// The PDF/A dialog: what the document declares, the level to check against, the last
// report with the clause of each finding, and Verify, Save as PDF/A and Close. The
// body changes only the level; the rest goes back to the window as an answer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/preflight/claims.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::dialogs {

using PdfaReport = std::optional<std::vector<preflight::PdfaFinding>>;

// "PDF/A-2b, PDF/UA-1": the metadata's claims, or the translated "none".
std::string declared_conformance(const preflight::ConformanceClaims& claims);
// The finding's message translated and filled, with " (page {p})" when it has a page.
std::string finding_message_line(const preflight::PdfaFinding& finding);
// "ISO 19005 6.6.2.1", and "  · not fixable here" when the conversion can't fix it.
std::string finding_clause_line(const preflight::PdfaFinding& finding);
// The toast after a conversion that left `remaining` findings.
std::string conversion_outcome(std::size_t remaining, engine::PdfaLevel level);

struct PdfaDialogAnswer {
    bool verify = false;
    bool save_as_pdfa = false;
    bool close = false;
    bool level_changed = false;
};
// The body, drawn every frame while the dialog is open. While a check runs (`busy`)
// Verify and Save as PDF/A wait.
PdfaDialogAnswer pdfa_dialog_ui(Context& ctx, const ThemePalette& palette, engine::PdfaLevel& level,
                                const preflight::ConformanceClaims& claims, const PdfaReport& report, bool busy);

}  // namespace zantorel::gui::dialogs

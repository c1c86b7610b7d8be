// What the App keeps for the PDF/A dialog (hosts/pdfa.hpp): the level chosen last, the
// last report (none until a check ran since the dialog opened or the level changed),
// the claims of the document as last read, the check running off the frame and what the
// card answered in this frame.
#pragma once

#include <optional>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/jobs/pdfa_checks.hpp"
#include "zantorel/gui/dialogs/pdfa.hpp"

namespace zantorel::gui::app {

struct PdfaClaimsRead {
    engine::DocId doc;
    std::uint64_t revision = 0;
    preflight::ConformanceClaims claims;
};

struct PdfaState {
    engine::PdfaLevel level = engine::PdfaLevel::A2b;
    dialogs::PdfaReport report;
    std::optional<PdfaClaimsRead> claims;
    std::optional<PdfaCheckRun> check;
    std::optional<dialogs::PdfaDialogAnswer> answer;
    bool dismissed = false;
};

// The App's record, made when first asked for.
PdfaState& pdfa_state(App& app);
// The active document's claims, read once for its revision; empty without one.
const preflight::ConformanceClaims& active_pdfa_claims(App& app);

}  // namespace zantorel::gui::app

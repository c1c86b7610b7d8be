#include "zantorel/gui/app/jobs/pdfa_checks.hpp"

#include "zantorel/engine/pdfa.hpp"

namespace zantorel::gui::app {

PdfaCheckRun start_pdfa_check(engine::DocId doc, std::shared_ptr<const cos::Document> tree, engine::PdfaLevel level,
                              AfterPdfaCheck after) {
    PdfaCheckRun run;
    run.doc = doc;
    run.level = level;
    run.after = after;
    run.started = std::chrono::steady_clock::now();
    run.findings = std::async(std::launch::async,
                              [tree = std::move(tree), level] { return engine::pdfa_findings_of(*tree, level); });
    return run;
}

bool pdfa_check_done(const PdfaCheckRun& run) {
    return run.findings.valid() && run.findings.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace zantorel::gui::app

// jobs/: the PDF/A check of a document, run off the frame on a copy of its object tree.
// The frame starts it, shows a notice once it has run a while and takes its findings
// when they are in; what follows them (the report alone, or the report and the
// conversion's outcome) is the run's.
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/preflight/report.hpp"

namespace zantorel::gui::app {

enum class AfterPdfaCheck : std::uint8_t { Report, ConversionOutcome };

struct PdfaCheckRun {
    engine::DocId doc;
    engine::PdfaLevel level = engine::PdfaLevel::A2b;
    AfterPdfaCheck after = AfterPdfaCheck::Report;
    std::chrono::steady_clock::time_point started;
    bool notice_shown = false;
    // None when reading the tree crashed.
    std::future<std::optional<std::vector<preflight::PdfaFinding>>> findings;
};

PdfaCheckRun start_pdfa_check(engine::DocId doc, std::shared_ptr<const cos::Document> tree, engine::PdfaLevel level,
                              AfterPdfaCheck after);
bool pdfa_check_done(const PdfaCheckRun& run);

}  // namespace zantorel::gui::app

// jobs/: the accessibility check of a document, run off the frame on a copy of its
// object tree. The frame starts it, shows a notice once it has run a while, and takes
// its report when it is done; a report of a document that changed meanwhile still
// counts (it was asked for the document as it was).
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>

#include "zantorel/a11y/checker.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::gui::app {

// What the window does once a check ends: the summary, and the report saved when
// "Create accessibility report" was on or the report was what the user asked for.
enum class AfterCheck : std::uint8_t { Summary, SummaryAndCreatedReport, SaveReport };

struct AccessibilityCheckRun {
    engine::DocId doc;
    zantorel::a11y::CheckOptions options;
    AfterCheck after = AfterCheck::Summary;
    std::chrono::steady_clock::time_point started;
    bool notice_shown = false;
    // None when the checker crashed on the tree.
    std::future<std::optional<zantorel::a11y::AccessibilityReport>> report;
};

// Checks the tree on a thread of its own.
AccessibilityCheckRun start_check_run(engine::DocId doc, std::shared_ptr<const cos::Document> tree,
                                      zantorel::a11y::CheckOptions options, AfterCheck after);
// Whether the run's report has come.
bool check_run_done(const AccessibilityCheckRun& run);

}  // namespace zantorel::gui::app

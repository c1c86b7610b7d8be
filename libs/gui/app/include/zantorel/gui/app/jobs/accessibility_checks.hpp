// jobs/: the accessibility check of a document, run off the frame on a copy of its
// object tree. The frame starts it, shows a notice once it has run a while, and takes
// its report when it is done; a report of a document that changed meanwhile still
// counts (it was asked for the document as it was). The alternate-text dialog's preview
// of a figure is drawn off the frame the same way.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/types.hpp"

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

// A figure's page tile drawn for the alternate-text dialog: the figure's index and the
// document's revision it was drawn for, and its RGBA pixels (none when drawing failed).
struct FigurePicture {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0, height = 0;
};
struct FigurePreviewRun {
    std::size_t index = 0;
    std::uint64_t revision = 0;
    std::future<std::optional<FigurePicture>> picture;
};
FigurePreviewRun start_figure_preview(std::size_t index, std::uint64_t revision, base::SharedBytes bytes,
                                      render::RenderConfig config, render::RasterRequest request);
bool figure_preview_done(const FigurePreviewRun& run);

}  // namespace zantorel::gui::app

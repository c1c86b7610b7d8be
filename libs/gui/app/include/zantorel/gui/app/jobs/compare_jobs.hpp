// jobs/: comparing two documents off the frame. Both comparisons read every page of
// both documents, so a job takes a snapshot of each and does the reading on a thread of
// its own; the frame takes the outcome when it is in (hosts/compare_host.hpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/compare/compare.hpp"
#include "zantorel/engine/comparing.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

// What a job is for: a comparison run (text and pictures), the differences as comments,
// or the report document.
enum class CompareWork : std::uint8_t { Run, MarkAsComments, Report };

struct CompareOutcome {
    std::expected<zantorel::compare::Comparison, engine::EngineError> comparison =
        std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
    std::vector<engine::VisualArea> visual;  // with Run
    engine::UnreadPages unread;              // the pages the comparison could not read
    std::expected<base::SharedBytes, engine::EngineError> report =
        std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));  // with Report
};

struct CompareJob {
    CompareWork work = CompareWork::Run;
    engine::DocId old_doc;
    engine::DocId new_doc;
    // The documents' revisions the job compares: a result for others is not used.
    std::uint64_t old_revision = 0;
    std::uint64_t new_revision = 0;
    std::chrono::steady_clock::time_point started;
    bool notice_shown = false;
    std::future<CompareOutcome> outcome;
};

// The resolution the pictures of a run are drawn at.
inline constexpr double kVisualCompareDpi = 72;

// Starts the work on its own thread; `repainter` gets a frame when it is done.
CompareJob start_compare_job(CompareWork work, engine::CompareSnapshot snapshot, engine::DocId old_doc,
                             engine::DocId new_doc, std::shared_ptr<Repainter> repainter);
bool compare_job_done(const CompareJob& job);

}  // namespace zantorel::gui::app

// Reducing a document's file size: a run works on a document of its own, outside the
// registry and its undo history, and produces the bytes of a new file. The window's
// optimisation worker and the batch step both run `run_optimizer`.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/optimize/audit.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::engine {

// The stages of a run, in the order they are reported.
enum class OptimizeStage : std::uint8_t { Starting, Images, CleaningUp, MergingDuplicates, Writing };

struct OptimizeProgress {
    OptimizeStage stage = OptimizeStage::Starting;
    std::uint64_t done = 0;   // Images only: images handled so far
    std::uint64_t total = 0;  // Images only

    // The share of the progress bar the stage stands for; it never goes back.
    float fraction() const noexcept;
};

// Returns true to go on, false to cancel the run at its next check.
using OptimizeProgressFn = std::function<bool(const OptimizeProgress&)>;

// Everything one run needs; it holds nothing of the engine, so it can run on a worker thread.
struct OptimizeJob {
    cos::Document document;
    std::vector<HiddenInfoCategory> hidden;
    cos::SaveOptions save;
    optimize::OptimizeOptions options;
    // A run whose copy is wanted only when it is smaller than the document's file: the
    // file's size. The copy carries the run's date stamp, which alone may make it a byte
    // or two longer or shorter; the copy is measured without it.
    std::optional<std::uint64_t> wanted_below;
};

// What the run removed of one category of hidden information.
struct HiddenItemsRemoved {
    HiddenInfoCategory category = HiddenInfoCategory::Metadata;
    std::uint64_t count = 0;
    friend bool operator==(const HiddenItemsRemoved&, const HiddenItemsRemoved&) = default;
};

struct OptimizeOutcome {
    base::SharedBytes bytes;
    std::vector<HiddenItemsRemoved> hidden_removed;  // the categories that had something
    optimize::OptimizeReport report;
    std::uint64_t merged = 0;
    // False when the job wanted a smaller copy and the copy is not smaller; its bytes
    // are then the copy without the run's date stamp.
    bool smaller = true;

    // The items of hidden information removed, all categories together.
    std::uint64_t hidden_items() const noexcept;
};

// Removes the chosen hidden information, optimises, merges duplicate objects and
// writes the document in full. A cancel is noticed before each stage and inside the
// optimiser, the merge and the writing, and is "cancelled" with no bytes; the job's
// document is consumed.
std::expected<OptimizeOutcome, EngineError> run_optimizer(OptimizeJob job, const OptimizeProgressFn& progress);

class Engine;
struct DocId;

// A run's job: a copy of the open document with the options, the hidden information
// to remove first and dated save options. A signed document is refused (rewriting it
// would invalidate its signatures), as is one without an editable object tree.
std::expected<OptimizeJob, EngineError> prepare_optimize(const Engine& engine, DocId id,
                                                         const optimize::OptimizeOptions& options,
                                                         std::vector<HiddenInfoCategory> hidden);

// How the open document's file is spent by category (sixteen rows); empty when the
// document is not open or has no object tree.
std::vector<optimize::SpaceUsage> space_audit(const Engine& engine, DocId id);

// run_optimizer under the crash guard, never cancelled: the batch step's run.
std::expected<OptimizeOutcome, EngineError> run_optimize_job(OptimizeJob job);

}  // namespace zantorel::engine

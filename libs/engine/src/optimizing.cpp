// The optimisation run and its job, and the space audit of an open document.
#include "zantorel/engine/optimizing.hpp"

#include <algorithm>

#include "document_state.hpp"
#include "save_checks.hpp"
#include "zantorel/cos/save_stream.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/optimize/audit.hpp"
#include "zantorel/organize/dedupe.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::engine {

namespace {

// The optimiser's own events become the run's Images and CleaningUp stages.
OptimizeProgress run_stage(const optimize::OptimizeProgress& event) {
    if (event.stage == 0) return {OptimizeStage::Images, event.done, event.total};
    return {OptimizeStage::CleaningUp, 0, 0};
}

// The chosen hidden information removed first; one entry per category that had
// something, with its count. Nothing found is no failure here.
std::expected<std::vector<HiddenItemsRemoved>, EngineError> remove_hidden(cos::Document& document,
                                                                          const std::vector<HiddenInfoCategory>& hidden) {
    if (hidden.empty()) return std::vector<HiddenItemsRemoved>{};
    auto removed = redact::remove_hidden_information(document, hidden);
    if (!removed && removed.error().kind() == redact::RedactError::Kind::NoMarks) return std::vector<HiddenItemsRemoved>{};
    if (!removed) return std::unexpected(EngineError(EngineError::Kind::Redact, removed.error().message()));
    std::vector<HiddenItemsRemoved> report;
    for (const redact::HiddenInfoCount& n : *removed)
        if (n.count > 0) report.push_back({n.category, n.count});
    return report;
}

// The document written in full; Cancelled as soon as `still_wanted` answers false.
std::expected<base::SharedBytes, EngineError> written_copy(const cos::Document& document, const cos::SaveOptions& save,
                                                           const cos::StillWanted& still_wanted) {
    base::ByteVec bytes;
    bytes.reserve(document.file_bytes().size() + 4096);
    auto written = cos::write_full_to(document, save, [&](base::ByteView part) {
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
    }, still_wanted);
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    if (!*written) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
    bytes.shrink_to_fit();
    return base::SharedBytes(std::move(bytes));
}

}  // namespace

std::uint64_t OptimizeOutcome::hidden_items() const noexcept {
    std::uint64_t items = 0;
    for (const HiddenItemsRemoved& removed : hidden_removed) items += removed.count;
    return items;
}

float OptimizeProgress::fraction() const noexcept {
    switch (stage) {
        case OptimizeStage::Starting: return 0.0f;
        case OptimizeStage::Images:
            if (total == 0) return 0.80f;
            return static_cast<float>(0.05 + 0.75 * static_cast<double>(std::min(done, total)) /
                                                 static_cast<double>(total));
        case OptimizeStage::CleaningUp: return 0.80f;
        case OptimizeStage::MergingDuplicates: return 0.85f;
        case OptimizeStage::Writing: return 0.90f;
    }
    return 0.0f;
}

std::expected<OptimizeOutcome, EngineError> run_optimizer(OptimizeJob job, const OptimizeProgressFn& progress) {
    const auto cancelled = [] { return std::unexpected(EngineError(EngineError::Kind::Cancelled)); };
    if (!progress(OptimizeProgress{OptimizeStage::Starting})) return cancelled();
    OptimizeOutcome outcome;
    auto hidden = remove_hidden(job.document, job.hidden);
    if (!hidden) return std::unexpected(hidden.error());
    outcome.hidden_removed = std::move(*hidden);
    // An event that only asks whether to go on reports the stage shown already again.
    OptimizeProgress shown{OptimizeStage::Starting};
    auto report = optimize::optimize_document(job.document, job.options, [&](const optimize::OptimizeProgress& event) {
        if (!event.asking) shown = run_stage(event);
        return progress(shown);
    });
    if (!report) {
        if (report.error().kind == optimize::OptimizeError::Kind::Cancelled) return cancelled();
        return std::unexpected(EngineError::message_text(report.error().message()));
    }
    outcome.report = *report;
    // The merge and the writing ask on inside their loops, as the optimiser does.
    const auto still_in = [&](OptimizeStage stage) { return [&progress, stage] { return progress(OptimizeProgress{stage}); }; };
    if (!progress(OptimizeProgress{OptimizeStage::MergingDuplicates})) return cancelled();
    auto merged = organize::merge_duplicate_resources(job.document, organize::all_object_ids(job.document), false,
                                                      still_in(OptimizeStage::MergingDuplicates));
    if (!merged) return cancelled();
    outcome.merged = *merged;
    if (!progress(OptimizeProgress{OptimizeStage::Writing})) return cancelled();
    const cos::StillWanted writing = still_in(OptimizeStage::Writing);
    job.document.require_full_rewrite();
    if (job.wanted_below) {
        // Measured with the date stamp the document has, so that the run's own date
        // decides nothing.
        cos::SaveOptions undated = job.save;
        undated.mod_date.reset();
        auto plain = written_copy(job.document, undated, writing);
        if (!plain) return std::unexpected(plain.error());
        if (plain->size() >= *job.wanted_below) {
            outcome.bytes = std::move(*plain);
            outcome.smaller = false;
            return outcome;
        }
    }
    auto written = written_copy(job.document, job.save, writing);
    if (!written) return std::unexpected(written.error());
    outcome.bytes = std::move(*written);
    return outcome;
}

std::expected<OptimizeOutcome, EngineError> run_optimize_job(OptimizeJob job) {
    auto guarded = run_guarded([&] { return run_optimizer(std::move(job), [](const OptimizeProgress&) { return true; }); });
    if (guarded.crashed()) return std::unexpected(EngineError::message_text(guarded.crash_message()));
    return std::move(guarded.result());
}

std::expected<OptimizeJob, EngineError> prepare_optimize(const Engine& engine, DocId id,
                                                         const optimize::OptimizeOptions& options,
                                                         std::vector<HiddenInfoCategory> hidden) {
    const OpenDocument* found = engine.document(id);
    if (!found) return std::unexpected(EngineError::no_such_document());
    const DocumentState& doc = document_state(*found);
    if (doc.is_signed()) return std::unexpected(EngineError(EngineError::Kind::SignedNeedsIncremental));
    if (!doc.editor) return std::unexpected(EngineError::not_editable(doc.not_editable_reason.value_or("")));
    return OptimizeJob{doc.editor->document, std::move(hidden), dated_options(engine), options, std::nullopt};
}

std::vector<optimize::SpaceUsage> space_audit(const Engine& engine, DocId id) {
    const OpenDocument* found = engine.document(id);
    if (!found) return {};
    const DocumentState& doc = document_state(*found);
    if (!doc.editor) return {};
    return optimize::audit_space(doc.editor->document, doc.editor->document.file_bytes().size());
}

}  // namespace zantorel::engine

#include "zantorel/gui/optimize/run.hpp"

#include <algorithm>
#include <utility>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::optimize {

namespace {

// The optimiser's images are decoded and resampled on this thread.
constexpr std::size_t kWorkerStack = 8u << 20;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

}  // namespace

std::string stage_text(const engine::OptimizeProgress& progress) {
    switch (progress.stage) {
        case engine::OptimizeStage::Starting: return tr_text("Optimizing\u2026 removing user data");
        case engine::OptimizeStage::Images: {
            const std::uint64_t total = std::max<std::uint64_t>(progress.total, 1);
            const std::uint64_t done = progress.done >= total ? total : progress.done + 1;
            return i18n::fill_placeholders(i18n::tr("Optimizing\u2026 image {d} of {t}"),
                                           {{"d", std::to_string(done)}, {"t", std::to_string(total)}});
        }
        case engine::OptimizeStage::CleaningUp: return tr_text("Optimizing\u2026 cleaning up");
        case engine::OptimizeStage::MergingDuplicates: return tr_text("Optimizing\u2026 merging identical objects");
        case engine::OptimizeStage::Writing: return tr_text("Optimizing\u2026 writing the copy");
    }
    return {};
}

bool report_optimize_progress(OptimizeShared& shared, const engine::OptimizeProgress& progress) {
    bool go_on = false;
    shared.with([&](OptimizeSharedState& s) {
        s.progress = progress;
        go_on = !s.cancel;
    });
    return go_on;
}

OptimizeResult run_optimizer_guarded(const OptimizeWork& work, const engine::OptimizeProgressFn& progress) {
    auto guarded = engine::run_guarded([&] { return work(progress); });
    if (guarded.crashed()) return std::unexpected(engine::EngineError::message_text(guarded.crash_message()));
    return std::move(guarded.result());
}

void optimize_worker_main(const OptimizeWork& work, const std::shared_ptr<OptimizeShared>& shared,
                          const std::function<void()>& finished) {
    OptimizeResult result = run_optimizer_guarded(
        work, [&](const engine::OptimizeProgress& p) { return report_optimize_progress(*shared, p); });
    shared->with([&](OptimizeSharedState& s) { s.result = std::move(result); });
    if (finished) finished();
}

ThreadStart detached_threads() {
    return [](std::string name, std::function<void()> body) {
        return base::start_detached_thread(std::move(name), kWorkerStack, std::move(body));
    };
}

std::expected<OptimizeRun, engine::EngineError> start_optimize_run(const engine::Engine& engine, engine::DocId document,
                                                                   bool details, const OptimizeOptions& options,
                                                                   std::vector<engine::HiddenInfoCategory> discard,
                                                                   const ThreadStart& threads,
                                                                   std::function<void()> finished) {
    auto job = engine::prepare_optimize(engine, document, options, std::move(discard));
    if (!job) return std::unexpected(job.error());
    // Without details the copy is offered only when it is smaller than the file.
    if (const engine::OpenDocument* doc = engine.document(document); doc && !details) job->wanted_below = doc->bytes().size();
    auto shared = std::make_shared<OptimizeShared>();
    auto owned = std::make_shared<engine::OptimizeJob>(std::move(*job));
    OptimizeWork work = [owned](const engine::OptimizeProgressFn& progress) -> OptimizeResult {
        return engine::run_optimizer(std::move(*owned), progress);
    };
    auto started = threads("zantorel-optimize", [work = std::move(work), shared, finished = std::move(finished)] {
        optimize_worker_main(work, shared, finished);
    });
    if (!started)
        shared->with([&](OptimizeSharedState& s) {
            s.result = std::unexpected(engine::EngineError::message_text(started.error()));
        });
    return OptimizeRun{std::move(shared), document, details};
}

OptimizePoll poll_optimize_run(OptimizeShared& shared) {
    OptimizePoll poll = RunBroken{};
    shared.with([&](OptimizeSharedState& s) {
        if (s.result) {
            OptimizeResult result = std::move(*s.result);
            s.result.reset();
            if (!result && result.error().kind() == engine::EngineError::Kind::Cancelled)
                poll = RunCancelled{};
            else
                poll = std::move(result);
            return;
        }
        poll = OptimizeNotice{s.cancel ? tr_text("Cancelling\u2026") : stage_text(s.progress), s.progress.fraction(),
                              !s.cancel};
    });
    return poll;
}

void cancel_optimize_run(OptimizeShared& shared) {
    shared.with([](OptimizeSharedState& s) { s.cancel = true; });
}

std::string optimize_summary_detail(const zantorel::optimize::OptimizeReport& report, std::uint64_t items_discarded) {
    std::vector<std::string> parts;
    const std::uint64_t images = report.images_downsampled + report.images_recompressed;
    const i18n::Language& language = i18n::current_language();
    if (images > 0) parts.push_back(i18n::tr_plural(language, images, "{n} image optimized", "{n} images optimized"));
    if (items_discarded > 0)
        parts.push_back(i18n::tr_plural(language, items_discarded, "{n} item discarded", "{n} items discarded"));
    if (parts.empty()) return {};
    std::string detail = "; " + parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) detail += ", " + parts[i];
    return detail;
}

}  // namespace zantorel::gui::optimize

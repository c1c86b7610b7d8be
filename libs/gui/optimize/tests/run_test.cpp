// The optimisation run of a window: the notice texts of the stages, the record the
// thread shares with the interface (progress, cancel, the result slot, a broken lock),
// the thread's body under the crash guard, and a whole run on an open document.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine_fixture.hpp"
#include "zantorel/gui/optimize/audit_job.hpp"
#include "zantorel/gui/optimize/run.hpp"

namespace zantorel::gui::optimize {
namespace {

using engine::OptimizeProgress;
using engine::OptimizeStage;

TEST(OptimizeRun, StageTexts) {
    const struct {
        OptimizeProgress progress;
        std::string_view text;
    } cases[] = {
        {{OptimizeStage::Starting}, "Optimizing\u2026 removing user data"},
        {{OptimizeStage::Images, 0, 0}, "Optimizing\u2026 image 1 of 1"},
        {{OptimizeStage::Images, 2, 5}, "Optimizing\u2026 image 3 of 5"},
        {{OptimizeStage::Images, 5, 5}, "Optimizing\u2026 image 5 of 5"},
        {{OptimizeStage::Images, 9, 4}, "Optimizing\u2026 image 4 of 4"},
        {{OptimizeStage::CleaningUp}, "Optimizing\u2026 cleaning up"},
        {{OptimizeStage::MergingDuplicates}, "Optimizing\u2026 merging identical objects"},
        {{OptimizeStage::Writing}, "Optimizing\u2026 writing the copy"},
    };
    for (const auto& c : cases) EXPECT_EQ(stage_text(c.progress), c.text);
}

OptimizeNotice notice_of(OptimizeShared& shared) {
    OptimizePoll poll = poll_optimize_run(shared);
    EXPECT_TRUE(std::holds_alternative<OptimizeNotice>(poll));
    return std::holds_alternative<OptimizeNotice>(poll) ? std::get<OptimizeNotice>(poll) : OptimizeNotice{};
}

TEST(OptimizeRun, PollShowsTheStageUntilCancelAndTakesTheResultOnce) {
    OptimizeShared shared;
    EXPECT_EQ(notice_of(shared), (OptimizeNotice{"Optimizing\u2026 removing user data", 0.0f, true}));
    EXPECT_TRUE(report_optimize_progress(shared, {OptimizeStage::Images, 0, 0}));
    EXPECT_EQ(notice_of(shared), (OptimizeNotice{"Optimizing\u2026 image 1 of 1", 0.8f, true}));
    cancel_optimize_run(shared);
    EXPECT_EQ(notice_of(shared), (OptimizeNotice{"Cancelling\u2026", 0.8f, false}));
    EXPECT_FALSE(report_optimize_progress(shared, {OptimizeStage::CleaningUp})) << "the next report stops the run";

    shared.with([](OptimizeSharedState& s) { s.result = std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled)); });
    EXPECT_TRUE(std::holds_alternative<RunCancelled>(poll_optimize_run(shared)));
    shared.with([](OptimizeSharedState& s) { s.result = std::unexpected(engine::EngineError::message_text("disk full")); });
    OptimizePoll failed = poll_optimize_run(shared);
    ASSERT_TRUE(std::holds_alternative<OptimizeResult>(failed));
    EXPECT_EQ(std::get<OptimizeResult>(failed).error().message(), "disk full");
    EXPECT_TRUE(std::holds_alternative<OptimizeNotice>(poll_optimize_run(shared))) << "a result is taken once";
}

TEST(OptimizeRun, BrokenRecordStopsTheRunAndDropsItsResult) {
    OptimizeShared shared;
    EXPECT_THROW(shared.with([](OptimizeSharedState&) { throw std::runtime_error("crash under the lock"); }),
                 std::runtime_error);
    EXPECT_TRUE(std::holds_alternative<RunBroken>(poll_optimize_run(shared)));
    EXPECT_FALSE(report_optimize_progress(shared, {OptimizeStage::Images, 1, 2}));
    cancel_optimize_run(shared);  // left alone
    auto held = std::make_shared<OptimizeShared>();
    EXPECT_THROW(held->with([](OptimizeSharedState&) { throw 1; }), int);
    optimize_worker_main([](const engine::OptimizeProgressFn&) -> OptimizeResult { return engine::OptimizeOutcome{}; },
                         held);
    EXPECT_TRUE(std::holds_alternative<RunBroken>(poll_optimize_run(*held)));
}

TEST(OptimizeRun, WorkerTurnsACrashIntoAnErrorAndReplacesAnUntakenResult) {
    auto shared = std::make_shared<OptimizeShared>();
    optimize_worker_main([](const engine::OptimizeProgressFn&) -> OptimizeResult { throw std::runtime_error("out of memory"); },
                         shared);
    OptimizePoll poll = poll_optimize_run(*shared);
    ASSERT_TRUE(std::holds_alternative<OptimizeResult>(poll));
    EXPECT_EQ(std::get<OptimizeResult>(poll).error().message(), "out of memory");

    optimize_worker_main([](const engine::OptimizeProgressFn&) -> OptimizeResult { throw 42; }, shared);
    int finished = 0;
    std::thread second([&] {
        optimize_worker_main(
            [](const engine::OptimizeProgressFn& progress) -> OptimizeResult {
                progress({OptimizeStage::Writing});
                return std::unexpected(engine::EngineError::message_text("second"));
            },
            shared, [&] {
                EXPECT_TRUE(shared->with([](OptimizeSharedState& s) { EXPECT_TRUE(s.result); }))
                    << "the result is in before the window is told";
                ++finished;
            });
    });
    second.join();
    EXPECT_EQ(finished, 1);
    poll = poll_optimize_run(*shared);
    ASSERT_TRUE(std::holds_alternative<OptimizeResult>(poll));
    EXPECT_EQ(std::get<OptimizeResult>(poll).error().message(), "second") << "the newer result replaced the crash's";
    EXPECT_EQ(notice_of(*shared).text, "Optimizing\u2026 writing the copy");

    optimize_worker_main([](const engine::OptimizeProgressFn&) -> OptimizeResult { throw 42; }, shared);
    poll = poll_optimize_run(*shared);
    EXPECT_EQ(std::get<OptimizeResult>(poll).error().message(), "unknown error");
}

// Runs the thread's body at once, on the caller's thread.
ThreadStart inline_threads(std::vector<std::string>& names) {
    return [&names](std::string name, std::function<void()> body) -> std::expected<void, std::string> {
        names.push_back(std::move(name));
        body();
        return {};
    };
}

TEST(OptimizeRun, StartRunsTheEnginesJobOrLeavesWhyNot) {
    engine::Engine engine;
    std::vector<std::string> names;
    auto missing = start_optimize_run(engine, engine::DocId{7}, false, OptimizeOptions::defaults(), {}, inline_threads(names));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), engine::EngineError::Kind::NoSuchDocument);
    auto signed_id = engine.open(engine::OpenRequest::file_bytes("signed.pdf", std::nullopt, engine::testing::signed_pdf(), std::nullopt));
    ASSERT_TRUE(signed_id);
    auto refused = start_optimize_run(engine, *signed_id, true, OptimizeOptions::defaults(), {}, inline_threads(names));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "this document is signed: rewriting it would invalidate its signatures (save it incrementally instead)");
    EXPECT_TRUE(names.empty()) << "no thread starts for a refused job";

    auto id = engine.open(engine::OpenRequest::file_bytes("simple.pdf", std::nullopt, engine::testing::simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    auto run = start_optimize_run(engine, *id, true, OptimizeOptions::defaults(), {}, inline_threads(names));
    ASSERT_TRUE(run);
    EXPECT_EQ(names, std::vector<std::string>{"zantorel-optimize"});
    EXPECT_EQ(run->document, *id);
    EXPECT_TRUE(run->details);
    OptimizePoll poll = poll_optimize_run(*run->shared);
    ASSERT_TRUE(std::holds_alternative<OptimizeResult>(poll));
    const OptimizeResult& result = std::get<OptimizeResult>(poll);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(cos::Document::open(result->bytes, std::nullopt));

    auto hidden = start_optimize_run(engine, *id, true, OptimizeOptions::defaults(),
                                     {engine::HiddenInfoCategory::HiddenText}, inline_threads(names));
    ASSERT_TRUE(hidden);
    poll = poll_optimize_run(*hidden->shared);
    // Hidden text the file does not hold is no failure of the run.
    ASSERT_TRUE(std::holds_alternative<OptimizeResult>(poll));
    EXPECT_TRUE(std::get<OptimizeResult>(poll)) << std::get<OptimizeResult>(poll).error().message();

    const ThreadStart no_threads = [](std::string, std::function<void()>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Resource temporarily unavailable"));
    };
    auto unstarted = start_optimize_run(engine, *id, false, OptimizeOptions::defaults(), {}, no_threads);
    ASSERT_TRUE(unstarted) << "a thread that can't start still records the run";
    poll = poll_optimize_run(*unstarted->shared);
    EXPECT_EQ(std::get<OptimizeResult>(poll).error().message(), "Resource temporarily unavailable");
}

TEST(OptimizeRun, SummaryDetail) {
    zantorel::optimize::OptimizeReport report;
    EXPECT_EQ(optimize_summary_detail(report, 0), "");
    report.images_downsampled = 1;
    EXPECT_EQ(optimize_summary_detail(report, 0), "; 1 image optimized");
    report.images_recompressed = 2;
    EXPECT_EQ(optimize_summary_detail(report, 1), "; 3 images optimized, 1 item discarded");
    EXPECT_EQ(optimize_summary_detail({}, 4), "; 4 items discarded");
}

}  // namespace
}  // namespace zantorel::gui::optimize

namespace zantorel::gui::optimize {
namespace {

TEST(SpaceAuditJob, RowsOfTheFileOrNoneWhenItCantBeRead) {
    const base::SharedBytes simple = engine::testing::simple_pdf();
    const auto rows = audit_file(simple, std::nullopt);
    ASSERT_EQ(rows.size(), zantorel::optimize::kSpaceCategoryCount);
    EXPECT_EQ(audit_total(rows), simple.size());
    EXPECT_TRUE(audit_file(base::SharedBytes::copy_of(std::string_view("not a PDF at all")), std::nullopt).empty());

    std::vector<std::string> names;
    int done = 0;
    auto shared = start_space_audit(simple, std::nullopt, inline_threads(names), [&] { ++done; });
    ASSERT_TRUE(shared);
    EXPECT_EQ(names, std::vector<std::string>{"zantorel-audit"});
    EXPECT_EQ(done, 1);
    auto taken = take_audit_rows(**shared);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->rows.size(), zantorel::optimize::kSpaceCategoryCount);
    EXPECT_FALSE(taken->failure);
    EXPECT_FALSE(take_audit_rows(**shared)) << "taken once";
}

TEST(SpaceAuditJob, AnAuditThatThrowsEndsWithItsFailureInWords) {
    std::vector<std::string> names;
    int done = 0;
    const AuditWork throwing = [](const base::SharedBytes&, const std::optional<std::string>&) -> std::vector<SpaceUsage> {
        throw std::runtime_error("hostile input");
    };
    auto shared = start_space_audit(engine::testing::simple_pdf(), std::nullopt, inline_threads(names), [&] { ++done; },
                                    throwing);
    ASSERT_TRUE(shared);
    EXPECT_EQ(done, 1) << "the window hears of the end";
    auto taken = take_audit_rows(**shared);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->rows.empty());
    EXPECT_EQ(taken->failure, "hostile input");
}

}  // namespace
}  // namespace zantorel::gui::optimize

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "zantorel/engine/optimizing.hpp"

namespace zantorel::engine {
namespace {

TEST(OptimizeRunProgress, FractionsOfTheStagesNeverGoBack) {
    EXPECT_FLOAT_EQ((OptimizeProgress{OptimizeStage::Images, 3, 4}.fraction()), 0.6125f);
    EXPECT_FLOAT_EQ((OptimizeProgress{OptimizeStage::Images, 0, 0}.fraction()), 0.80f);
    EXPECT_FLOAT_EQ((OptimizeProgress{OptimizeStage::Images, 9, 4}.fraction()), 0.80f);
    const std::vector<OptimizeProgress> run = {
        {OptimizeStage::Starting},        {OptimizeStage::Images, 0, 2}, {OptimizeStage::Images, 1, 2},
        {OptimizeStage::Images, 2, 2},    {OptimizeStage::CleaningUp},   {OptimizeStage::MergingDuplicates},
        {OptimizeStage::Writing}};
    for (std::size_t i = 1; i < run.size(); ++i) EXPECT_LE(run[i - 1].fraction(), run[i].fraction()) << i;
    EXPECT_FLOAT_EQ(run.front().fraction(), 0.0f);
    EXPECT_FLOAT_EQ(run.back().fraction(), 0.90f);
}

// One page drawing a 600 x 600 grey image one inch wide.
cos::Document image_document() {
    std::string samples(600 * 600, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i % 600 + i / 600) % 256);
    const std::string image = "<< /Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                              "/Length " + std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream";
    auto bytes = testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                    "/Resources << /XObject << /Im 5 0 R >> >> >>",
                                    "<< /Length 27 >>\nstream\nq 72 0 0 72 0 0 cm /Im Do Q\nendstream", image});
    auto doc = cos::Document::open(bytes, std::nullopt);
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

OptimizeJob job_of(cos::Document doc, std::vector<HiddenInfoCategory> hidden = {}) {
    return OptimizeJob{std::move(doc), std::move(hidden), cos::SaveOptions::defaults(), {}, std::nullopt};
}

TEST(OptimizeRunner, StagesReachTheWrittenFile) {
    // A stage shown again while one of the run's long loops asks whether to go on
    // counts once.
    std::vector<OptimizeStage> stages;
    auto outcome = run_optimizer(job_of(image_document()), [&](const OptimizeProgress& p) {
        if (stages.empty() || stages.back() != p.stage || p.stage == OptimizeStage::Images) stages.push_back(p.stage);
        return true;
    });
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(stages, (std::vector<OptimizeStage>{OptimizeStage::Starting, OptimizeStage::Images,
                                                  OptimizeStage::Images, OptimizeStage::CleaningUp,
                                                  OptimizeStage::MergingDuplicates, OptimizeStage::Writing}));
    EXPECT_EQ(outcome->report.images_downsampled, 1u);
    EXPECT_TRUE(outcome->hidden_removed.empty());
    auto reread = cos::Document::open(outcome->bytes, std::nullopt);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->get_object(5)->as_stream()->dict.get_integer("Width"), 150);
}

TEST(OptimizeRunner, CancelsAndFailuresCarryTheRunsOwnMessages) {
    auto at_start = run_optimizer(job_of(image_document()), [](const OptimizeProgress&) { return false; });
    ASSERT_FALSE(at_start);
    EXPECT_EQ(at_start.error().message(), "cancelled");
    auto in_images = run_optimizer(job_of(image_document()),
                                   [](const OptimizeProgress& p) { return p.stage != OptimizeStage::Images; });
    ASSERT_FALSE(in_images);
    EXPECT_EQ(in_images.error().message(), "cancelled");

    auto treeless = cos::Document::create();
    treeless.trailer_mut().remove("Root");
    auto no_tree = run_optimize_job(job_of(std::move(treeless)));
    ASSERT_FALSE(no_tree);
    EXPECT_EQ(no_tree.error().message(), "the document has no page tree");

    // Hidden information the file does not hold is no failure of the run.
    auto hidden = run_optimize_job(job_of(image_document(), {HiddenInfoCategory::Bookmarks}));
    ASSERT_TRUE(hidden) << hidden.error().message();
    EXPECT_TRUE(hidden->hidden_removed.empty());
}

// Five comments discarded are five items, of one category.
TEST(OptimizeRunner, DiscardedItemsAreCountedOneByOne) {
    std::string annots;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>"};
    for (int i = 0; i < 5; ++i)
        objects.push_back("<< /Type /Annot /Subtype /Text /Rect [" + std::to_string(10 * i) + " 10 " +
                          std::to_string(10 * i + 8) + " 18] /Contents (note " + std::to_string(i) + ") >>");
    auto doc = cos::Document::open(testing::make_pdf(objects), std::nullopt);
    ASSERT_TRUE(doc);
    auto outcome = run_optimize_job(job_of(std::move(*doc), {HiddenInfoCategory::CommentsAndMarkups}));
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(outcome->hidden_removed, (std::vector<HiddenItemsRemoved>{{HiddenInfoCategory::CommentsAndMarkups, 5}}));
    EXPECT_EQ(outcome->hidden_items(), 5u);
}

// A run that wants a copy smaller than the file judges the copy without the run's own
// date stamp: an optimised file optimised again at other times gets the answer it gets
// at the time it was written, whatever the digits of the date.
TEST(OptimizeRunner, ACopyWantedSmallerIsMeasuredWithoutTheRunsDate) {
    const auto run_at = [](const base::SharedBytes& bytes, std::int64_t seconds, std::optional<std::uint64_t> below) {
        auto doc = cos::Document::open(bytes, std::nullopt);
        EXPECT_TRUE(doc);
        OptimizeJob job = job_of(std::move(*doc));
        job.save.mod_date = cos::format_pdf_date(seconds);
        job.wanted_below = below;
        auto outcome = run_optimize_job(std::move(job));
        EXPECT_TRUE(outcome) << outcome.error().message();
        return std::move(*outcome);
    };
    // Optimised until a run at the same time writes the same number of bytes: a file
    // that can't be made smaller.
    base::SharedBytes file = image_document().file_bytes();
    for (int pass = 0; pass < 6; ++pass) {
        base::SharedBytes next = run_at(file, 1'767'000'000, std::nullopt).bytes;
        if (next.size() == file.size()) break;
        file = next;
    }
    ASSERT_FALSE(run_at(file, 1'767'000'000, file.size()).smaller);
    std::set<std::uint64_t> dated_sizes;
    for (std::int64_t seconds = 1'767'000'001; seconds < 1'767'000'001 + 40 * 86'397; seconds += 86'397) {
        dated_sizes.insert(run_at(file, seconds, std::nullopt).bytes.size());
        const OptimizeOutcome later = run_at(file, seconds, file.size());
        EXPECT_FALSE(later.smaller) << cos::format_pdf_date(seconds) << ": " << later.bytes.size() << " of "
                                    << file.size();
    }
    EXPECT_GT(dated_sizes.size(), 1u) << "the dated copies' sizes move with the time";

    OptimizeJob photo = job_of(image_document());
    photo.save.mod_date = cos::format_pdf_date(1'767'000'000);
    photo.wanted_below = photo.document.file_bytes().size();
    auto shrunk = run_optimize_job(std::move(photo));
    ASSERT_TRUE(shrunk);
    EXPECT_TRUE(shrunk->smaller);
    auto reread = cos::Document::open(shrunk->bytes, std::nullopt);
    ASSERT_TRUE(reread);
    const cos::ObjectRef info = reread->resolve(*reread->trailer().get("Info"));
    EXPECT_EQ(base::to_string(info->as_dictionary()->get("ModDate")->as_string()->view()), "D:20251229092000Z")
        << "the copy kept carries the run's date";
}

// One page whose Form draws itself forty times, each time at another size.
cos::Document self_drawing_document() {
    std::string draws;
    for (int i = 0; i < 40; ++i) draws += "q 1." + std::to_string(1000 + i) + " 0 0 1.5 0 0 cm /Fm Do Q\n";
    auto bytes = testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                                    "/Resources << /XObject << /Fm 5 0 R >> >> >>",
                                    "<< /Length 27 >>\nstream\nq 72 0 0 72 0 0 cm /Fm Do Q\nendstream",
                                    "<< /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Fm 5 0 R >> >> "
                                    "/Length " + std::to_string(draws.size()) + " >>\nstream\n" + draws + "\nendstream"});
    auto doc = cos::Document::open(bytes, std::nullopt);
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

TEST(OptimizeRunner, ACancelDuringTheImageMeasurementIsNoticedThereAndTheStageShownStays) {
    std::vector<OptimizeStage> shown;
    auto outcome = run_optimizer(job_of(self_drawing_document()), [&](const OptimizeProgress& p) {
        shown.push_back(p.stage);
        return shown.size() < 3;  // the start, the measurement's first question, then no
    });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Cancelled);
    EXPECT_EQ(shown, std::vector<OptimizeStage>(3, OptimizeStage::Starting)) << "no image was reached";

    auto refused = run_optimize_job(job_of(self_drawing_document()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the pages draw their Forms inside each other too often to measure their "
                                         "images (more than 10000000 steps and 100000 for each page)");
}

// Three hundred pages, each naming a font of its own, all alike: objects enough for
// the merge and the writing to ask on inside.
cos::Document many_pages_document() {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>"};
    std::string kids;
    for (int i = 0; i < 300; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count 300 >>");
    for (int i = 0; i < 300; ++i) {
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                         std::to_string(4 + 2 * i) + " 0 R >> >> >>");
        bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    }
    auto doc = cos::Document::open(testing::make_pdf(bodies), std::nullopt);
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// A run of the many pages, answering no to the stage's `no`-th call (its own report is
// the first); the number of calls to the stage, and of calls after the answer.
struct StageCalls {
    std::uint64_t in_stage = 0;
    std::uint64_t after = 0;
};

std::expected<OptimizeOutcome, EngineError> run_answering(OptimizeStage stage, bool wanted_smaller, std::uint64_t no,
                                                          StageCalls& calls) {
    OptimizeJob job = job_of(many_pages_document());
    // Wanted smaller, the copy is written twice: undated to measure it, then dated.
    if (wanted_smaller) job.wanted_below = std::uint64_t{1} << 40;
    return run_optimizer(std::move(job), [&, stage, no](const OptimizeProgress& p) {
        if (no != 0 && calls.in_stage >= no) {
            ++calls.after;
            return false;
        }
        return p.stage != stage || ++calls.in_stage != no;
    });
}

TEST(OptimizeRunner, ACancelDuringTheMergeOrTheWritingEndsTheRunAtTheAnswer) {
    for (const auto& [stage, wanted_smaller] : {std::pair{OptimizeStage::MergingDuplicates, false},
                                                std::pair{OptimizeStage::Writing, false},
                                                std::pair{OptimizeStage::Writing, true}}) {
        SCOPED_TRACE(static_cast<int>(stage) * 10 + wanted_smaller);
        StageCalls whole;
        auto finished = run_answering(stage, wanted_smaller, 0, whole);
        ASSERT_TRUE(finished) << finished.error().message();
        EXPECT_EQ(finished->merged, 299u);
        ASSERT_GE(whole.in_stage, 4u) << "the stage asks on inside";
        // Answered no at its first question inside, and at its last.
        for (const std::uint64_t no : {std::uint64_t{2}, whole.in_stage}) {
            StageCalls calls;
            auto outcome = run_answering(stage, wanted_smaller, no, calls);
            ASSERT_FALSE(outcome) << "the run went on to its end past call " << no;
            EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Cancelled);
            EXPECT_EQ(outcome.error().message(), "cancelled");
            EXPECT_EQ(calls.after, 0u) << "nothing more is asked once the answer is no";
        }
    }
}

TEST(OptimizeJobs, SignedDocumentsAreRefusedAndOthersGiveTheirAudit) {
    Engine engine;
    EXPECT_EQ(prepare_optimize(engine, DocId{99}, {}, {}).error().kind(), EngineError::Kind::NoSuchDocument);
    auto signed_id = engine.open(OpenRequest::file_bytes("signed.pdf", std::nullopt, testing::signed_pdf(), std::nullopt));
    ASSERT_TRUE(signed_id);
    auto refused = prepare_optimize(engine, *signed_id, {}, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "this document is signed: rewriting it would invalidate its signatures (save it incrementally instead)");

    auto id = engine.open(OpenRequest::file_bytes("simple.pdf", std::nullopt, testing::simple_pdf(), std::nullopt));
    ASSERT_TRUE(id);
    auto job = prepare_optimize(engine, *id, {}, {});
    ASSERT_TRUE(job);
    EXPECT_TRUE(job->save.mod_date.has_value());
    auto outcome = run_optimize_job(std::move(*job));
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(engine.document(*id)->revision(), 0u);  // the open document is untouched

    const auto rows = space_audit(engine, *id);
    ASSERT_EQ(rows.size(), optimize::kSpaceCategoryCount);
    EXPECT_EQ(rows.back().bytes, testing::simple_pdf().size());  // nothing here but overhead
    EXPECT_TRUE(space_audit(engine, DocId{99}).empty());
}

}  // namespace
}  // namespace zantorel::engine

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "engine_fixture.hpp"
#include "tree_reading.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/engine/reading_jobs.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The rotation pdfinfo reports for the one page it was asked about.
int page_rotation(const std::string& report) {
    const std::size_t at = report.find("rot:");
    return at == std::string::npos ? -1 : std::stoi(report.substr(at + 4));
}

// A job of the given kind on the document that runs until `release` is set.
JobOrder held_job(DocId doc, JobKind kind, std::shared_future<void> release, std::string operation) {
    JobOrder order{doc, 0, kind, std::move(operation), true, {}};
    order.work = [release](JobControl& control) -> std::expected<JobOutput, EngineError> {
        release.wait();
        if (control.cancel_requested()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
        return WrittenFiles{};
    };
    return order;
}

class JobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(original, simple_pdf());
        auto opened = engine.open(OpenRequest::file(original.string()));
        ASSERT_TRUE(opened) << opened.error().message();
        id = *opened;
    }
    const OpenDocument& doc() { return *engine.document(id); }

    TempDir dir;
    fs::path original = dir.file("doc.pdf");
    Engine engine;
    DocId id;
};

TEST_F(JobsTest, ASaveInPlaceWritesTheUpdateAndTheDocumentGoesOnFromIt) {
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Saved on a job"}));
    auto order = engine.save_job(id, SaveMode::Incremental, original.string());
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->operation, "Saving \u201cdoc.pdf\u201d\u2026");
    const std::uint64_t old_size = fs::file_size(original);
    JobResult result = run_job(std::move(*order));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message();
    ASSERT_TRUE(engine.finish_save(std::move(result)));
    EXPECT_FALSE(doc().modified());
    EXPECT_GT(fs::file_size(original), old_size);
    const base::SharedBytes written = read_bytes(original);
    EXPECT_EQ(doc().bytes().size(), written.size());
    EXPECT_EQ(doc().redrawn_pages(), PageList{});
    ASSERT_TRUE(have_tool("qpdf"));
    EXPECT_EQ(qpdf_check(dir, written).status, 0);
    ASSERT_TRUE(have_tool("pdfinfo"));
    EXPECT_NE(pdfinfo(dir, written).output.find("Saved on a job"), std::string::npos);

    // The next save appends to what was written.
    ASSERT_TRUE(engine.apply_edit(id, edits::RotatePages{{1}, 90}));
    JobResult second = run_job(*engine.save_job(id, SaveMode::Incremental, original.string()));
    ASSERT_TRUE(engine.finish_save(std::move(second)));
    const base::SharedBytes again = read_bytes(original);
    ASSERT_GT(again.size(), written.size());
    EXPECT_TRUE(std::equal(written.data(), written.data() + written.size(), again.data()));
    ASSERT_TRUE(have_tool("pdfinfo"));
    EXPECT_EQ(page_rotation(pdfinfo(dir, again, "-f 2 -l 2").output), 90);
}

TEST_F(JobsTest, SaveAsMovesTheDocumentToTheNewFile) {
    ASSERT_TRUE(engine.apply_edit(id, edits::DeletePages{{0}}));
    const fs::path copy = dir.file("copy.pdf");
    JobResult result = run_job(*engine.save_job(id, SaveMode::FullIfNeeded, copy.string()));
    ASSERT_TRUE(engine.finish_save(std::move(result)));
    EXPECT_EQ(doc().name(), "copy.pdf");
    EXPECT_EQ(doc().path(), copy.string());
    EXPECT_FALSE(doc().modified());
    EXPECT_EQ(doc().summary().page_count(), 2u);
    EXPECT_EQ(read_bytes(original).size(), simple_pdf().size());
    ASSERT_TRUE(have_tool("qpdf"));
    EXPECT_EQ(run_command("qpdf --show-npages '" + copy.string() + "'").output, "2\n");
}

TEST_F(JobsTest, AFailedSaveLeavesTheFileAndTheDocumentAsTheyWere) {
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "never written"}));
    // A folder where the file should be: the new file can't take its place.
    const fs::path folder = dir.file("taken");
    fs::create_directory(folder);
    const auto before = listing(dir.file(""));
    JobResult result = run_job(*engine.save_job(id, SaveMode::Incremental, folder.string()));
    ASSERT_FALSE(result.outcome);
    EXPECT_EQ(result.outcome.error().kind(), EngineError::Kind::WriteFailed);
    EXPECT_FALSE(engine.finish_save(std::move(result)));
    EXPECT_TRUE(doc().modified());
    EXPECT_EQ(listing(dir.file("")), before);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(JobsTest, AResultForADocumentThatChangedMeanwhileIsNotApplied) {
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "first"}));
    auto order = engine.save_job(id, SaveMode::Incremental, original.string());
    ASSERT_TRUE(order);
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "second"}));
    const std::uint64_t revision = doc().revision();
    JobResult result = run_job(std::move(*order));
    ASSERT_TRUE(engine.finish_save(std::move(result)));
    EXPECT_TRUE(doc().modified());
    EXPECT_EQ(doc().revision(), revision);
    EXPECT_EQ(doc().info_text("Title"), std::optional<std::string>("second"));
    // A document closed before its save ended has nothing to take the result.
    auto closing = engine.save_job(id, SaveMode::Incremental, original.string());
    ASSERT_TRUE(closing);
    engine.close_document(id);
    EXPECT_TRUE(engine.finish_save(run_job(std::move(*closing))));
}

TEST_F(JobsTest, ASplitPutsEveryPartInPlaceAtTheEnd) {
    const fs::path out = dir.file("parts");
    fs::create_directory(out);
    auto name = [](std::uint64_t first, std::uint64_t) { return "part-" + std::to_string(first) + ".pdf"; };
    JobResult result = run_job(*engine.split_job(id, SplitEvery{1}, out.string(), name));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message();
    const auto& files = std::get<WrittenFiles>(*result.outcome).paths;
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(listing(out), (std::set<std::string>{"part-1.pdf", "part-2.pdf", "part-3.pdf"}));
    ASSERT_TRUE(have_tool("qpdf"));
    for (const std::string& file : files) {
        EXPECT_EQ(run_command("qpdf --check '" + file + "'").status, 0) << file;
        EXPECT_EQ(run_command("qpdf --show-npages '" + file + "'").output, "1\n") << file;
    }
}

TEST_F(JobsTest, ACancelledSplitOrExtractLeavesTheFolderAsItWas) {
    const fs::path out = dir.file("parts");
    fs::create_directory(out);
    write_file(out / "part-2.pdf", simple_pdf());  // an older file under a name the split uses
    const auto before = listing(out);
    JobControl control;
    // The cancel arrives while the second part is being written.
    auto name = [&](std::uint64_t first, std::uint64_t) {
        if (first == 2) control.request_cancel();
        return "part-" + std::to_string(first) + ".pdf";
    };
    auto split = engine.split_job(id, SplitEvery{1}, out.string(), name);
    ASSERT_TRUE(split);
    auto outcome = split->work(control);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Cancelled);
    EXPECT_EQ(listing(out), before);
    EXPECT_EQ(read_bytes(out / "part-2.pdf").size(), simple_pdf().size());

    JobControl stopped;
    stopped.request_cancel();
    auto extract = engine.extract_job(id, {2, 0}, (out / "extract.pdf").string());
    ASSERT_TRUE(extract);
    EXPECT_FALSE(extract->work(stopped));
    EXPECT_EQ(listing(out), before);
}

TEST_F(JobsTest, AnExtractWritesThePagesInTheOrderGiven) {
    const fs::path path = dir.file("extract.pdf");
    auto order = engine.extract_job(id, {2, 0}, path.string());
    ASSERT_TRUE(order);
    JobResult result = run_job(std::move(*order));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message();
    EXPECT_EQ(std::get<WrittenFiles>(*result.outcome).paths, std::vector<std::string>{path.string()});
    ASSERT_TRUE(have_tool("pdfinfo"));
    EXPECT_NE(run_command("pdfinfo -f 1 -l 1 '" + path.string() + "'").output.find("595 x 842"), std::string::npos);
    EXPECT_EQ(run_command("qpdf --show-npages '" + path.string() + "'").output, "2\n");
}

TEST_F(JobsTest, TheRunnerKeepsOneSaveADocumentAndCancelsOnlyBeforeTheFinalStep) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    JobRunner runner;
    auto save = runner.start(held_job(id, JobKind::Save, released, "Saving \u201cdoc.pdf\u201d\u2026"));
    ASSERT_TRUE(save);
    EXPECT_EQ(runner.running_on(id), std::optional<std::string>("Saving \u201cdoc.pdf\u201d\u2026"));
    EXPECT_TRUE(runner.saving(id));
    auto second = runner.start(held_job(id, JobKind::Save, released, "Saving again"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message(), "Saving \u201cdoc.pdf\u201d is still running");
    auto split = runner.start(held_job(id, JobKind::Split, released, "Splitting"));
    ASSERT_TRUE(split);
    EXPECT_TRUE(runner.take_finished().empty());
    EXPECT_TRUE(runner.cancel(*split));
    EXPECT_TRUE(runner.progress(*split)->cancel_requested);
    release.set_value();
    runner.wait_for_saves();
    runner.wait_for_all();
    EXPECT_TRUE(runner.idle());
    EXPECT_FALSE(runner.running_on(id));
    auto results = runner.take_finished();
    ASSERT_EQ(results.size(), 2u);
    for (const JobResult& r : results) {
        if (r.id == *split) {
            ASSERT_FALSE(r.outcome);
            EXPECT_EQ(r.outcome.error().kind(), EngineError::Kind::Cancelled);
        } else {
            EXPECT_TRUE(r.outcome);
        }
    }
    EXPECT_FALSE(runner.cancel(*save));

    JobControl control;
    control.set_total(3);
    control.advance();
    EXPECT_TRUE(control.enter_final_step());
    EXPECT_FALSE(control.request_cancel());
    EXPECT_FALSE(control.cancel_requested());
    EXPECT_EQ(control.done(), 1u);
    EXPECT_EQ(control.total(), 3u);
}

TEST_F(JobsTest, AnEditThatRereadsEveryPageWaitsForItsJob) {
    // Bounded edits are done at once and give no job.
    auto rotated = engine.apply_edit_job(id, edits::RotatePages{{0}, 90});
    ASSERT_TRUE(rotated) << rotated.error().message();
    EXPECT_FALSE(*rotated);
    const std::uint64_t revision = doc().revision();

    auto deleted = engine.apply_edit_job(id, edits::DeletePages{{1}});
    ASSERT_TRUE(deleted) << deleted.error().message();
    ASSERT_TRUE(*deleted);
    EXPECT_EQ((*deleted)->kind, JobKind::Refresh);
    // Until the reading is back the document shows what it showed and takes no change.
    EXPECT_TRUE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 3u);
    EXPECT_EQ(doc().revision(), revision);
    ASSERT_TRUE(doc().render());
    auto refused = engine.apply_edit(id, edits::SetDocumentInfo{"Title", "no"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Delete page is still running");
    EXPECT_FALSE(engine.undo(id));
    EXPECT_FALSE(engine.save_bytes(id, SaveMode::Incremental));
    EXPECT_FALSE(engine.save_job(id, SaveMode::Incremental, original.string()));

    ASSERT_TRUE(engine.finish_edit(run_job(std::move(**deleted))));
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 2u);
    EXPECT_EQ(doc().revision(), revision + 1);
    EXPECT_EQ(doc().last_undo_label(), std::optional<std::string_view>("Delete page"));
    EXPECT_EQ(doc().summary().pages[1].width, 842);  // the third page, turned by its own /Rotate
    ASSERT_TRUE(engine.undo(id));
    EXPECT_EQ(doc().summary().page_count(), 3u);
}

TEST_F(JobsTest, ALargeBatchOfCommentsIsAddedOnAJob) {
    // Marking every match of a search adds one comment a match: past a hundred the batch
    // is carried out and read again on a job, not in the frame.
    const auto note = [](double x) {
        return edits::AddComment{annot::NewComment{annot::CommentStyle::for_kind(annot::CommentKind::Note{}), "n", "Ann",
                                                   annot::CommentKind::Note{annot::NoteIcon::Key, {x, 600}}, 0}};
    };
    const std::size_t before = doc().summary().comments.size();
    edits::Batch small{"Add notes", {}};
    for (int i = 0; i < 100; ++i) small.edits.push_back(note(i));
    auto at_once = engine.apply_edit_job(id, small);
    ASSERT_TRUE(at_once) << at_once.error().message();
    EXPECT_FALSE(*at_once);
    EXPECT_EQ(doc().summary().comments.size(), before + 100);

    edits::Batch large{"Add notes", {}};
    for (int i = 0; i < 101; ++i) large.edits.push_back(note(i));
    auto later = engine.apply_edit_job(id, large);
    ASSERT_TRUE(later) << later.error().message();
    ASSERT_TRUE(*later);
    EXPECT_TRUE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().comments.size(), before + 100);
    ASSERT_TRUE(engine.finish_edit(run_job(std::move(**later))));
    EXPECT_EQ(doc().summary().comments.size(), before + 201);
    auto undone = undo_job(engine, id);
    ASSERT_TRUE(undone) << undone.error().message();
    ASSERT_TRUE(undone->job);
    ASSERT_TRUE(engine.finish_edit(run_job(std::move(*undone->job))));
    EXPECT_EQ(doc().summary().comments.size(), before + 100);
}

TEST_F(JobsTest, AnUndoThatRereadsEveryPageWaitsForItsJob) {
    auto deleted = engine.apply_edit_job(id, edits::DeletePages{{1}});
    ASSERT_TRUE(deleted && *deleted);
    ASSERT_TRUE(engine.finish_edit(run_job(std::move(**deleted))));
    const std::uint64_t revision = doc().revision();

    auto undone = undo_job(engine, id);
    ASSERT_TRUE(undone) << undone.error().message();
    EXPECT_EQ(undone->label.text, "Delete page");
    ASSERT_TRUE(undone->job);
    EXPECT_EQ(undone->job->operation, "Undo Delete page");
    // The step is taken; the document shows what it showed until the reading is back.
    EXPECT_TRUE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 2u);
    EXPECT_EQ(doc().revision(), revision);
    ASSERT_TRUE(doc().render());
    auto refused = redo_job(engine, id);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Undo Delete page is still running");
    EXPECT_FALSE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "no"}));
    EXPECT_FALSE(engine.save_bytes(id, SaveMode::Incremental));

    ASSERT_TRUE(engine.finish_edit(run_job(std::move(*undone->job))));
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 3u);
    EXPECT_EQ(doc().revision(), revision + 1);
    EXPECT_TRUE(doc().modified());
    EXPECT_EQ(doc().editor()->redo.size(), 1u);

    auto redone = redo_job(engine, id);
    ASSERT_TRUE(redone && redone->job);
    ASSERT_TRUE(engine.finish_edit(run_job(std::move(*redone->job))));
    EXPECT_EQ(doc().summary().page_count(), 2u);
    EXPECT_EQ(doc().revision(), revision + 2);

    // A step the engine refreshes in bounds is taken at once.
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Bounded"}));
    auto info = undo_job(engine, id);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->job);
    EXPECT_EQ(info->label.text, "Change Title");
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_EQ(doc().editor()->redo.size(), 1u);
    engine.close_document(id);
    EXPECT_EQ(undo_job(engine, id).error().kind(), EngineError::Kind::NoSuchDocument);
}

// As in the frame, an undo whose reading fails stays taken: the document goes on
// from the bytes it showed and keeps drawing.
TEST_F(JobsTest, AnUndoWhoseReadingFailsStaysTaken) {
    auto deleted = engine.apply_edit_job(id, edits::DeletePages{{0}});
    ASSERT_TRUE(deleted && *deleted);
    ASSERT_TRUE(engine.finish_edit(run_job(std::move(**deleted))));
    auto undone = undo_job(engine, id);
    ASSERT_TRUE(undone && undone->job);
    auto reading = std::make_shared<TreeReading>();
    reading->history_step = true;
    reading->failure = EngineError::reopen_failed("unreadable");
    JobResult failed{JobId{1}, id, undone->job->revision, JobKind::Refresh, "Undo Delete page",
                     ReadLayout{std::move(reading)}};
    auto finished = engine.finish_edit(std::move(failed));
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind(), EngineError::Kind::ReopenFailed);
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_TRUE(doc().editor()->undo.empty());
    EXPECT_EQ(doc().editor()->redo.size(), 1u);
    ASSERT_TRUE(doc().render());
}

// A changed file is read and opened on a job and takes the document's place under its id;
// a file that can't be read is a Message, bytes that can't be opened keep their kind, and
// a document edited meanwhile keeps the edit.
TEST_F(JobsTest, AReopenReadsTheFileOnAJobAndTakesTheDocumentsPlace) {
    // Opens the document again from `bytes` (else its file) on a job, and puts it in place.
    const auto reopen = [&](std::optional<base::SharedBytes> bytes, std::uint64_t limit,
                            const std::function<void()>& meanwhile = {}) -> std::expected<bool, EngineError> {
        auto request = reopen_request(engine, id, std::move(bytes));
        if (!request) return std::unexpected(request.error());
        const std::uint64_t revision = doc().revision();
        OpeningJob job = opening_job(engine.open_context(), std::move(*request), limit);
        if (meanwhile) meanwhile();
        JobResult result = run_job(std::move(job.order));
        if (!result.outcome) return std::unexpected(result.outcome.error());
        return put_reopened(engine, id, revision, std::move(**job.opened));
    };
    write_file(original, unsigned_field_pdf());  // one page
    const std::uint64_t revision = doc().revision();
    auto reopened = reopen(std::nullopt, 1 << 20);
    ASSERT_TRUE(reopened && *reopened);
    EXPECT_EQ(doc().summary().page_count(), 1u);
    EXPECT_EQ(doc().id(), id);
    EXPECT_EQ(doc().path(), std::optional<std::string>(original.string()));
    EXPECT_EQ(doc().revision(), revision + 1);
    ASSERT_TRUE(doc().render());

    auto too_large = reopen(std::nullopt, 10);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind(), EngineError::Kind::Message);
    auto garbled = reopen(base::SharedBytes::copy_of(std::string_view("not a PDF")), 1 << 20);
    ASSERT_FALSE(garbled);
    EXPECT_NE(garbled.error().kind(), EngineError::Kind::Message);
    EXPECT_EQ(doc().summary().page_count(), 1u);

    auto later = reopen(simple_pdf(), 1 << 20, [&] {
        ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Kept"}));
    });
    ASSERT_TRUE(later);
    EXPECT_FALSE(*later);
    EXPECT_EQ(doc().summary().page_count(), 1u);
    EXPECT_TRUE(doc().modified());
    engine.close_document(id);
    EXPECT_FALSE(reopen_request(engine, id, std::nullopt));
}

// Reverting reads the saved bytes again on a job, with the password that opens them: a
// password set by an edit since is not the saved file's, which opens without one.
TEST_F(JobsTest, ARevertReadsTheSavedVersionOnAJob) {
    const auto revert = [&](const std::function<void()>& meanwhile = {}) -> std::expected<bool, EngineError> {
        auto job = revert_job(engine, id);
        if (!job) return std::unexpected(job.error());
        const std::uint64_t revision = job->order.revision;
        if (meanwhile) meanwhile();
        JobResult result = run_job(std::move(job->order));
        if (!result.outcome) return std::unexpected(result.outcome.error());
        return put_reopened(engine, id, revision, std::move(**job->opened));
    };
    const std::size_t pages = doc().summary().page_count();
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Thrown away"}));
    ProtectOptions protect;
    protect.open_password = "later";
    ASSERT_TRUE(engine.apply_edit(id, edits::ProtectWithPassword{protect}));
    ASSERT_TRUE(engine.apply_edit(id, edits::InsertBlankPage{0, 300, 400}));
    auto reverted = revert();
    ASSERT_TRUE(reverted) << reverted.error().message();
    EXPECT_TRUE(*reverted);
    EXPECT_FALSE(doc().modified());
    EXPECT_EQ(doc().summary().page_count(), pages);
    EXPECT_NE(doc().info_text("Title"), std::optional<std::string>("Thrown away"));
    EXPECT_FALSE(engine.undo(id)) << "no steps are left to undo";
    EXPECT_EQ(doc().path(), std::optional<std::string>(original.string()));

    // A change made while the job ran keeps the document as it is.
    auto later = revert([&] { ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Kept"})); });
    ASSERT_TRUE(later);
    EXPECT_FALSE(*later);
    EXPECT_EQ(doc().info_text("Title"), std::optional<std::string>("Kept"));
    engine.close_document(id);
    EXPECT_FALSE(revert_job(engine, id));
}

TEST_F(JobsTest, AFailedReadingTakesTheEditBack) {
    auto deleted = engine.apply_edit_job(id, edits::DeletePages{{0}});
    ASSERT_TRUE(deleted && *deleted);
    JobResult failed{JobId{1}, id, (*deleted)->revision, JobKind::Refresh, "Delete pages",
                     std::unexpected(EngineError::reopen_failed("unreadable"))};
    auto finished = engine.finish_edit(std::move(failed));
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind(), EngineError::Kind::ReopenFailed);
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 3u);
    EXPECT_TRUE(doc().editor()->undo.empty());
    EXPECT_FALSE(doc().modified());
    ASSERT_TRUE(doc().render());
}

TEST_F(JobsTest, AChainOfEditsIsOneReadingWithAStepPerEdit) {
    const std::uint64_t revision = doc().revision();
    // Each edit sees the pages the chain's earlier steps left, not the three shown.
    ASSERT_TRUE(engine.chain_edit(id, edits::InsertBlankPage{3, 200, 300}));
    ASSERT_TRUE(engine.chain_edit(id, edits::InsertBlankPage{4, 210, 310}));
    auto refused = engine.chain_edit(id, edits::DeletePages{{9}});
    EXPECT_FALSE(refused);
    ASSERT_TRUE(engine.chain_edit(id, edits::RotatePages{{4}, 90}));
    // While the chain is open or its reading runs, nothing else changes the document.
    EXPECT_TRUE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 3u);
    auto other = engine.apply_edit(id, edits::SetDocumentInfo{"Title", "no"});
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "Insert blank page is still running");
    EXPECT_FALSE(engine.undo(id));

    auto ended = engine.end_chain(id);
    ASSERT_TRUE(ended) << ended.error().message();
    ASSERT_TRUE(*ended);
    EXPECT_EQ((*ended)->kind, JobKind::Refresh);
    EXPECT_FALSE(engine.chain_edit(id, edits::InsertBlankPage{0, 100, 100}));
    ASSERT_TRUE(engine.finish_edit(run_job(std::move(**ended))));
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_EQ(doc().revision(), revision + 1);
    ASSERT_EQ(doc().summary().page_count(), 5u);
    EXPECT_EQ(doc().summary().pages[3].width, 200);
    EXPECT_EQ(doc().summary().pages[4].width, 310);  // turned
    EXPECT_EQ(doc().editor()->undo.size(), 3u);

    // Undoing the last step takes back only that step.
    ASSERT_TRUE(engine.undo(id));
    ASSERT_TRUE(engine.undo(id));
    EXPECT_EQ(doc().summary().page_count(), 4u);
    EXPECT_EQ(doc().summary().pages[3].width, 200);
}

TEST_F(JobsTest, AChainWhoseReadingFailsTakesEveryStepBack) {
    ASSERT_TRUE(engine.chain_edit(id, edits::InsertBlankPage{0, 200, 300}));
    ASSERT_TRUE(engine.chain_edit(id, edits::DeletePages{{3}}));
    auto ended = engine.end_chain(id);
    ASSERT_TRUE(ended && *ended);
    JobResult failed{JobId{1}, id, (*ended)->revision, JobKind::Refresh, (*ended)->operation,
                     std::unexpected(EngineError::reopen_failed("unreadable"))};
    EXPECT_FALSE(engine.finish_edit(std::move(failed)));
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_EQ(doc().summary().page_count(), 3u);
    EXPECT_TRUE(doc().editor()->undo.empty());
    EXPECT_FALSE(doc().modified());

    // A chain of refused edits only ends without a job or a step.
    EXPECT_FALSE(engine.chain_edit(id, edits::DeletePages{{7}}));
    auto empty = engine.end_chain(id);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
    EXPECT_FALSE(doc().refresh_pending());
    EXPECT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "after"}));
}

// The size split and the extract to memory give the same documents as their direct
// forms, and neither touches the open document.
TEST_F(JobsTest, SizeSplitAndExtractJobsMakeDocumentsInMemory) {
    // Each part is dated by the engine's clock and its compressed size follows the date:
    // a second ticking between the two splits would change the sizes.
    engine.clock_override = [] { return std::int64_t{1'700'000'000}; };
    auto direct = engine.split_by_size(id, 1);
    ASSERT_TRUE(direct) << direct.error().message();
    auto split = engine.split_by_size_job(id, 1);
    ASSERT_TRUE(split) << split.error().message();
    EXPECT_EQ(split->kind, JobKind::Split);
    JobResult parts = run_job(std::move(*split));
    ASSERT_TRUE(parts.outcome) << parts.outcome.error().message();
    const auto* made = std::get_if<NewDocuments>(&*parts.outcome);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->parts.size(), direct->size());
    for (std::size_t k = 0; k < made->parts.size(); ++k) {
        EXPECT_EQ(made->parts[k].first_page, (*direct)[k].first_page);
        EXPECT_EQ(made->parts[k].last_page, (*direct)[k].last_page);
        EXPECT_EQ(made->parts[k].bytes.size(), (*direct)[k].bytes.size());
    }

    auto extract = engine.extract_bytes_job(id, {{2, 0}, {1}});
    ASSERT_TRUE(extract);
    JobResult extracted = run_job(std::move(*extract));
    ASSERT_TRUE(extracted.outcome) << extracted.outcome.error().message();
    const auto* files = std::get_if<NewDocuments>(&*extracted.outcome);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->parts.size(), 2u);
    EXPECT_EQ(files->parts[0].first_page, 3u);
    ASSERT_TRUE(have_tool("qpdf"));
    EXPECT_EQ(qpdf_check(dir, files->parts[0].bytes).status, 0);
    const fs::path out = dir.file("extract.pdf");
    write_file(out, files->parts[0].bytes);
    EXPECT_EQ(run_command("qpdf --show-npages '" + out.string() + "'").output, "2\n");

    auto missing = engine.extract_bytes_job(id, {{7}});
    ASSERT_TRUE(missing);
    JobResult failed = run_job(std::move(*missing));
    ASSERT_FALSE(failed.outcome);
    EXPECT_EQ(failed.outcome.error().message(), "page 8 does not exist");
    EXPECT_FALSE(doc().modified());
}

TEST(JobTextTest, TheStillRunningReasonNamesTheOperation) {
    EXPECT_EQ(job_operation_text("Saving", "a.pdf"), "Saving \u201ca.pdf\u201d\u2026");
    EXPECT_EQ(still_running_text("Saving \u201ca.pdf\u201d\u2026"), "Saving \u201ca.pdf\u201d is still running");
    EXPECT_EQ(still_running_text("Splitting"), "Splitting is still running");
}

TEST(JobRunnerTest, AJobThatThrowsPostsAFailure) {
    JobRunner runner;
    int posted = 0;
    runner.on_posted = [&] { ++posted; };
    JobOrder order{DocId{1}, 0, JobKind::Extract, "Extracting", true, {}};
    order.work = [](JobControl&) -> std::expected<JobOutput, EngineError> { throw std::runtime_error("boom"); };
    ASSERT_TRUE(runner.start(std::move(order)));
    runner.wait_for_all();
    auto results = runner.take_finished();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].outcome);
    EXPECT_NE(results[0].outcome.error().message().find("boom"), std::string::npos);
    EXPECT_EQ(posted, 1);
    EXPECT_FALSE(runner.start(JobOrder{}));
}

}  // namespace
}  // namespace zantorel::engine

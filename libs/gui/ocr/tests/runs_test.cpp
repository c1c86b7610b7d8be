// The runs from start to notice: a document run's words as one undo step, a run over
// files into a folder that already holds their names, refusals, cancelling, a broken
// record and missing models. The threads' bodies are run by the tests themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine_fixture.hpp"
#include "held_threads.hpp"
#include "scan_fixtures.hpp"
#include "zantorel/gui/ocr/runs.hpp"

namespace zantorel::gui::ocr {
namespace {

using engine::testing::OpenedEngine;
using engine::testing::read_bytes;
using engine::testing::TempDir;
using zantorel::ocr::testing::scan_fixtures;

using testing::HeldThreads;

EngineSource missing_models() {
    return [] { return std::expected<std::shared_ptr<const zantorel::ocr::OcrEngine>, std::string>(std::unexpected("no models here")); };
}

EngineSource throwing_source() {
    return []() -> std::expected<std::shared_ptr<const zantorel::ocr::OcrEngine>, std::string> {
        throw std::runtime_error("hostile input");
    };
}

std::string pdftotext(const std::filesystem::path& pdf) {
    return zantorel::ocr::testing::run_tool("pdftotext '" + pdf.string() + "' -").output;
}

TEST(DocumentRuns, WordsArriveAsOneUndoStepAndARerunFindsTheText) {
    const auto& f = scan_fixtures();
    OpenedEngine opened(read_bytes(f.scan));
    TextRecognition ocr;
    HeldThreads threads;
    const ActiveDocument active{opened.id, 0};
    EXPECT_EQ(start_document_run(ocr, opened.engine, active, threads.start()), std::nullopt);
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-ocr");
    EXPECT_EQ(start_document_run(ocr, opened.engine, active, threads.start()), "Text recognition is already running");
    EXPECT_EQ(threads.started.size(), 1u);

    OcrPoll running = poll_text_recognition(ocr, opened.engine);
    EXPECT_EQ(running.document_progress, "Recognizing text… page 1 of 1");
    EXPECT_TRUE(running.poll_again);
    EXPECT_TRUE(running.notices.empty());

    threads.run_all();
    OcrPoll done = poll_text_recognition(ocr, opened.engine);
    EXPECT_EQ(done.notices, std::vector<std::string>{"Recognized 9 words on 1 page"});
    EXPECT_EQ(done.refresh, opened.id);
    EXPECT_FALSE(done.poll_again);
    EXPECT_FALSE(ocr.document_run);
    EXPECT_EQ(opened.doc().last_undo_label(), "Recognize text");

    ASSERT_EQ(start_document_run(ocr, opened.engine, active, threads.start()), std::nullopt);
    threads.run_all();
    EXPECT_EQ(poll_text_recognition(ocr, opened.engine).notices,
              std::vector<std::string>{"Recognized 0 words on 0 pages; 1 page already had text"});
    ASSERT_TRUE(opened.engine.undo(opened.id));
    EXPECT_EQ(opened.engine.undo(opened.id).error().kind(), engine::EngineError::Kind::NothingToUndo)
        << "the rerun added no step";

    EXPECT_EQ(start_document_run(ocr, opened.engine, std::nullopt, threads.start()), std::nullopt);
    EXPECT_TRUE(threads.started.empty()) << "no active document: nothing starts";
}

TEST(DocumentRuns, RefusalsAndMissingModels) {
    TempDir dir;
    auto locked = engine::testing::qpdf_encrypt(dir, read_bytes(scan_fixtures().scan), "'' owner 256 --modify=none");
    ASSERT_TRUE(locked);
    OpenedEngine protected_scan(*locked);
    TextRecognition ocr;
    HeldThreads threads;
    EXPECT_EQ(start_document_run(ocr, protected_scan.engine, ActiveDocument{protected_scan.id, 0}, threads.start()),
              engine::EngineError::not_permitted("changes to the document").message());
    EXPECT_TRUE(threads.started.empty());

    OpenedEngine scan(read_bytes(scan_fixtures().scan));
    ASSERT_EQ(start_document_run(ocr, scan.engine, ActiveDocument{scan.id, 0}, threads.start(), missing_models()),
              std::nullopt);
    threads.run_all();
    EXPECT_EQ(poll_text_recognition(ocr, scan.engine).notices, std::vector<std::string>{"no models here"});

    const ThreadStart no_threads = [](std::string, std::function<void()>) -> std::expected<void, std::string> {
        return std::unexpected("Resource temporarily unavailable");
    };
    EXPECT_EQ(start_document_run(ocr, scan.engine, ActiveDocument{scan.id, 0}, no_threads),
              "Resource temporarily unavailable");
    EXPECT_FALSE(ocr.document_run);
}

TEST(DocumentRuns, ACancelAppliesThePagesFinished) {
    const auto& f = scan_fixtures();
    TempDir dir;
    const auto three = dir.file("three.pdf");
    ASSERT_EQ(engine::testing::run_command("qpdf --empty --pages '" + f.scan.string() + "' '" + f.scan.string() + "' '" +
                                           f.scan.string() + "' -- '" + three.string() + "'")
                  .status,
              0);
    OpenedEngine opened(read_bytes(three));
    TextRecognition ocr;
    HeldThreads threads;
    ASSERT_EQ(start_document_run(ocr, opened.engine, ActiveDocument{opened.id, 0}, threads.start()), std::nullopt);
    std::shared_ptr<OcrProgress> progress = ocr.document_run->progress;
    std::thread worker([&] { threads.run_all(); });
    // Once the second page is under way, Cancel.
    for (bool second = false; !second;) {
        progress->with([&](OcrProgressState& p) { second = p.done >= 1 || p.result.has_value(); });
        if (!second) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cancel_document_run(ocr);
    worker.join();
    std::size_t read = 0;
    progress->with([&](OcrProgressState& p) {
        ASSERT_TRUE(p.result && *p.result);
        read = (*p.result)->size();
        EXPECT_EQ(p.done, p.total) << "done shows the total once the run ended";
        EXPECT_EQ(p.total, 3u);
    });
    EXPECT_GE(read, 1u);
    EXPECT_LE(read, 2u);
    const OcrPoll poll = poll_text_recognition(ocr, opened.engine);
    const std::string pages = read == 1 ? "1 page" : "2 pages";
    EXPECT_EQ(poll.notices, std::vector<std::string>{"Recognized " + std::to_string(9 * read) + " words on " + pages});
}

TEST(DocumentRuns, ARecordBrokenByAThrowEndsTheRunWithoutANotice) {
    OpenedEngine opened(read_bytes(scan_fixtures().scan));
    TextRecognition ocr;
    HeldThreads threads;
    ASSERT_EQ(start_document_run(ocr, opened.engine, ActiveDocument{opened.id, 0}, threads.start()), std::nullopt);
    std::shared_ptr<OcrProgress> progress = ocr.document_run->progress;
    EXPECT_THROW(progress->with([](OcrProgressState&) { throw std::runtime_error("inside the lock"); }),
                 std::runtime_error);
    EXPECT_TRUE(progress->broken());
    threads.run_all();  // the worker finds the record broken and drops its result
    const OcrPoll poll = poll_text_recognition(ocr, opened.engine);
    EXPECT_TRUE(poll.notices.empty());
    EXPECT_FALSE(poll.document_progress);
    EXPECT_FALSE(ocr.document_run) << "a broken run does not block the next one";
    EXPECT_EQ(opened.doc().last_undo_label(), std::nullopt);
}

TEST(FileRuns, CopiesGoUnderFreeNamesAndFailuresAreListed) {
    const auto& f = scan_fixtures();
    TempDir dir;
    const std::filesystem::path out = dir.file("out");
    std::filesystem::create_directories(out);
    std::ofstream(out / "scan.pdf") << "the original";
    TextRecognition ocr;
    HeldThreads threads;
    std::vector<OcrFileEntry> files{{"scan.pdf", read_bytes(f.scan), std::nullopt},
                                    {"bad.pdf", read_bytes(f.bad), std::nullopt},
                                    {"sub/lines.pdf", read_bytes(f.lines), std::nullopt},
                                    {"gone.pdf", {}, "No such file or directory"}};
    EXPECT_EQ(await_output_folder(ocr, files), std::nullopt);
    EXPECT_EQ(start_file_run(ocr, out, threads.start()), std::nullopt);
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-ocr-files");
    EXPECT_FALSE(ocr.awaiting_folder);
    EXPECT_EQ(await_output_folder(ocr, files), "Text recognition is already running");

    engine::Engine app_engine;
    EXPECT_EQ(poll_text_recognition(ocr, app_engine).files_progress, "Recognizing text… file 1 of 4");
    threads.run_all();
    const OcrPoll poll = poll_text_recognition(ocr, app_engine);
    ASSERT_EQ(poll.notices.size(), 1u);
    EXPECT_TRUE(poll.notices[0].starts_with("Recognized 9 words in 2 files; failed: bad.pdf: ")) << poll.notices[0];
    EXPECT_TRUE(poll.notices[0].ends_with("; gone.pdf: No such file or directory")) << poll.notices[0];
    EXPECT_FALSE(ocr.file_run);

    std::ifstream original(out / "scan.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(original), {}), "the original");
    EXPECT_EQ(zantorel::ocr::testing::words_of(pdftotext(out / "scan (2).pdf")), f.words);
    EXPECT_TRUE(std::ranges::equal(read_bytes(out / "lines.pdf").view(), read_bytes(f.lines).view()))
        << "a file without new words is written as it came, under its last name component";
}

TEST(Runs, ARunWhoseWorkThrowsSaysWhyAndFreesItsSlot) {
    OpenedEngine scan(read_bytes(scan_fixtures().scan));
    TextRecognition ocr;
    HeldThreads threads;
    ASSERT_EQ(start_document_run(ocr, scan.engine, ActiveDocument{scan.id, 0}, threads.start(), throwing_source()),
              std::nullopt);
    threads.run_all();
    const OcrPoll document = poll_text_recognition(ocr, scan.engine);
    ASSERT_EQ(document.notices.size(), 1u);
    EXPECT_NE(document.notices[0].find("hostile input"), std::string::npos) << document.notices[0];
    EXPECT_FALSE(ocr.document_run);

    TempDir dir;
    ASSERT_EQ(await_output_folder(ocr, {{"scan.pdf", read_bytes(scan_fixtures().scan), std::nullopt}}), std::nullopt);
    ASSERT_EQ(start_file_run(ocr, dir.file(""), threads.start(), throwing_source()), std::nullopt);
    threads.run_all();
    engine::Engine app_engine;
    EXPECT_EQ(poll_text_recognition(ocr, app_engine).notices,
              std::vector<std::string>{"Recognized 0 words in 0 files; failed: hostile input"});
    EXPECT_FALSE(ocr.file_run);
}

// A scan cut off early in its picture (its page written first, as qpdf orders the
// objects) opens repaired and draws nothing: the run fails for that file with the page's
// note and the repair, and writes no copy.
TEST(FileRuns, ADamagedScanWhosePictureWasLostFails) {
    const auto& f = scan_fixtures();
    TempDir dir;
    const std::filesystem::path ordered = dir.file("ordered.pdf");
    ASSERT_TRUE(zantorel::ocr::testing::run_tool("qpdf --object-streams=disable '" + f.scan.string() + "' '" +
                                                 ordered.string() + "'")
                    .status == 0);
    const base::SharedBytes whole = read_bytes(ordered);
    const std::string text(base::as_chars(whole.view()));
    const std::size_t picture = text.find("stream", text.find("/Subtype /Image"));
    ASSERT_NE(picture, std::string::npos);
    const std::filesystem::path cut = dir.file("cut.pdf");
    std::ofstream(cut, std::ios::binary) << text.substr(0, picture + 200);
    EXPECT_NE(zantorel::ocr::testing::run_tool("qpdf --check '" + cut.string() + "'").status, 0)
        << "qpdf finds the cut scan sound";

    const std::filesystem::path out = dir.file("out");
    std::filesystem::create_directories(out);
    TextRecognition ocr;
    HeldThreads threads;
    ASSERT_EQ(await_output_folder(ocr, {{"cut.pdf", read_bytes(cut), std::nullopt}}), std::nullopt);
    ASSERT_EQ(start_file_run(ocr, out, threads.start()), std::nullopt);
    threads.run_all();
    engine::Engine app_engine;
    const OcrPoll poll = poll_text_recognition(ocr, app_engine);
    ASSERT_EQ(poll.notices.size(), 1u);
    EXPECT_TRUE(poll.notices[0].starts_with("Recognized 0 words in 0 files; failed: cut.pdf: no page could be read "
                                            "(page 1: the page has no picture to read); the file was damaged: "))
        << poll.notices[0];
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "nothing written";
}

TEST(FileRuns, MissingModelsReadNoFile) {
    TempDir dir;
    TextRecognition ocr;
    HeldThreads threads;
    ASSERT_EQ(await_output_folder(ocr, {{"scan.pdf", read_bytes(scan_fixtures().scan), std::nullopt}}), std::nullopt);
    ASSERT_EQ(start_file_run(ocr, dir.file(""), threads.start(), missing_models()), std::nullopt);
    threads.run_all();
    engine::Engine app_engine;
    EXPECT_EQ(poll_text_recognition(ocr, app_engine).notices,
              std::vector<std::string>{"Recognized 0 words in 0 files; failed: no models here"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.file(""))) << "nothing written";
    EXPECT_EQ(start_file_run(ocr, dir.file(""), threads.start()), std::nullopt) << "no files wait: nothing starts";
    EXPECT_TRUE(threads.started.empty());
}

}  // namespace
}  // namespace zantorel::gui::ocr

// Text recognition from the App: the dialog drawn and its button starting a run on the
// active document, the frame's notice while it runs (Cancel stops it), the words landing
// as one undo step with the pages refreshed, and PDFs chosen for a run over files waiting
// for the folder of their copies. The runs' threads are run by the tests themselves.
#include <gtest/gtest.h>

#include <filesystem>

#include "edits_fixture.hpp"
#include "held_threads.hpp"
#include "scan_fixtures.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/edits/text_recognition.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/ocr/runs.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {
namespace {

using engine::testing::read_bytes;
using zantorel::ocr::testing::scan_fixtures;

using gui::ocr::testing::HeldThreads;

struct Recognition : testing::DialogsTest {
    HeldThreads threads;
    Recognition() { app.text_recognition.threads = threads.start(); }
};

TEST_F(Recognition, TheDialogsButtonRunsOnTheDocumentAndItsWordsAreOneUndoStep) {
    set_access_output(h.ui(), true);
    const engine::DocId id = open("scan.pdf", read_bytes(scan_fixtures().scan));
    ASSERT_TRUE(app.run_command("ocr.recognize"));
    ASSERT_EQ(app.dialog, settings::Dialog::RecognizeText) << toast();
    testing::app_frames(h, app);
    EXPECT_TRUE(app.text_recognition.runs.models_installed) << "looked at as the dialog opened";
    testing::click_widget(h, app, "Recognize text");
    EXPECT_FALSE(app.dialog) << "the dialog closes as the run starts";
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-ocr");

    // While the worker has not finished, the frame shows the page it is on, with Cancel.
    EXPECT_TRUE(take_text_recognition(app));
    EXPECT_EQ(app.text_recognition.notice,
              (RecognitionNotice{"Recognizing text\u2026 page 1 of 1", 0.0f, true}));
    start_document_recognition(app);
    EXPECT_EQ(toast(), "Text recognition is already running");
    EXPECT_EQ(threads.started.size(), 1u);

    threads.run_all();
    testing::app_frames(h, app, 1);
    EXPECT_EQ(toast(), "Recognized 9 words on 1 page");
    EXPECT_FALSE(app.text_recognition.notice);
    EXPECT_FALSE(take_text_recognition(app)) << "nothing runs: no more frames are asked for";
    const engine::OpenDocument* doc = app.engine.document(id);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->last_undo_label(), "Recognize text");
    std::string text;
    for (const auto& run : doc->page_text_runs(0)) text += run.text + " ";
    for (const char* word : {"Invoice", "1,234.56", "g(j)q"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

TEST_F(Recognition, CancelStopsTheRunBeforeItsNextPage) {
    open("scan.pdf", read_bytes(scan_fixtures().scan));
    start_document_recognition(app);
    ASSERT_EQ(threads.started.size(), 1u);
    ASSERT_TRUE(take_text_recognition(app));
    cancel_document_recognition(app);
    threads.run_all();
    EXPECT_FALSE(take_text_recognition(app));
    EXPECT_EQ(toast(), "Recognized 0 words on 0 pages");
    EXPECT_FALSE(app.text_recognition.notice);
    EXPECT_EQ(app.engine.document(*app.active_document())->last_undo_label(), std::nullopt) << "no empty step";
}

// The chosen PDFs wait for "Choose a folder for the searchable files"; the folder starts
// the run, whose summary names the file that failed; closing the dialog drops them.
TEST_F(Recognition, ChosenFilesAskForTheFolderOfTheirCopies) {
    const auto& f = scan_fixtures();
    on_file_picked(app, PickPurpose::RecognizeFiles, 0,
                   {{"scan.pdf", read_bytes(f.scan)}, {"bad.pdf", read_bytes(f.bad)}});
    ASSERT_TRUE(app.text_recognition.runs.awaiting_folder);
    close_dialog(1, {dir.file("")});
    ASSERT_EQ(backend->calls().size(), 1u);
    EXPECT_EQ(backend->calls()[0].kind, pickers::DialogKind::PickFolder);
    EXPECT_EQ(backend->calls()[0].description, pickers::searchable_files_folder_request().description);
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-ocr-files");
    ASSERT_TRUE(take_text_recognition(app));
    EXPECT_EQ(app.text_recognition.notice, (RecognitionNotice{"Recognizing text\u2026 file 1 of 2", 0.0f, false}));

    threads.run_all();
    EXPECT_FALSE(take_text_recognition(app));
    EXPECT_TRUE(toast().starts_with("Recognized 9 words in 1 file; failed: bad.pdf: ")) << toast();
    EXPECT_TRUE(std::filesystem::exists(dir.file("scan.pdf")));

    on_file_picked(app, PickPurpose::RecognizeFiles, 0, {{"scan.pdf", read_bytes(f.scan)}});
    close_dialog(2, {});
    EXPECT_FALSE(take_text_recognition(app));
    EXPECT_FALSE(app.text_recognition.runs.awaiting_folder) << "no folder: the files are dropped";
    EXPECT_TRUE(threads.started.empty());
}

// Files picked through the file dialog are read on the Read job; one that can't be read
// stops nothing and is named among the run's failures.
TEST_F(Recognition, PickedFilesAreReadOffTheFrameAndAnUnreadableOneIsCarried) {
    handle_picked_files(app, PickPurpose::RecognizeFiles, 0, {scan_fixtures().scan, dir.file("missing.pdf")});
    ASSERT_TRUE(gui::testing::wait_until([&] {
        take_job_results(app);
        return app.text_recognition.runs.awaiting_folder.has_value();
    }));
    const auto& files = app.text_recognition.runs.awaiting_folder->files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "scan.pdf");
    EXPECT_FALSE(files[0].unreadable);
    EXPECT_EQ(files[1].name, "missing.pdf");
    EXPECT_TRUE(files[1].unreadable);
    close_dialog(1, {});
    EXPECT_EQ(backend->calls()[0].description, pickers::searchable_files_folder_request().description);
    EXPECT_FALSE(take_text_recognition(app));
    EXPECT_FALSE(app.text_recognition.runs.awaiting_folder);
}

}  // namespace
}  // namespace zantorel::gui::app

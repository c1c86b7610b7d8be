// What arrives from outside the frame: open answers, dropped files, file changes,
// updates, printing, export progress and finished file dialogs, each applied in the
// frame and reported as a toast when it goes wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <future>
#include <fstream>

#include "app_fixture.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::app {
namespace {

struct FrameFixture : testing::AppFrames {
    // Waits for the conversions of handed-back files, then draws the frame that opens them.
    void finish_converting() {
        ASSERT_TRUE(gui::testing::wait_until([&] { return !creating_documents(app); }));
        frame();
    }
    // A pending open whose answer the test sends.
    Channel<OpenAnswer>::Sender pending(const std::string& name, std::uint64_t id, std::optional<std::string> command = {}) {
        Channel<OpenAnswer> reply;
        auto sender = reply.sender();
        app.pending_opens.push_back(PendingOpen{name, OpenSource{"/docs/" + name, {}}, std::nullopt, std::move(command), id, reply});
        return sender;
    }
};

TEST_F(FrameFixture, TheSixKindsOfOpenAnswer) {
    auto opened = pending("a.pdf", 1, "view.palette");
    opened.send(OpenAnswer{1, OpenedAnswer{testing::opened(app, "a.pdf", "/docs/a.pdf"), FileState{5, 6}, {}, {}}});
    frame();
    ASSERT_EQ(app.tabs.size(), 1u);
    EXPECT_EQ(app.active_tab, 0u);
    EXPECT_EQ(app.known_file_states[app.tabs[0].doc_id], (FileState{5, 6}));
    EXPECT_EQ(commands, std::vector<std::string>{"view.palette"});
    EXPECT_TRUE(app.pending_opens.empty());

    const std::pair<OpenAnswer, std::string> failures[] = {
        {{2, ReadFailureAnswer{"no such file"}}, "Couldn't read b.pdf: no such file"},
        {{2, LinkedPdfFailureAnswer{"the linked file is not a .pdf file"}},
         "Couldn't follow linked PDF: the linked file is not a .pdf file"},
        {{2, RecoveryFailureAnswer{"gone"}}, "Couldn't recover b.pdf: gone"},
        {{2, RefusedAnswer{"too many documents are waiting to open"}},
         "Couldn't open b.pdf: too many documents are waiting to open"},
        {{2, OpenedAnswer{OpenFailure{OpenFailure::Kind::Other, "broken"}, {}, {}, {}}}, "Couldn't open b.pdf: broken"},
    };
    for (const auto& [answer, toast] : failures) {
        pending("b.pdf", 2).send(answer);
        frame();
        EXPECT_EQ(app.toast, toast);
    }

    // A password: first without a message, then after a wrong one with it.
    pending("c.pdf", 3, "file.save").send(OpenAnswer{3, OpenedAnswer{OpenFailure{OpenFailure::Kind::PasswordRequired, ""}, {}, {}, {}}});
    frame();
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->name, "c.pdf");
    EXPECT_EQ(app.password_prompt->command, "file.save");
    EXPECT_FALSE(app.password_prompt->message);
    // A second prompt waits behind the one that is up; once that is answered it shows.
    pending("d.pdf", 5).send(OpenAnswer{5, OpenedAnswer{OpenFailure{OpenFailure::Kind::PasswordRequired, ""}, {}, {}, {}}});
    frame();
    EXPECT_EQ(app.password_prompt->name, "c.pdf");
    app.password_prompt.reset();
    show_next_password_prompt(app);
    EXPECT_EQ(app.password_prompt->name, "d.pdf");
    app.password_prompt.reset();
    pending("c.pdf", 4).send(OpenAnswer{4, OpenedAnswer{OpenFailure{OpenFailure::Kind::PasswordIncorrect, ""}, {}, {}, {}}});
    frame();
    EXPECT_EQ(app.password_prompt->message, "Incorrect password. Try again.");

    // Handed back: images and text are converted on a worker and opened in a later frame;
    // a PDF the worker could not take is declined.
    app.toast.reset();
    const std::size_t commands_before = commands.size();
    const auto jpeg = base::SharedBytes::copy_of(std::string_view("\xFF\xD8\xFF\xE0 JFIF", 10));
    pending("photo.jpg", 5, "edit.find").send(OpenAnswer{5, HandedBackAnswer{jpeg}});
    frame();
    finish_converting();
    ASSERT_TRUE(app.toast);
    EXPECT_TRUE(app.toast->starts_with("Couldn't open photo.jpg: photo.jpg: ")) << *app.toast;
    EXPECT_EQ(commands.size(), commands_before) << "the command waits for a document that did not open";
    app.toast.reset();
    pending("a.pdf", 6).send(OpenAnswer{6, HandedBackAnswer{}});
    frame();
    EXPECT_FALSE(app.toast);
    const std::size_t tabs_before = app.tabs.size();
    pending("notes.txt", 7, "edit.find").send(OpenAnswer{7, HandedBackAnswer{base::SharedBytes::copy_of(std::string_view("some notes\n"))}});
    frame();
    finish_converting();
    EXPECT_FALSE(app.toast) << *app.toast;
    ASSERT_EQ(app.tabs.size(), tabs_before + 1);
    EXPECT_EQ(app.engine.document(app.tabs.back().doc_id)->name(), "notes.pdf");
    EXPECT_EQ(commands.size(), commands_before + 1) << "the command runs on the converted document";
}

TEST_F(FrameFixture, UnansweredOpensWaitAndAClosedChannelIsReported) {
    auto waiting = pending("slow.pdf", 8);
    pending("lost.pdf", 9);  // its worker end is gone at once
    frame();
    EXPECT_EQ(app.toast, "Couldn't open lost.pdf: the background worker stopped");
    ASSERT_EQ(app.pending_opens.size(), 1u);
    waiting.send(OpenAnswer{99, RefusedAnswer{"not for you"}});
    app.toast.reset();
    frame();
    EXPECT_FALSE(app.toast) << "an answer to another request is dropped";
    EXPECT_EQ(app.pending_opens.size(), 1u);
    waiting.send(OpenAnswer{8, RefusedAnswer{"no"}});
    frame();
    EXPECT_EQ(app.toast, "Couldn't open slow.pdf: no");
    EXPECT_TRUE(app.pending_opens.empty());
}

TEST_F(FrameFixture, DroppedFiles) {
    // On the home view: a path goes to the open worker, which reads it (a relative one
    // from the working folder); an item without a file is refused.
    h.queue(FileDroppedEvent{"/docs/report.pdf"});
    h.queue(FileDroppedEvent{"drafts/notes.pdf"});
    h.queue(FileDroppedEvent{""});
    frame();
    EXPECT_EQ(testing::requested_paths(app),
              (std::vector<std::string>{"/docs/report.pdf", (std::filesystem::current_path() / "drafts/notes.pdf").string()}));
    EXPECT_EQ(app.toast, "Couldn't read dropped.pdf: the dropped item has no file");

    // On a page grid: collected, then inserted at the default place once a second passed
    // without the grid reporting a drop position.
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    app.tabs[tab].organize = true;
    h.queue(FileDroppedEvent{"/img/scan.png"});
    frame();
    ASSERT_TRUE(app.pending_insertion);
    frame(0.5);
    EXPECT_TRUE(app.pending_insertion);
    frame(0.6);
    EXPECT_FALSE(app.pending_insertion);
    finish_all_jobs(app);  // the files are read on a job
    // Inserted from its path, which holds no file.
    EXPECT_TRUE(app.toast && app.toast->starts_with("Couldn't read scan.png")) << app.toast.value_or("");

    // Where the grid saw the pointer last, the files go at once.
    app.tabs[tab].file_drop_index = 0;
    h.queue(FileDroppedEvent{"/img/scan.png"});
    frame();
    ASSERT_TRUE(app.pending_insertion);
    frame();
    EXPECT_FALSE(app.pending_insertion);
    app.tabs[tab].file_drop_index.reset();

    // Closing the document in the frame of the drop drops the insertion.
    h.queue(FileDroppedEvent{"/img/scan.png"});
    frame();
    close_tab(app, 0);
    frame();
    EXPECT_FALSE(app.pending_insertion);
    EXPECT_EQ(app.toast, "The document changed while you were choosing a file, so nothing was changed.");
}

TEST_F(FrameFixture, FileChangesReloadSavedDocumentsOnly) {
    struct FakeWatcher : FileWatcher {
        std::vector<std::vector<WatchedFile>>* lists;
        bool alive = true;
        bool watch(std::vector<WatchedFile> list) override {
            lists->push_back(std::move(list));
            return alive;
        }
    };
    std::vector<std::vector<WatchedFile>> lists;
    int starts = 0;
    FakeWatcher* watcher = nullptr;
    app.start_file_watcher = [&](std::vector<WatchedFile> list, std::shared_ptr<Repainter>,
                                 std::shared_ptr<SharedQueue<FileChange>>) {
        ++starts;
        lists.push_back(std::move(list));
        auto w = std::make_unique<FakeWatcher>();
        w->lists = &lists;
        watcher = w.get();
        return w;
    };

    frame();
    EXPECT_EQ(starts, 0) << "nothing to watch yet";
    testing::add_tab(app, "new.pdf");
    const std::size_t saved = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    const std::size_t edited = testing::add_tab(app, "b.pdf", "/docs/b.pdf");
    frame();
    ASSERT_EQ(starts, 1);
    ASSERT_EQ(lists.back().size(), 2u);
    EXPECT_EQ(lists.back()[0].path, "/docs/a.pdf");
    frame();
    EXPECT_EQ(lists.size(), 1u) << "the same list is not handed over again";

    const DocId a = app.tabs[saved].doc_id, b = app.tabs[edited].doc_id;
    engine::testing::state_of(app.engine, b).modified = true;
    app.file_changes->push(FileChange{a, FileState{10, 20}, {}});
    app.file_changes->push(FileChange{b, FileState{10, 20}, {}});
    frame();
    finish_all_jobs(app);
    // The saved document is read again from the event's bytes (none here: the reload fails).
    EXPECT_TRUE(app.toast && app.toast->starts_with("Couldn't reload a.pdf")) << app.toast.value_or("");
    EXPECT_TRUE(app.tabs[edited].file_changed);
    EXPECT_FALSE(app.tabs[saved].file_changed);
    app.toast.reset();
    app.file_changes->push(FileChange{a, FileState{10, 20}, {}});
    frame();
    EXPECT_FALSE(app.toast) << "an event equal to the known state is ignored";
    ASSERT_EQ(lists.size(), 2u) << "the new known states are handed to the watcher";
    EXPECT_EQ(lists.back()[0].state, (FileState{10, 20}));

    // A state that does not end like a PDF is not read in: the saved tab says its file changed.
    app.file_changes->push(FileChange{a, FileState{11, 3}, {}, false});
    frame();
    finish_all_jobs(app);
    EXPECT_FALSE(app.toast) << app.toast.value_or("");
    EXPECT_TRUE(app.tabs[saved].file_changed);

    // Turning the setting off hands over an empty list; a watcher that ended is forgotten.
    watcher->alive = false;
    app.reload_changed_files = false;
    frame();
    EXPECT_TRUE(lists.back().empty());
    app.reload_changed_files = true;
    frame();
    EXPECT_EQ(starts, 2);
}

TEST_F(FrameFixture, FinishedFileDialogs) {
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    const DocId id = app.tabs[tab].doc_id;
    const std::optional<std::uint64_t> revision = app.document_revision(id);
    std::vector<std::string> applied;
    auto action = [&](App&, std::vector<std::filesystem::path> paths) { applied.push_back(paths.front().string()); };

    app.picker_results.push(pickers::DialogTarget{id, revision}, {"/x.pdf"}, action);
    app.picker_results.push(pickers::DialogTarget{id, *revision + 3}, {"/stale.pdf"}, action);
    app.picker_results.push(std::nullopt, {}, action);
    app.picker_results.push(std::nullopt, {"/free.pdf"}, action);
    frame();
    EXPECT_EQ(applied, (std::vector<std::string>{"/x.pdf", "/free.pdf"}));
    EXPECT_EQ(app.toast, "The document changed while you were choosing a file, so nothing was changed.");
    EXPECT_FALSE(app.picker_results.dialog_open->load());

    app.picker_results.push(std::nullopt, {"/boom.pdf"},
                            [](App&, std::vector<std::filesystem::path>) { throw std::runtime_error("index out of range"); });
    frame();
    EXPECT_EQ(app.toast, "That didn't work: an internal error stopped it (index out of range).");
    app.picker_results.push(std::nullopt, {"/after.pdf"}, action);
    frame();
    EXPECT_EQ(applied.back(), "/after.pdf");
}

TEST_F(FrameFixture, CloseRequestWithAndWithoutUnsavedDocuments) {
    h.facts.close_requested = true;
    frame();
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_TRUE(std::ranges::none_of(h.ui().take_window_commands(),
                                     [](const WindowCommand& c) { return c.kind == WindowCommandKind::CancelClose; }));

    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    engine::testing::state_of(app.engine, app.tabs[tab].doc_id).modified = true;
    frame();
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::Quit);
    const auto sent = h.ui().take_window_commands();
    EXPECT_TRUE(std::ranges::any_of(sent, [](const WindowCommand& c) { return c.kind == WindowCommandKind::CancelClose; }));
}

// Closing the window while a save runs: the close is held back, the window stays with
// the save's notice, and it closes in the first frame after the save has ended.
TEST_F(FrameFixture, ACloseRequestedDuringASaveWaitsForIt) {
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    const engine::DocId id = app.tabs[tab].doc_id;
    std::promise<void> release;
    engine::JobOrder order{id, 0, engine::JobKind::Save, "Saving \u201ca.pdf\u201d\u2026", false, {}};
    order.work = [gate = release.get_future().share()](engine::JobControl&)
        -> std::expected<engine::JobOutput, engine::EngineError> {
        gate.wait();
        return engine::WrittenFiles{};
    };
    bool saved = false;
    ASSERT_TRUE(start_job(app, std::move(order), [&](App&, engine::JobResult) { saved = true; }));
    const auto sent = [&](WindowCommandKind kind) {
        return std::ranges::any_of(h.ui().take_window_commands(),
                                   [kind](const WindowCommand& c) { return c.kind == kind; });
    };

    h.facts.close_requested = true;
    frame();
    EXPECT_TRUE(sent(WindowCommandKind::CancelClose));
    EXPECT_TRUE(app.quit_after_saves);
    h.facts.close_requested = false;
    frame();
    EXPECT_FALSE(sent(WindowCommandKind::Close)) << "not while the save runs";
    EXPECT_TRUE(saves_running(app));

    release.set_value();
    app.jobs.wait_for_all();
    frame();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(sent(WindowCommandKind::Close));
    EXPECT_FALSE(app.quit_after_saves);
}

TEST_F(FrameFixture, UpdatesPrintingAndExport) {
    Channel<updates::CheckResult> check;
    int fetches = 0;
    app.edition_version = "1.4.2";
    app.quiet_update_fetch = [&] {
        ++fetches;
        app.update.check = updates::Checking{check};
        app.update.background = true;
    };
    auto sender = std::make_optional(check.sender());
    frame();
    frame();
    EXPECT_EQ(fetches, 1) << "once per run";
    sender->send(updates::AvailableRelease{"v1.4.2", "https://a.example/1.4.2"});
    frame();
    EXPECT_FALSE(app.toast) << "not newer than this build";

    app.update.check = updates::Checking{check};
    app.update.background = true;
    sender->send(updates::AvailableRelease{"1.10.0", "https://a.example/1.10.0"});
    frame();
    EXPECT_EQ(app.toast, "A new PDF Ostrel version is available. Use Help > Check for updates.");
    EXPECT_EQ(std::get<updates::CheckFound>(app.update.check).release.version, "1.10.0");
    app.toast.reset();
    app.update.check = updates::Checking{check};
    sender->send(updates::AvailableRelease{"1.10.0", "https://a.example/1.10.0"});
    frame();
    EXPECT_FALSE(app.toast) << "a check the user started shows its result in the dialog";
    app.update.check = updates::Checking{check};
    sender.reset();
    frame();
    EXPECT_EQ(std::get<updates::CheckFailed>(app.update.check).message, "The update check stopped unexpectedly");

    printing::DiscoveryChannel printers;
    app.printing.discovery = printers;
    app.printing.dialog.printers_loading = true;
    printers.sender().send({{"Office", false}, {"Laser", true}});
    frame();
    EXPECT_FALSE(app.printing.dialog.printers_loading);
    EXPECT_FALSE(app.printing.discovery);
    EXPECT_EQ(app.printing.dialog.printer, "Laser");
    // Print jobs: each answers once; a worker gone without an answer stopped unexpectedly.
    const auto start_job = [&](std::string printer) {
        printing::PrintJobEntry job{std::move(printer), {}};
        auto sender = std::make_unique<printing::PrintJobChannel::Sender>(job.result.sender());
        app.printing.jobs.push_back(std::move(job));
        return sender;
    };
    auto plain = start_job("Laser");
    auto with_message = start_job("Office");
    plain->send(std::string());
    frame();
    EXPECT_EQ(app.toast, "Sent to Laser");
    ASSERT_EQ(app.printing.jobs.size(), 1u) << "the job still printing stays";
    EXPECT_EQ(app.printing.jobs[0].printer, "Office");
    with_message->send(std::string("job 4"));
    frame();
    EXPECT_EQ(app.toast, "Sent to Office: job 4");
    EXPECT_TRUE(app.printing.jobs.empty());
    auto failing = start_job("Laser");
    failing->send(std::unexpected(std::string("printer Laser is off")));
    frame();
    EXPECT_EQ(app.toast, "printer Laser is off");
    auto vanished = start_job("Laser");
    vanished.reset();
    frame();
    EXPECT_EQ(app.toast, "the print job stopped unexpectedly");
    EXPECT_TRUE(app.printing.jobs.empty());

    app.export_progress = std::make_shared<ExportProgress>();
    app.export_progress->done = 3;
    app.export_progress->total = 9;
    h.repainter().reset();
    frame();
    EXPECT_EQ(app.toast, "Exporting\u2026 3 of 9");
    EXPECT_EQ(h.repainter().earliest_delay(), std::chrono::milliseconds(200))
        << "the export asks for the frames that show its figures; the toast only for its end";
    app.export_progress->final_message = "Exported 9 pages";
    frame();
    EXPECT_EQ(app.toast, "Exported 9 pages");
    EXPECT_FALSE(app.export_progress);
}

TEST_F(FrameFixture, AReloadRequestReadsTheFile) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zt-reload-" + std::to_string(::getpid()) + ".pdf");
    const std::size_t tab = testing::add_tab(app, "r.pdf", file.string());
    // The file now holds a document of three pages.
    engine::testing::write_file(file.string(), engine::testing::simple_pdf());
    app.reload_request = app.tabs[tab].doc_id;
    frame();
    // The file is read and opened on a job.
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[tab].page_count, 3u);
    EXPECT_FALSE(app.toast) << app.toast.value_or("");
    EXPECT_TRUE(app.known_file_states.contains(app.tabs[tab].doc_id));
    std::filesystem::remove(file);
    app.reload_request = app.tabs[tab].doc_id;
    frame();
    finish_all_jobs(app);
    EXPECT_TRUE(app.toast && app.toast->starts_with("Couldn't read r.pdf: ")) << app.toast.value_or("");
    EXPECT_FALSE(app.reload_request);
}

}  // namespace
}  // namespace zantorel::gui::app

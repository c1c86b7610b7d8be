#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "edits_fixture.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/frame/frame.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using recovery::RecoveryMeta;
using recovery::RecoveryStore;

struct Recovering : testing::EditsTest {
    fs::path folder = dir.file("Recovery");

    Recovering() { open_recovery_store(app, folder); }
    RecoveryStore store() const { return RecoveryStore(folder); }

    // One autosave, its job waited for and its result taken.
    void autosave() {
        autosave_recovery(app);
        finish_all_jobs(app);
        EXPECT_FALSE(app.recovery.writing);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        std::error_code failed;
        for (const auto& entry : fs::directory_iterator(folder, failed)) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }
    void frame() {
        h.frame([&](Context& ctx) { app.app_logic(ctx); });
    }
    void frames_until_answered() {
        finish_all_jobs(app);  // the snapshots are read on a job, then opened by the worker
        for (int i = 0; i < 3000 && !app.pending_opens.empty(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(app.pending_opens.empty());
    }
};

TEST_F(Recovering, AutosaveWritesChangedDocumentsOnceUnderOneKey) {
    const engine::DocId changed = open("a.pdf", testing::text_pdf(2), "a.pdf");
    open("b.pdf", testing::text_pdf(1), "b.pdf");  // never changed: never written
    change(changed);
    autosave();
    ASSERT_TRUE(app.recovery.keys.contains(changed));
    const std::string key = app.recovery.keys.at(changed);
    EXPECT_EQ(recovery::pid_of_key(key), ::getpid());
    EXPECT_EQ(files(), (std::vector<std::string>{key + ".json", key + ".pdf"}));
    EXPECT_EQ(testing::qpdf_check_file(store().pdf_path(key)), 0);
    struct stat info{};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(store().pdf_path(key).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto listed = store().list_snapshots([](pid_t) { return false; });
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "a.pdf");
    EXPECT_EQ(listed[0].path, dir.file("a.pdf").string());
    EXPECT_FALSE(listed[0].encrypted);

    // Nothing changed since: nothing is written; a further change overwrites the same files.
    const auto written = fs::last_write_time(store().pdf_path(key));
    autosave();
    EXPECT_EQ(fs::last_write_time(store().pdf_path(key)), written);
    change(changed, "Again");
    autosave();
    EXPECT_EQ(app.recovery.keys.at(changed), key);
    EXPECT_EQ(files().size(), 2u);
    EXPECT_NE(testing::run_command("strings '" + store().pdf_path(key).string() + "'").output.find("Again"),
              std::string::npos);
}

TEST_F(Recovering, AutosaveComesOnlyAfterTheInterval) {
    change(open("a.pdf", testing::text_pdf(1), "a.pdf"));
    app.recovery.interval = 60;
    autosave_when_due(app, 59.9);
    EXPECT_FALSE(app.recovery.writing);
    EXPECT_TRUE(app.recovery.keys.empty());
    autosave_when_due(app, 60.0);
    finish_all_jobs(app);
    EXPECT_EQ(app.recovery.keys.size(), 1u);
    EXPECT_EQ(app.recovery.last_autosave, 60.0);
    // The autosave shows no progress notice and leaves the document's commands free.
    EXPECT_FALSE(busy_reason(app, app.tabs[0].doc_id));
}

TEST_F(Recovering, SnapshotGoesOnCloseRevertAndCleanQuit) {
    const engine::DocId a = open("a.pdf", testing::text_pdf(1), "a.pdf");
    const engine::DocId b = open("b.pdf", testing::text_pdf(1), "b.pdf");
    const engine::DocId c = open("c.pdf", testing::text_pdf(1), "c.pdf");
    for (engine::DocId id : {a, b, c}) change(id);
    autosave();
    ASSERT_EQ(files().size(), 6u);
    const std::string key_c = app.recovery.keys.at(c);

    close_tab(app, 0);  // a
    EXPECT_EQ(files().size(), 4u);
    app.active_tab = 0;  // b
    revert_to_saved(app);
    finish_jobs();
    EXPECT_EQ(files().size(), 2u);
    EXPECT_FALSE(app.recovery.keys.contains(b));

    // Unsaved work left: quitting keeps its snapshot.
    EXPECT_TRUE(prepare_quit(app));
    EXPECT_EQ(files(), (std::vector<std::string>{key_c + ".json", key_c + ".pdf"}));
    ASSERT_TRUE(app.engine.revert_to_saved(c));
    EXPECT_FALSE(prepare_quit(app));
    EXPECT_TRUE(files().empty());
    EXPECT_TRUE(app.recovery.keys.empty());
}

// SIGTERM with unsaved changes: no save card; the newest changes are written to a
// snapshot (after the autosave still running), the program ends and the snapshot stays
// for the next start.
TEST_F(Recovering, AnEndAskedByTheSystemKeepsTheSnapshotAndAsksNothing) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1), "a.pdf");
    change(id);
    autosave();
    change(id, "Newest");
    const auto sent = [&](WindowCommandKind kind) {
        return std::ranges::any_of(h.ui().take_window_commands(),
                                   [kind](const WindowCommand& c) { return c.kind == kind; });
    };
    // The user closed the window first: the save card waits.
    h.facts.close_requested = true;
    h.frame([&](Context& ctx) { handle_close_request(app, ctx); });
    ASSERT_EQ(app.awaiting_save_prompt, PendingAction::Quit);
    h.ui().take_window_commands();

    app.recovery.writing = true;  // an autosave still being written holds the end back
    h.facts.end_requested = true;
    h.frame([&](Context& ctx) { handle_close_request(app, ctx); });
    EXPECT_TRUE(sent(WindowCommandKind::CancelClose));
    EXPECT_FALSE(app.quit_confirmed);
    app.recovery.writing = false;
    h.facts.close_requested = false;
    h.frame([&](Context& ctx) { handle_close_request(app, ctx); });
    EXPECT_TRUE(sent(WindowCommandKind::Close));
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_FALSE(app.awaiting_save_prompt);
    finish_all_jobs(app);
    app.on_exit();

    const std::string key = app.recovery.keys.at(id);
    EXPECT_EQ(files(), (std::vector<std::string>{key + ".json", key + ".pdf"}));
    EXPECT_NE(testing::run_command("strings '" + store().pdf_path(key).string() + "'").output.find("Newest"),
              std::string::npos);
    const auto listed = store().list_snapshots([](pid_t) { return false; });
    ASSERT_EQ(listed.size(), 1u) << "the next start offers it";
    EXPECT_EQ(listed[0].name, "a.pdf");
}

TEST_F(Recovering, SaveDiscardsTheSnapshot) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1), "a.pdf");
    change(id);
    autosave();
    ASSERT_EQ(files().size(), 2u);
    ASSERT_TRUE(save_document_as(app, id, dir.file("a.pdf").string(), nullptr));
    finish_all_jobs(app);
    EXPECT_TRUE(files().empty());
    EXPECT_FALSE(app.recovery.keys.contains(id));
}

TEST_F(Recovering, DiscardedWhileTheJobWritesStaysDiscarded) {
    RecoveryStore s = store();
    LiveSnapshotKeys live;
    live.add("1-2-3");
    RecoveryMeta meta{"1-2-3", "a.pdf", std::nullopt, 5, false};
    ASSERT_TRUE(s.write_snapshot(meta, testing::text_pdf(1).view()));
    EXPECT_TRUE(live.keep_or_remove(s, "1-2-3"));
    EXPECT_EQ(files().size(), 2u);
    live.discard(s, "1-2-3");
    ASSERT_TRUE(s.write_snapshot(meta, testing::text_pdf(1).view()));  // a write already under way
    EXPECT_FALSE(live.keep_or_remove(s, "1-2-3"));
    EXPECT_TRUE(files().empty());
}

struct EarlierRun : Recovering {
    RecoveryMeta older{"100-1-1", "older.pdf", std::nullopt, 100, false};
    RecoveryMeta newer{"200-1-2", "newer.pdf", std::string("/gone/newer.pdf"), 200, false};
    EarlierRun() {
        EXPECT_TRUE(store().write_snapshot(older, testing::text_pdf(1, "Old").view()));
        EXPECT_TRUE(store().write_snapshot(newer, testing::text_pdf(3, "New").view()));
        open_recovery_store(app, folder);
    }
};

TEST_F(EarlierRun, StartListsSnapshotsAndOpensTheDialog) {
    EXPECT_EQ(app.dialog, settings::Dialog::Recovery);
    ASSERT_EQ(app.recovery.recoverable.size(), 2u);
    EXPECT_EQ(app.recovery.recoverable[0].key, newer.key);  // newest first
    EXPECT_EQ(recovery_rows_of(app), (std::vector<RecoveryRow>{{"newer.pdf", 200, false}, {"older.pdf", 100, false}}));
}

TEST_F(EarlierRun, NoFolderTurnsRecoveryOff) {
    open_recovery_store(app, std::nullopt);
    EXPECT_FALSE(app.recovery.store);
    EXPECT_TRUE(app.recovery.recoverable.empty());
    change(open("a.pdf", testing::text_pdf(1), "a.pdf"));
    autosave_recovery(app);
    EXPECT_FALSE(app.recovery.writing);
}

TEST_F(EarlierRun, DiscardDeletesEveryListedSnapshot) {
    answer_recovery(app, RecoveryAnswer::Discard);
    EXPECT_TRUE(app.recovery.recoverable.empty());
    EXPECT_TRUE(files().empty());
}

TEST_F(EarlierRun, EscapeAnswersNothing) {
    DialogRequests requests(DialogRef{settings::Dialog::Recovery, {}});
    requests.dismissed = true;
    app.dialog_requests = std::move(requests);
    apply_tool_dialog_requests(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(app.recovery.recoverable.size(), 2u);
    EXPECT_EQ(files().size(), 4u);
}

TEST_F(EarlierRun, RecoverReopensThroughTheWorkerAndLinksTheKeys) {
    DialogRequests requests(DialogRef{settings::Dialog::Recovery, {}});
    requests.recovery_answer = RecoveryAnswer::Recover;
    requests.close = true;
    app.dialog_requests = std::move(requests);
    apply_tool_dialog_requests(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_TRUE(app.recovery.recoverable.empty());
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 2u);

    std::map<std::string, std::string> key_of_name;
    for (const auto& tab : app.tabs) {
        const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
        ASSERT_TRUE(doc);
        key_of_name[doc->name()] = app.recovery.keys.at(tab.doc_id);
        EXPECT_TRUE(doc->modified()) << doc->name();
    }
    EXPECT_EQ(key_of_name["newer.pdf"], newer.key);
    EXPECT_EQ(key_of_name["older.pdf"], older.key);
    const engine::OpenDocument* restored = app.engine.document(app.tabs[0].doc_id);
    EXPECT_EQ(restored->name() == "newer.pdf" ? restored->path() : std::optional<std::string>("/gone/newer.pdf"),
              std::optional<std::string>("/gone/newer.pdf"));

    // Not rewritten at once; a further edit overwrites the restored files, not new ones.
    autosave();
    EXPECT_EQ(files().size(), 4u);
    change(app.tabs[0].doc_id);
    autosave();
    EXPECT_EQ(files().size(), 4u);
}

// A recovered snapshot does not take the focus from a document the user opened: before
// anything was opened it comes in front; after a file was opened it comes beside it.
TEST_F(EarlierRun, RecoveredSnapshotsComeInFrontOnlyOfNothingTheUserOpened) {
    EXPECT_FALSE(app.user_opened);
    restore_snapshots(app, {older.key});
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 1u);
    EXPECT_EQ(app.active_tab, std::optional<std::size_t>(0)) << "nothing else was opened";

    const std::string mine = dir.file("mine.pdf").string();
    engine::testing::write_file(mine, testing::text_pdf(2, "Mine"));
    open_file(app, mine);
    EXPECT_TRUE(app.user_opened);
    for (int i = 0; i < 3000 && !app.pending_opens.empty(); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(app.tabs.size(), 2u);
    ASSERT_EQ(app.active_tab, std::optional<std::size_t>(1));
    restore_snapshots(app, {newer.key});
    frames_until_answered();
    ASSERT_EQ(app.tabs.size(), 3u);
    EXPECT_EQ(app.active_tab, std::optional<std::size_t>(1)) << "the file the user opened keeps the focus";
    EXPECT_EQ(app.engine.document(app.tabs[2].doc_id)->name(), "newer.pdf");
}

TEST_F(EarlierRun, AVanishedSnapshotIsToldAndLeavesTheList) {
    fs::remove(store().pdf_path(older.key));
    restore_snapshots(app, {older.key});
    finish_all_jobs(app);  // the snapshot is read on a job
    EXPECT_EQ(toast().rfind("Couldn't recover older.pdf: ", 0), 0u) << toast();
    ASSERT_EQ(app.recovery.recoverable.size(), 1u);
    EXPECT_EQ(app.recovery.recoverable[0].key, newer.key);
}

TEST(RecoveryAge, TextsByAge) {
    struct Case {
        std::uint64_t age;
        bool encrypted;
        std::string text;
    } cases[] = {
        {0, false, "just now"},          {59, false, "just now"},   {60, false, "1 min ago"},
        {3599, false, "59 min ago"},     {3600, false, "1 h ago"},  {7199, false, "1 h ago"},
        {26 * 3600, false, "26 h ago"},  {300, true, "5 min ago \u00b7 password-protected"},
    };
    for (const Case& c : cases) EXPECT_EQ(recovery_age_text(1'000'000, 1'000'000 - c.age, c.encrypted), c.text) << c.age;
    EXPECT_EQ(recovery_age_text(100, 500, false), "just now");  // saved in the future
}

TEST(AutosaveSeconds, OnlyPositiveNumbers) {
    EXPECT_EQ(autosave_seconds_from("2"), 2.0);
    EXPECT_EQ(autosave_seconds_from("0.5"), 0.5);
    for (const char* refused : {"", "0", "-3", "x", "5s", "nan", "inf"}) EXPECT_FALSE(autosave_seconds_from(refused)) << refused;
    EXPECT_FALSE(autosave_seconds_from(nullptr));
}

}  // namespace
}  // namespace zantorel::gui::app

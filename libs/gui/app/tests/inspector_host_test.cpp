// The Inspector's requests applied after the side panel: closing, the
// rename state of another document and the new bookmark's title edit.
#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/hosts/compare_host.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/render/layout_load.hpp"

#include <algorithm>

namespace zantorel::gui::app {
namespace {

using testing::EditsTest;

panels::InspectorContext context_for(App& app) {
    panels::InspectorContext ic;
    ic.doc_id = app.tabs[*app.active_tab].doc_id;
    ic.revision = *app.document_revision(ic.doc_id);
    ic.active_tab = &app.tabs[*app.active_tab];
    return ic;
}

struct InspectorRequests : EditsTest {};

TEST_F(InspectorRequests, ClosingForgetsThePanelAndMarksCommentsClosed) {
    open("a.pdf", testing::text_pdf(3));
    const struct {
        RightPanel panel;
        Mode mode;
        bool comments_closed;
    } cases[] = {{RightPanel::Comments, Mode::All, true}, {RightPanel::Pages, Mode::All, false},
                 {RightPanel::Pages, Mode::Read, false}};
    for (const auto& c : cases) {
        DockSettings& dock = app.dock.settings;
        dock = DockSettings{};
        dock.docking_right = c.panel;
        dock.workspace_mode = c.mode;
        dock.saved_docking_right = RightPanel::Bookmarks;
        panels::InspectorContext ic = context_for(app);
        ic.close_requested = true;
        apply_inspector_requests(app, ic);
        EXPECT_FALSE(dock.docking_right);
        EXPECT_TRUE(dock.right_panel_closed);
        EXPECT_EQ(dock.comments_panel_closed, c.comments_closed);
        EXPECT_EQ(dock.saved_docking_right.has_value(), c.mode != Mode::Read);
    }
}

TEST_F(InspectorRequests, ARenameBegunInAnotherDocumentIsDropped) {
    const engine::DocId first = open("a.pdf", testing::text_pdf(2));
    open("b.pdf", testing::text_pdf(2));
    app.bookmark_rename = panels::BookmarkRename{first, *app.document_revision(first), {0}, "typed"};
    panels::InspectorContext ic = context_for(app);
    ic.bookmark_rename = panels::rename_for(app.bookmark_rename, ic.doc_id, ic.revision);
    EXPECT_FALSE(ic.bookmark_rename) << "the tab shown is another document's";
    apply_inspector_requests(app, ic);
    EXPECT_FALSE(app.bookmark_rename);
}

TEST_F(InspectorRequests, NewBookmarkOpensInItsEditorAndTheEditorsTitleIsSaved) {
    const engine::DocId doc = open("a.pdf", testing::text_pdf(3));
    panels::InspectorContext ic = context_for(app);
    ic.bookmark_action = panels::BookmarkRequest{panels::BookmarkRequestKind::Add, {}, {}};
    apply_inspector_requests(app, ic);
    finish_all_jobs(app);
    ASSERT_TRUE(app.bookmark_rename);
    EXPECT_EQ(app.bookmark_rename->path, (engine::BookmarkPath{0}));
    EXPECT_EQ(app.bookmark_rename->text, "Untitled");
    EXPECT_EQ(app.bookmark_rename->revision, *app.document_revision(doc));

    // The panel's facts are read off the frame, one reading at a time, and the edit waits
    // for those of this revision. The reading of the revision before the new bookmark may
    // still be under way: it is taken in before this revision's is started.
    const engine::OpenDocument* d = app.engine.document(doc);
    for (int asked = 0; asked < 3 && !app.panel_memory.summaries.current(doc, d->revision()); ++asked) {
        app.panel_memory.summaries.summary(doc, d->revision(), d->render_bytes(), d->password(), nullptr);
        app.panel_memory.summaries.wait();
    }
    ASSERT_TRUE(app.panel_memory.summaries.current(doc, d->revision()));
    panels::InspectorContext rename = context_for(app);
    rename.bookmark_action = panels::BookmarkRequest{panels::BookmarkRequestKind::SetTitle, {0}, "Chapter One"};
    apply_inspector_requests(app, rename);
    finish_all_jobs(app);
    const auto pages = app.engine.bookmark_pages(doc);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.front().first, "Chapter One");
}

TEST_F(InspectorRequests, ThePanelsShowTheFactsTheOpenReadUntilTheDocumentChanges) {
    const engine::DocId doc = open("a.pdf", testing::text_pdf(3));
    const engine::OpenDocument* d = app.engine.document(doc);
    const panels::SharedSummary opened = d->opened_structure();
    ASSERT_TRUE(opened);
    // Taken at once, with no reading of its own, and the same facts a reading gives.
    EXPECT_EQ(app.panel_memory.summaries.summary(doc, *d, nullptr), opened);
    EXPECT_TRUE(app.panel_memory.summaries.current(doc, d->revision()));
    auto read = render::load_page_layout(d->render_bytes(), d->password());
    ASSERT_TRUE(read);
    ASSERT_EQ(opened->pages.size(), read->pages.size());
    for (std::size_t i = 0; i < read->pages.size(); ++i) EXPECT_EQ(opened->pages[i].label, read->pages[i].label);
    EXPECT_EQ(opened->outline.size(), read->outline.size());
    EXPECT_EQ(opened->fields.size(), read->fields.size());
    EXPECT_EQ(opened->attachments.size(), read->attachments.size());
    EXPECT_EQ(opened->tagged, read->tagged);

    // A new bookmark is a new revision: the open's facts are no longer offered, and the
    // panel reads the document again.
    panels::InspectorContext ic = context_for(app);
    ic.bookmark_action = panels::BookmarkRequest{panels::BookmarkRequestKind::Add, {}, {}};
    apply_inspector_requests(app, ic);
    finish_all_jobs(app);
    EXPECT_FALSE(d->opened_structure());
    for (int asked = 0; asked < 3 && !app.panel_memory.summaries.current(doc, d->revision()); ++asked) {
        app.panel_memory.summaries.summary(doc, *d, nullptr);
        app.panel_memory.summaries.wait();
    }
    ASSERT_TRUE(app.panel_memory.summaries.current(doc, d->revision()));
    const panels::SharedSummary after = app.panel_memory.summaries.summary(doc, *d, nullptr);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->outline.size(), 1u);
}

TEST_F(InspectorRequests, TagSelectionsAndCompare) {
    open("a.pdf", testing::text_pdf(1));
    // An element that is not a listed tag leaves the Tags page and the selection alone.
    const std::optional<RightPanel> shown = app.dock.settings.docking_right;
    panels::InspectorContext picked = context_for(app);
    picked.tag_selection = panels::TagSelection{12};
    apply_inspector_requests(app, picked);
    EXPECT_FALSE(app.toast);
    EXPECT_EQ(app.dock.settings.docking_right, shown);
    EXPECT_FALSE(app.tags_panel.selected);

    // Without a comparison result the Compare page's actions do nothing.
    compare_action(app, 0, dialogs::CompareAction{dialogs::CompareAction::Kind::Report});
    EXPECT_FALSE(app.toast);
    // Made for a tab that has gone: dropped.
    panels::InspectorContext stale = context_for(app);
    stale.doc_id = engine::DocId{};
    stale.tag_selection = panels::TagSelection{1};
    app.toast.reset();
    apply_inspector_requests(app, stale);
    EXPECT_FALSE(app.toast);
}

// One page and the embedded file "notes.txt".
base::SharedBytes attached_pdf() {
    const std::string notes = "attached notes\n";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(notes.txt) 4 0 R] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
         "<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << /F 5 0 R >> >>",
         "<< /Type /EmbeddedFile /Length " + std::to_string(notes.size()) + " >>\nstream\n" + notes + "\nendstream"});
}

struct Attachments : testing::DialogsTest {};

// An attachment saved through the save dialog is written on a job, and the notice comes
// once the file is there; opened in a tab of its own, it counts as opened by the user.
TEST_F(Attachments, ASavedAttachmentIsWrittenOffTheFrameAndToldWhenItIsThere) {
    const engine::DocId id = open("attached.pdf", attached_pdf());
    app.panel_memory.summaries.summary(id, *app.engine.document(id), nullptr);
    app.panel_memory.summaries.wait();
    open_attachment(app, id, 0, panels::AttachmentActionKind::Save);
    finish_all_jobs(app);  // the attachment is read off the frame
    const std::filesystem::path target = dir.file("saved.txt");
    close_dialog(1, {target});
    EXPECT_TRUE(std::ranges::any_of(app.running_jobs, [](const RunningJob& job) {
        return job.operation == "Saving \u201csaved.txt\u201d\u2026";
    })) << "the file is written on a job";
    EXPECT_NE(app.toast.value_or(""), "Saved " + target.string()) << "told before it is written";
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, std::optional<std::string>("Saved " + target.string()));
    EXPECT_EQ(engine::testing::run_command("cat '" + target.string() + "'").output, "attached notes\n");

    EXPECT_FALSE(app.user_opened);
    open_attachment(app, id, 0, panels::AttachmentActionKind::OpenInNewTab);
    finish_all_jobs(app);
    EXPECT_TRUE(app.user_opened);
}

// A file whose password guards only its embedded file, made by the hostile-file
// check's own maker: AES-256, the attachment "note.txt" under /EFF with /EFOpen.
base::SharedBytes attachment_only_encrypted(const std::filesystem::path& path) {
    const std::string made = engine::testing::run_command(
        "python3 -c 'import sys; sys.path.insert(0, \"" ZT_WILD_FILES_DIR "\"); import wild_files; "
        "wild_files.attachment_only_encryption(sys.argv[1])' '" + path.string() + "' 2>&1").output;
    EXPECT_EQ(made, "");
    return engine::testing::read_bytes(path);
}

// The attachment of such a file asks for the password in the open password card: Cancel
// leaves the window as it was, a wrong password asks again saying so, and the right one
// saves the attachment's own bytes.
TEST_F(Attachments, ALockedAttachmentAsksForItsPasswordUntilTheRightOneSavesIt) {
    const engine::DocId id = open("locked.pdf", attachment_only_encrypted(dir.file("locked.pdf")));
    app.panel_memory.summaries.summary(id, *app.engine.document(id), nullptr);
    app.panel_memory.summaries.wait();
    open_attachment(app, id, 0, panels::AttachmentActionKind::Save);
    finish_all_jobs(app);
    ASSERT_TRUE(app.password_prompt) << toast();
    EXPECT_EQ(app.password_prompt->name, "note.txt");
    EXPECT_FALSE(app.password_prompt->message);
    answer_attachment_password(app, std::nullopt);
    finish_all_jobs(app);
    EXPECT_FALSE(app.password_prompt) << "Cancel asks no more";
    EXPECT_EQ(backend->calls().size(), 0u) << "nor offers a save";
    EXPECT_EQ(app.tabs.size(), 1u);

    open_attachment(app, id, 0, panels::AttachmentActionKind::Save);
    finish_all_jobs(app);
    ASSERT_TRUE(app.password_prompt);
    for (int attempt = 0; attempt < 2; ++attempt) {
        answer_attachment_password(app, "wrong");
        finish_all_jobs(app);
        ASSERT_TRUE(app.password_prompt) << "asked again after a wrong password";
        EXPECT_EQ(app.password_prompt->message, std::optional<std::string>("Incorrect password. Try again."));
        EXPECT_EQ(backend->calls().size(), 0u);
    }
    answer_attachment_password(app, "attach-secret");
    finish_all_jobs(app);
    EXPECT_FALSE(app.password_prompt);
    const std::filesystem::path target = dir.file("note.txt");
    close_dialog(1, {target});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Saved " + target.string());
    EXPECT_EQ(engine::testing::run_command("cat '" + target.string() + "'").output, "Only the attachment is locked.\n");
}

}  // namespace
}  // namespace zantorel::gui::app

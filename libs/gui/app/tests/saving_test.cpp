#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "edits_fixture.hpp"
#include "signed_fixture.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
using testing::run_command;

TEST_F(EditsTest, UnsavedChangesFollowTheEngine) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1));
    EXPECT_FALSE(tab_has_unsaved_changes(app, 0));
    EXPECT_FALSE(tab_has_unsaved_changes(app, 1));
    change(id);
    EXPECT_TRUE(tab_has_unsaved_changes(app, 0));
    app.engine.close_document(id);
    EXPECT_FALSE(tab_has_unsaved_changes(app, 0));
}

// A save in place appends to the old file: its old bytes are the new file's prefix, the
// document is read back from the file and no longer counts as changed.
TEST_F(EditsTest, SaveInPlaceKeepsTheOldBytesAsPrefix) {
    const engine::DocId id = open("Report.pdf", testing::text_pdf(3), "Report.pdf");
    const std::string path = dir.file("Report.pdf").string();
    const std::string old_copy = dir.file("old.pdf").string();
    ASSERT_EQ(run_command("cp '" + path + "' '" + old_copy + "'").status, 0);
    change(id, "Quarterly");
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Saved Report.pdf");
    EXPECT_FALSE(app.engine.document(id)->modified());
    EXPECT_FALSE(tab_has_unsaved_changes(app, 0));
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    const auto old_size = std::filesystem::file_size(old_copy);
    EXPECT_GT(std::filesystem::file_size(path), old_size);
    EXPECT_EQ(run_command("cmp -n " + std::to_string(old_size) + " '" + old_copy + "' '" + path + "'").status, 0);
    EXPECT_NE(run_command("pdfinfo '" + path + "'").output.find("Quarterly"), std::string::npos);
    EXPECT_EQ(testing::qpdf_pages(path), "3\n");
    EXPECT_NE(testing::pdftotext_page(path, 2).find("Doc page 2"), std::string::npos);
}

// Saving under a new name takes the new path and name; a symbolic link is written
// through and keeps being a link; the target's mode stays.
TEST_F(EditsTest, SaveAsWritesThroughALinkAndKeepsTheMode) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    const std::string target = dir.file("real.pdf").string();
    const std::string link = dir.file("link.pdf").string();
    engine::testing::write_file(target, testing::text_pdf(1, "Old"));
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    std::filesystem::create_symlink(target, link);
    change(id);
    ASSERT_TRUE(save_document_as(app, id, link));
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Saved link.pdf");
    EXPECT_EQ(app.engine.document(id)->path(), link);
    EXPECT_EQ(app.engine.document(id)->name(), "link.pdf");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(testing::qpdf_check_file(target), 0);
    EXPECT_EQ(testing::qpdf_pages(target), "2\n");
}

TEST_F(EditsTest, SaveFailuresNameWhatFailed) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1));
    change(id);
    const std::string missing = dir.file("no-such-folder/out.pdf").string();
    EXPECT_TRUE(save_document_as(app, id, missing));  // the failure comes with the job's result
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Couldn't save " + missing + ": No such file or directory");
    EXPECT_TRUE(app.engine.document(id)->modified());

    app.engine.close_document(id);
    EXPECT_FALSE(save_document_as(app, id, dir.file("x.pdf").string()));
    EXPECT_EQ(toast(), "The document was closed before it could be saved.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pdf")));
}

TEST_F(EditsTest, RevertReturnsToTheSavedState) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(1), "a.pdf");
    change(id, "Draft");
    revert_to_saved(app);
    finish_jobs();
    EXPECT_EQ(toast(), "Reverted to the last saved version");
    EXPECT_FALSE(app.engine.document(id)->modified());
    EXPECT_NE(app.engine.document(id)->info_text("Title"), "Draft");
}

// A signed file whose cross-reference data was rebuilt when it was opened, saved in
// place from a frame: the card says that the signatures would break and offers a new
// file first.
struct FullSaveCard : testing::DialogsTest {
    FullSaveCard() {
        app::start_page_view(app, 4096);
        set_access_output(h.ui(), true);
    }
    void frames() { testing::app_frames(h, app); }
    static bool card_open() { return testing::card_open("full_save_prompt"); }
    void click(std::string_view label) { testing::click_widget(h, app, label); }
    // Opens the signed file `name` of the folder in a new tab, changes it and asks to save it in place.
    engine::DocId open_change_and_save(const std::string& name) {
        const std::string path = dir.file(name).string();
        auto doc = engine::prepare_open(app.engine.open_context(), engine::OpenRequest::file(path));
        EXPECT_TRUE(doc);
        const std::size_t tab = add_document_tab(app, std::move(*doc)).value();
        app.active_tab = tab;
        const engine::DocId id = app.tabs[tab].doc_id;
        EXPECT_TRUE(app.engine.document(id)->is_signed());
        change(id, "Changed after signing");
        EXPECT_FALSE(save_tab(app, tab, false));
        frames();
        return id;
    }
};

TEST_F(FullSaveCard, ASignedFileThatCantTakeAnUpdateIsSavedOnlyAsTheUserChooses) {
    if (!engine::testing::have_tool("qpdf") || !engine::testing::have_tool("openssl"))
        GTEST_SKIP() << "qpdf or openssl missing";
    const std::optional<std::string> signed_file = engine::testing::damaged_signed_file(dir);
    ASSERT_TRUE(signed_file);
    const std::string path = dir.file("signed.pdf").string();
    const auto write_original = [&] { engine::testing::write_file(path, base::SharedBytes::copy_of(*signed_file)); };
    const auto original_kept = [&] {
        const std::string now = engine::testing::signed_detail::read_text(path);
        return now == *signed_file && engine::testing::signature_holds(dir, now);
    };
    write_original();

    // Escape: nothing is written and the document keeps its changes.
    const engine::DocId cancelled = open_change_and_save("signed.pdf");
    ASSERT_TRUE(card_open());
    ASSERT_TRUE(app.prompt_cards.prompts.full_save);
    EXPECT_TRUE(app.prompt_cards.prompts.full_save->breaks_signatures);
    EXPECT_EQ(app.prompt_cards.prompts.full_save->path, path);
    h.press(Key::Escape);
    frames();
    finish_all_jobs(app);
    EXPECT_FALSE(card_open());
    EXPECT_TRUE(original_kept());
    EXPECT_TRUE(app.engine.document(cancelled)->modified());
    EXPECT_TRUE(backend->calls().empty());

    // "Save as…", the default: the copy is written in full, the signed file stays whole.
    const engine::DocId copied = open_change_and_save("signed.pdf");
    ASSERT_TRUE(card_open());
    click("Save as");
    const std::string copy = dir.file("signed copy.pdf").string();
    close_dialog(1, {copy});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Saved signed copy.pdf");
    EXPECT_EQ(app.engine.document(copied)->path(), copy);
    EXPECT_EQ(testing::qpdf_check_file(copy), 0);
    EXPECT_NE(run_command("pdfinfo '" + copy + "'").output.find("Changed after signing"), std::string::npos);
    EXPECT_TRUE(original_kept());

    // "Save in full": the file is written anew in its place and its signature breaks.
    const engine::DocId rewritten = open_change_and_save("signed.pdf");
    ASSERT_TRUE(card_open());
    click("Save in full");
    finish_all_jobs(app);
    EXPECT_FALSE(card_open());
    EXPECT_EQ(toast(), "Saved signed.pdf");
    EXPECT_FALSE(app.engine.document(rewritten)->modified());
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_NE(run_command("pdfinfo '" + path + "'").output.find("Changed after signing"), std::string::npos);
    EXPECT_FALSE(engine::testing::signature_holds(dir, engine::testing::signed_detail::read_text(path)));
}

// Another program wrote over the file while it held unsaved changes here: a save in its
// place asks first, even after the notice was dismissed, and writes only on "Save anyway".
TEST_F(FullSaveCard, AFileChangedOnDiskIsSavedOverOnlyWhenTheUserSaysSo) {
    const engine::DocId id = open("notes.pdf", testing::text_pdf(2), "notes.pdf");
    const std::string path = dir.file("notes.pdf").string();
    app.active_tab = 0;
    change(id, "Ours");
    const base::SharedBytes theirs = testing::text_pdf(1, "Theirs");
    engine::testing::write_file(path, theirs);
    const std::string theirs_copy = dir.file("theirs.pdf").string();
    engine::testing::write_file(theirs_copy, theirs);
    app.file_changes->push(app::FileChange{id, app::FileState{7, 7}, theirs});
    frames();
    ASSERT_TRUE(app.tabs[0].file_changed);
    app.tabs[0].file_changed = false;  // the notice's Dismiss

    const auto saved_over = [&] { return run_command("cmp -s '" + path + "' '" + theirs_copy + "'").status != 0; };
    EXPECT_FALSE(save_tab(app, 0, false));
    frames();
    ASSERT_TRUE(card_open());
    ASSERT_TRUE(app.prompt_cards.prompts.full_save);
    EXPECT_EQ(app.prompt_cards.prompts.full_save->reason, FullSaveReason::ChangedOnDisk);
    h.press(Key::Escape);
    frames();
    finish_all_jobs(app);
    EXPECT_FALSE(card_open());
    EXPECT_FALSE(saved_over());
    EXPECT_TRUE(app.engine.document(id)->modified());

    EXPECT_FALSE(save_tab(app, 0, false));
    frames();
    ASSERT_TRUE(card_open());
    click("Save anyway");
    finish_all_jobs(app);
    EXPECT_FALSE(card_open());
    EXPECT_EQ(toast(), "Saved notes.pdf");
    EXPECT_TRUE(saved_over());
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_NE(run_command("pdfinfo '" + path + "'").output.find("Ours"), std::string::npos);
    EXPECT_EQ(testing::qpdf_pages(path), "2\n");

    // The file on disk is this document's own again: the next save goes without a word.
    change(id, "Ours again");
    EXPECT_TRUE(save_tab(app, 0, false));
    frames();
    finish_all_jobs(app);
    EXPECT_FALSE(card_open());
    EXPECT_NE(run_command("pdfinfo '" + path + "'").output.find("Ours again"), std::string::npos);
}

// The annotations the pages of the saved file list, as qpdf reads the objects (an
// update leaves an unlisted annotation's object in the file).
std::size_t page_annotations_in(const std::string& path) {
    const std::string json = run_command("qpdf --json=2 --json-key=qpdf '" + path + "'").output;
    std::size_t n = 0;
    for (std::size_t at = json.find("\"/Annots\""); at != std::string::npos; at = json.find("\"/Annots\"", at + 1)) {
        const std::size_t end = json.find(']', at);
        for (std::size_t ref = json.find(" R\"", at); ref < end; ref = json.find(" R\"", ref + 1)) ++n;
    }
    return n;
}

// With "Flatten Fill & Sign when saving" on, the frame that asks for the save leaves the
// marks as they are and starts the edit job; the job turns them into page content and
// the file is written after it, without the marks as annotations.
TEST_F(EditsTest, FlatteningFillAndSignForASaveRunsOnTheEditJob) {
    const engine::DocId id = open("Form.pdf", testing::text_pdf(1));
    const annot::CommentKind mark{annot::CommentKind::FillSignMark{annot::SignMark::Check, {100, 600, 120, 620}}};
    ASSERT_TRUE(app.engine.apply_edit(
        id, engine::edits::AddComment{annot::NewComment{annot::CommentStyle::for_kind(mark), "", "Ann", mark, 0}}));
    const auto marks = [&] {
        return std::ranges::count_if(app.engine.document(id)->summary().comments, &engine::CommentEntry::fill_sign);
    };
    ASSERT_EQ(marks(), 1);
    const std::string kept = dir.file("Kept.pdf").string();
    ASSERT_TRUE(save_document_as(app, id, kept));
    finish_all_jobs(app);
    ASSERT_EQ(page_annotations_in(kept), 1u) << "unflattened, the mark is an annotation";

    app.flatten_fill_sign = true;
    change(id, "Signed");
    const std::optional<std::uint64_t> revision = app.document_revision(id);
    const std::string path = dir.file("Flat.pdf").string();
    EXPECT_TRUE(save_document_as(app, id, path));
    EXPECT_EQ(app.document_revision(id), revision) << "the frame does not flatten";
    EXPECT_EQ(marks(), 1);
    EXPECT_FALSE(app.running_jobs.empty());
    EXPECT_FALSE(std::filesystem::exists(path)) << "the save waits for the flattening";
    finish_all_jobs(app);
    EXPECT_EQ(marks(), 0);
    ASSERT_TRUE(std::filesystem::exists(path)) << toast();
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_EQ(page_annotations_in(path), 0u);
}

}  // namespace
}  // namespace zantorel::gui::app

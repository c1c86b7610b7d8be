#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
using testing::run_command;

app::AddedTextDraft box_with(std::string text, std::uint64_t page = 0) {
    app::AddedTextDraft box;
    box.text = std::move(text);
    box.page = page;
    box.rect = engine::Rect{72, 600, 272, 620};
    return box;
}

// What counts as unsaved besides the engine's modified flag: a queued edit, a box with a
// character the fonts can't draw, Fill & Sign text that is not blank, a changed paragraph.
TEST_F(EditsTest, TypedInputCountsAsUnsaved) {
    struct Case {
        const char* what;
        app::TypedInput input;
        bool unsaved;
    };
    app::QueuedEdit queued{engine::edits::RotatePages{{0}, 90}, {}, {}, {}};
    const std::vector<Case> cases = {
        {"nothing typed", {}, false},
        {"a queued edit", {.queued_edit = queued}, true},
        {"a box of drawable text", {.added_text = box_with("Café, 50 €\n\tnext line")}, false},
        {"a box holding Omega", {.added_text = box_with("Ohm: Ω")}, true},
        {"undrawable only in trailing space", {.added_text = box_with("Fine\u3000")}, false},
        {"Fill & Sign text of spaces", {.fill_sign_text = app::FillSignText{" \u00a0\n ", 0, 10, 10, 10}}, false},
        {"Fill & Sign text", {.fill_sign_text = app::FillSignText{" Jane ", 0, 10, 10, 10}}, true},
        {"an unchanged paragraph", {.paragraph_edit = app::ParagraphEdit{0, 0, "Old", "Old", false}}, false},
        {"a retyped paragraph", {.paragraph_edit = app::ParagraphEdit{0, 0, "Old", "New", false}}, true},
        {"a moved paragraph", {.paragraph_edit = app::ParagraphEdit{0, 0, "Old", "Old", true}}, true},
        {"an editor on a field the form lacks", {.field_editor = app::FieldEditor{"name", "typed", {}, 0, true}}, false},
    };
    const engine::DocId id = open("a.pdf", testing::text_pdf(1));
    for (const Case& c : cases) {
        app.typed_input[id] = c.input;
        EXPECT_EQ(tab_has_unsaved_changes(app, 0), c.unsaved) << c.what;
    }
}

TEST(TypedInput, UndrawableMessageNamesTheCharacter) {
    EXPECT_EQ(undrawable_text_message(U'\u03a9'),
              "The PDF text fonts can't draw “Ω” (U+03A9). Choose supported text.");
    EXPECT_EQ(undrawable_text_message(U'\U0001F600'),
              "The PDF text fonts can't draw “😀” (U+1F600). Choose supported text.");
    app::AddedTextDraft box = box_with("a Ω b ж");
    EXPECT_EQ(undrawable_char(box), U'\u03a9');
    box.text = "a ж";
    EXPECT_EQ(undrawable_char(box), U'\u0436');
}

TEST(TypedInput, AFieldEditorCommitsOnlyAChange) {
    engine::FormField text{"Name", {}, engine::FieldKind::Text, {"Jane"}, {}};
    engine::FormField empty{"Note", {}, engine::FieldKind::Text, {}, {}};
    engine::FormField list{"Fruit", {}, engine::FieldKind::List, {"apple"}, {}};
    engine::FormField check{"Agree", {}, engine::FieldKind::CheckBox, {}, {}};
    const std::vector<engine::FormField> fields = {text, empty, list, check};
    struct Case {
        app::FieldEditor editor;
        std::optional<std::string> stored;  // the text or first choice the edit stores
    };
    const std::vector<Case> cases = {
        {{"Name", "Jane", {"Jane"}, 0, true}, std::nullopt},
        {{"Name", "John", {"Jane"}, 0, true}, "John"},
        {{"Note", "", {}, 0, true}, std::nullopt},
        {{"Note", "x", {}, 0, true}, "x"},
        {{"Fruit", "", {"apple"}, 0, true}, std::nullopt},
        {{"Fruit", "", {"pear", "plum"}, 0, true}, "pear"},
        {{"Agree", "on", {"Yes"}, 0, true}, std::nullopt},
        {{"Gone", "x", {}, 0, true}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<engine::Edit> edit = pending_field_change(c.editor, fields);
        ASSERT_EQ(edit.has_value(), c.stored.has_value()) << c.editor.name << " " << c.editor.text;
        if (!edit) continue;
        const auto* fill = edit->get_if<engine::edits::FillField>();
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->name, c.editor.name);
        EXPECT_EQ(edit->label().text, "Fill in " + c.editor.name);
        const auto* text = fill->value.get_if<engine::FieldValue::Text>();
        const std::string stored = text ? text->text : fill->value.get_if<engine::FieldValue::Choice>()->values.front();
        EXPECT_EQ(stored, *c.stored);
    }
}

TEST(TypedInput, FillSignTextHangsFromItsAnchor) {
    auto rect_of = [](const engine::Edit& e) {
        return e.get_if<engine::edits::AddComment>()->comment.kind.get_if<annot::CommentKind::Typewriter>()->rect;
    };
    const engine::Edit edit = fill_sign_text_edit("Jane Doe", 2, 100, 500, 10, "me");
    const auto* add = edit.get_if<engine::edits::AddComment>();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->comment.page, 2u);
    ASSERT_TRUE(add->comment.kind.get_if<annot::CommentKind::Typewriter>());
    EXPECT_EQ(add->comment.contents, "Jane Doe");
    EXPECT_EQ(add->comment.author, "me");
    EXPECT_EQ(edit.label().text, "Add text");
    // One line: 10 × 1.2 + 6 points tall; a short text is 40 points wide at least.
    EXPECT_DOUBLE_EQ(rect_of(edit).y1, 500);
    EXPECT_DOUBLE_EQ(rect_of(edit).y0, 500 - 18);
    EXPECT_DOUBLE_EQ(rect_of(edit).x0, 100);
    EXPECT_GE(rect_of(edit).x1 - rect_of(edit).x0, 40);
    EXPECT_DOUBLE_EQ(rect_of(fill_sign_text_edit("i", 0, 0, 0, 10, "")).x1, 40);
    EXPECT_DOUBLE_EQ(rect_of(fill_sign_text_edit("a\r\nb", 0, 0, 100, 10, "")).y0, 100 - 30);
}

// A box the fonts can't draw stops the save on the box's page, in the box's tab, with
// the message; the file stays as it was.
TEST_F(EditsTest, SavingStopsAtAnUndrawableBox) {
    const engine::DocId first = open("First.pdf", testing::text_pdf(3), "First.pdf");
    open("Second.pdf", testing::text_pdf(1));
    const std::string path = dir.file("First.pdf").string();
    const auto before = std::filesystem::file_size(path);
    app.typed_input[first].added_text = box_with("Ω", 2);
    ASSERT_EQ(app.active_tab, 1u);
    EXPECT_FALSE(save_document_as(app, first, path));
    EXPECT_EQ(toast(), "The PDF text fonts can't draw “Ω” (U+03A9). Choose supported text.");
    EXPECT_EQ(app.active_tab, 0u);
    EXPECT_EQ(app.tabs[0].current_page, 2u);
    EXPECT_TRUE(app.typed_input[first].added_text->error);
    EXPECT_EQ(std::filesystem::file_size(path), before);

    app.typed_input[first].added_text->text = "Ohm";
    EXPECT_FALSE(tab_has_unsaved_changes(app, 0));
    EXPECT_TRUE(save_document_as(app, first, path));
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Saved First.pdf");
}

// Blank Fill & Sign text goes without a trace; text that is not blank becomes an edit,
// and while the engine can't add it the save stops with the engine's words.
TEST_F(EditsTest, FillSignTextIsCommittedBeforeSaving) {
    const engine::DocId id = open("Form.pdf", testing::text_pdf(1), "Form.pdf");
    const std::string path = dir.file("Form.pdf").string();
    app.typed_input[id].fill_sign_text = app::FillSignText{"  \n", 0, 72, 700, 10};
    EXPECT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);  // a second save while this one runs would be refused
    EXPECT_FALSE(app.typed_input[id].fill_sign_text);
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "nothing to undo");

    app.typed_input[id].fill_sign_text = app::FillSignText{" Jane ", 0, 72, 700, 10};
    const bool saved = save_document_as(app, id, path);
    finish_all_jobs(app);
    if (!saved) {
        // The typing stays for the next try, and nothing was written.
        EXPECT_NE(toast().find("not available yet"), std::string::npos) << toast();
        EXPECT_TRUE(app.typed_input[id].fill_sign_text);
    } else {
        EXPECT_FALSE(app.typed_input[id].fill_sign_text);
        EXPECT_EQ(testing::qpdf_check_file(path), 0);
    }
}

// A queued page edit is applied before the save writes, as its own undo step, and the
// saved file has it.
TEST_F(EditsTest, AQueuedEditIsAppliedBeforeSaving) {
    const engine::DocId id = open("Queue.pdf", testing::text_pdf(2), "Queue.pdf");
    const std::string path = dir.file("Queue.pdf").string();
    app.typed_input[id].queued_edit = app::QueuedEdit{engine::edits::RotatePages{{1}, 90}, {}, {}, {}};
    EXPECT_TRUE(tab_has_unsaved_changes(app, 0));
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_FALSE(app.typed_input[id].queued_edit);
    EXPECT_FALSE(tab_has_unsaved_changes(app, 0));
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    // pdfinfo's "Page N rot: R" lines, spaces squeezed.
    const std::string info = run_command("pdfinfo -f 1 -l 2 '" + path + "' | grep rot: | tr -s ' '").output;
    EXPECT_EQ(info, "Page 1 rot: 0\nPage 2 rot: 90\n");
    undo_or_redo(app, true);
    EXPECT_EQ(toast(), "Undid Rotate page");
}

// A refused commit of typed input puts the typing back and stops the save: the paragraph
// goes back into its editing when its rewrite's job answers; an edit of no typed input is
// only reported.
TEST_F(EditsTest, ARefusedCommitKeepsTheTyping) {
    const engine::DocId id = open("Text.pdf", testing::text_pdf(1), "Text.pdf");
    const std::string path = dir.file("Text.pdf").string();
    const app::ParagraphEdit typed{0, 0, "Doc page 1", "Doc page one", false};
    app.typed_input[id].queued_edit =
        app::QueuedEdit{engine::edits::EditParagraph{0, 9, "Doc page one"}, typed, std::nullopt, std::nullopt};
    EXPECT_TRUE(save_document_as(app, id, path)) << "the save waits for the paragraph's rewrite";
    EXPECT_TRUE(tab_has_unsaved_changes(app, 0));
    finish_all_jobs(app);
    EXPECT_NE(toast().find("has no paragraph 10"), std::string::npos) << toast();
    EXPECT_FALSE(app.engine.document(id)->modified());
    ASSERT_TRUE(app.typed_input[id].paragraph_edit);
    EXPECT_EQ(app.typed_input[id].paragraph_edit->text, "Doc page one");
    EXPECT_FALSE(app.typed_input[id].queued_edit);

    app::FieldEditor editor{"Name", "John", {}, 0, true};
    app.typed_input[id] = {};
    app.typed_input[id].queued_edit = app::QueuedEdit{
        engine::edits::FillField{"Name", engine::FieldValue::Text{"John"}},
        std::nullopt, editor, std::nullopt};
    EXPECT_FALSE(commit_text_edit(app));
    ASSERT_TRUE(app.typed_input[id].field_editor);
    EXPECT_EQ(app.typed_input[id].field_editor->text, "John");
    EXPECT_TRUE(app.typed_input[id].field_editor->users_text);

    app.typed_input[id] = {};
    app.typed_input[id].queued_edit =
        app::QueuedEdit{engine::edits::EditParagraph{0, 0, "x"}, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_TRUE(apply_pending_edit(app, 0));
    EXPECT_TRUE(app.typed_input[id].empty());
}

// The paragraph's editing as the page reads it now.
app::ParagraphEdit session_on(const engine::OpenDocument& doc, std::uint64_t page, std::uint64_t paragraph) {
    return edits::new_paragraph_session(page, paragraph, doc.page_paragraphs(page), doc.page_text_runs(page), 1, 200);
}

// A paragraph whose editing ended is rewritten on the edit job: until its result lands it
// is drawn as typed and what follows (a save) waits for it; the saved file has the words.
TEST_F(EditsTest, AParagraphCommitGoesOnTheEditJob) {
    const engine::DocId id = open("Text.pdf", testing::text_pdf(2), "Text.pdf");
    const std::string path = dir.file("Saved.pdf").string();
    app::ParagraphEdit typed = session_on(*app.engine.document(id), 1, 0);
    ASSERT_EQ(typed.text, "Doc page 2");
    typed.text = "Doc page two";
    app.typed_input[id].queued_edit = app::QueuedEdit{edits::paragraph_text_edit(typed), typed, {}, {}};
    EXPECT_TRUE(apply_active_tab_edit(app));
    EXPECT_TRUE(app.engine.document(id)->refresh_pending()) << "the rewrite runs beside the frame";
    const std::vector<const edits::ParagraphEdit*> landing = paragraphs_landing(app, id);
    ASSERT_EQ(landing.size(), 1u);
    EXPECT_EQ(landing.front()->text, "Doc page two");
    EXPECT_TRUE(save_document_as(app, id, path));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the save waits for the rewrite";
    finish_all_jobs(app);
    EXPECT_TRUE(paragraphs_landing(app, id).empty());
    EXPECT_EQ(app.engine.document(id)->page_paragraphs(1).at(0).text, "Doc page two");
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string text = run_command("pdftotext -f 2 -l 2 '" + path + "' -").output;
    EXPECT_NE(text.find("Doc page two"), std::string::npos) << text;
}

// A change of the format bar goes on the edit job while the paragraph stays open; a
// second change asked meanwhile follows it, against what the first left, with the words
// typed meanwhile.
TEST_F(EditsTest, FormatChangesGoOnTheEditJobOneAfterAnother) {
    const engine::DocId id = open("Text.pdf", testing::text_pdf(1));
    app.typed_input[id].paragraph_edit = session_on(*app.engine.document(id), 0, 0);
    edits::ParagraphEdit& open = *app.typed_input[id].paragraph_edit;
    const double size = open.style.size;
    open.style.bold = true;
    commit_format_change(app, id);
    EXPECT_TRUE(app.engine.document(id)->refresh_pending());
    open.style.size = size + 6;
    commit_format_change(app, id);
    open.text = "Doc page 1 and more";
    finish_all_jobs(app);
    ASSERT_TRUE(app.typed_input[id].paragraph_edit);
    const edits::ParagraphEdit& now = *app.typed_input[id].paragraph_edit;
    EXPECT_EQ(now.text, "Doc page 1 and more") << "what was typed meanwhile stays";
    EXPECT_EQ(now.initial_text, "Doc page 1 and more");
    EXPECT_FALSE(edits::has_changes(now)) << "the session goes on from what the page shows";
    EXPECT_TRUE(now.initial_style.bold);
    EXPECT_DOUBLE_EQ(now.initial_style.size, size + 6);
    const engine::OpenDocument& doc = *app.engine.document(id);
    EXPECT_EQ(doc.editor()->undo.size(), 2u) << "each change is its own step";
    const std::vector<edit::Paragraph> paragraphs = doc.page_paragraphs(0);
    ASSERT_FALSE(paragraphs.empty());
    const edit::Paragraph& paragraph = paragraphs.front();
    EXPECT_EQ(paragraph.text, "Doc page 1 and more");
    EXPECT_TRUE(paragraph.bold);
    EXPECT_NEAR(paragraph.size, size + 6, 0.01);
}

// Once a format change is in, the changed page is read on a job, not in the frame that
// takes the change: until that reading comes the session keeps its baseline and what is
// asked after the change waits; then the session goes on from the page as it reads.
TEST_F(EditsTest, AFormatChangeInReadsTheChangedPageOnAJob) {
    const engine::DocId id = open("Text.pdf", testing::text_pdf(1));
    app.typed_input[id].paragraph_edit = session_on(*app.engine.document(id), 0, 0);
    edits::ParagraphEdit& open = *app.typed_input[id].paragraph_edit;
    open.style.bold = true;
    commit_format_change(app, id);
    // The results are taken, as frames take them, until the change is in.
    while (!app.running_jobs.empty() && !open.rereading) {
        app.jobs.wait_for_all();
        take_job_results(app);
    }
    ASSERT_TRUE(open.rereading) << "the page was read in the frame that took the change";
    EXPECT_TRUE(app.engine.document(id)->page_paragraphs(0).front().bold) << "the change is in";
    EXPECT_FALSE(open.initial_style.bold) << "the baseline changed before the reading came";
    EXPECT_TRUE(field_commits_pending(app, id)) << "what follows the change does not wait for the reading";
    finish_all_jobs(app);
    ASSERT_TRUE(app.typed_input[id].paragraph_edit);
    EXPECT_FALSE(open.rereading);
    EXPECT_TRUE(open.initial_style.bold);
    EXPECT_FALSE(edits::has_changes(open)) << "the session goes on from what the page shows";
    ASSERT_TRUE(open.snapshot);
    EXPECT_TRUE(open.snapshot->paragraph.bold);
    EXPECT_FALSE(field_commits_pending(app, id));
}

// Copying pages commits typed input first: a refused commit stops the copy.
TEST_F(EditsTest, CopyingWaitsForTypedInput) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    app.typed_input[id].queued_edit = app::QueuedEdit{engine::edits::EditParagraph{0, 9, "x"},
                                                        app::ParagraphEdit{0, 0, "a", "x", false}, {}, {}};
    copy_or_cut_pages(app, false);
    finish_all_jobs(app);
    EXPECT_FALSE(app.page_clipboard);
    EXPECT_TRUE(app.typed_input[id].paragraph_edit);
}

TEST_F(EditsTest, RevertAndCloseDropTheTyping) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    change(id);
    app.typed_input[id].field_editor = app::FieldEditor{"Name", "x", {}, 0, true};
    app.typed_input[id].queued_edit = app::QueuedEdit{engine::edits::RotatePages{{0}, 90}, {}, {}, {}};
    app.typed_input[id].fill_sign_text = app::FillSignText{"kept", 0, 1, 1, 10};
    revert_to_saved(app);
    finish_jobs();
    EXPECT_FALSE(app.typed_input[id].field_editor);
    EXPECT_FALSE(app.typed_input[id].queued_edit);
    EXPECT_TRUE(app.typed_input[id].fill_sign_text);
    close_tab(app, 0);
    EXPECT_FALSE(app.typed_input.contains(id));
}

// The frame applies an edit queued while drawing once the tab is drawn; a refused commit
// of typed input tells the frame that the tab did not settle.
TEST_F(EditsTest, TheFrameAppliesTheQueuedEdit) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    EXPECT_TRUE(apply_active_tab_edit(app));
    app.typed_input[id].queued_edit = app::QueuedEdit{engine::edits::DeletePages{{1}}, {}, {}, {}};
    EXPECT_TRUE(apply_active_tab_edit(app));
    finish_all_jobs(app);  // a tool's edit that reads every page goes on a job
    EXPECT_EQ(app.tabs[0].page_count, 1u);
    EXPECT_FALSE(app.typed_input[id].queued_edit);
    app.typed_input[id].queued_edit = app::QueuedEdit{engine::edits::EditParagraph{0, 9, "x"},
                                                        app::ParagraphEdit{0, 0, "a", "x", false}, {}, {}};
    // The rewrite goes on the edit job; refused there, the typing is back in its editing.
    EXPECT_TRUE(apply_active_tab_edit(app));
    EXPECT_FALSE(app.typed_input[id].paragraph_edit);
    finish_all_jobs(app);
    EXPECT_TRUE(app.typed_input[id].paragraph_edit);
}

}  // namespace
}  // namespace zantorel::gui::app

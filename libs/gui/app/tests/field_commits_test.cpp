// Field values committed on a large form go in on the engine's edit job, one after
// another in the order they were committed: the next field is open at once, a refused
// value comes back into its editor with the engine's words, a save waits for the
// commits and holds them, and each value is its own step with the fill's label.
#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "large_form_fixture.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

namespace zantorel::gui::app {
namespace {

using testing::EditsTest;

struct FieldCommitsTest : EditsTest {
    engine::DocId id;
    std::string path;
    FieldCommitsTest() {
        id = open("Form.pdf", engine::testing::large_number_form(260), "Form.pdf");
        path = dir.file("Form.pdf").string();
    }
    const engine::OpenDocument& doc() { return *app.engine.document(id); }
    std::optional<std::string> value(std::string_view name) {
        for (const engine::FormField& f : *doc().form_fields())
            if (f.name == name) return f.value.empty() ? std::nullopt : std::optional(f.value.front());
        return std::nullopt;
    }
    // Tab out of `name` holding `text`: the editor's commit is queued and the frame
    // applies it; the editor of `next` opens.
    bool tab_out(const std::string& name, const std::string& text, const std::string& next) {
        app::FieldEditor typed{name, text, {}, 0, true};
        app.typed_input[id].queued_edit =
            app::QueuedEdit{engine::edits::FillField{name, engine::FieldValue::Text{text}}, {}, typed, {}};
        app.typed_input[id].field_editor = app::FieldEditor{next, "", {}, 0, false};
        return apply_pending_edit(app, 0);
    }
    // The reason the engine gives for `text` in a number field, as the toast words it.
    std::string refusal(const std::string& name, const std::string& text) {
        engine::testing::OpenedEngine other(engine::testing::large_number_form(260));
        const engine::Edit edit = engine::edits::FillField{name, engine::FieldValue::Text{text}};
        auto refused = other.engine.apply_edit(other.id, edit);
        EXPECT_FALSE(refused);
        return refused ? std::string() : edit_failure_text(edit, refused.error());
    }
};

// Tab after Tab: each commit waits for the one before it while the next editor is open
// at once; the values arrive in order, each its own step.
TEST_F(FieldCommitsTest, TabbingOnWaitsForNothingAndTheValuesArriveInOrder) {
    const std::uint64_t revision = doc().revision();
    for (int n = 0; n < 4; ++n)
        ASSERT_TRUE(tab_out("n" + std::to_string(n), std::to_string(n + 1) + ".5", "n" + std::to_string(n + 1)));
    // Nothing is in the document yet, and the editor is on the field after the last.
    EXPECT_EQ(doc().revision(), revision);
    EXPECT_TRUE(field_commits_pending(app, id));
    EXPECT_TRUE(tab_has_unsaved_changes(app, 0));
    ASSERT_TRUE(app.typed_input[id].field_editor);
    EXPECT_EQ(app.typed_input[id].field_editor->name, "n4");
    // The document's commands stay available: they wait for the commits.
    EXPECT_FALSE(busy_reason(app, id));
    finish_all_jobs(app);
    EXPECT_FALSE(field_commits_pending(app, id));
    EXPECT_EQ(doc().revision(), revision + 4);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(value("n" + std::to_string(n)), std::to_string(n + 1) + ".5");
    EXPECT_EQ(value("Total"), "7.5");  // 1.5 + 2.5 + 3.5
    EXPECT_EQ(doc().last_undo_label(), "Fill in n3");
    EXPECT_EQ(app.typed_input[id].field_editor->name, "n4");
    EXPECT_FALSE(app.typed_input[id].field_editor->users_text);
}

// A refused value comes back into its editor with its text and the engine's words; what
// was typed meanwhile into the next field is committed after it, and the values after
// the refused one still go in.
TEST_F(FieldCommitsTest, ARefusedValueComesBackAndTheTypingAfterItIsKept) {
    ASSERT_TRUE(tab_out("n0", "1", "n1"));
    ASSERT_TRUE(tab_out("n1", "abc", "n2"));
    ASSERT_TRUE(tab_out("n2", "3", "n3"));
    app.typed_input[id].field_editor = app::FieldEditor{"n3", "4", {}, 0, true};  // typing in n3
    finish_all_jobs(app);
    EXPECT_EQ(toast(), refusal("n1", "abc"));
    EXPECT_EQ(toast(), "Fill in n1 failed: The value entered does not match the format of the field [ n1 ]");
    const app::TypedInput& input = app.typed_input[id];
    ASSERT_TRUE(input.field_editor);
    EXPECT_EQ(input.field_editor->name, "n1");
    EXPECT_EQ(input.field_editor->text, "abc");
    EXPECT_TRUE(input.field_editor->users_text);
    EXPECT_TRUE(input.field_editor->focus_request);
    EXPECT_EQ(value("n0"), "1");
    EXPECT_EQ(value("n1"), std::nullopt);
    EXPECT_EQ(value("n2"), "3");
    EXPECT_EQ(value("n3"), "4");
    EXPECT_FALSE(field_commits_pending(app, id));
}

// A save while commits are waiting writes them; a refused one stops the save with its
// editor back and the file as it was.
TEST_F(FieldCommitsTest, SavingWaitsForTheCommitsAndHoldsThem) {
    ASSERT_TRUE(tab_out("n0", "12.5", "n1"));
    ASSERT_TRUE(tab_out("n1", "2", "n2"));
    ASSERT_TRUE(save_document_as(app, id, path));
    finish_all_jobs(app);
    EXPECT_FALSE(doc().modified());
    EXPECT_FALSE(tab_has_unsaved_changes(app, 0));
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    engine::testing::OpenedEngine saved(engine::testing::read_bytes(path));
    for (const engine::FormField& f : *saved.doc().form_fields()) {
        if (f.name == "n0") EXPECT_EQ(f.value, std::vector<std::string>{"12.5"});
        if (f.name == "n1") EXPECT_EQ(f.value, std::vector<std::string>{"2"});
    }
    const auto size = std::filesystem::file_size(path);

    ASSERT_TRUE(tab_out("n2", "abc", "n3"));
    EXPECT_FALSE(save_document_as(app, id, path));
    EXPECT_EQ(toast(), refusal("n2", "abc"));
    ASSERT_TRUE(app.typed_input[id].field_editor);
    EXPECT_EQ(app.typed_input[id].field_editor->name, "n2");
    EXPECT_EQ(app.typed_input[id].field_editor->text, "abc");
    finish_all_jobs(app);
    EXPECT_EQ(std::filesystem::file_size(path), size);
}

// Another edit of the document waits for the commits before it, and so does undo: the
// step it takes back is the newest value.
TEST_F(FieldCommitsTest, OtherEditsAndUndoWaitForTheCommits) {
    ASSERT_TRUE(tab_out("n0", "5", "n1"));
    ASSERT_TRUE(tab_out("n1", "6", "n2"));
    const engine::Edit titled = engine::edits::SetDocumentInfo{"Title", "Filled"};
    ASSERT_TRUE(apply_edit(app, titled));
    EXPECT_EQ(value("n0"), "5");
    EXPECT_EQ(value("n1"), "6");
    EXPECT_EQ(doc().last_undo_label(), titled.label().text);
    ASSERT_TRUE(tab_out("n2", "7", "n3"));
    undo_or_redo(app, true);
    finish_all_jobs(app);
    EXPECT_EQ(value("n2"), std::nullopt);
    EXPECT_EQ(value("n1"), "6");
}

}  // namespace
}  // namespace zantorel::gui::app

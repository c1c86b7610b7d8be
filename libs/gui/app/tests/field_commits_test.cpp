// Field values committed on a large form go in on the engine's edit job, one after
// another in the order they were committed: the next field is open at once, a refused
// value comes back into its editor with the engine's words, a save waits for the
// commits and holds them, and each value is its own step with the fill's label.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "edits_fixture.hpp"
#include "large_form_fixture.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/forms/filling.hpp"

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

// A save while commits are waiting writes them once they are in; a refused one stops the
// save with its editor back and the file as it was.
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
        if (f.name == "n0") { EXPECT_EQ(f.value, std::vector<std::string>{"12.5"}); }
        if (f.name == "n1") { EXPECT_EQ(f.value, std::vector<std::string>{"2"}); }
    }
    const auto size = std::filesystem::file_size(path);

    ASSERT_TRUE(tab_out("n2", "abc", "n3"));
    EXPECT_TRUE(save_document_as(app, id, path));  // it waits for the commit
    finish_all_jobs(app);
    EXPECT_EQ(toast(), refusal("n2", "abc"));
    ASSERT_TRUE(app.typed_input[id].field_editor);
    EXPECT_EQ(app.typed_input[id].field_editor->name, "n2");
    EXPECT_EQ(app.typed_input[id].field_editor->text, "abc");
    EXPECT_EQ(std::filesystem::file_size(path), size);
}

// Another edit of the document waits for the commits before it, and so does undo: the
// step it takes back is the newest value.
TEST_F(FieldCommitsTest, OtherEditsAndUndoWaitForTheCommits) {
    ASSERT_TRUE(tab_out("n0", "5", "n1"));
    ASSERT_TRUE(tab_out("n1", "6", "n2"));
    const engine::Edit titled = engine::edits::SetDocumentInfo{"Title", "Filled"};
    ASSERT_TRUE(apply_edit(app, titled));
    finish_all_jobs(app);
    EXPECT_EQ(value("n0"), "5");
    EXPECT_EQ(value("n1"), "6");
    EXPECT_EQ(doc().last_undo_label(), titled.label().text);
    ASSERT_TRUE(tab_out("n2", "7", "n3"));
    undo_or_redo(app, true);
    finish_all_jobs(app);
    EXPECT_EQ(value("n2"), std::nullopt);
    EXPECT_EQ(value("n1"), "6");
}

// Holds the edit jobs of field commits until the test lets them go, as a commit on a
// large form that takes long would.
class HeldCommits final : public JobGate {
public:
    void starting(engine::JobOrder& order) override {
        if (order.kind != engine::JobKind::Refresh) return;
        order.work = [work = std::move(order.work), go = go_](engine::JobControl& control) {
            go.wait();
            return work(control);
        };
    }
    void let_go() {
        if (!released_) release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> release_;
    std::shared_future<void> go_ = release_.get_future().share();
    bool released_ = false;
};

// The App in frames, with its field commits held open until the test lets them go.
struct HeldCommitTest : FieldCommitsTest {
    std::shared_ptr<HeldCommits> held = std::make_shared<HeldCommits>();
    HeldCommitTest() { app.job_gate = held; }
    ~HeldCommitTest() override { held->let_go(); }  // a failed test never leaves a job waiting
    void frames(int n) { testing::app_frames(h, app, n); }
    // Frames until nothing is pending or running any more; false when that never came.
    bool frames_until_settled() {
        for (int i = 0; i < 2000; ++i) {
            frames(1);
            if (!field_commits_pending(app, id) && app.running_jobs.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    std::string file_text() {
        const base::SharedBytes bytes = engine::testing::read_bytes(path);
        return std::string(bytes.view().begin(), bytes.view().end());
    }
    void ctrl_s() {
        h.press(Key::S, Modifiers::make_command());
        frames(2);
    }
    // The value of a field in the saved file, as qpdf reads it.
    std::optional<std::string> saved_value(const std::string& name) {
        const auto json = engine::testing::run_command("qpdf --json=2 --json-key=acroform '" + path + "'");
        EXPECT_EQ(json.status, 0) << json.output;
        const nlohmann::json read = nlohmann::json::parse(json.output);
        for (const auto& field : read["acroform"]["fields"])
            if (field["fullname"] == name && field["value"].is_string()) {
                std::string value = field["value"];
                if (value.starts_with("u:")) value.erase(0, 2);
                return value;
            }
        return std::nullopt;
    }
};

// Ctrl+S while the commit before it is held open: the frames go on, the save waits with the
// document busy (a second Ctrl+S is refused with that reason, not lost or doubled) and
// runs once the commit is in; the file holds the value.
TEST_F(HeldCommitTest, CtrlSWaitsForAHeldCommitWhileTheFramesGoOn) {
    frames(2);
    ASSERT_TRUE(tab_out("n0", "12.5", "n1"));
    ASSERT_TRUE(field_commits_pending(app, id));
    const std::string before = file_text();
    const std::uint64_t start = app.frames;
    ctrl_s();
    frames(30);
    EXPECT_EQ(app.frames, start + 32);
    EXPECT_TRUE(field_commits_pending(app, id));
    EXPECT_FALSE(saves_running(app));
    EXPECT_EQ(file_text(), before);
    const std::string busy = "Saving \u201cForm.pdf\u201d is still running";
    EXPECT_EQ(busy_reason(app, id), busy);
    ctrl_s();
    EXPECT_EQ(toast(), busy);

    held->let_go();
    ASSERT_TRUE(frames_until_settled());
    EXPECT_EQ(toast(), "Saved Form.pdf");
    EXPECT_FALSE(busy_reason(app, id));
    EXPECT_FALSE(doc().modified());
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_EQ(saved_value("n0"), "12.5");
}

// A held commit the engine then refuses ends the save that waited for it: its message
// is shown, its editor is back with the typing, and the file is as it was.
TEST_F(HeldCommitTest, ARefusedHeldCommitEndsTheSaveAndLeavesTheFile) {
    frames(2);
    ASSERT_TRUE(tab_out("n1", "abc", "n2"));
    const std::string before = file_text();
    ctrl_s();
    frames(10);
    held->let_go();
    ASSERT_TRUE(frames_until_settled());
    EXPECT_EQ(toast(), refusal("n1", "abc"));
    ASSERT_TRUE(app.typed_input[id].field_editor);
    EXPECT_EQ(app.typed_input[id].field_editor->name, "n1");
    EXPECT_EQ(app.typed_input[id].field_editor->text, "abc");
    EXPECT_FALSE(busy_reason(app, id));
    EXPECT_EQ(file_text(), before);
}

// A click on another field commits the one being typed into; from that very frame the new
// value covers the page's picture of the old one, before the commit reaches the document.
TEST_F(HeldCommitTest, AFieldLeftByAClickShowsItsNewValueAtOnce) {
    start_page_view(app, 4096);
    app.tabs[0].fit = canvas::FitMode::Page;
    frames(5);
    const auto screen_rect = [&](std::string_view name) -> std::optional<Rect> {
        const std::vector<canvas::PageGeometry> pages = page_geometries(doc().summary());
        for (const engine::FormField& f : *doc().form_fields())
            if (f.name == name)
                for (const auto& [page, drawn] : app.tabs[0].pages_on_screen)
                    if (auto r = forms_ui::widget_on_page(f, 0, page, pages, drawn)) return r;
        return std::nullopt;
    };
    const std::optional<Rect> first = screen_rect("n0"), second = screen_rect("n1");
    ASSERT_TRUE(first && second);
    h.click((first->min + first->max) * 0.5f);
    frames(2);
    ASSERT_TRUE(app.typed_input[id].field_editor);
    ASSERT_EQ(app.typed_input[id].field_editor->name, "n0");
    h.type("42");
    frames(2);
    h.click((second->min + second->max) * 0.5f);
    frames(1);
    // The click's frame: the first field's editor is gone and its commit is queued.
    // The painted value's fill covers the field in this frame's drawing.
    std::optional<Rect> filled;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            const Vec2 at{v.pos.x, v.pos.y};
            if (v.col != IM_COL32(255, 255, 244, 255) || !first->expanded(1).contains(at)) continue;
            filled = filled ? Rect{{std::min(filled->min.x, at.x), std::min(filled->min.y, at.y)},
                                   {std::max(filled->max.x, at.x), std::max(filled->max.y, at.y)}}
                            : Rect{at, at};
        }
    ASSERT_TRUE(filled) << "nothing covers the old value of the field just left";
    EXPECT_GE(filled->width(), first->width() - 2);
    EXPECT_GE(filled->height(), first->height() - 2);
    frames(1);
    ASSERT_TRUE(app.typed_input[id].field_editor);
    EXPECT_EQ(app.typed_input[id].field_editor->name, "n1");
    held->let_go();
    ASSERT_TRUE(frames_until_settled());
    EXPECT_EQ(value("n0"), "42");
}

// Undo waits for a held commit too: the step it takes back is the value committed before it.
TEST_F(HeldCommitTest, UndoWaitsForTheHeldCommitBeforeIt) {
    frames(2);
    ASSERT_TRUE(tab_out("n0", "5", "n1"));
    undo_or_redo(app, true);
    frames(5);
    EXPECT_TRUE(field_commits_pending(app, id));
    held->let_go();
    ASSERT_TRUE(frames_until_settled());
    EXPECT_EQ(value("n0"), std::nullopt);
    EXPECT_EQ(toast(), "Undid Fill in n0");
}

}  // namespace
}  // namespace zantorel::gui::app

#include <gtest/gtest.h>

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using app::PendingAction;
using testing::EditsTest;

struct Quitting : EditsTest {
    std::vector<engine::DocId> ids;

    Quitting() {
        for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
            ids.push_back(open(name, testing::text_pdf(1), std::string(name)));
            change(ids.back());
        }
    }
    std::size_t close_commands() {
        auto sent = h.ui().take_window_commands();
        return static_cast<std::size_t>(
            std::ranges::count(sent, WindowCommandKind::Close, &WindowCommand::kind));
    }
    std::vector<std::string> open_names() const {
        std::vector<std::string> out;
        for (const auto& tab : app.tabs) out.push_back(app.engine.document(tab.doc_id)->name());
        return out;
    }
};

TEST_F(Quitting, DontSaveClosesEachUnsavedDocumentThenQuits) {
    app.awaiting_save_prompt = PendingAction::Quit;
    for (std::size_t left : {2u, 1u}) {
        resume_pending_action(app, h.ui(), SaveChoice::DontSave);
        EXPECT_EQ(app.tabs.size(), left);
        EXPECT_EQ(app.awaiting_save_prompt, PendingAction::Quit);  // asks about the next one
        EXPECT_EQ(close_commands(), 0u);
    }
    ASSERT_TRUE(app.quitting_session);
    EXPECT_EQ(app.quitting_session->files.size(), 3u);  // captured before the first tab closed
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    EXPECT_TRUE(app.tabs.empty());
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 1u);
}

TEST_F(Quitting, CancelAtTheSecondKeepsTheRest) {
    app.awaiting_save_prompt = PendingAction::Quit;
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    ASSERT_TRUE(app.quitting_session);
    resume_pending_action(app, h.ui(), SaveChoice::Cancel);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"two.pdf", "three.pdf"}));
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_FALSE(app.quitting_session);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 0u);
}

// "Save" saves the document in place, closes its tab and goes on with the next one.
TEST_F(Quitting, SaveWritesTheFileAndGoesOn) {
    app.awaiting_save_prompt = PendingAction::Quit;
    resume_pending_action(app, h.ui(), SaveChoice::Save);
    finish_all_jobs(app);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"two.pdf", "three.pdf"}));
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::Quit);
    const std::string path = dir.file("one.pdf").string();
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_NE(testing::run_command("pdfinfo '" + path + "'").output.find("Changed"), std::string::npos);
}

TEST_F(Quitting, QuittingWithNothingUnsavedEndsAtOnce) {
    for (std::size_t i = app.tabs.size(); i-- > 0;) close_tab(app, i);
    app.awaiting_save_prompt = PendingAction::Quit;
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 1u);
}

TEST_F(Quitting, ClosingATabAsksOnlyWhenItIsUnsaved) {
    const engine::DocId saved = open("clean.pdf", testing::text_pdf(1));
    request_close_tab(app, 3);
    EXPECT_EQ(app.tabs.size(), 3u);
    EXPECT_FALSE(app.awaiting_save_prompt);
    (void)saved;

    request_close_tab(app, 1);
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::CloseTab);
    EXPECT_EQ(app.close_tab_document, ids[1]);
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"one.pdf", "three.pdf"}));
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_FALSE(app.quitting_session);
}

// The prompt's keys reach the continuation through the frame: the window's close request
// asks first, Command+D answers "Don't save" for each document in turn, and the last
// answer closes the window.
TEST_F(Quitting, ThePromptsKeysFinishTheQuitThroughTheFrame) {
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
    };
    frame();
    app.awaiting_save_prompt = PendingAction::Quit;
    for (std::size_t left : {2u, 1u, 0u}) {
        h.press(Key::D, Modifiers::make_command());
        h.frames_until_idle([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
        EXPECT_EQ(app.tabs.size(), left);
    }
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 1u);
}

// A document without a file asks where to save it; once saved there, its tab closes and
// the quit asks about the next document.
TEST_F(Quitting, SavingADocumentWithoutAFileAsksWhere) {
    auto backend = std::make_shared<gui::testing::FakeDialogBackend>();
    app.file_dialogs = pickers::FileDialogs{backend};
    close_tab(app, 0);
    const engine::DocId scratch = open("Scratch", testing::text_pdf(2));
    change(scratch);
    app.move_tab(2, 0);
    app.awaiting_save_prompt = PendingAction::Quit;
    resume_pending_action(app, h.ui(), SaveChoice::Save);
    finish_all_jobs(app);
    ASSERT_TRUE(backend->wait_for_calls(1));
    EXPECT_EQ(backend->calls()[0].kind, pickers::DialogKind::SaveFile);
    EXPECT_EQ(backend->calls()[0].description.file_name, "Scratch.pdf");
    const std::string target = dir.file("Scratch.pdf").string();
    backend->answer_paths({target});
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    finish_all_jobs(app);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"two.pdf", "three.pdf"}));
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::Quit);
    EXPECT_EQ(testing::qpdf_check_file(target), 0);
    EXPECT_EQ(testing::qpdf_pages(target), "2\n");
}

// "Close all" closes what can go at once, then walks the unsaved tabs with the prompt,
// never quitting.
TEST_F(Quitting, CloseAllAsksOnlyAboutUnsavedTabs) {
    open("clean.pdf", testing::text_pdf(1), std::string("clean.pdf"));
    ASSERT_EQ(app.engine.apply_edit(ids[1], engine::edits::SetDocumentInfo{"Title", "Changed"}).has_value(), true);
    ASSERT_TRUE(save_document_as(app, ids[1], app.engine.document(ids[1])->path().value()));
    finish_all_jobs(app);
    close_all_tabs(app);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"one.pdf", "three.pdf"}));
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::CloseAll);
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"three.pdf"}));
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::CloseAll);
    resume_pending_action(app, h.ui(), SaveChoice::Cancel);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"three.pdf"}));
    EXPECT_FALSE(app.awaiting_save_prompt);
    resume_pending_action(app, h.ui(), SaveChoice::Cancel);  // nothing pending: nothing happens
    close_all_tabs(app);
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    EXPECT_TRUE(app.tabs.empty());
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 0u);
    EXPECT_FALSE(app.quitting_session);
}

// The tab strip asks to close its active tab without naming the document.
TEST_F(Quitting, ACloseWithoutItsDocumentClosesTheActiveTab) {
    app.active_tab = 1;
    app.awaiting_save_prompt = PendingAction::CloseTab;
    resume_pending_action(app, h.ui(), SaveChoice::DontSave);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"one.pdf", "three.pdf"}));
}

// The save card drawn by the frame for what waits, with the opening area's prompt cards.
struct SaveCard : Quitting {
    SaveCard() {
        app::start_page_view(app, 4096);
        set_access_output(h.ui(), true);
    }
    void frames() { testing::app_frames(h, app); }
    static bool card_open() { return testing::card_open("save_prompt"); }
    void click(std::string_view label) { testing::click_widget(h, app, label); }
};

// Closing an unsaved tab shows the card about that document; "Cancel" keeps the tab and
// ends the wait (the shortcuts work again), "Don't save" closes it.
TEST_F(SaveCard, ClosingAnUnsavedTabShowsTheCardAboutIt) {
    frames();
    EXPECT_FALSE(card_open());
    app.active_tab = 0;
    request_close_tab(app, 1);
    frames();
    ASSERT_TRUE(card_open());
    click("Cancel");
    EXPECT_FALSE(card_open());
    EXPECT_FALSE(app.awaiting_save_prompt);
    EXPECT_EQ(open_names(), (std::vector<std::string>{"one.pdf", "two.pdf", "three.pdf"}));

    request_close_tab(app, 0);
    frames();
    ASSERT_TRUE(card_open());
    click("Don't save");
    EXPECT_FALSE(card_open());
    EXPECT_EQ(open_names(), (std::vector<std::string>{"two.pdf", "three.pdf"}));
}

// Quitting asks about each unsaved document in turn, in tab order, on the same card.
TEST_F(SaveCard, QuittingWalksTheUnsavedDocumentsOnTheCard) {
    frames();
    app.awaiting_save_prompt = PendingAction::Quit;
    const std::vector<std::vector<std::string>> left = {{"two.pdf", "three.pdf"}, {"three.pdf"}, {}};
    for (const auto& names : left) {
        frames();
        ASSERT_TRUE(card_open());
        click("Don't save");
        EXPECT_EQ(open_names(), names);
    }
    EXPECT_FALSE(card_open());
    EXPECT_TRUE(app.tabs.empty());
    EXPECT_TRUE(app.quit_confirmed);
}

// Before quitting: whether unsaved work is left.
TEST_F(Quitting, PrepareQuitKeepsSnapshotsOfUnsavedWork) {
    EXPECT_TRUE(prepare_quit(app));
    for (engine::DocId id : ids) ASSERT_TRUE(app.engine.revert_to_saved(id));
    EXPECT_FALSE(prepare_quit(app));
}

}  // namespace
}  // namespace zantorel::gui::app

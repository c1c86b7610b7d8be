// The Action Wizard from the App: its commands open the drawn dialog (two with a built-in
// action chosen), Start closes it and asks for the files, the files are read off the
// frame, all or none, a second run is refused before the folder is asked for, and the
// frame follows the run in the toast until its final message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "edits_fixture.hpp"
#include "held_threads.hpp"
#include "zantorel/gui/app/documents/batch_actions.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {
namespace {

using gui::ocr::testing::HeldThreads;
using enum engine::ActionStepKind;

struct BatchActionsTest : testing::DialogsTest {
    HeldThreads threads;
    BatchActionsTest() { app.batch_actions.threads = threads.start(); }
    std::filesystem::path pdf(const std::string& name) {
        const std::filesystem::path path = dir.file(name);
        engine::testing::write_file(path, engine::testing::simple_pdf());
        return path;
    }
    // The Read job's result taken by a frame.
    void take_reading() {
        ASSERT_TRUE(gui::testing::wait_until([&] {
            take_job_results(app);
            return app.running_jobs.empty();
        }));
    }
};

TEST_F(BatchActionsTest, CommandsOpenTheWizardAndStartAsksForTheFiles) {
    set_access_output(h.ui(), true);
    ASSERT_TRUE(app.run_command("actions.optimize_scans"));
    ASSERT_EQ(app.dialog, settings::Dialog::ActionWizard) << toast();
    EXPECT_EQ(app.batch_actions.wizard.selected_action, "Optimize Scanned Documents");
    testing::app_frames(h, app);
    const AccessTree* tree = access_tree(h.ui());
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(std::ranges::any_of(tree->nodes, [](const auto& n) { return n.second.label == "2. Reduce file size"; }))
        << "the details list the chosen action's steps";
    testing::click_widget(h, app, "Start");
    EXPECT_FALSE(app.dialog) << "Start closes the wizard";
    ASSERT_TRUE(backend->wait_for_calls(1));
    EXPECT_EQ(backend->calls()[0].kind, pickers::DialogKind::OpenFiles);
    EXPECT_EQ(backend->calls()[0].description,
              pickers::batch_input_files_request("Optimize Scanned Documents").description);
    backend->cancel();

    ASSERT_TRUE(app.run_command("actions.distribution"));
    EXPECT_EQ(app.batch_actions.wizard.selected_action, "Prepare for Distribution");
}

TEST_F(BatchActionsTest, ARunOverFilesFromTheFolderToItsMessage) {
    app.actions.push_back(engine::Action{"Draft", "", {engine::ActionStep(AddWatermark, "DRAFT")}, false});
    on_action_files_chosen(app, app.actions[0], {pdf("a.pdf"), pdf("b.pdf")});
    take_reading();
    const std::filesystem::path out = dir.file("out");
    std::filesystem::create_directories(out);
    close_dialog(1, {out});
    EXPECT_EQ(backend->calls()[0].description, pickers::batch_results_folder_request().description);
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-action");
    EXPECT_EQ(toast(), "Running action\u2026 file 1 of 2");
    EXPECT_TRUE(poll_action_run(app)) << "the frame asks for another while it runs";

    // A second run: refused once the files are read, before any folder dialog.
    on_action_files_chosen(app, app.actions[0], {pdf("c.pdf")});
    take_reading();
    EXPECT_EQ(toast(), "An action is already running");
    EXPECT_EQ(backend->calls().size(), 1u);

    threads.run_all();
    EXPECT_FALSE(poll_action_run(app));
    EXPECT_EQ(toast(), "Draft: 2 files done");
    EXPECT_FALSE(app.batch_actions.wizard.action_run);
    EXPECT_EQ(testing::qpdf_check_file((out / "a.pdf").string()), 0);
    EXPECT_TRUE(std::filesystem::exists(out / "b.pdf"));
}

TEST_F(BatchActionsTest, AnUnreadableFileDropsTheWholeRequest) {
    app.actions.push_back(engine::Action{"Draft", "", {engine::ActionStep(SetTitle, "T")}, false});
    on_action_files_chosen(app, app.actions[0], {pdf("a.pdf"), dir.file("missing.pdf")});
    take_reading();
    EXPECT_TRUE(toast().starts_with("Couldn't read " + dir.file("missing.pdf").string() + ": ")) << toast();
    EXPECT_TRUE(backend->calls().empty()) << "no folder is asked for";
    EXPECT_TRUE(threads.started.empty());
}

}  // namespace
}  // namespace zantorel::gui::app

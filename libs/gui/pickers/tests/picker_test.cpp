#include <gtest/gtest.h>

#include "zantorel/gui/pickers/picker.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::pickers {
namespace {

namespace fs = std::filesystem;
using testing::FakeDialogBackend;
using testing::wait_until;

// A handler that runs nothing here; `alive` shows whether it still exists.
PickHandler handler(std::weak_ptr<int>& alive) {
    auto token = std::make_shared<int>(0);
    alive = token;
    return [token](app::App&, std::vector<fs::path>) {};
}

class PickerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDialogBackend> backend = std::make_shared<FakeDialogBackend>();
    std::shared_ptr<testing::FakeRepainter> repainter = std::make_shared<testing::FakeRepainter>();
    PickerResults results;
    FileDialogs dialogs{backend};

    StartOutcome start(DialogRequest request, std::weak_ptr<int>& alive,
                       std::optional<DialogTarget> target = std::nullopt) {
        return start_file_dialog(results, dialogs, std::move(request), target, handler(alive), repainter);
    }
    bool queued(std::size_t n) {
        return wait_until([&] { return results.queue->size() >= n; });
    }
};

TEST_F(PickerTest, OneDialogAtATimeUntilItsResultIsTaken) {
    std::weak_ptr<int> first, second, third, fourth;
    ASSERT_EQ(start(open_documents_request(), first), StartOutcome::Started);
    EXPECT_EQ(start(open_documents_request(), second), StartOutcome::DialogOpen) << "two requests in one frame";
    EXPECT_TRUE(second.expired()) << "the refused handler is destroyed unrun";
    ASSERT_TRUE(backend->wait_for_calls(1));

    backend->answer_paths({"/tmp/a.pdf"});
    ASSERT_TRUE(queued(1));
    EXPECT_TRUE(results.dialog_open->load()) << "closed, but its result not taken yet";
    EXPECT_EQ(start(open_documents_request(), third), StartOutcome::DialogOpen);
    EXPECT_TRUE(third.expired());
    EXPECT_TRUE(wait_until([&] { return repainter->repaints() == 1; })) << "the thread asks for a frame";

    auto taken = results.take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(results.dialog_open->load());
    EXPECT_EQ(taken[0].paths, std::vector<fs::path>{"/tmp/a.pdf"});
    EXPECT_FALSE(taken[0].failure);
    EXPECT_FALSE(first.expired()) << "the handler travels with the result";

    ASSERT_EQ(start(open_documents_request(), fourth), StartOutcome::Started) << "one frame later it succeeds";
    ASSERT_TRUE(backend->wait_for_calls(2));
    backend->cancel();
    ASSERT_TRUE(queued(1));
    auto cancelled = results.take();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_TRUE(cancelled[0].paths.empty()) << "a cancel still queues a result, so the flag is cleared";
    EXPECT_FALSE(results.dialog_open->load());
}

TEST_F(PickerTest, TheDialogGetsTheRequestAndFivePathsArriveInOrder) {
    std::weak_ptr<int> alive;
    const DialogTarget target{engine::DocId{7}, 3};
    ASSERT_EQ(start(save_spreadsheet_request(), alive, target), StartOutcome::Started);
    ASSERT_TRUE(backend->wait_for_calls(1));
    const auto call = backend->calls().front();
    EXPECT_EQ(call.kind, DialogKind::SaveFile);
    EXPECT_EQ(call.description, save_spreadsheet_request().description);

    const std::vector<fs::path> five{"/e.pdf", "/b.pdf", "/d.pdf", "/a.pdf", "/c.pdf"};
    backend->answer_paths(five);
    ASSERT_TRUE(queued(1));
    auto taken = results.take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].paths, five);
    EXPECT_EQ(taken[0].target, target);
}

TEST_F(PickerTest, AFailureOrNoBackendTravelsAsAFailureNotAsACancel) {
    std::weak_ptr<int> alive;
    ASSERT_EQ(start(open_documents_request(), alive), StartOutcome::Started);
    ASSERT_TRUE(backend->wait_for_calls(1));
    backend->fail("the portal ended the dialog (response 2)");
    ASSERT_TRUE(queued(1));
    auto taken = results.take();
    ASSERT_EQ(taken.size(), 1u);
    ASSERT_TRUE(taken[0].failure);
    EXPECT_EQ(taken[0].failure->reason, "the portal ended the dialog (response 2)");

    dialogs.backend = nullptr;
    ASSERT_EQ(start(open_documents_request(), alive), StartOutcome::Started);
    ASSERT_TRUE(queued(1));
    taken = results.take();
    ASSERT_TRUE(taken[0].failure);
    EXPECT_NE(taken[0].failure->reason.find("no file dialog is available"), std::string::npos);
}

TEST_F(PickerTest, AnExceptionInsideTheDialogEndsTheThreadWithoutAResult) {
    std::weak_ptr<int> alive;
    ASSERT_EQ(start(open_documents_request(), alive), StartOutcome::Started);
    ASSERT_TRUE(backend->wait_for_calls(1));
    backend->throw_inside("the dialog layer broke");
    ASSERT_TRUE(wait_until([&] { return !results.dialog_open->load(); })) << "the guard clears the flag";
    EXPECT_TRUE(wait_until([&] { return alive.expired(); })) << "the handler is destroyed unrun";
    EXPECT_EQ(results.queue->size(), 0u);
    EXPECT_EQ(repainter->repaints(), 0);
}

TEST_F(PickerTest, AThreadThatCantStartShowsNothingAndClearsTheFlag) {
    dialogs.start_thread = [](std::string name, std::function<void()>) {
        EXPECT_EQ(name, "file-picker");
        return false;
    };
    std::weak_ptr<int> alive;
    EXPECT_EQ(start(open_documents_request(), alive), StartOutcome::ThreadFailed);
    EXPECT_FALSE(results.dialog_open->load());
    EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(backend->calls().empty()) << "preparing a dialog shows nothing";

    dialogs.start_thread = start_detached_thread;
    ASSERT_EQ(start(open_documents_request(), alive), StartOutcome::Started) << "the next request opens a dialog";
    ASSERT_TRUE(backend->wait_for_calls(1));
    backend->cancel();
    ASSERT_TRUE(queued(1));
}

TEST_F(PickerTest, WithoutAContextHandleNoRepaintIsAsked) {
    std::weak_ptr<int> alive;
    ASSERT_EQ(start_file_dialog(results, dialogs, open_documents_request(), std::nullopt, handler(alive), nullptr),
              StartOutcome::Started);
    ASSERT_TRUE(backend->wait_for_calls(1));
    backend->answer_paths({"/x.pdf"});
    ASSERT_TRUE(queued(1));
    EXPECT_EQ(repainter->repaints(), 0);
    EXPECT_EQ(results.take().size(), 1u);
}

TEST_F(PickerTest, TakingHandlesEveryQueuedResultInOrder) {
    for (int i = 0; i < 3; ++i)
        results.push(std::nullopt, {fs::path("/" + std::to_string(i))}, [](app::App&, std::vector<fs::path>) {});
    results.dialog_open->store(true);
    auto taken = results.take();
    ASSERT_EQ(taken.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(taken[i].paths.front(), fs::path("/" + std::to_string(i)));
    EXPECT_FALSE(results.dialog_open->load());
    EXPECT_TRUE(results.take().empty());
}

TEST(PreparedDialogs, RunOnceToTheirEnd) {
    auto backend = std::make_shared<FakeDialogBackend>();
    PreparedDialog dialog = prepare_dialog(open_documents_request(), backend);
    EXPECT_EQ(dialog.state(), PreparedDialog::State::NotStarted);
    EXPECT_TRUE(backend->calls().empty());
    backend->answer_paths({"/one.pdf"});
    EXPECT_EQ(block_on_dialog(dialog), std::vector<fs::path>{"/one.pdf"});
    EXPECT_EQ(dialog.state(), PreparedDialog::State::Finished);
}

TEST(Targets, AResultAppliesOnlyToTheUnchangedActiveDocument) {
    const engine::DocId seven{7}, eight{8};
    struct Case {
        const char* what;
        DialogTarget target;
        std::optional<engine::DocId> active;
        std::optional<std::uint64_t> revision_now;
        bool applies;
    };
    const Case cases[] = {
        {"unchanged", {seven, 3}, seven, 3, true},
        {"edited meanwhile", {seven, 3}, seven, 4, false},
        {"another tab active", {seven, 3}, eight, 3, false},
        {"no tab active", {seven, 3}, std::nullopt, 3, false},
        {"closed meanwhile", {seven, 3}, seven, std::nullopt, false},
        {"still not open", {seven, std::nullopt}, seven, std::nullopt, true},
        {"opened meanwhile", {seven, std::nullopt}, seven, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(target_still_current(c.target, c.active, c.revision_now), c.applies) << c.what;
}

}  // namespace
}  // namespace zantorel::gui::pickers

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "app_fixture.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/hosts/updates_window.hpp"

namespace zantorel::gui::app {
namespace {

// An App with a verified download staged and an installer that answers as the test says.
// The installer runs on a thread of its own; the frames take its answer.
struct Installing : testing::AppFrames {
    const std::string stage = "/apps/.ostrel-update-0123456789abcdef0123456789abcdef";
    std::mutex mutex;
    std::vector<std::string> installed;
    std::optional<std::string> refusal;
    Installing() {
        app.update.install = updates::InstallReady{{stage}};
        app.update_install = [this](const std::string& path) {
            std::lock_guard lock(mutex);
            installed.push_back(path);
            return refusal;
        };
        frame();
    }
    std::size_t close_commands() {
        auto sent = h.ui().take_window_commands();
        return static_cast<std::size_t>(std::ranges::count(sent, WindowCommandKind::Close, &WindowCommand::kind));
    }
    // Frames until the installer has answered.
    void until_answered() {
        for (int i = 0; i < 500 && std::holds_alternative<updates::Installing>(app.update.install); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            frame();
        }
        ASSERT_FALSE(std::holds_alternative<updates::Installing>(app.update.install)) << "no answer";
    }
    std::vector<std::string> asked() {
        std::lock_guard lock(mutex);
        return installed;
    }
};

TEST_F(Installing, RefusedWhileATabIsUnsavedThenInstallsAndCloses) {
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    engine::testing::state_of(app.engine, app.tabs[tab].doc_id).modified = true;
    app.update.dialog_open = true;
    install_update(app, h.ui());
    EXPECT_EQ(app.toast, "Save or close all modified documents before installing the update.");
    EXPECT_TRUE(asked().empty());
    EXPECT_TRUE(app.update.dialog_open);
    EXPECT_EQ(close_commands(), 0u);

    engine::testing::state_of(app.engine, app.tabs[tab].doc_id).modified = false;
    install_update(app, h.ui());
    EXPECT_TRUE(app.update.dialog_open) << "the dialog shows the preparation";
    EXPECT_EQ(close_commands(), 0u) << "not before the installer has taken over";
    app.recovery.keys[app.tabs[tab].doc_id] = "snapshot-a";
    until_answered();
    EXPECT_EQ(asked(), std::vector<std::string>{stage});
    EXPECT_TRUE(app.recovery.keys.empty()) << "gone once the installer has taken over";
    EXPECT_FALSE(app.update.dialog_open);
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 1u);
}

TEST_F(Installing, AnInstallerRefusalKeepsTheWindowAndIsNotTriedAgain) {
    refusal = "Update checksum does not match";
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    app.recovery.keys[app.tabs[tab].doc_id] = "snapshot-a";
    install_update(app, h.ui());
    EXPECT_EQ(app.recovery.keys.size(), 1u) << "the snapshots stay while the installer checks";
    until_answered();
    EXPECT_EQ(app.recovery.keys.size(), 1u) << "a refused install keeps the snapshots";
    EXPECT_EQ(close_commands(), 0u);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_TRUE(app.update.dialog_open) << "the dialog shows why";
    EXPECT_EQ(std::get<updates::InstallFailed>(app.update.install).message, *refusal);
    install_pending_update(app, h.ui());  // a later quit
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_EQ(close_commands(), 1u);
}

// A document changed while the installer prepared is asked about as at any quit.
TEST_F(Installing, ADocumentChangedMeanwhileIsAskedAboutBeforeTheWindowCloses) {
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    std::promise<void> go;
    std::shared_future<void> gate = go.get_future().share();
    app.update_install = [gate](const std::string&) {
        gate.wait();
        return std::optional<std::string>();
    };
    install_update(app, h.ui());
    engine::testing::state_of(app.engine, app.tabs[tab].doc_id).modified = true;
    go.set_value();
    until_answered();
    EXPECT_EQ(close_commands(), 0u);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_EQ(app.awaiting_save_prompt, PendingAction::Quit);
}

TEST_F(Installing, AQuitWithoutAnInstallClosesAtOnce) {
    install_pending_update(app, h.ui());
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(close_commands(), 1u);
}

TEST(UpdateCommands, WithoutAnUpdateServiceTheEditionSaysSo) {
    App app;
    for (const char* id : {"help.check_updates", "help.download_update", "help.install_update"}) {
        app.toast.reset();
        app.run_command(id);
        ASSERT_TRUE(app.toast) << id;
        EXPECT_EQ(*app.toast, "This edition has no update service.") << id;
        EXPECT_FALSE(app.update.dialog_open);
    }
}

TEST(UpdateAddress, OnlyAnHttpsAddressReachesTheClipboard) {
    App app;
    // Without a download operation the address would be copied; these are refused first.
    for (const char* address : {"javascript:alert(1)", "http://varnell.example/pkg", "file:///etc/passwd"}) {
        app.toast.reset();
        offer_update_address(app, address);
        EXPECT_EQ(app.toast, "The update's address is not a safe web address, so it was not copied.") << address;
    }
}

}  // namespace
}  // namespace zantorel::gui::app

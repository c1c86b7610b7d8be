#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/hosts/updates_window.hpp"

namespace zantorel::gui::app {
namespace {

// An App with a verified download staged in a file of its own and an installer that
// answers as the test says.
struct Installing : testing::AppFrames {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("zt-update-" + std::to_string(::getpid()) + ".pkg");
    std::vector<std::string> installed;
    std::optional<std::string> refusal;
    Installing() {
        const std::string bytes = "package bytes";
        std::ofstream(file, std::ios::binary) << bytes;
        updates::StagedUpdate staged{file.string(), {}};
        staged.sha256 =
            crypt::sha256({base::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())});
        app.update.install = updates::InstallReady{staged};
        app.update_install = [this](const std::string& path) {
            installed.push_back(path);
            return refusal;
        };
    }
    ~Installing() override { std::filesystem::remove(file); }
    std::size_t close_commands() {
        auto sent = h.ui().take_window_commands();
        return static_cast<std::size_t>(std::ranges::count(sent, WindowCommandKind::Close, &WindowCommand::kind));
    }
};

TEST_F(Installing, RefusedWhileATabIsUnsavedThenInstallsAndCloses) {
    const std::size_t tab = testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    engine::testing::state_of(app.engine, app.tabs[tab].doc_id).modified = true;
    app.update.dialog_open = true;
    install_update(app, h.ui());
    EXPECT_EQ(app.toast, "Save or close all modified documents before installing the update.");
    EXPECT_TRUE(installed.empty());
    EXPECT_TRUE(app.update.dialog_open);
    EXPECT_EQ(close_commands(), 0u);

    engine::testing::state_of(app.engine, app.tabs[tab].doc_id).modified = false;
    install_update(app, h.ui());
    EXPECT_EQ(installed, std::vector<std::string>{file.string()});
    EXPECT_FALSE(app.update.dialog_open);
    EXPECT_TRUE(app.quit_confirmed);
    EXPECT_EQ(close_commands(), 1u);
}

TEST_F(Installing, AnInstallerRefusalKeepsTheWindowAndIsNotTriedAgain) {
    refusal = "The installer could not replace the program";
    install_update(app, h.ui());
    EXPECT_EQ(close_commands(), 0u);
    EXPECT_FALSE(app.quit_confirmed);
    EXPECT_TRUE(app.update.dialog_open) << "the dialog shows why";
    EXPECT_EQ(std::get<updates::InstallFailed>(app.update.install).message, *refusal);
    install_pending_update(app, h.ui());  // a later quit
    EXPECT_EQ(installed.size(), 1u);
    EXPECT_EQ(close_commands(), 1u);
}

TEST_F(Installing, AStagedFileChangedSinceItsVerificationIsNeverHandedOver) {
    std::ofstream(file, std::ios::binary) << "other bytes";
    install_update(app, h.ui());
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(close_commands(), 0u);
    EXPECT_EQ(std::get<updates::InstallFailed>(app.update.install).message, updates::kStagedChanged);
}

TEST_F(Installing, AQuitWithoutAnInstallClosesAtOnce) {
    install_pending_update(app, h.ui());
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(close_commands(), 1u);
}

TEST(UpdateCommands, WithoutAnUpdateServiceTheyAreNotAvailableYet) {
    App app;
    for (const char* id : {"help.check_updates", "help.download_update", "help.install_update"}) {
        app.toast.reset();
        app.run_command(id);
        ASSERT_TRUE(app.toast) << id;
        EXPECT_TRUE(app.toast->ends_with("is not available yet")) << *app.toast;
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

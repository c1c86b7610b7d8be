#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "../../../base/tests/unprivileged.hpp"
#include "zantorel/gui/recovery/portable.hpp"

using namespace zantorel::gui::recovery;
namespace fs = std::filesystem;

namespace {

class PortableTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zt-portable-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, ec);
        if (fs::exists(dir / kPortableDataFolder)) fs::permissions(dir / kPortableDataFolder, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
};

TEST_F(PortableTest, NoFolderOrNoMarkerIsNormalMode) {
    const PortableState none = detect_portable_dir(std::nullopt);
    EXPECT_FALSE(none.dir);
    EXPECT_FALSE(none.fallback);
    const PortableState unmarked = detect_portable_dir(dir);
    EXPECT_FALSE(unmarked.dir);
    EXPECT_FALSE(unmarked.fallback);
    EXPECT_FALSE(fs::exists(dir / kPortableDataFolder)) << "no data folder without a marker";
}

TEST_F(PortableTest, EitherMarkerAFolderTooSelectsTheDataFolderAndTheProbeIsRemoved) {
    for (const char* marker : kPortableMarkers) {
        SCOPED_TRACE(marker);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (std::string(marker) == "portable.txt")
            fs::create_directory(dir / marker);  // existence counts, not the kind of entry
        else
            std::ofstream(dir / marker) << "";
        const PortableState state = detect_portable_dir(dir);
        ASSERT_TRUE(state.dir);
        EXPECT_EQ(*state.dir, dir / "ZantorelData");
        EXPECT_FALSE(state.fallback);
        EXPECT_TRUE(fs::is_directory(*state.dir));
        EXPECT_FALSE(fs::exists(*state.dir / ".write-test"));
    }
}

TEST_F(PortableTest, AReadOnlyDataFolderFallsBackNamingTheFirstMarker) {
    std::ofstream(dir / "portable.txt") << "";
    std::ofstream(dir / "Zantorel.portable") << "";
    fs::create_directory(dir / "ZantorelData");
    fs::permissions(dir / "ZantorelData", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    fs::permissions(dir, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // What the check sees, one line each: whether a folder was taken, the fallback's
    // marker, folder and error, and its display text.
    const std::string seen = zantorel::test_users::as_unprivileged_user([&] {
        const PortableState state = detect_portable_dir(dir);
        if (state.dir) return std::string("a folder was taken: ") + state.dir->string();
        if (!state.fallback) return std::string("no fallback");
        return state.fallback->marker.string() + "\n" + state.fallback->folder.string() + "\n" +
               state.fallback->error + "\n" + state.fallback->display();
    });
    EXPECT_EQ(seen, (dir / "portable.txt").string() + "\n" + (dir / "ZantorelData").string() +
                        "\nPermission denied\nportable mode is off: " + (dir / "portable.txt").string() +
                        " was found, but " + (dir / "ZantorelData").string() +
                        " can't be written (Permission denied); settings are kept in the user folder instead");
}

TEST_F(PortableTest, ADataFolderThatCannotBeCreatedFallsBack) {
    std::ofstream(dir / "portable.txt") << "";
    std::ofstream(dir / "ZantorelData") << "a file in the way";
    const PortableState state = detect_portable_dir(dir);
    EXPECT_FALSE(state.dir);
    ASSERT_TRUE(state.fallback);
    EXPECT_FALSE(state.fallback->error.empty());
}

TEST(PortableProcess, TheProcessWideResultIsTheSameObjectForEveryThread) {
    const PortableState* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = &portable_state(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, seen[0]);
    // The test binary has no marker beside it.
    EXPECT_FALSE(portable_dir());
}

}  // namespace

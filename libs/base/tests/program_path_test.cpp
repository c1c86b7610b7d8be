#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "zantorel/base/program_path.hpp"

namespace fs = std::filesystem;
using namespace zantorel::base;

namespace {

TEST(ProgramPath, NamesThisTestProgramAndItsFolder) {
    const std::optional<fs::path> path = program_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "zt_base_tests");
    EXPECT_TRUE(fs::is_regular_file(*path));
    EXPECT_EQ(program_folder(), path->parent_path());
    EXPECT_EQ(program_path_of(::getpid()), path);
    EXPECT_FALSE(program_path_of(0));
    EXPECT_FALSE(program_path_of(-1));
}

// A program removed while it runs is still named by the path it was started from.
TEST(ProgramPath, ARemovedProgramKeepsItsName) {
    const fs::path dir =
        fs::temp_directory_path() / ("zt-program-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path copy = dir / "sleeper";
    fs::copy_file("/bin/sleep", copy);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(copy.c_str(), "sleeper", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::optional<fs::path> seen;
    for (int i = 0; i < 200 && seen != copy; ++i) {
        seen = program_path_of(child);
        if (seen != copy) ::usleep(10'000);
    }
    EXPECT_EQ(seen, copy);
    fs::remove(copy);
    EXPECT_EQ(program_path_of(child), copy) << "the system's note on a removed file is not part of the name";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    fs::remove_all(dir);
}

}  // namespace

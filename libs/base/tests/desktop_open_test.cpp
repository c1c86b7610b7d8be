#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "zantorel/base/desktop_open.hpp"

using namespace zantorel::base;
namespace fs = std::filesystem;

namespace {

// A stub xdg-open first on PATH that writes its argument count and its arguments,
// each ended by a NUL byte, to the file named by ZT_STUB_RECORD.
class DesktopOpenTest : public ::testing::Test {
protected:
    fs::path dir;
    std::string saved_path;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("zt-open-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(std::random_device{}()));
        fs::create_directories(dir / "bin");
        const fs::path stub = dir / "bin" / "xdg-open";
        std::ofstream(stub) << "#!/bin/sh\n"
                               "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } "
                               "> \"$ZT_STUB_RECORD.part\" && mv \"$ZT_STUB_RECORD.part\" \"$ZT_STUB_RECORD\"\n";
        fs::permissions(stub, fs::perms::owner_all);
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
        ::setenv("ZT_STUB_RECORD", (dir / "record").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", saved_path.c_str(), 1);
        ::unsetenv("ZT_STUB_RECORD");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // What the stub recorded, once it has run.
    std::optional<std::string> record() const {
        for (int i = 0; i < 1000 && !fs::exists(dir / "record"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "record", std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(DesktopOpenTest, TheTargetIsOneArgumentAndNoShellReadsIt) {
    const std::string target = "https://example.com/a b;touch \"$ZT_STUB_RECORD.pwned\"&x=`id`|$(id)'\n*";
    ASSERT_TRUE(open_with_desktop(target).has_value());
    const auto recorded = record();
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(*recorded, "1\n" + target + std::string(1, '\0'));
    EXPECT_FALSE(fs::exists(dir / "record.pwned"));
}

TEST_F(DesktopOpenTest, TargetsThatCouldBeMisreadAreRefused) {
    EXPECT_EQ(open_with_desktop("").error(), "there is nothing to open");
    EXPECT_EQ(open_with_desktop("--help").error(), "it begins with \u201C-\u201D and would be read as an option");
    EXPECT_EQ(open_with_desktop("-").error(), "it begins with \u201C-\u201D and would be read as an option");
    EXPECT_EQ(open_with_desktop(std::string_view("https://a\0b", 11)).error(), "it contains a null character");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(dir / "record"));
}

TEST_F(DesktopOpenTest, AMissingOpenerIsReported) {
    ::setenv("PATH", (dir / "empty").c_str(), 1);
    auto opened = open_with_desktop("https://example.com/");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "xdg-open couldn't be started: No such file or directory");
}

}  // namespace

namespace zantorel::base {
namespace {

TEST(RunProgram, HandsEachArgumentOverAsItIsAndReportsTheExitStatus) {
    // test(1) compares its arguments: a shell would have split or run them.
    EXPECT_EQ(run_program("test", {"a b;$(touch /tmp/zt-pwned)", "=", "a b;$(touch /tmp/zt-pwned)"}), true);
    EXPECT_FALSE(std::filesystem::exists("/tmp/zt-pwned"));
    EXPECT_EQ(run_program("test", {"a", "=", "b"}), false);
    EXPECT_EQ(run_program("true", {}), true);
    EXPECT_EQ(run_program("sh", {"-c", "echo noise; echo more >&2; exit 3"}), false);
    const auto missing = run_program("zt-no-such-program", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory");
    EXPECT_FALSE(run_program("true", {std::string("a\0b", 3)}).has_value());
}

}  // namespace
}  // namespace zantorel::base

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/regular_file_start.hpp"

using namespace zantorel::base;
namespace fs = std::filesystem;

namespace {

class RegularFileTest : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("zt-regular-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
};

using K = RegularFileError::Kind;

TEST_F(RegularFileTest, TheLimitItselfIsAllowedAndOneByteMoreIsNot) {
    const auto path = write("ten", "0123456789");
    auto exact = read_regular_file(path, 10);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(as_chars(*exact), "0123456789");
    EXPECT_EQ(read_regular_file(path, 9).error(), (RegularFileError{K::TooLarge, {}}));
}

TEST_F(RegularFileTest, TheLargestLimitReadsTheWholeFile) {
    auto read = read_regular_file(write("ten", "0123456789"), std::numeric_limits<std::uint64_t>::max());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 10u);
}

TEST_F(RegularFileTest, AFileLongerThanItsMetadataSaysIsStillHeldToTheLimit) {
    // Files of /proc report a size of 0 and then deliver their text.
    const fs::path status = "/proc/self/status";
    ASSERT_EQ(fs::file_size(status), 0u);
    EXPECT_EQ(read_regular_file(status, 16).error().kind, K::TooLarge);
    auto whole = read_regular_file(status, 1 << 20);
    ASSERT_TRUE(whole.has_value());
    EXPECT_NE(as_chars(*whole).find("Name:"), std::string_view::npos);
}

TEST_F(RegularFileTest, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(write("target", "x"), dir / "link");
    for (const fs::path& path : {dir / "pipe", dir / "folder", dir / "dangling", fs::path("/dev/zero")}) {
        auto read = read_regular_file(path, 100);
        ASSERT_FALSE(read.has_value()) << path;
        EXPECT_EQ(read.error().message(), "not a regular file") << path;
    }
    auto linked = read_regular_file(dir / "link", 100);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(as_chars(*linked), "x");
}

TEST_F(RegularFileTest, TheStartOfALongFileIsCutNotRefused) {
    const auto path = write("ten", "0123456789");
    const struct {
        std::uint64_t limit;
        const char* text;
    } rows[] = {{5, "01234"}, {10, "0123456789"}, {11, "0123456789"}, {0, ""}};
    for (const auto& row : rows) {
        auto read = read_regular_file_start(path, row.limit);
        ASSERT_TRUE(read) << row.limit;
        EXPECT_EQ(as_chars(*read), row.text);
    }
    auto status = read_regular_file_start("/proc/self/status", 16);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size(), 16u);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    for (const fs::path& path : {dir / "pipe", fs::path("/dev/zero"), dir}) {
        auto read = read_regular_file_start(path, 100);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().kind, K::NotRegularFile);
    }
}

TEST_F(RegularFileTest, MessagesNameTheFault) {
    EXPECT_EQ(read_regular_file(dir / "missing", 100).error(),
              (RegularFileError{K::Unreadable, "No such file or directory", ENOENT}));
    EXPECT_EQ(read_regular_file(dir / "missing", 100).error().message(), "No such file or directory");
    EXPECT_EQ((RegularFileError{K::TooLarge, {}}).message(), "the file is too large to open");
}

}  // namespace

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"

using namespace zantorel::base;

TEST(SharedBytes, WindowsShareTheBufferAndBadWindowsReadEmpty) {
    SharedBytes a = SharedBytes::copy_of(std::string_view("hello world"));
    SharedBytes b = a;
    EXPECT_TRUE(a.same_buffer(b));
    EXPECT_EQ(as_chars(a.window(6, 11)), "world");
    EXPECT_TRUE(a.window(7, 6).empty());
    EXPECT_TRUE(a.window(0, 12).empty());
    EXPECT_EQ(a.window(11, 11).size(), 0u);
    EXPECT_FALSE(SharedBytes().same_buffer(SharedBytes()));
}

TEST(Util, SaturatingArithmetic) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(saturating_add(max - 1, 5), max);
    EXPECT_EQ(saturating_add(2, 3), 5u);
    EXPECT_EQ(saturating_mul(max / 2, 3), max);
    EXPECT_EQ(saturating_mul(0, max), 0u);
}

TEST(Util, AtomicWriteThenRead) {
    auto dir = std::filesystem::temp_directory_path() / ("zt_base_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "f.bin";
    ASSERT_TRUE(write_file_atomic(path, as_bytes("abc")).has_value());
    auto back = read_file(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(to_string(*back), "abc");
    EXPECT_FALSE(read_file(dir / "missing").has_value());
    EXPECT_FALSE(read_file(dir).has_value());  // a folder is refused, not sized as a huge file
    EXPECT_FALSE(write_file_atomic(dir / "no" / "such" / "dir", as_bytes("x")).has_value());
    std::filesystem::remove_all(dir);
}

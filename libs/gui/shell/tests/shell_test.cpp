#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "zantorel/gui/shell/shell.hpp"
#include "zantorel/gui/shell/storage.hpp"

namespace zantorel::gui::shell {
namespace {

std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("zt_shell_" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned mode_of(const std::filesystem::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(Storage, RoundTripPrivatelyAndOnlyOnChange) {
    const auto dir = fresh_dir("round") / "zantorel";
    const auto file = dir / "app.json";
    {
        Storage s = Storage::open(file);
        EXPECT_TRUE(s.empty());
        ASSERT_TRUE(s.flush());
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
        s.set_string("zantorel", "{\"theme\":\"Dark\"}");
        s.set_string("unicode", "caf\xc3\xa9");
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(dir), 0700u);
    const auto written = std::filesystem::last_write_time(file);
    Storage again = Storage::open(file);
    EXPECT_EQ(again.get_string("zantorel"), "{\"theme\":\"Dark\"}");
    EXPECT_EQ(again.get_string("unicode"), "caf\xc3\xa9");
    again.set_string("zantorel", "{\"theme\":\"Dark\"}");
    EXPECT_FALSE(again.dirty()) << "storing the same text is no change";
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "no temporary file left";
}

TEST(Storage, AnUnreadableFileIsKeptAsideNotOverwritten) {
    const auto dir = fresh_dir("aside");
    std::filesystem::create_directories(dir);
    const auto file = dir / "app.json";
    for (int round = 1; round <= 2; ++round) {
        std::ofstream(file) << "{\"zantorel\": 5";  // cut short
        Storage s = Storage::open(file);
        ASSERT_TRUE(s.notice());
        EXPECT_TRUE(s.empty());
        s.set_string("zantorel", "{}");
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(read_text(dir / "app.json.unreadable"), "{\"zantorel\": 5");
    EXPECT_EQ(read_text(dir / "app.json.unreadable-2"), "{\"zantorel\": 5");
    EXPECT_EQ(Storage::open(file).get_string("zantorel"), "{}");

    std::ofstream(file) << "[\"not an object\"]";
    EXPECT_TRUE(Storage::open(file).notice());
}

TEST(Storage, AFileThatCantBeMovedAsideIsNeverWritten) {
    const auto dir = fresh_dir("no_room");
    std::filesystem::create_directories(dir);
    const auto file = dir / "app.json";
    std::ofstream(file) << "garbage";
    // Every name it could be kept under is taken.
    std::ofstream(dir / "app.json.unreadable") << "";
    for (int n = 2; n <= 100; ++n) std::ofstream(dir / ("app.json.unreadable-" + std::to_string(n))) << "";
    Storage s = Storage::open(file);
    ASSERT_TRUE(s.notice());
    s.set_string("zantorel", "{}");
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(read_text(file), "garbage");
}

TEST(Renderer, CpuRenderersAreKnownByName) {
    EXPECT_EQ(device_type_of_renderer("llvmpipe (LLVM 15.0.6, 256 bits)"), DeviceType::Cpu);
    EXPECT_EQ(device_type_of_renderer("softpipe"), DeviceType::Cpu);
    EXPECT_EQ(device_type_of_renderer("Mesa X11 swrast"), DeviceType::Cpu);
    EXPECT_EQ(device_type_of_renderer("Mesa Intel(R) UHD Graphics 620"), DeviceType::Other);
    EXPECT_EQ((ShellError{ShellError::Kind::GpuRenderer, "x"}.debug_text()), "GpuRenderer(\"x\")");
}

}  // namespace
}  // namespace zantorel::gui::shell

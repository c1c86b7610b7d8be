// Pictures handed to the clipboard tool: the tool chosen for the session, the PNG it is
// fed, and the failures reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "zantorel/gui/clipboard/image_clipboard.hpp"

namespace zantorel::gui::clipboard {
namespace {

TEST(ImageClipboard, ToolForTheSession) {
    EXPECT_EQ(image_tool_for("wayland-0", ":1")->argv.front(), "wl-copy");
    EXPECT_EQ(image_tool_for(nullptr, ":1")->argv,
              (std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "image/png", "-i"}));
    EXPECT_EQ(image_tool_for("", ":1")->argv.front(), "xclip");
    EXPECT_FALSE(image_tool_for("", ""));
    EXPECT_FALSE(image_tool_for(nullptr, nullptr));
}

TEST(ImageClipboard, FeedsThePngAndReportsFailures) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("zt-clipboard-" + std::to_string(::getpid()) + ".png");
    const ImageTool keep{{"sh", "-c", "cat > '" + out.string() + "'"}};
    const std::vector<std::uint8_t> pixels(3 * 2 * 4, 200);
    ASSERT_TRUE(copy_image_with(keep, 3, 2, pixels));
    std::ifstream in(out, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(out);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    const auto failed = copy_image_with({{"sh", "-c", "cat > /dev/null; exit 3"}}, 3, 2, pixels);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "sh failed with status 3");
    const auto missing = copy_image_with({{"zt-no-such-clipboard-tool"}}, 3, 2, pixels);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "the clipboard can't take images here");
}

}  // namespace
}  // namespace zantorel::gui::clipboard

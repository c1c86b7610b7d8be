// Pictures read from the clipboard tool: the tool chosen for the session, the kinds the
// clipboard offers, the PNG decoded, and the tool's failures and limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "zantorel/gui/clipboard/image_paste.hpp"
#include "zantorel/gui/control/screenshots.hpp"

namespace zantorel::gui::clipboard {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> shell(const std::string& script) { return {"sh", "-c", script}; }

struct ImagePasteTest : testing::Test {
    fs::path png = fs::temp_directory_path() / ("zt-paste-" + std::to_string(::getpid()) + ".png");
    std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    void SetUp() override {
        auto bytes = control::encode_png_rgba(3, 2, pixels);
        ASSERT_TRUE(bytes);
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                   static_cast<std::streamsize>(bytes->size()));
    }
    void TearDown() override { fs::remove(png); }
    PasteTool offering(const std::string& types) {
        return {shell("printf '" + types + "'"), shell("cat '" + png.string() + "'")};
    }
};

TEST_F(ImagePasteTest, ToolForTheSession) {
    EXPECT_EQ(paste_tool_for("wayland-0", ":1")->read_png,
              (std::vector<std::string>{"wl-paste", "--no-newline", "--type", "image/png"}));
    EXPECT_EQ(paste_tool_for(nullptr, ":1")->list_types,
              (std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}));
    EXPECT_EQ(paste_tool_for("", ":1")->read_png.back(), "-o");
    EXPECT_FALSE(paste_tool_for("", ""));
    EXPECT_FALSE(paste_tool_for(nullptr, nullptr));
}

TEST_F(ImagePasteTest, TheOfferedPngComesBackAsItsPixels) {
    for (const std::string types : {"TARGETS\\nimage/png\\nUTF8_STRING\\n", "text/plain\\r\\nimage/png"}) {
        auto pasted = paste_image_with(offering(types));
        ASSERT_TRUE(pasted) << pasted.error();
        ASSERT_TRUE(*pasted) << types;
        EXPECT_EQ((*pasted)->width, 3u);
        EXPECT_EQ((*pasted)->height, 2u);
        EXPECT_EQ((*pasted)->rgba, pixels);
    }
}

TEST_F(ImagePasteTest, NoPictureOnTheClipboardIsNone) {
    struct Case {
        PasteTool tool;
        const char* why;
    } cases[] = {
        {offering("UTF8_STRING\\ntext/plain\\nimage/png-x\\n"), "only text is offered"},
        {{shell("echo 'Error: target TARGETS not available' >&2; exit 1"), shell("exit 9")}, "the clipboard has no owner"},
        {{shell("echo image/png"), shell("exit 1")}, "the picture went away"},
        {{shell("echo image/png"), shell("true")}, "nothing was handed over"},
    };
    for (const Case& c : cases) {
        auto pasted = paste_image_with(c.tool);
        ASSERT_TRUE(pasted) << c.why << ": " << pasted.error();
        EXPECT_FALSE(*pasted) << c.why;
    }
}

TEST_F(ImagePasteTest, FailuresAndLimitsAreMessages) {
    struct Case {
        PasteTool tool;
        PasteLimits limits;
        std::string message;
    } cases[] = {
        {{{"zt-no-such-paste-tool"}, {"zt-no-such-paste-tool"}}, {}, "the clipboard's pictures can't be read here"},
        {{}, {}, "the clipboard's pictures can't be read here"},
        {{shell("exec sleep 30"), shell("true")}, {.timeout = std::chrono::milliseconds(100)}, "sh did not answer in time"},
        {offering("image/png"), {.max_file_bytes = 20}, "the clipboard's picture is too large"},
        {offering("image/png"), {.max_pixels = 5}, "the clipboard's picture is too large"},
        {{shell("echo image/png"), shell("printf 'not a png at all'")}, {}, ""},
    };
    for (const Case& c : cases) {
        auto pasted = paste_image_with(c.tool, c.limits);
        ASSERT_FALSE(pasted) << c.message;
        if (c.message.empty())
            EXPECT_TRUE(pasted.error().starts_with("the clipboard's picture can't be read: ")) << pasted.error();
        else
            EXPECT_EQ(pasted.error(), c.message);
    }
}

}  // namespace
}  // namespace zantorel::gui::clipboard

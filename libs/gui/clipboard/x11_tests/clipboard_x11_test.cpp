// A copied page image on a real X clipboard: the file written into the clipboard folder,
// its URI list handed to xclip, and read back as text/uri-list. A program of its own,
// which the clipboard's check runs under a private Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zantorel/gui/clipboard/clipboard_files.hpp"
#include "zantorel/gui/clipboard/image_clipboard.hpp"
#include "zantorel/gui/clipboard/image_paste.hpp"

namespace zantorel::gui::clipboard {
namespace {

namespace fs = std::filesystem;

bool under_x_with_xclip() {
    const char* display = std::getenv("DISPLAY");
    return display && *display && !std::getenv("WAYLAND_DISPLAY") && std::system("command -v xclip >/dev/null") == 0;
}

// What xclip pastes as the target, through a file beside the copied one. The copying xclip
// takes the selection in the background after it has read its input, so a paste right after
// the copy is tried again for up to three seconds.
std::string pasted(const fs::path& folder, const std::string& target) {
    const fs::path out = folder.parent_path() / "pasted.txt";
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (attempt > 0) ::usleep(100'000);
        if (std::system(("xclip -o -selection clipboard -t " + target + " > '" + out.string() + "' 2>/dev/null").c_str()) != 0)
            continue;
        std::ifstream in(out, std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(in), {});
        if (!text.empty()) return text;
    }
    return {};
}

TEST(ClipboardUnderX, TheCopiedFileIsPastedAsItsUri) {
    ASSERT_TRUE(under_x_with_xclip()) << "runs under an X server (scripts/with-xvfb) with xclip installed";
    const fs::path folder = fs::temp_directory_path() / ("zt-clipx-" + std::to_string(::getpid())) / "Clipboard";
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto written = write_clipboard_file(folder, clipboard_file_stem("Q3: report?") + " p3 img2.png", png);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->filename(), "Q3_ report_ p3 img2.png");
    std::string uri = "file://";
    for (char c : written->string()) uri += c == ' ' ? std::string("%20") : std::string(1, c);
    ASSERT_TRUE(copy_file_list(uri + "\r\n"));
    EXPECT_EQ(pasted(folder, "text/uri-list"), uri + "\r\n");
    EXPECT_NE(pasted(folder, "TARGETS").find("text/uri-list"), std::string::npos);
    fs::remove_all(folder.parent_path());
}

// Pixels put on the clipboard come back as the same PNG picture, which ImageMagick reads.
TEST(ClipboardUnderX, PixelsArePastedAsAPngPicture) {
    ASSERT_TRUE(under_x_with_xclip()) << "runs under an X server (scripts/with-xvfb) with xclip installed";
    const std::vector<std::uint8_t> pixels{255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 255, 9, 9, 9, 0};
    ASSERT_TRUE(copy_image(2, 2, pixels));
    const fs::path folder = fs::temp_directory_path() / ("zt-clipx-png-" + std::to_string(::getpid())) / "x";
    fs::create_directories(folder);
    const std::string png = pasted(folder, "image/png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto back = decode_png_rgba(std::vector<std::uint8_t>(png.begin(), png.end()), 16);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 2u);
    EXPECT_EQ(back->rgba, pixels);
    // ImageMagick reads the pasted bytes as the picture that was copied.
    ASSERT_EQ(std::system("command -v identify >/dev/null"), 0) << "identify is missing (scripts/install-deps installs it)";
    const fs::path file = folder / "pasted.png";
    std::system(("xclip -o -selection clipboard -t image/png > '" + file.string() + "'").c_str());
    EXPECT_EQ(std::system(("identify '" + file.string() + "' | grep -q 'PNG 2x2'").c_str()), 0);
    fs::remove_all(folder.parent_path());
}

}  // namespace
}  // namespace zantorel::gui::clipboard

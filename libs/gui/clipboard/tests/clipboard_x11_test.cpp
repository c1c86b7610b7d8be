// A copied page image on a real X clipboard: the file written into the clipboard folder,
// its URI list handed to xclip, and read back as text/uri-list. Runs where a display is
// set (the clipboard's own check runs it under a private Xvfb).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zantorel/gui/clipboard/clipboard_files.hpp"

namespace zantorel::gui::clipboard {
namespace {

namespace fs = std::filesystem;

// What xclip pastes as the target, through a file beside the copied one.
std::string pasted(const fs::path& folder, const std::string& target) {
    const fs::path out = folder.parent_path() / "pasted.txt";
    if (std::system(("xclip -o -selection clipboard -t " + target + " > '" + out.string() + "'").c_str()) != 0) return {};
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ClipboardUnderX, TheCopiedFileIsPastedAsItsUri) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || std::getenv("WAYLAND_DISPLAY") || std::system("command -v xclip >/dev/null") != 0)
        GTEST_SKIP() << "no X display or no xclip";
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

}  // namespace
}  // namespace zantorel::gui::clipboard

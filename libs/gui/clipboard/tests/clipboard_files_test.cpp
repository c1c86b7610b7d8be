// Page images copied as files: the folder chosen, the file names, the deletion of the
// earlier files, the refusals, and the URI list handed to the clipboard tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "zantorel/gui/clipboard/clipboard_files.hpp"

namespace zantorel::gui::clipboard {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("zt-clipfiles-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(ClipboardFiles, FolderByMode) {
    EXPECT_EQ(clipboard_folder_in(fs::path("/p"), {"/l", "/x", "/h"}), fs::path("/p/Clipboard"));
    EXPECT_EQ(clipboard_folder_in(std::nullopt, {"/l", "/x", "/h"}), fs::path("/l/Zantorel/Clipboard"));
    EXPECT_EQ(clipboard_folder_in(std::nullopt, {"rel", "/x", "/h"}), fs::path("/x/zantorel/Clipboard"));
    EXPECT_EQ(clipboard_folder_in(std::nullopt, {"", "rel", "/h"}), fs::path("/h/.cache/zantorel/Clipboard"));
    EXPECT_EQ(clipboard_folder_in(std::nullopt, {nullptr, nullptr, nullptr}), std::nullopt);
}

TEST(ClipboardFiles, StemsAndNames) {
    EXPECT_EQ(clipboard_file_stem("Q3: report?"), "Q3_ report_");
    EXPECT_EQ(clipboard_file_stem("..."), "Zantorel");
    EXPECT_EQ(clipboard_file_stem("  .a.  "), "a");
    EXPECT_EQ(clipboard_file_stem("tab\there\xC2\x85"), "tab_here_");
    EXPECT_EQ(clipboard_file_stem(std::string(200, 'r')).size(), 80u);
    EXPECT_EQ(clipboard_file_stem(std::string(100, 'x') + "\xC3\xA9").size(), 80u);
    const std::string accented = clipboard_file_stem(std::string(79, 'x') + "\xC3\xA9yy");
    EXPECT_EQ(accented, std::string(79, 'x') + "\xC3\xA9");  // 80 characters, not bytes

    for (std::string_view good : {"Report p3 img2.png", "Other p2 img5.jpg", "a p1 img1.jpg", "x p 1 p1 img1.png"})
        EXPECT_TRUE(is_clipboard_file_name(good)) << good;
    for (std::string_view bad : {"notes.txt", "Report p1 img1.jpeg", "Report p img1.png", "Report p1 img.png",
                                 " p1 img1.png", "Report p1 img1.PNG", "Report p1img1.png", "png"})
        EXPECT_FALSE(is_clipboard_file_name(bad)) << bad;
}

TEST(ClipboardFiles, WritingDeletesOnlyEarlierClipboardFiles) {
    TempFolder t;
    const fs::path folder = t.path / "Clipboard";
    fs::create_directories(folder / "x p1 img1.png");
    for (const char* name : {"Report p1 img1.jpg", "Other p2 img5.png", "notes.txt", "Report p1 img1.jpeg",
                             "Report p img1.png"})
        touch(folder / name);
    touch(t.path / "outside p1 img1.png");
    fs::create_symlink(t.path / "outside p1 img1.png", folder / "link p1 img1.png");
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    auto written = write_clipboard_file(folder, "Report p3 img2.png", bytes);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, folder / "Report p3 img2.png");
    EXPECT_EQ(fs::file_size(*written), 3u);
    EXPECT_FALSE(fs::exists(folder / "Report p1 img1.jpg"));
    EXPECT_FALSE(fs::exists(folder / "Other p2 img5.png"));
    for (const char* kept : {"notes.txt", "Report p1 img1.jpeg", "Report p img1.png", "x p1 img1.png"})
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(folder / "link p1 img1.png"));
    EXPECT_TRUE(fs::exists(t.path / "outside p1 img1.png"));

    // A new folder is made with its parents, readable by its owner only.
    const fs::path fresh = t.path / "a" / "b" / "Clipboard";
    ASSERT_TRUE(write_clipboard_file(fresh, "R p1 img1.jpg", bytes));
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(ClipboardFiles, Refusals) {
    TempFolder t;
    const std::vector<std::uint8_t> bytes{1};
    EXPECT_EQ(write_clipboard_file(t.path, "a\\b p1 img1.png", bytes).error(), "the file name is not valid");
    EXPECT_EQ(write_clipboard_file(t.path, "a/b p1 img1.png", bytes).error(), "the file name is not valid");
    EXPECT_EQ(write_clipboard_file(t.path, "Report p1 img1.PNG", bytes).error(), "the file name is not valid");
    const fs::path file = t.path / "Clipboard";
    touch(file);
    EXPECT_EQ(write_clipboard_file(file, "R p1 img1.png", bytes).error(), file.string() + " is not a folder");
    const fs::path real = t.path / "real";
    fs::create_directories(real);
    const fs::path link = t.path / "linked";
    fs::create_symlink(real, link);
    EXPECT_EQ(write_clipboard_file(link, "R p1 img1.png", bytes).error(), link.string() + " is not a folder");
    EXPECT_TRUE(fs::is_empty(real));
}

TEST(ClipboardFiles, FileListToolForTheSession) {
    EXPECT_EQ(file_list_tool_for("wayland-0", ":1")->front(), "wl-copy");
    EXPECT_EQ(*file_list_tool_for(nullptr, ":1"),
              (std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i"}));
    EXPECT_FALSE(file_list_tool_for("", ""));
}

}  // namespace
}  // namespace zantorel::gui::clipboard

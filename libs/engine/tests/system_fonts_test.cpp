#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine_fixture.hpp"
#include "zantorel/engine/system_fonts.hpp"

namespace zantorel::engine {
namespace {

namespace fs = std::filesystem;

const fs::path kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

void sparse_file(const fs::path& path, std::uintmax_t size) {
    std::ofstream(path, std::ios::binary).put('\0');
    fs::resize_file(path, size);
}

// Names of the listed fonts relative to the tree, in list order.
std::vector<std::string> listed(const std::vector<SystemFont>& fonts, const fs::path& root) {
    std::vector<std::string> out;
    for (const SystemFont& f : fonts) out.push_back(f.path.lexically_relative(root).string() + " " + f.face.family);
    return out;
}

TEST(SystemFontsTest, TheWalkKeepsAdmittedFontsOnceWithinItsBounds) {
    if (!fs::exists(kSans) || !fs::exists(kSerif)) GTEST_SKIP() << "DejaVu fonts missing";
    testing::TempDir dir;
    const fs::path root = dir.file("fonts");
    fs::create_directories(root / "a" / "b" / "c" / "d");
    fs::copy_file(kSans, root / "FONT.TTF");
    fs::copy_file(kSans, root / "font.ttc");
    fs::copy_file(kSans, root / "font.woff");
    fs::copy_file(kSerif, root / "a" / "serif.otf");
    fs::copy_file(kSans, root / "a" / "b" / "sans.ttf");
    fs::copy_file(kSans, root / "a" / "b" / "c" / "deep.ttf");         // depth 4: looked at
    fs::copy_file(kSans, root / "a" / "b" / "c" / "d" / "deeper.ttf");  // depth 5: not
    std::ofstream(root / "broken.ttf") << "not a font";
    sparse_file(root / "huge.ttf", 20u << 20);
    fs::create_symlink(root / "a" / "serif.otf", root / "link-to-serif.ttf");  // the same file again
    fs::create_symlink(root, root / "a" / "loop");                              // a folder link: not followed
    const auto fonts = scan_font_folders({root});
    // The link is reached before folder a (the walk takes the last name first), so the
    // serif file is listed once, under the link's path.
    EXPECT_EQ(listed(fonts, root), (std::vector<std::string>{"FONT.TTF DejaVu Sans", "a/b/c/deep.ttf DejaVu Sans",
                                                             "a/b/sans.ttf DejaVu Sans",
                                                             "link-to-serif.ttf DejaVu Serif"}));
}

TEST(SystemFontsTest, TheByteBudgetEndsTheWalk) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    testing::TempDir dir;
    const fs::path root = dir.file("fonts");
    fs::create_directories(root);
    // Taken from the end of the name-ordered listing: the four 16 MiB files come first.
    fs::copy_file(kSans, root / "a.ttf");
    for (int i = 1; i <= 4; ++i) sparse_file(root / ("z" + std::to_string(i) + ".ttf"), 16u << 20);
    EXPECT_TRUE(scan_font_folders({root}).empty());
    fs::remove(root / "z4.ttf");
    EXPECT_EQ(scan_font_folders({root}).size(), 1u);
}

TEST(SystemFontsTest, FoldersFollowTheEnvironment) {
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto windir = keep("WINDIR"), local = keep("LOCALAPPDATA"), xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    ::setenv("WINDIR", "/w", 1);
    ::setenv("LOCALAPPDATA", "/l", 1);
    ::setenv("XDG_DATA_HOME", "/x", 1);
    ::setenv("HOME", "/h", 1);
    EXPECT_EQ(system_font_folders(),
              (std::vector<fs::path>{"/w/Fonts", "/l/Microsoft/Windows/Fonts", "/usr/share/fonts", "/usr/local/share/fonts",
                                     "/x/fonts", "/h/.fonts"}));
    ::unsetenv("WINDIR");
    ::unsetenv("LOCALAPPDATA");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(system_font_folders(), (std::vector<fs::path>{"/usr/share/fonts", "/usr/local/share/fonts",
                                                            "/h/.local/share/fonts", "/h/.fonts"}));
    const auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) ::setenv(name, v->c_str(), 1);
        else ::unsetenv(name);
    };
    restore("WINDIR", windir);
    restore("LOCALAPPDATA", local);
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
}  // namespace zantorel::engine

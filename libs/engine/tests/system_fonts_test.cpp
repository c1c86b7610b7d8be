#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

// A copy of a font whose embedding permissions refuse it, padded with zeros to `size`
// bytes: a font to fontconfig that the admission turns away after reading it.
void refused_font(const fs::path& from, const fs::path& path, std::uintmax_t size) {
    fs::copy_file(from, path);
    std::fstream font(path, std::ios::binary | std::ios::in | std::ios::out);
    const auto be = [&](std::streamoff at, int bytes) {
        font.seekg(at);
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(font.get());
        return v;
    };
    const std::uint32_t tables = be(4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::streamoff record = 12 + 16 * static_cast<std::streamoff>(i);
        if (be(record, 4) != 0x4F532F32) continue;  // "OS/2"
        font.seekp(static_cast<std::streamoff>(be(record + 8, 4)) + 8);
        font.put('\0').put('\x02');  // fsType: restricted licence embedding
    }
    font.close();
    fs::resize_file(path, size);
}

// Fontconfig set up for the fonts below `root` alone, with its caches in `cache`, for as
// long as the value lives.
class FontconfigFor {
public:
    FontconfigFor(const fs::path& root, const fs::path& cache) : file_(cache / "fonts.conf") {
        fs::create_directories(cache);
        std::ofstream(file_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                             << "<fontconfig><dir>" << root.string() << "</dir><cachedir>" << cache.string()
                             << "</cachedir></fontconfig>\n";
        if (const char* v = std::getenv("FONTCONFIG_FILE")) kept_ = v;
        ::setenv("FONTCONFIG_FILE", file_.c_str(), 1);
    }
    ~FontconfigFor() {
        if (kept_) ::setenv("FONTCONFIG_FILE", kept_->c_str(), 1);
        else ::unsetenv("FONTCONFIG_FILE");
    }
    FontconfigFor(const FontconfigFor&) = delete;
    FontconfigFor& operator=(const FontconfigFor&) = delete;

private:
    fs::path file_;
    std::optional<std::string> kept_;
};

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
    const FontconfigFor fontconfig(root, dir.file("cache"));
    const auto fonts = scan_font_folders({root});
    // The link is reached before folder a (the walk takes the last name first), so the
    // serif file is listed once, under the link's path.
    EXPECT_EQ(listed(fonts, root), (std::vector<std::string>{"FONT.TTF DejaVu Sans", "a/b/c/deep.ttf DejaVu Sans",
                                                             "a/b/sans.ttf DejaVu Sans",
                                                             "link-to-serif.ttf DejaVu Serif"}));
    // Fonts in a folder fontconfig is not set up for are not found.
    const fs::path elsewhere = dir.file("elsewhere");
    fs::create_directories(elsewhere);
    fs::copy_file(kSans, elsewhere / "sans.ttf");
    EXPECT_TRUE(scan_font_folders({elsewhere}).empty());
}

TEST(SystemFontsTest, TheByteBudgetEndsTheWalk) {
    if (!fs::exists(kSans)) GTEST_SKIP() << "DejaVu fonts missing";
    testing::TempDir dir;
    const fs::path root = dir.file("fonts");
    fs::create_directories(root);
    // Taken from the end of the name-ordered listing: the four 16 MiB files come first.
    fs::copy_file(kSans, root / "a.ttf");
    for (int i = 1; i <= 4; ++i) refused_font(kSans, root / ("z" + std::to_string(i) + ".ttf"), 16u << 20);
    const FontconfigFor fontconfig(root, dir.file("cache"));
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

#include "zantorel/engine/system_fonts.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "zantorel/base/text.hpp"
#include "zantorel/fonts/system_fonts.hpp"

namespace zantorel::engine {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return fs::path(value);
}

bool font_extension(const fs::path& path) {
    const std::string ext = base::ascii_lower(path.extension().string());
    return ext == ".ttf" || ext == ".otf";
}

std::optional<base::ByteVec> read_whole(const fs::path& path, std::uint64_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    base::ByteVec bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    if (static_cast<std::uint64_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

bool is_link(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Where a font file lies below a starting folder: the folders between them, none of
// them a link, and within the depth a walk from the folder would reach.
bool reachable_below(const fs::path& folder, const fs::path& file) {
    const fs::path relative = file.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") return false;
    std::uint32_t components = 0;
    fs::path between = folder;
    for (const fs::path& part : relative) {
        if (++components > kMaxFontFolderDepth + 1) return false;
        between /= part;
        if (between != file && is_link(between)) return false;
    }
    return true;
}

// The font files fontconfig lists below one starting folder, in the order a depth
// first walk taking the last name first meets them.
std::vector<fs::path> files_below(const fs::path& folder, const std::vector<fonts::SystemFace>& installed) {
    std::vector<fs::path> out;
    if (is_link(folder)) return out;
    for (const fonts::SystemFace& face : installed)
        if (reachable_below(folder, face.path) && (out.empty() || out.back() != face.path)) out.push_back(face.path);
    std::sort(out.begin(), out.end(), std::greater<>());
    return out;
}

// Reads and admits the candidate files within the bounds of one discovery run.
class FontIntake {
public:
    std::vector<SystemFont> run(const std::vector<fs::path>& folders) {
        const std::vector<fonts::SystemFace> installed = fonts::installed_faces();
        const std::size_t count = std::min(folders.size(), kMaxFontFolders);
        for (std::size_t i = count; i-- > 0;) {
            for (const fs::path& file : files_below(fs::path(folders[i]).lexically_normal(), installed)) {
                if (looked_ >= kMaxFontEntries || budget_ == 0) return std::move(found_);
                ++looked_;
                visit(file);
            }
        }
        return std::move(found_);
    }

private:
    void visit(const fs::path& path) {
        struct stat info {};
        // A link counts as the regular file it leads to.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
        if (!seen_paths_.insert(path.lexically_normal().string()).second) return;
        take_file(path, info);
    }

    void take_file(const fs::path& path, const struct stat& info) {
        const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
        if (!font_extension(path) || size > fonts::kMaxFontFileSize || size > budget_) return;
        if (!seen_files_.emplace(info.st_dev, info.st_ino).second) return;
        auto bytes = read_whole(path, size);
        if (!bytes) return;
        budget_ -= size;
        const base::ByteView view(*bytes);
        if (!fonts::admit_user_font(view)) return;
        auto names = fonts::load_embeddable_font(view);
        if (!names) return;
        found_.push_back(SystemFont{path, std::move(*names)});
    }

    std::set<std::string> seen_paths_;
    std::set<std::pair<dev_t, ino_t>> seen_files_;
    std::size_t looked_ = 0;
    std::uint64_t budget_ = kMaxFontBytesTotal;
    std::vector<SystemFont> found_;
};

}  // namespace

std::vector<fs::path> system_font_folders() {
    std::vector<fs::path> out;
    if (auto windir = env_path("WINDIR")) out.push_back(*windir / "Fonts");
    if (auto local = env_path("LOCALAPPDATA")) out.push_back(*local / "Microsoft" / "Windows" / "Fonts");
    out.emplace_back("/usr/share/fonts");
    out.emplace_back("/usr/local/share/fonts");
    const auto home = env_path("HOME");
    if (auto data = env_path("XDG_DATA_HOME")) out.push_back(*data / "fonts");
    else if (home) out.push_back(*home / ".local" / "share" / "fonts");
    if (home) out.push_back(*home / ".fonts");
    return out;
}

std::vector<SystemFont> scan_font_folders(const std::vector<fs::path>& folders) {
    std::vector<SystemFont> fonts = FontIntake().run(folders);
    std::stable_sort(fonts.begin(), fonts.end(), [](const SystemFont& a, const SystemFont& b) {
        if (a.face.family != b.face.family) return a.face.family < b.face.family;
        return a.path < b.path;
    });
    return fonts;
}

}  // namespace zantorel::engine

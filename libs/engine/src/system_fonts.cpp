#include "zantorel/engine/system_fonts.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "zantorel/base/text.hpp"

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

// Entries of a folder in name order, so that a walk is the same every time.
std::vector<fs::path> folder_entries(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

class FontWalk {
public:
    explicit FontWalk(const std::vector<fs::path>& folders) {
        for (std::size_t i = 0; i < folders.size() && i < kMaxFontFolders; ++i) stack_.emplace_back(folders[i], 0);
    }

    std::vector<SystemFont> run() {
        while (!stack_.empty() && looked_ < kMaxFontEntries && budget_ > 0) {
            auto [path, depth] = std::move(stack_.back());
            stack_.pop_back();
            ++looked_;
            visit(path, depth);
        }
        return std::move(found_);
    }

private:
    void visit(const fs::path& path, std::uint32_t depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) return;
        if (S_ISLNK(info.st_mode)) {
            // A link counts as the regular file it leads to; a link to a folder is
            // never followed.
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
        }
        if (!seen_paths_.insert(path.lexically_normal().string()).second) return;
        if (S_ISDIR(info.st_mode)) {
            if (depth <= kMaxFontFolderDepth) push_entries(path, depth + 1);
            return;
        }
        if (S_ISREG(info.st_mode)) take_file(path, info);
    }

    void push_entries(const fs::path& folder, std::uint32_t depth) {
        for (fs::path& entry : folder_entries(folder)) {
            if (looked_ + stack_.size() >= kMaxFontEntries) break;
            stack_.emplace_back(std::move(entry), depth);
        }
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

    std::vector<std::pair<fs::path, std::uint32_t>> stack_;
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
    std::vector<SystemFont> fonts = FontWalk(folders).run();
    std::stable_sort(fonts.begin(), fonts.end(), [](const SystemFont& a, const SystemFont& b) {
        if (a.face.family != b.face.family) return a.face.family < b.face.family;
        return a.path < b.path;
    });
    return fonts;
}

}  // namespace zantorel::engine

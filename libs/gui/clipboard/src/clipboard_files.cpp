#include "zantorel/gui/clipboard/clipboard_files.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zantorel/gui/clipboard/image_clipboard.hpp"
#include "zantorel/gui/open/file_names.hpp"
#include "write_all.hpp"

namespace zantorel::gui::clipboard {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kStemChars = 80;  // characters of the document's name read

bool absolute_value(const char* value) { return value && *value && fs::path(value).is_absolute(); }

std::string_view trim(std::string_view s, std::string_view chars) {
    const auto first = s.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(chars) - first + 1);
}

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string system_text(int error) { return std::strerror(error); }


// The folder made when missing (its own mode 0700), then checked without following links.
std::expected<void, std::string> ready_folder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec))) {
        if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), ec);
        if (ec) return std::unexpected(ec.message());
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(system_text(errno));
    }
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (ec) return std::unexpected(ec.message());
    if (status.type() != fs::file_type::directory) return std::unexpected(folder.string() + " is not a folder");
    return {};
}

// Earlier clipboard files go; folders, links and other files stay. Failures are ignored.
void delete_earlier_files(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_clipboard_file_name(name)) continue;
        std::error_code type_error;
        const fs::file_type type = it->symlink_status(type_error).type();
        if (type_error || type == fs::file_type::directory || type == fs::file_type::symlink) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace

std::optional<fs::path> clipboard_folder_in(const std::optional<fs::path>& portable_dir, const FolderEnvironment& env) {
    if (portable_dir) return *portable_dir / "Clipboard";
    if (absolute_value(env.local_app_data)) return fs::path(env.local_app_data) / "Zantorel" / "Clipboard";
    if (absolute_value(env.xdg_cache_home)) return fs::path(env.xdg_cache_home) / "zantorel" / "Clipboard";
    if (absolute_value(env.home)) return fs::path(env.home) / ".cache" / "zantorel" / "Clipboard";
    return std::nullopt;
}

std::optional<fs::path> clipboard_folder(const std::optional<fs::path>& portable_dir) {
    return clipboard_folder_in(portable_dir,
                               {std::getenv("LOCALAPPDATA"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME")});
}

std::string clipboard_file_stem(std::string_view name) {
    const std::string stem = open::windows_file_name(name, kStemChars);
    const std::string_view trimmed = trim(trim(stem, " \t\n\v\f\r"), ".");
    return trimmed.empty() ? std::string("Zantorel") : std::string(trimmed);
}

bool is_clipboard_file_name(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension != "jpg" && extension != "png") return false;
    const std::string_view base = name.substr(0, dot);
    const auto img = base.rfind(" img");
    if (img == std::string_view::npos || !all_digits(base.substr(img + 4))) return false;
    const std::string_view before = base.substr(0, img);
    const auto p = before.rfind(" p");
    return p != std::string_view::npos && p > 0 && all_digits(before.substr(p + 2));
}

std::expected<fs::path, std::string> write_clipboard_file(const fs::path& folder, std::string_view name,
                                                          std::span<const std::uint8_t> bytes) {
    if (!is_clipboard_file_name(name) || name.find_first_of("/\\") != std::string_view::npos)
        return std::unexpected(std::string("the file name is not valid"));
    if (auto ready = ready_folder(folder); !ready) return std::unexpected(ready.error());
    delete_earlier_files(folder);
    const fs::path path = folder / fs::path(std::string(name));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(system_text(errno));
    const bool written = write_all(fd, bytes);
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        return std::unexpected(system_text(written ? errno : write_error));
    }
    return path;
}

std::optional<std::vector<std::string>> file_list_tool_for(const char* wayland_display, const char* x_display) {
    if (wayland_display && *wayland_display) return std::vector<std::string>{"wl-copy", "--type", "text/uri-list"};
    if (x_display && *x_display)
        return std::vector<std::string>{"xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i"};
    return std::nullopt;
}

std::expected<void, std::string> copy_file_list(std::string_view uri_list) {
    static constexpr std::string_view kNoTool = "the clipboard can't take files here";
    const auto tool = file_list_tool_for(std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"));
    if (!tool) return std::unexpected(std::string(kNoTool));
    return feed_clipboard_tool(*tool, std::vector<std::uint8_t>(uri_list.begin(), uri_list.end()), kNoTool,
                               "the file");
}

}  // namespace zantorel::gui::clipboard

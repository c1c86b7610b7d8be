#include "zantorel/gui/settings/folders.hpp"

#include <algorithm>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::settings {

namespace {

std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::expected<std::string, std::string> check_folder_path(std::string_view text) {
    const std::string_view t = base::trim_ascii(text);
    if (t.empty()) return std::unexpected(std::string("the folder path is empty"));
    if (character_count(t) > kFolderPathLimit)
        return std::unexpected("the folder path is longer than " + std::to_string(kFolderPathLimit) + " characters");
    if (t.find('\0') != std::string_view::npos) return std::unexpected(std::string("the folder path holds a NUL character"));
    if (t.front() != '/') return std::unexpected(std::string("the folder path is not absolute"));
    std::size_t end = t.size();
    while (end > 0 && is_separator(t[end - 1])) --end;
    if (end == 0 || t[end - 1] == ':') return std::string(t);
    return std::string(t.substr(0, end));
}

std::optional<std::vector<std::string>> read_pinned_folders(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& element : value) {
        if (!element.is_string()) continue;
        auto folder = check_folder_path(element.get_ref<const std::string&>());
        if (!folder || std::ranges::find(out, *folder) != out.end()) continue;
        if (out.size() == kPinnedFolderLimit) break;
        out.push_back(std::move(*folder));
    }
    return out;
}

}  // namespace zantorel::gui::settings

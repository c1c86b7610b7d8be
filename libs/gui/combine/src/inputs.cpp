#include "zantorel/gui/combine/inputs.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

#include "zantorel/base/text.hpp"

namespace zantorel::gui::combine {

namespace {

constexpr std::array<std::string_view, 13> kAccepted = {"pdf", "png", "jpg", "jpeg", "tif", "tiff", "gif",
                                                        "bmp", "jp2", "j2k", "jpx", "txt", "text"};

// The text after the last "." of a file name; none when the only "." is the first character.
std::optional<std::string_view> extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

}  // namespace

bool accepted_input_extension(std::string_view extension) {
    const std::string lower = base::ascii_lower(extension);
    return std::find(kAccepted.begin(), kAccepted.end(), lower) != kAccepted.end();
}

InputFiles list_input_files(const std::filesystem::path& folder, bool with_subfolders) {
    namespace fs = std::filesystem;
    InputFiles out;
    std::vector<std::pair<fs::path, std::size_t>> stack{{folder, 0}};
    while (!stack.empty()) {
        auto [current, depth] = std::move(stack.back());
        stack.pop_back();
        std::error_code ec;
        fs::directory_iterator it(current, fs::directory_options::skip_permission_denied, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            const fs::directory_entry& entry = *it;
            std::error_code kind_ec;
            const bool link = entry.is_symlink(kind_ec);
            const bool directory = !link && entry.is_directory(kind_ec);
            const std::string name = entry.path().filename().string();
            if (directory) {
                if (with_subfolders && depth < kFolderDepthLimit && !name.starts_with("."))
                    stack.emplace_back(entry.path(), depth + 1);
                continue;
            }
            const auto extension = extension_of(name);
            if (!extension || !accepted_input_extension(*extension)) continue;
            std::error_code file_ec;
            if (!fs::is_regular_file(entry.path(), file_ec)) continue;
            if (out.paths.size() >= kFolderListLimit) {
                out.stopped_at_limit = true;
                stack.clear();
                break;
            }
            out.paths.push_back(entry.path());
        }
    }
    std::stable_sort(out.paths.begin(), out.paths.end(), [](const fs::path& a, const fs::path& b) {
        return compare_natural(a.string(), b.string()) < 0;
    });
    return out;
}

std::string strip_input_extension(std::string_view name) {
    const auto extension = extension_of(name);
    if (!extension || !accepted_input_extension(*extension)) return std::string(name);
    return std::string(name.substr(0, name.size() - extension->size() - 1));
}

}  // namespace zantorel::gui::combine

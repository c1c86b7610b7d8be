// The list of pinned folders and the texts that name them.
#include <algorithm>
#include <cstdlib>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/home/folders.hpp"
#include "zantorel/gui/settings/folders.hpp"

namespace zantorel::gui::home {

namespace {

constexpr std::string_view kPathSeparator = " \u203A ";
constexpr std::string_view kAccountSeparator = " \u00B7 ";
constexpr std::size_t kAccountLimit = 32;

// The names of a path between its slashes.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    for (std::string_view part : base::split_at_any(path, "/"))
        if (!part.empty()) out.push_back(part);
    return out;
}

// The path without its last name: "/" for a folder of the root, the path itself when
// it has no name to drop.
std::string_view parent_of(std::string_view path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const std::size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos || end <= 1) return path;
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string join(std::span<const std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) {
        if (!out.empty()) out += kPathSeparator;
        out += base::utf8_lossy(part);
    }
    return out;
}

std::string shortened_account(std::string_view account) {
    if (base::decode_utf8(account).size() <= kAccountLimit) return std::string(account);
    std::string out;
    std::size_t kept = 0;
    base::for_each_utf8(account, [&](char32_t c) {
        if (kept++ < kAccountLimit - 1) base::append_utf8(out, c);
    });
    return out + "\u2026";
}

// "Google Drive · Team" for a provider folder of Library/CloudStorage.
std::string cloud_storage_label(std::string_view folder) {
    const std::size_t dash = folder.find('-');
    std::string provider(folder.substr(0, dash));
    std::string_view rest = dash == std::string_view::npos ? std::string_view() : folder.substr(dash + 1);
    if (provider == "GoogleDrive") {
        provider = "Google Drive";
    } else if (provider == "OneDrive" && rest.starts_with("SharedLibraries-")) {
        provider = "SharePoint";
        rest.remove_prefix(std::string_view("SharedLibraries-").size());
    }
    const std::string account = shortened_account(rest.substr(0, rest.find('-')));
    return account.empty() ? provider : provider + std::string(kAccountSeparator) + account;
}

std::optional<std::string> cloud_label(std::span<const std::string_view> below_home) {
    if (below_home.size() < 3 || below_home[0] != "Library") return std::nullopt;
    if (below_home[1] == "CloudStorage") return base::utf8_lossy(cloud_storage_label(below_home[2]));
    if (below_home[1] == "Mobile Documents" && below_home[2] == "com~apple~CloudDocs") return "iCloud Drive";
    return std::nullopt;
}

}  // namespace

void read_pinned_folders(PinnedFolders& state, const settings::Json& value) {
    std::optional<std::vector<std::string>> folders = settings::read_pinned_folders(value);
    if (!folders) return;
    state.folders = std::move(*folders);
    state.scans.clear();
    state.expanded.clear();
    state.rescan = true;
}

Pinning pin_folder(PinnedFolders& state, std::string_view path) {
    const std::expected<std::string, std::string> folder = settings::check_folder_path(path);
    if (!folder) return {PinOutcome::Refused, {}};
    Pinning pinning{PinOutcome::Pinned, folder_label(*folder)};
    if (std::ranges::find(state.folders, *folder) != state.folders.end()) {
        pinning.outcome = PinOutcome::AlreadyPinned;
    } else if (state.folders.size() >= settings::kPinnedFolderLimit) {
        pinning.outcome = PinOutcome::Full;
    } else {
        state.folders.push_back(*folder);
        state.rescan = true;
    }
    return pinning;
}

void unpin_folder(PinnedFolders& state, std::string_view folder) {
    std::erase(state.folders, folder);
    std::erase_if(state.scans, [&](const FolderScan& scan) { return scan.folder == folder; });
    std::erase(state.expanded, folder);
}

bool is_expanded(const PinnedFolders& state, std::string_view folder) {
    return std::ranges::find(state.expanded, folder) != state.expanded.end();
}

void toggle_expanded(PinnedFolders& state, std::string_view folder) {
    if (is_expanded(state, folder))
        std::erase(state.expanded, folder);
    else
        state.expanded.emplace_back(folder);
}

std::string folder_label(std::string_view path) {
    const std::vector<std::string_view> names = components(path);
    return base::utf8_lossy(names.empty() ? path : names.back());
}

std::string folder_display_name(std::string_view path) {
    const char* home = std::getenv("HOME");
    return folder_display_name(path, home ? std::optional<std::string_view>(home) : std::nullopt);
}

std::string folder_display_name(std::string_view path, std::optional<std::string_view> home) {
    const std::string_view base_path = parent_of(path);
    if (!home || home->empty() || home->front() != '/') return base::utf8_lossy(base_path);
    const std::vector<std::string_view> home_names = components(*home);
    const std::vector<std::string_view> names = components(base_path);
    if (names.size() < home_names.size() || !std::equal(home_names.begin(), home_names.end(), names.begin()))
        return base::utf8_lossy(base_path);
    const std::span<const std::string_view> below(names.begin() + home_names.size(), names.end());
    if (below.empty()) return "~";
    if (std::optional<std::string> label = cloud_label(below)) {
        if (below.size() == 3) return *label;
        return *label + std::string(kPathSeparator) + join(below.subspan(3));
    }
    return join(below);
}

}  // namespace zantorel::gui::home

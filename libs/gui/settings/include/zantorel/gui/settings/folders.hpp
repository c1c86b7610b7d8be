// Folders pinned in the file views, as the settings keep them.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/settings/json.hpp"

namespace zantorel::gui::settings {

inline constexpr std::size_t kPinnedFolderLimit = 8;
inline constexpr std::size_t kFolderPathLimit = 4096;

// Trims white space and refuses an empty text, one of more than 4,096 characters, one
// holding a NUL character and a path that is not absolute (it must begin with "/").
// Trailing "/" and "\" are removed unless what remains ends in ":"; a text of
// separators only stays as it is.
std::expected<std::string, std::string> check_folder_path(std::string_view text);

// The folders of a stored "pinned_folders" value: none unless it is an array;
// otherwise its strings that pass the check, without repeats (compared exactly), at
// most eight.
std::optional<std::vector<std::string>> read_pinned_folders(const Json& value);

}  // namespace zantorel::gui::settings

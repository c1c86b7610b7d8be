// Where the program keeps its files, after the XDG base directories:
//   data folder     $XDG_CONFIG_HOME/zantorel   (settings storage "app.json")
//   local folder    $XDG_STATE_HOME/zantorel    (logs, recovery)
//   runtime folder  $XDG_RUNTIME_DIR/zantorel   (the single-instance socket; none without it)
// In portable mode the portable folder holds the settings storage and "logs" instead.
// The earlier product's folders ("dorvelline") are moved to ours once.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "zantorel/gui/recovery/portable.hpp"

namespace zantorel::app {

using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process's environment; empty values count as missing.
std::optional<std::string> process_environment(const char* name);

struct Folders {
    std::optional<std::filesystem::path> config_root;
    std::optional<std::filesystem::path> state_root;
    std::optional<std::filesystem::path> runtime_root;
    std::optional<std::filesystem::path> portable{};  // the portable folder, in portable mode

    static Folders from_environment(const Environment& env = process_environment,
                                    std::optional<std::filesystem::path> portable = std::nullopt);

    std::optional<std::filesystem::path> data_folder() const;
    std::optional<std::filesystem::path> local_folder() const;
    std::optional<std::filesystem::path> log_folder() const;
    std::optional<std::filesystem::path> runtime_folder() const;
};

inline constexpr std::string_view app_folder_name = "zantorel";
inline constexpr std::string_view earlier_folder_name = "dorvelline";

// Renames the earlier product's data and local folders to ours where ours do not
// exist yet; contents are never merged.
void migrate_data_folders(const Folders& folders);

// The portable folder, decided once for the process; none in normal mode.
inline std::optional<std::filesystem::path> portable_dir() { return gui::recovery::portable_dir(); }

}  // namespace zantorel::app

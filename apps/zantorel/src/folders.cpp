#include "folders.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zantorel/base/log.hpp"

namespace zantorel::app {

namespace {

constexpr std::string_view log_target = "zantorel";

// An XDG variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> xdg_root(const Environment& env, const char* variable, const char* fallback) {
    if (auto v = env(variable); v && !v->empty() && (*v)[0] == '/') return std::filesystem::path(*v);
    if (!fallback) return std::nullopt;
    if (auto home = env("HOME"); home && !home->empty() && (*home)[0] == '/')
        return std::filesystem::path(*home) / fallback;
    return std::nullopt;
}

std::optional<std::filesystem::path> join(const std::optional<std::filesystem::path>& root, std::string_view name) {
    if (!root) return std::nullopt;
    return *root / name;
}

void move_folder(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(from, ec))) return;
    // Only a new path that does not exist is taken; one that can't be looked at is left alone.
    if (std::filesystem::symlink_status(to, ec).type() != std::filesystem::file_type::not_found) return;
    std::filesystem::create_directories(to.parent_path(), ec);
    std::filesystem::rename(from, to, ec);
    if (ec)
        base::log_warn(log_target, "moving " + from.string() + " to " + to.string() + ": " + ec.message());
    else
        base::log_info(log_target, "moved " + from.string() + " to " + to.string());
}

}  // namespace

std::optional<std::string> process_environment(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

Folders Folders::from_environment(const Environment& env, std::optional<std::filesystem::path> portable) {
    Folders f;
    f.portable = std::move(portable);
    f.config_root = xdg_root(env, "XDG_CONFIG_HOME", ".config");
    f.state_root = xdg_root(env, "XDG_STATE_HOME", ".local/state");
    f.runtime_root = xdg_root(env, "XDG_RUNTIME_DIR", nullptr);
    return f;
}

std::optional<std::filesystem::path> Folders::data_folder() const {
    return portable ? portable : join(config_root, app_folder_name);
}
std::optional<std::filesystem::path> Folders::local_folder() const { return join(state_root, app_folder_name); }
std::optional<std::filesystem::path> Folders::log_folder() const {
    return portable ? *portable / "logs" : join(local_folder(), "logs");
}
std::optional<std::filesystem::path> Folders::runtime_folder() const { return join(runtime_root, app_folder_name); }

void migrate_data_folders(const Folders& folders) {
    for (const auto& root : {folders.config_root, folders.state_root})
        if (root) move_folder(*root / earlier_folder_name, *root / app_folder_name);
}

}  // namespace zantorel::app

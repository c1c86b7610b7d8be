#include "zantorel/base/program_path.hpp"

#include <string>
#include <string_view>
#include <system_error>

namespace zantorel::base {

namespace {

std::optional<std::filesystem::path> link_target(const std::filesystem::path& link) {
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(link, ec).string();
    if (ec || target.empty()) return std::nullopt;
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted)) target.resize(target.size() - deleted.size());
    return std::filesystem::path(std::move(target));
}

}  // namespace

std::optional<std::filesystem::path> program_path() { return link_target("/proc/self/exe"); }

std::optional<std::filesystem::path> program_path_of(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    return link_target("/proc/" + std::to_string(pid) + "/exe");
}

std::optional<std::filesystem::path> program_folder() {
    const std::optional<std::filesystem::path> path = program_path();
    if (!path || !path->has_parent_path()) return std::nullopt;
    return path->parent_path();
}

}  // namespace zantorel::base

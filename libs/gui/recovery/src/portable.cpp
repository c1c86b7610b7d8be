#include "zantorel/gui/recovery/portable.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "zantorel/base/log.hpp"
#include "zantorel/base/program_path.hpp"

namespace zantorel::gui::recovery {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view log_target = "zantorel_gui::portable";

std::optional<fs::path> found_marker(const fs::path& folder) {
    for (const char* name : kPortableMarkers) {
        std::error_code ec;
        const fs::path marker = folder / name;
        // Any entry counts, a folder too; a dangling link counts as well.
        if (fs::symlink_status(marker, ec).type() != fs::file_type::not_found && !ec) return marker;
    }
    return std::nullopt;
}

// Creates (or truncates) the probe and deletes it again; deleting may fail.
std::optional<std::string> probe_failure(const fs::path& folder) {
    const fs::path probe = folder / kPortableProbe;
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return std::nullopt;
}

PortableState init_portable_dir() {
    PortableState state = detect_portable_dir(base::program_folder());
    if (state.dir) base::log_info(log_target, "portable mode: settings are kept in " + state.dir->string());
    if (state.fallback) base::log_warn(log_target, state.fallback->display());
    return state;
}

}  // namespace

std::string PortableFallback::display() const {
    return "portable mode is off: " + marker.string() + " was found, but " + folder.string() + " can't be written (" +
           error + "); settings are kept in the user folder instead";
}

PortableState detect_portable_dir(const std::optional<fs::path>& exe_folder) {
    if (!exe_folder) return {};
    auto marker = found_marker(*exe_folder);
    if (!marker) return {};
    const fs::path data = *exe_folder / kPortableDataFolder;
    std::error_code ec;
    fs::create_directories(data, ec);
    std::optional<std::string> failure;
    if (ec)
        failure = ec.message();
    else
        failure = probe_failure(data);
    if (failure) return PortableState{std::nullopt, PortableFallback{*marker, data, *failure}};
    return PortableState{data, std::nullopt};
}

const PortableState& portable_state() {
    // A function-local static is initialised exactly once, whichever threads ask.
    static const PortableState state = init_portable_dir();
    return state;
}

std::optional<fs::path> portable_dir() { return portable_state().dir; }

}  // namespace zantorel::gui::recovery

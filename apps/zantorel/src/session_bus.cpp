#include "session_bus.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "zantorel/gui/pickers/backend.hpp"

namespace zantorel::app {

namespace {

// Where the bus library looks for its launcher first, then along the path.
constexpr const char* installed_launcher = "/usr/bin/dbus-launch";

bool path_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool launcher_installed() {
    return ::access(installed_launcher, X_OK) == 0 || gui::pickers::program_on_path("dbus-launch");
}

}  // namespace

std::optional<std::string> bus_address_without_launcher(const SessionBusFacts& facts) {
    if (facts.env("DBUS_SESSION_BUS_ADDRESS") || !facts.env("DISPLAY")) return std::nullopt;
    const std::optional<std::string> runtime = facts.env("XDG_RUNTIME_DIR");
    if (!runtime || !runtime->starts_with('/')) return std::nullopt;
    const std::string socket = *runtime + "/bus";
    if (facts.exists(socket) || facts.launcher_installed()) return std::nullopt;
    return "unix:path=" + socket;
}

void set_bus_address_without_launcher() {
    const SessionBusFacts facts{process_environment, path_exists, launcher_installed};
    if (const std::optional<std::string> address = bus_address_without_launcher(facts))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
}

}  // namespace zantorel::app

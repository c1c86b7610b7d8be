// The session's desktop bus where nothing could start one.
//
// Without a bus address in the environment, the bus libraries the program uses (SDL's at
// the window's start, GLib's for the desktop's settings) look for the bus at the runtime
// folder's "bus" socket and, failing that, on an X display start one with dbus-launch:
// each of them forks this process and searches the path for it, milliseconds of the start
// each time. Where dbus-launch is not installed that always fails. There the address is
// set to the runtime folder's socket: connecting fails at once, as it would have after the
// search, and a bus that comes up there later is still found.
#pragma once

#include <optional>
#include <string>

#include "folders.hpp"

namespace zantorel::app {

struct SessionBusFacts {
    Environment env;                        // DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, DISPLAY
    std::function<bool(const std::string& path)> exists;
    std::function<bool()> launcher_installed;  // dbus-launch
};

// The address to set, or nothing where the bus libraries would not start a bus.
std::optional<std::string> bus_address_without_launcher(const SessionBusFacts& facts);

// Sets it in the process's environment; before any thread starts.
void set_bus_address_without_launcher();

}  // namespace zantorel::app

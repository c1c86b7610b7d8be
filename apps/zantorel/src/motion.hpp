// The desktop's animation setting: GSettings "enable-animations" of
// org.gnome.desktop.interface. Log target `zantorel::motion`.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace zantorel::app {

// Reads the desktop's "enable-animations" afresh; fails when the schema or the key
// is not installed.
std::expected<bool, std::string> read_desktop_animations();

// Whether the system's animation effects are off (true), on (false) or unknown (none).
// `last` is the last answer reported; a change is logged at info.
std::optional<bool> system_animations(std::optional<bool>& last,
                                      const std::expected<bool, std::string>& reading = read_desktop_animations());

}  // namespace zantorel::app

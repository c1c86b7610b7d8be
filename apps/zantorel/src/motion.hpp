// The desktop's animation setting: GSettings "enable-animations" of
// org.gnome.desktop.interface. Log target `zantorel::motion`.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <thread>

namespace zantorel::app {

// Reads the desktop's "enable-animations" afresh; fails when the schema or the key
// is not installed.
std::expected<bool, std::string> read_desktop_animations();

// One reading of the desktop's animation setting on a thread of its own, begun when
// made: loading GIO and reading the setting stay out of the frame that asks first.
class AnimationsReading {
public:
    AnimationsReading();
    AnimationsReading(const AnimationsReading&) = delete;
    AnimationsReading& operator=(const AnimationsReading&) = delete;
    ~AnimationsReading();  // waits for the reading
    // The reading, once it has ended.
    std::expected<bool, std::string> take();

private:
    std::expected<bool, std::string> reading_ = std::unexpected(std::string("not read"));
    std::thread thread_;
};

// Whether the system's animation effects are off (true), on (false) or unknown (none).
// `last` is the last answer reported; a change is logged at info.
std::optional<bool> system_animations(std::optional<bool>& last,
                                      const std::expected<bool, std::string>& reading = read_desktop_animations());

}  // namespace zantorel::app

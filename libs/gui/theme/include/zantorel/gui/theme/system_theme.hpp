// The desktop's light or dark preference: the XDG desktop portal's setting
// "color-scheme" of "org.freedesktop.appearance", read and then watched on a thread of
// its own, never on the interface thread. Where there is no portal (or no session bus)
// the answer is Unknown, which the theme treats as light.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui {

// The portal's value: 1 prefers dark, 2 prefers light, 0 (no preference) and anything
// else is Unknown.
SystemTheme system_theme_of_color_scheme(std::uint32_t value);

class SystemThemeWatcher {
public:
    // Starts the watcher thread on the session bus (`bus_address`, else the session bus of
    // the environment). `changed` is called on the watcher's thread after every change
    // of the answer (the interface passes its repaint requester there).
    explicit SystemThemeWatcher(std::function<void()> changed = {},
                                std::optional<std::string> bus_address = std::nullopt);
    ~SystemThemeWatcher();
    SystemThemeWatcher(const SystemThemeWatcher&) = delete;
    SystemThemeWatcher& operator=(const SystemThemeWatcher&) = delete;

    // The latest answer; any thread.
    SystemTheme current() const { return static_cast<SystemTheme>(current_.load()); }
    // Whether the first reading has finished (answered or found nothing to ask).
    bool first_reading_done() const { return first_done_.load(); }

    struct Thread;

private:
    std::atomic<std::uint8_t> current_{static_cast<std::uint8_t>(SystemTheme::Unknown)};
    std::atomic<bool> first_done_{false};
    std::unique_ptr<Thread> thread_;
};

}  // namespace zantorel::gui

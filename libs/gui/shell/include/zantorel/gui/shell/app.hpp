// The application object: the one object through which the shell drives the
// interface. The shell owns the window and the event loop; every frame it calls
// `raw_input_hook`, `app_logic` and `app_ui` in that order, and from time to time
// `app_save`. The App owns all interface state while the window exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::shell {

class Storage;

enum class ScrollSpeed : std::uint8_t { Slow, Normal, Fast };
enum class AnimationEffects : std::uint8_t { System, On, Off };

// Batches of document paths handed over by later launches, taken once per frame.
using LaunchPoll = std::function<std::vector<std::vector<std::string>>()>;
// The system's animation setting: true when its animation effects are off, none when
// it can't tell.
using AnimationQuery = std::function<std::optional<bool>()>;

// The sending end of the control channel that the per-frame logic serves.
class ControlSender {
public:
    virtual ~ControlSender() = default;
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The hooks the shell calls, in the order of the App's table.
    void app_logic(Context& ctx);
    void app_ui(Context& ctx);
    void app_save(Storage& storage);
    void on_exit() {}
    static constexpr std::chrono::seconds auto_save_interval{30};
    static constexpr Color32 clear_colour{8, 8, 8, 180};  // premultiplied
    static constexpr bool persist_toolkit_memory = true;
    void raw_input_hook(Context& ctx, std::vector<Event>& events);

    // The stored settings text of the key "zantorel" (or "dorvelline") as read at
    // start. Written back unchanged by `app_save` until the settings record exists.
    void apply_settings_text(std::string text) { settings_text_ = std::move(text); }
    const std::optional<std::string>& settings_text() const { return settings_text_; }

    // Opens a document from a path. Opening documents is not available yet: the
    // request is logged and kept.
    void open_path(const std::string& path);
    const std::vector<std::string>& requested_paths() const { return requested_paths_; }

    // The toast notice at the bottom of the window.
    void show_toast(std::string text);
    const std::optional<std::string>& toast() const { return toast_; }

    // The control channel's seam: the sender that the control server puts requests
    // through. The control channel is not available yet.
    std::expected<std::shared_ptr<ControlSender>, std::string> control_inbox(Context& ctx);

    // Installed at start.
    LaunchPoll instance_messages;
    AnimationQuery animation_query;
    std::optional<bool> system_animations_off;  // the last answer that was not none

    // Window and appearance state.
    Context* context = nullptr;
    bool fonts_installed = false;
    bool ready_to_draw = false;
    std::uint64_t frames = 0;

private:
    void take_launched_documents();
    void handle_close_request(Context& ctx);

    std::optional<std::string> settings_text_;
    std::vector<std::string> requested_paths_;
    std::optional<std::string> toast_;
    double toast_age_ = 0;
};

}  // namespace zantorel::gui::shell

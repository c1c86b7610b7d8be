// control/: the control channel's methods, the state they report and the start options.
// The interface thread's side of the control channel: once per frame it answers the
// calls whose frames have been drawn, then takes every waiting call, runs it against the
// application object and answers it or keeps it until later frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/control/json.hpp"
#include "zantorel/gui/control/params.hpp"
#include "zantorel/gui/control/plugin.hpp"
#include "zantorel/gui/control/transport.hpp"
#include "zantorel/gui/input/events.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

using control::ControlOutcome;
using control::ControlPluginState;
using control::Json;
using control::RequestReceiver;
using control::ReplySender;
using control::ServerOptions;
using control::ServerStart;
using control::Region;

// The state object of "ui.state" (without its "window" member).
Json report_app_state(const app::App& app);
// The "documents" entry of the tab at `position`; none when the engine no longer holds
// the tab's document.
std::optional<Json> report_document_entry(const app::App& app, std::size_t position, const canvas::DocumentTab& tab);
// What the state reply leaves out of a tab, for the checks that drive the window: the
// bytes its page images hold ("image_bytes"), what the document's last "Apply
// redactions" removed ("redaction", null before one), the form preparation's selected
// widgets ("selected_fields", [full name, widget index] with the primary first), with
// its "doc" and its position "tab". None when the engine no longer holds the document.
std::optional<Json> report_tab_details(const app::App& app, std::size_t position, const canvas::DocumentTab& tab);
// The value of "ui.tabs": the details of every tab whose document is open, in tab order.
Json report_tabs(const app::App& app);
// The "pending_opens" entry of one open request waiting for its answer.
Json report_pending_open(const app::PendingOpen& open);

// The value of "ui.commands": every catalogue command with whether it may run now, then the
// dock's own entry.
Json command_list(const app::App& app);

// "ui.open": opens the file as File > Open does. The value says whether a tab or a password
// prompt came of it at once, or that the request waits for the open worker; otherwise the
// failure's toast (or a plain "couldn't open") is the message.
ControlOutcome control_open(app::App& app, const std::string& path);

inline constexpr std::string_view kInputTimeout =
    "handling the input did not happen within 5 s: the window is not being drawn (it may be hidden, minimized or "
    "covered); bring it to the front and retry";
inline constexpr std::string_view kScreenshotTimeout =
    "the screenshot did not happen within 5 s: the window is not being drawn (it may be hidden, minimized or "
    "covered); bring it to the front and retry";

class ControlState final : public app::ControlSender {
public:
    using Clock = std::chrono::steady_clock;

    ControlState(RequestReceiver requests, std::shared_ptr<ControlPluginState> plugin);
    // Waits for the screenshots still being encoded.
    ~ControlState() override;

    // The frame's control step: the pending replies that are due, then every waiting call.
    void serve(app::App& app, Context& ctx) override;
    // Frames finished since the channel started; 0 when the shared state is poisoned.
    std::uint64_t current_frame();
    void service_pending(Context& ctx);
    bool has_pending() const { return !pending_.empty(); }

    // How long a pending reply may wait for its frames or its capture with no frame finished:
    // while the window keeps drawing, however slowly on a loaded machine, the input it waits
    // for goes on being delivered, one batch a frame.
    std::chrono::milliseconds pending_limit{5000};

private:
    // When a pending reply last saw the window finish a frame (at first, when it was made),
    // and the frame counter then.
    struct Progress {
        std::uint64_t frame = 0;
        Clock::time_point at;
    };
    struct WaitingReply {
        Json value;
        ReplySender reply;
        std::uint64_t target_frame = 0;
        Progress progress;
    };
    struct ScreenshotWait {
        std::uint64_t number = 0;  // the capture asked for last
        std::optional<Region> region;
        ReplySender reply;
        Progress progress;
        // A series: the pictures of that many frames in a row, from the one it was asked in.
        std::optional<std::uint32_t> series;
        std::vector<std::shared_ptr<const CapturedImage>> taken;
    };
    using Pending = std::variant<WaitingReply, ScreenshotWait>;

    // What a method's handling ends in.
    struct After {
        Json value;
        std::uint32_t frames = 0;
    };
    struct Screenshot {
        std::optional<Region> region;
        std::optional<std::uint32_t> series;
    };
    using Handled = std::variant<ControlOutcome, After, Screenshot>;

    Handled handle(app::App& app, Context& ctx, const std::string& method, const Json& params);
    Handled state(app::App& app, Context& ctx);
    Handled quit(app::App& app, Context& ctx, const Json& params);
    Handled resize(Context& ctx, const Json& params);
    Handled move(const Json& params);
    Handled type(const Json& params);
    Handled key(const Json& params);
    Handled click(const Json& params);
    Handled drag(const Json& params);
    Handled focus(const Json& params);
    Handled set(app::App& app, const Json& params);
    Handled command(app::App& app, const Json& params);
    // A catalogue command by its id, refused when unknown or not enabled now.
    Handled run_catalog_command(app::App& app, const std::string& id);
    // One picture, or with "frames" the pictures of that many frames in a row; "run", a call
    // carried out in the frame of the first picture, makes the series begin with the frame
    // that call changed (a dialog opened: each of its frames, its first one too).
    Handled screenshot(app::App& app, Context& ctx, const Json& params);
    // Asks the window for the next capture of a screenshot: taken when this frame is drawn.
    void ask_for_capture(Context& ctx, ScreenshotWait& shot);
    void answer_timed_out_inputs(std::vector<Pending>& kept);
    // Encodes a captured frame and answers its call beside the frame: a full-window PNG
    // takes tens of milliseconds, which the frame it arrived in must not carry.
    void answer_screenshot(std::vector<std::shared_ptr<const CapturedImage>> images, bool series,
                           std::optional<Region> region, float ppp, ReplySender reply);
    // Whether a pending reply may go on waiting: a frame finished since its last look, or
    // less than the limit since then.
    bool still_waiting(Progress& progress, std::uint64_t frame, Clock::time_point now) const;

    RequestReceiver requests_;
    std::vector<Pending> pending_;
    std::shared_ptr<ControlPluginState> plugin_;
    std::uint64_t next_screenshot_ = 1;
    // Screenshots being encoded; each is waited for when the channel closes.
    std::vector<std::future<void>> encoding_;
};

// Starts the control channel for the application: the shared state and the toolkit hook
// (with the accessibility output on), the interface side attached to the application and
// the server on 127.0.0.1.
std::expected<ServerStart, std::string> attach_control(app::App& app, Context& ctx, ServerOptions options = {});

}  // namespace zantorel::gui::app

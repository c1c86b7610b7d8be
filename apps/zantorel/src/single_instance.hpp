// One running copy serves all launches of a display: a launch with documents hands
// them to the copy that listens on a local socket and ends; otherwise it listens itself.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::app {

inline constexpr std::string_view single_instance_target = "zantorel::single_instance";
inline constexpr std::size_t max_request_bytes = 1'048'576;

// The paths handed over by later launches, shared by the listener thread, start-up
// and the interface.
struct LaunchInbox {
    std::mutex mutex;
    std::vector<std::string> pending;
    std::function<void()> waker;  // called under the mutex after paths were added
};

struct HandedOff {};
struct Listening {
    std::shared_ptr<LaunchInbox> inbox;
};
struct InstanceOff {};
using HandOff = std::variant<HandedOff, Listening, InstanceOff>;

// "instance-" + the letters, digits and hyphens of the session name (at most 32) +
// ".sock", or "instance.sock"; "portable-" in front in portable mode.
std::string socket_name(std::optional<std::string_view> session, bool portable);
// The session's name here: the display's (WAYLAND_DISPLAY, else DISPLAY).
std::optional<std::string> session_name();
// The socket path in `runtime_folder`; none when there is no runtime folder or when
// the path would not fit a socket address.
std::optional<std::filesystem::path> socket_path(const std::optional<std::filesystem::path>& runtime_folder,
                                                 std::optional<std::string_view> session, bool portable);
// The election file beside the socket: its extension replaced by "lock".
std::filesystem::path election_path(const std::filesystem::path& socket);

// The election: hands `paths` over when allowed and a copy listens, else listens.
HandOff hand_off_or_listen(const std::vector<std::string>& paths, bool may_hand_off,
                           const std::optional<std::filesystem::path>& socket);

// Serves one accepted connection: reads one request line, queues its paths, replies "ok\n".
std::expected<void, std::string> handle_launch_request(int connection, LaunchInbox& inbox);

// Installs the interface's repaint as the inbox's waker and returns the poll function
// that the per-frame logic calls: it takes the pending paths as one batch and, when
// there were any, un-minimises and focuses the window.
gui::app::LaunchPoll connect_inbox(const std::shared_ptr<LaunchInbox>& inbox, gui::Context& ctx);

}  // namespace zantorel::app

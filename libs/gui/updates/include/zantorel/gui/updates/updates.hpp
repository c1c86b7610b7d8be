// The update from the interface: comparing release versions, the check and the
// download-and-verify, each on a thread of its own whose one result the frame takes,
// and what installing needs. The operations themselves come from start-up; an edition
// without an update service has none. Nothing downloaded is run by this code: the
// installer gets only a file that was verified by the download, and the file is checked
// again against the digest the verification reported right before it is handed over.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/base/channels.hpp"

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::updates {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};
// "v1.2.3", " 2.1 " (2.1.0), "1.2.3-beta" (1.2.3); none for "1..2", "1.2.", "1.x", "",
// "1.2.3.4" or a part beyond 64 bits.
std::optional<Version> parse_version(std::string_view text);
// True only when both read as versions and `candidate` is the greater.
bool is_newer(std::string_view candidate, std::string_view current);
// The version as the dialog names it: every leading "v" or "V" removed.
std::string_view display_version(std::string_view text);

// The newest release the update service offers: its version and its package's address.
struct AvailableRelease {
    std::string version;
    std::string url;
    friend bool operator==(const AvailableRelease&, const AvailableRelease&) = default;
};
// A downloaded package that passed its checks, where it was staged, and the SHA-256 of
// the bytes that were checked.
struct StagedUpdate {
    std::string path;
    std::array<std::uint8_t, 32> sha256{};
    friend bool operator==(const StagedUpdate&, const StagedUpdate&) = default;
};

using CheckResult = std::expected<AvailableRelease, std::string>;
using DownloadResult = std::expected<StagedUpdate, std::string>;
// The check, download and install operations: the program's start gives the update
// service's; tests/updates_test.cpp gives answers of its own.
using CheckOperation = std::function<CheckResult()>;
using DownloadOperation = std::function<DownloadResult(const AvailableRelease&)>;
// None when the installer has taken over (the program closes), else why it refused.
using InstallOperation = std::function<std::optional<std::string>(const std::string& staged_path)>;

struct CheckNotRun {};
struct Checking {
    base::Channel<CheckResult> channel;
};
struct CheckFailed {
    std::string message;
};
struct CheckFound {
    AvailableRelease release;
};
using UpdateCheckState = std::variant<CheckNotRun, Checking, CheckFailed, CheckFound>;

struct InstallIdle {};
struct Downloading {
    base::Channel<DownloadResult> channel;
};
struct InstallReady {
    StagedUpdate staged;
};
struct InstallFailed {
    std::string message;
};
using UpdateInstallState = std::variant<InstallIdle, Downloading, InstallReady, InstallFailed>;

struct UpdateState {
    UpdateCheckState check;
    UpdateInstallState install;
    bool dialog_open = false;
    bool background = false;  // the running check was started with the dialog hidden
    bool install_on_quit = false;
};

// Starts a thread by name for a body; false when none could be made. tests/updates_test.cpp
// runs the body in place or refuses.
using ThreadStart = std::function<bool(std::string name, std::function<void()> body)>;
bool start_update_thread(std::string name, std::function<void()> body);

// Starts a check unless one runs or a download is running or ready. False when it did
// not start (a thread that can't be made leaves the state as it was).
bool start_check(UpdateState& state, const CheckOperation& check, std::shared_ptr<Repainter> repainter,
                 bool background, const ThreadStart& start = start_update_thread);
// Starts downloading the found release unless no download operation exists, no release
// was found, or a download is running or ready.
bool start_download(UpdateState& state, const DownloadOperation& download, std::shared_ptr<Repainter> repainter,
                    const ThreadStart& start = start_update_thread);

// Takes finished results. True when a background check found a release newer than
// `current` (the frame then shows its notice).
bool take_update_results(UpdateState& state, std::string_view current);

// The staged file's bytes still have the digest its verification reported; the error
// names what does not hold.
std::expected<void, std::string> recheck_staged_update(const StagedUpdate& staged);

// Where the edition's releases are listed. The edition has no update service yet: the
// address stays in the reserved example domain until it is supplied.
inline constexpr std::string_view kUpdateServicePage = "https://varnell.example/pdf-ostrel/releases";

// The fixed texts.
inline constexpr std::string_view kCheckStopped = "The update check stopped unexpectedly";
inline constexpr std::string_view kDownloadStopped = "The update download stopped unexpectedly";
inline constexpr std::string_view kNewerNotice = "A new PDF Ostrel version is available. Use Help > Check for updates.";
inline constexpr std::string_view kInstallRefused = "Save or close all modified documents before installing the update.";
inline constexpr std::string_view kStagedChanged =
    "The downloaded update changed after it was verified, so it was not installed. Download it again.";

}  // namespace zantorel::gui::updates

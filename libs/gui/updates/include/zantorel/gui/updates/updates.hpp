// The update from the interface: comparing release versions, and the check, the
// download-and-verify and the install, each on a thread of its own whose one result the
// frame takes. The operations themselves come from start-up; an edition without an
// update service has none. Nothing downloaded is run by this code: the install operation
// gets the stage folder of a verified download and checks it again itself, package and
// signed manifest, before anything of it runs.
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
// A downloaded release that passed its checks: the stage folder that holds it.
struct StagedUpdate {
    std::string path;
    friend bool operator==(const StagedUpdate&, const StagedUpdate&) = default;
};

using CheckResult = std::expected<AvailableRelease, std::string>;
using DownloadResult = std::expected<StagedUpdate, std::string>;
// The check, download and install operations: the program's start gives the update
// service's; tests/updates_test.cpp gives answers of its own.
using CheckOperation = std::function<CheckResult()>;
using DownloadOperation = std::function<DownloadResult(const AvailableRelease&)>;
// None when the installer has taken over (the program closes), else why it refused.
// It may take a while (it reads the whole package again), so it runs on a thread.
using InstallResult = std::optional<std::string>;
using InstallOperation = std::function<InstallResult(const std::string& staged_path)>;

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
// The install operation runs; `then` runs in the frame that finds it succeeded.
struct Installing {
    base::Channel<InstallResult> channel;
    std::function<void()> then;
};
// The installer has taken over and waits for the program to end.
struct InstallScheduled {};
struct InstallFailed {
    std::string message;
};
using UpdateInstallState = std::variant<InstallIdle, Downloading, InstallReady, Installing, InstallScheduled, InstallFailed>;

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

// Starts installing the ready download unless there is none or no install operation;
// the dialog shows the install's progress and, should it refuse, why. `then` runs in the
// frame that finds the installer took over (the program then ends). False when nothing
// was ready; a thread that can't be made is a refusal.
bool start_install(UpdateState& state, const InstallOperation& install, std::shared_ptr<Repainter> repainter,
                   std::function<void()> then, const ThreadStart& start = start_update_thread);

// Takes finished results. True when a background check found a release newer than
// `current` (the frame then shows its notice).
bool take_update_results(UpdateState& state, std::string_view current);

// Where the edition's releases are listed. The edition has no update service yet: the
// address stays in the reserved example domain until it is supplied.
inline constexpr std::string_view kUpdateServicePage = "https://varnell.example/pdf-ostrel/releases";

// The fixed texts.
inline constexpr std::string_view kCheckStopped = "The update check stopped unexpectedly";
inline constexpr std::string_view kDownloadStopped = "The update download stopped unexpectedly";
inline constexpr std::string_view kInstallStopped = "The update installation stopped unexpectedly";
inline constexpr std::string_view kNewerNotice = "A new PDF Ostrel version is available. Use Help > Check for updates.";
inline constexpr std::string_view kInstallRefused = "Save or close all modified documents before installing the update.";

}  // namespace zantorel::gui::updates

// Installing a downloaded update, with the program's own executable in three roles.
//
// The running program schedules the installation: it checks the stage folder again,
// copies its executable into it as "updater.exe" and starts that copy with
// "--ostrel-apply-update", keeping the write end of the copy's standard input until it
// ends. The updater waits for that end, checks everything once more, moves the old
// executable aside as "previous.exe", moves the package into its place and starts it with
// a token in its environment. The new version writes the token into "started.txt" once
// its window's application exists; when that does not happen in time, or the new version
// ends first, the updater stops it, puts the old executable back and starts it again.
// "result.txt" in the stage folder records the outcome.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/manifest.hpp"
#include "update/service.hpp"

namespace zantorel::app::update {

inline constexpr std::string_view kCheckSwitch = "--ostrel-update-check";
inline constexpr std::string_view kVerifySwitch = "--ostrel-verify-update";
inline constexpr std::string_view kApplySwitch = "--ostrel-apply-update";
inline constexpr std::string_view kHealthVariable = "PDF_OSTREL_UPDATE_HEALTH";
inline constexpr std::string_view kTokenVariable = "PDF_OSTREL_UPDATE_TOKEN";

inline constexpr std::string_view kUpdaterFile = "updater.exe";
inline constexpr std::string_view kPreviousFile = "previous.exe";
inline constexpr std::string_view kFailedFile = "failed.exe";
inline constexpr std::string_view kHealthFile = "started.txt";
inline constexpr std::string_view kResultFile = "result.txt";

inline constexpr std::string_view kMissingStage = "Missing stage";
inline constexpr std::string_view kMissingTarget = "Missing target";
inline constexpr std::string_view kInvalidPath = "Invalid update installation path";
inline constexpr std::string_view kLockUnavailable = "Updater lock unavailable";
inline constexpr std::string_view kAlreadyScheduled = "An update is already scheduled";
inline constexpr std::string_view kCloseWindows = "Close all PDF Ostrel windows and retry the update";
inline constexpr std::string_view kDidNotStart = "New version did not start; the previous version was restored";
inline constexpr std::string_view kCannotStart = "Cannot start new version: ";
inline constexpr std::string_view kRestoreManually = "Restore previous.exe manually: ";
inline constexpr std::string_view kInstalled = "Update installed";
inline constexpr std::string_view kNoService = "updates are not available yet: this build has no update service";

// The executable names an installation may replace.
inline constexpr std::string_view kTargetNames[] = {"zantorel", "pdf-ostrel"};

// What the update switches did: nothing (start-up goes on), their work, or a failure
// whose message goes to standard error.
struct UpdaterOutcome {
    enum class Kind : std::uint8_t { NotUpdater, Done, Failed };
    Kind kind = Kind::NotUpdater;
    std::string message;
    static UpdaterOutcome not_updater() { return {}; }
    static UpdaterOutcome done() { return {Kind::Done, {}}; }
    static UpdaterOutcome failed(std::string message) { return {Kind::Failed, std::move(message)}; }
};

// The updater a program started, with the write end of its standard input, which the
// program holds until it ends. A failure inside the locked part breaks the lock for good.
class UpdaterSlot {
public:
    UpdaterSlot() = default;
    UpdaterSlot(const UpdaterSlot&) = delete;
    UpdaterSlot& operator=(const UpdaterSlot&) = delete;
    ~UpdaterSlot();

    // Runs `start` with the lock held unless the lock is broken or an updater was
    // started already; `start` gives the updater's pid and its pipe's write end.
    std::expected<void, std::string> fill(const std::function<std::expected<std::pair<pid_t, int>, std::string>()>& start);
    // Lets the updater go on as if this program had ended (tests).
    void release();

private:
    std::mutex mutex_;
    bool broken_ = false;
    std::optional<pid_t> updater_;
    int write_end_ = -1;
};

// The process's slot, held until the process ends.
UpdaterSlot& updater_slot();

// The timing of the updater; tests shorten it.
struct UpdaterTiming {
    int move_attempts = 120;
    std::chrono::milliseconds move_interval{500};
    int health_polls = 180;
    std::chrono::milliseconds poll_interval{500};
    std::chrono::milliseconds stop_grace{5000};
};

// The stage folder directly in the target's folder and named as stage folders are, a
// target of one of the names an installation may replace, and its signed envelope and
// package verified again (the clock read anew).
std::expected<Manifest, std::string> validate_staged_update(const UpdateService& service,
                                                            const std::filesystem::path& stage,
                                                            const std::filesystem::path& target);

// Schedules the installation of the stage folder over the running executable; the
// installation begins when this process has ended.
std::expected<void, std::string> schedule_install(const UpdateService& service, const std::filesystem::path& stage);
// The same for `executable` standing for the running program, with its own slot.
std::expected<void, std::string> schedule_install_for(const UpdateService& service, const std::filesystem::path& stage,
                                                      const std::filesystem::path& executable, UpdaterSlot& slot);

// The updater's work once the program has ended: the outcome's message, or none when the
// update was installed. "result.txt" records it either way.
std::optional<std::string> apply_update(const UpdateService& service, const std::filesystem::path& stage,
                                        const std::filesystem::path& target, const UpdaterTiming& timing = {});

// Moves the target to "failed.exe" and "previous.exe" back to the target.
std::expected<void, std::string> roll_back_update(const std::filesystem::path& stage,
                                                  const std::filesystem::path& target);

// Examines the first argument after the program's name for an update switch and does
// that switch's work.
UpdaterOutcome run_updater_mode(const std::vector<std::string>& arguments);
// The same with a given service (none: this build has none).
UpdaterOutcome run_updater_mode_with(const std::vector<std::string>& arguments,
                                     const std::optional<UpdateService>& service);

// In a version started by an updater: writes the token into the health file, when the
// two variables say so and the file lies in a folder directly inside the application
// folder. Does nothing otherwise; the variables stay.
void confirm_update_health();
// The same for `executable` standing for the running program.
void confirm_update_health_for(const std::filesystem::path& executable);

}  // namespace zantorel::app::update

#include "update/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "update/download.hpp"
#include "update/files.hpp"
#include "update/process.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::app::update {

namespace {

constexpr std::size_t kTokenLength = 32;
constexpr std::string_view kNewWindow = "--new-window";

bool is_target_name(const std::filesystem::path& name) {
    return std::find(std::begin(kTargetNames), std::end(kTargetNames), name.string()) != std::end(kTargetNames);
}

bool is_token(std::string_view text) {
    return text.size() == kTokenLength &&
           std::all_of(text.begin(), text.end(), [](char c) { return base::hex_digit_value(c) >= 0; });
}

std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path out = std::filesystem::canonical(path, ec);
    if (ec) return std::unexpected(ec.message());
    return out;
}

std::expected<void, std::string> rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_message(errno));
    return {};
}

// The old executable goes aside; a program that still holds it may let go in a while.
bool move_aside(const std::filesystem::path& target, const std::filesystem::path& previous,
                const UpdaterTiming& timing) {
    for (int attempt = 0; attempt < timing.move_attempts; ++attempt) {
        if (rename_file(target, previous)) return true;
        std::this_thread::sleep_for(timing.move_interval);
    }
    return false;
}

// The package becomes the executable: it can be run by everyone who could run the old one.
std::expected<void, std::string> put_in_place(const std::filesystem::path& package, const std::filesystem::path& target) {
    if (::chmod(package.c_str(), 0755) != 0) return std::unexpected(system_message(errno));
    return rename_file(package, target);
}

StartRequest new_window_of(const std::filesystem::path& target) {
    StartRequest request;
    request.program = target;
    request.arguments = {std::string(kNewWindow)};
    request.remove_environment = {std::string(kHealthVariable), std::string(kTokenVariable)};
    return request;
}

// After a rollback the old version is started again; whether it starts is not watched.
void restart_previous(const std::filesystem::path& target) { (void)start_process(new_window_of(target)); }

bool health_file_holds(const std::filesystem::path& health, const std::string& token) {
    const auto content = read_file_start(health, token.size() + 1);
    return content && *content == token;
}

std::optional<std::string> install_steps(const UpdateService& service, const std::filesystem::path& stage,
                                         const std::filesystem::path& target, const UpdaterTiming& timing) {
    if (auto valid = validate_staged_update(service, stage, target); !valid) return valid.error();
    const auto token = make_update_id();
    if (!token) return std::string(kNoUpdateId);
    const std::filesystem::path previous = stage / kPreviousFile;
    if (!move_aside(target, previous, timing)) return std::string(kCloseWindows);
    if (auto placed = put_in_place(stage / kPackageFile, target); !placed) {
        auto back = rename_file(previous, target);
        if (back) return placed.error();
        return "Install failed: " + placed.error() + "; restore failed: " + back.error() +
               ". Backup: " + std::filesystem::absolute(previous).string();
    }

    const std::filesystem::path health = std::filesystem::absolute(stage) / kHealthFile;
    StartRequest request;
    request.program = target;
    request.arguments = {std::string(kNewWindow)};
    request.set_environment = {{std::string(kHealthVariable), health.string()}, {std::string(kTokenVariable), *token}};
    const auto child = start_process(request);
    if (!child) {
        if (auto rolled_back = roll_back_update(stage, target); !rolled_back) return rolled_back.error();
        restart_previous(target);
        return std::string(kCannotStart) + child.error();
    }
    bool ended = false;
    for (int poll = 0; poll < timing.health_polls; ++poll) {
        if (health_file_holds(health, *token)) return std::nullopt;
        const auto has_ended = process_has_ended(*child);
        if (!has_ended || *has_ended) {
            ended = has_ended.value_or(false);
            break;
        }
        std::this_thread::sleep_for(timing.poll_interval);
    }
    // An ended child is reaped already: its id may belong to another process by now.
    if (!ended) stop_process(*child, timing.stop_grace);
    if (auto rolled_back = roll_back_update(stage, target); !rolled_back) return rolled_back.error();
    restart_previous(target);
    return std::string(kDidNotStart);
}

// The updater: it begins once the program that started it has ended, which closes the
// last write end of its standard input.
UpdaterOutcome run_updater(const UpdateService& service, const std::filesystem::path& stage,
                           const std::filesystem::path& target) {
    std::uint8_t byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) < 0) {
        if (errno != EINTR) return UpdaterOutcome::failed(system_message(errno));
    }
    const std::optional<std::string> message = apply_update(service, stage, target);
    return message ? UpdaterOutcome::failed(*message) : UpdaterOutcome::done();
}

}  // namespace

UpdaterSlot::~UpdaterSlot() { release(); }

std::expected<void, std::string> UpdaterSlot::fill(
    const std::function<std::expected<std::pair<pid_t, int>, std::string>()>& start) {
    std::lock_guard lock(mutex_);
    if (broken_) return std::unexpected(std::string(kLockUnavailable));
    if (updater_) return std::unexpected(std::string(kAlreadyScheduled));
    try {
        auto started = start();
        if (!started) return std::unexpected(std::move(started.error()));
        updater_ = started->first;
        write_end_ = started->second;
        return {};
    } catch (const std::exception& e) {
        broken_ = true;
        return std::unexpected(std::string(e.what()));
    } catch (...) {
        broken_ = true;
        return std::unexpected(std::string(kLockUnavailable));
    }
}

void UpdaterSlot::release() {
    std::lock_guard lock(mutex_);
    if (write_end_ >= 0) ::close(write_end_);
    write_end_ = -1;
}

UpdaterSlot& updater_slot() {
    // Never destroyed: the write end must stay open until the process is gone.
    static UpdaterSlot* slot = new UpdaterSlot();
    return *slot;
}

std::expected<Manifest, std::string> validate_staged_update(const UpdateService& service,
                                                            const std::filesystem::path& stage,
                                                            const std::filesystem::path& target) {
    if (!target.has_parent_path()) return std::unexpected(std::string(kMissingApplicationFolder));
    auto folder = canonical_path(target.parent_path());
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto staged = canonical_path(stage);
    if (!staged) return std::unexpected(std::move(staged.error()));
    if (staged->parent_path() != *folder || !staged->filename().string().starts_with(kStagePrefix) ||
        !is_target_name(target.filename()))
        return std::unexpected(std::string(kInvalidPath));
    auto document = read_file_start(*staged / kReleaseFile, kMaxEnvelopeBytes + 1);
    if (!document) return std::unexpected(std::move(document.error()));
    auto manifest = verify_envelope(*document, service);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    if (auto verified = verify_package(*staged / kPackageFile, *manifest); !verified)
        return std::unexpected(std::move(verified.error()));
    return manifest;
}

std::expected<void, std::string> schedule_install(const UpdateService& service, const std::filesystem::path& stage) {
    auto executable = running_executable();
    if (!executable) return std::unexpected(std::move(executable.error()));
    return schedule_install_for(service, stage, *executable, updater_slot());
}

std::expected<void, std::string> schedule_install_for(const UpdateService& service, const std::filesystem::path& stage,
                                                      const std::filesystem::path& executable, UpdaterSlot& slot) {
    if (auto valid = validate_staged_update(service, stage, executable); !valid) return std::unexpected(valid.error());
    const std::filesystem::path updater = stage / kUpdaterFile;
    if (auto copied = copy_file_replacing(executable, updater, 0700); !copied) return copied;
    return slot.fill([&]() -> std::expected<std::pair<pid_t, int>, std::string> {
        // Both ends close on exec: the updater gets the read end as its standard input,
        // and no other child (a browser, a print job) ever holds the write end, which
        // would keep the updater waiting.
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(system_message(errno));
        StartRequest request;
        request.program = updater;
        request.arguments = {std::string(kApplySwitch), stage.string(), executable.string()};
        request.standard_input = ends[0];
        auto child = start_process(request);
        ::close(ends[0]);
        if (!child) {
            ::close(ends[1]);
            return std::unexpected(std::move(child.error()));
        }
        return std::pair{*child, ends[1]};
    });
}

std::optional<std::string> apply_update(const UpdateService& service, const std::filesystem::path& stage,
                                        const std::filesystem::path& target, const UpdaterTiming& timing) {
    std::optional<std::string> message = install_steps(service, stage, target, timing);
    const std::string_view result = message ? std::string_view(*message) : kInstalled;
    (void)replace_file_contents(stage / kResultFile, base::as_bytes(result));
    return message;
}

std::expected<void, std::string> roll_back_update(const std::filesystem::path& stage,
                                                  const std::filesystem::path& target) {
    if (auto aside = rename_file(target, stage / kFailedFile); !aside) return aside;
    if (auto back = rename_file(stage / kPreviousFile, target); !back)
        return std::unexpected(std::string(kRestoreManually) + back.error());
    return {};
}

UpdaterOutcome run_updater_mode(const std::vector<std::string>& arguments) {
    return run_updater_mode_with(arguments, configured_service());
}

UpdaterOutcome run_updater_mode_with(const std::vector<std::string>& arguments,
                                     const std::optional<UpdateService>& service) {
    if (arguments.empty() || !base::is_valid_utf8(arguments[0])) return UpdaterOutcome::not_updater();
    const std::string_view which = arguments[0];
    if (which != kCheckSwitch && which != kVerifySwitch && which != kApplySwitch) return UpdaterOutcome::not_updater();
    if (which != kCheckSwitch) {
        if (arguments.size() < 2) return UpdaterOutcome::failed(std::string(kMissingStage));
        if (arguments.size() < 3) return UpdaterOutcome::failed(std::string(kMissingTarget));
    }
    if (!service) return UpdaterOutcome::failed(std::string(kNoService));
    if (which == kCheckSwitch) {
        auto info = check_for_update(*service);
        if (!info) return UpdaterOutcome::failed(std::move(info.error()));
        std::printf("%s %s\n", info->version.c_str(), info->url.c_str());
        return UpdaterOutcome::done();
    }
    const std::filesystem::path stage = arguments[1], target = arguments[2];
    if (which == kVerifySwitch) {
        auto manifest = validate_staged_update(*service, stage, target);
        if (!manifest) return UpdaterOutcome::failed(std::move(manifest.error()));
        std::printf("Verified %s\n", manifest->version.c_str());
        return UpdaterOutcome::done();
    }
    return run_updater(*service, stage, target);
}

void confirm_update_health() {
    if (auto executable = running_executable()) confirm_update_health_for(*executable);
}

void confirm_update_health_for(const std::filesystem::path& executable) {
    const char* health = std::getenv(std::string(kHealthVariable).c_str());
    const char* token = std::getenv(std::string(kTokenVariable).c_str());
    if (!health || !token || !is_token(token)) return;
    const std::filesystem::path health_path(health);
    if (health_path.filename() != kHealthFile) return;
    auto program = canonical_path(executable);
    auto folder = canonical_path(health_path.parent_path());
    if (!program || !folder || folder->parent_path() != program->parent_path()) return;
    // Created or emptied, never written through a link put there in its place.
    (void)replace_file_contents(*folder / kHealthFile, base::as_bytes(std::string_view(token)));
}

}  // namespace zantorel::app::update

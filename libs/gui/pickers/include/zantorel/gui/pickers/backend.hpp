// The system's file dialogs on Linux. A backend shows one dialog and blocks the calling
// thread (a "file-picker" thread, never the interface thread) until it ends.
//
// Backends: the XDG desktop portal's FileChooser over D-Bus, zenity (started with an
// argument vector, never through a shell) and, in builds with test hooks, a scripted
// backend that answers from a file. ZANTOREL_FILE_DIALOG = "portal", "zenity" or
// "script:FILE" picks one; otherwise the portal when the session bus has one with a
// file chooser, else zenity when it is on the PATH, else none.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::pickers {

// Why a dialog could not be shown or ended without an answer.
struct DialogFailure {
    std::string reason;
    const std::string& message() const { return reason; }
    friend bool operator==(const DialogFailure&, const DialogFailure&) = default;
};

// The chosen paths in the dialog's order, an empty list when the user cancelled, or a
// failure.
using DialogOutcome = std::expected<std::vector<std::filesystem::path>, DialogFailure>;

class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    virtual std::string_view name() const = 0;
    // Shows the dialog and blocks until it ends. May be called from several threads
    // over time; one call at a time is all the interface makes.
    virtual DialogOutcome run(DialogKind kind, const DialogDescription& description) = 0;
};

std::shared_ptr<FileDialogBackend> make_portal_backend();
// `program` is looked up on the PATH.
std::shared_ptr<FileDialogBackend> make_zenity_backend(std::string program = "zenity");
// The scripted backend of test builds; null in a build without test hooks.
std::shared_ptr<FileDialogBackend> make_script_backend(std::filesystem::path script);
bool scripted_backend_built();

// Whether the session bus has a desktop portal that offers a file chooser.
bool portal_file_chooser_answers();
// Whether `program` is an executable file on the PATH.
bool program_on_path(std::string_view program);

enum class BackendChoice : std::uint8_t { Automatic, Portal, Zenity, Script };
struct BackendSetting {
    BackendChoice choice = BackendChoice::Automatic;
    std::filesystem::path script;  // Script
    friend bool operator==(const BackendSetting&, const BackendSetting&) = default;
};

// The setting of ZANTOREL_FILE_DIALOG; unset or empty is Automatic. An unknown value,
// or "script:" in a build without test hooks, is refused with a reason.
std::expected<BackendSetting, std::string> parse_backend_setting(std::optional<std::string_view> value);

// The backend of a setting. Automatic defers the probing to the first dialog, so that
// start-up never waits on the session bus; the choice is then kept for the run.
std::shared_ptr<FileDialogBackend> backend_for(const BackendSetting& setting);

// What the portal and zenity are given.
// A glob matching the extension in any letter case: "pdf" gives "*.[pP][dD][fF]".
std::string extension_glob(std::string_view extension);
// A file:// address as a path: percent escapes decoded, host empty or "localhost".
std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri);
// zenity's arguments after the program name.
std::vector<std::string> zenity_arguments(DialogKind kind, const DialogDescription& description);
// zenity's answer: the paths of its output that exist (a save path: whose folder
// exists); `dropped` gets the rest.
std::vector<std::filesystem::path> zenity_paths(DialogKind kind, std::string_view output,
                                                std::vector<std::string>* dropped = nullptr);

}  // namespace zantorel::gui::pickers

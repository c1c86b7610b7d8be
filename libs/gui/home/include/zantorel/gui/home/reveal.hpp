// Showing a file in the desktop's file manager: the command that asks the file manager
// to show the file selected, and running it, with the file's folder opened instead when
// the file manager does not answer. The commands are run with argument lists, never
// through a shell, and waited for: callers run them off the interface thread.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::home {

struct ProgramCall {
    std::string program;
    std::vector<std::string> arguments;
    friend bool operator==(const ProgramCall&, const ProgramCall&) = default;
};

// The platform this build runs on, as `reveal_command` names it.
inline constexpr std::string_view kThisPlatform = "linux";

// "windows": explorer.exe "/select,PATH"; "macos": open -R PATH; "linux" and "freebsd":
// the FileManager1 ShowItems call of dbus-send with the path as a percent-encoded file
// URI. Any other name: "File reveal is not available on this platform".
std::expected<ProgramCall, std::string> reveal_command(std::string_view platform, std::string_view path);
// The bytes of a path as a file URI's path: A-Z a-z 0-9 - . / _ ~ kept, every other byte
// as %XX.
std::string percent_encode_path(std::string_view path);

// Runs a program and says whether it exited with status 0, or why it could not run.
// tests/reveal_test.cpp records the programs instead of running them.
using ProgramRunner =
    std::function<std::expected<bool, std::string>(const std::string& program, const std::vector<std::string>& args)>;

// Runs the reveal command; where that fails on "linux" and "freebsd", xdg-open opens
// the file's folder. The messages: "The file has no parent directory", "Could not
// reveal the file in the system file manager", or xdg-open's start error.
std::expected<void, std::string> open_parent_folder(std::string_view platform, std::string_view path,
                                                    const ProgramRunner& run);
std::expected<void, std::string> open_parent_folder(std::string_view platform, std::string_view path);

// The file made absolute (links kept), checked to exist ("The file no longer exists"),
// then shown with `open_parent_folder` on this platform.
std::expected<void, std::string> reveal_file(std::string_view path, const ProgramRunner& run);
std::expected<void, std::string> reveal_file(std::string_view path);

}  // namespace zantorel::gui::home

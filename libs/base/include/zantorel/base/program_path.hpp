// Where a running program's file is: read from the process's own record in /proc.
#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace zantorel::base {

// The path of this process's program file; none when the system does not say. A file
// replaced or removed since the process started is named as it was (the system's
// " (deleted)" note is dropped).
std::optional<std::filesystem::path> program_path();
// The same for another process of the same user.
std::optional<std::filesystem::path> program_path_of(pid_t pid);
// The folder that holds the program file; none without a path or a parent.
std::optional<std::filesystem::path> program_folder();

}  // namespace zantorel::base

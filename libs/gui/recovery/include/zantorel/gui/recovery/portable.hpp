// Portable mode: a marker file beside the executable ("portable.txt", else
// "Zantorel.portable") keeps everything the program writes in the folder
// "ZantorelData" beside it, provided that folder can be created and written. The test
// runs once per process; its result never changes afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zantorel::gui::recovery {

// Why portable mode is off although a marker asks for it.
struct PortableFallback {
    std::filesystem::path marker;
    std::filesystem::path folder;
    std::string error;
    // "portable mode is off: MARKER was found, but FOLDER can't be written (ERROR);
    // settings are kept in the user folder instead"
    std::string display() const;
};

struct PortableState {
    std::optional<std::filesystem::path> dir;        // set only in portable mode
    std::optional<PortableFallback> fallback;        // set only when a marker was found but its folder fails
};

inline constexpr const char* kPortableMarkers[] = {"portable.txt", "Zantorel.portable"};
inline constexpr const char* kPortableDataFolder = "ZantorelData";
inline constexpr const char* kPortableProbe = ".write-test";

// The test itself, for the executable's folder; no folder means normal mode.
PortableState detect_portable_dir(const std::optional<std::filesystem::path>& exe_folder);

// The process-wide result, tested on first use from whichever thread asks first.
const PortableState& portable_state();
std::optional<std::filesystem::path> portable_dir();

}  // namespace zantorel::gui::recovery

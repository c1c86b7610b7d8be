// Loading the GL driver's libraries ahead of the window, on a thread of its own.
//
// The window's GL start makes the EGL loader open its vendor library and the vendor its
// DRI driver, which brings in a compiler library of its own: tens of milliseconds of the
// dynamic loader's work (mostly relocations and page faults) on the main thread. The
// preload opens the same files with the same flags beforehand on another thread, so that
// the loaders' own opens find them loaded; the dynamic loader knows a file by its device
// and inode, whatever name it is opened by. It opens no display and starts no driver.
// Only files the loaders are sure to open are opened: where anything is uncertain none
// is, and the start goes on exactly as it would without the preload.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::shell {

// One library, named and opened as the GL loader opens it.
struct PreloadLibrary {
    std::string file;  // a name for the dynamic loader's search, or a whole path
    int flags = 0;     // dlopen's flags
    // When set, the file the open must reach: a name the search finds elsewhere leads to
    // another install, and the preload goes no further.
    std::filesystem::path expected_file;
    friend bool operator==(const PreloadLibrary&, const PreloadLibrary&) = default;
};

// A variable of the process environment, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment.
std::optional<std::string> process_variable(const char* name);

// The window system's GL and EGL libraries as the window will open them, unless the
// environment chooses another window system, GL or EGL library, vendor, or a driver of its own.
std::vector<PreloadLibrary> gl_library_preload(const EnvironmentLookup& environment);

// The folders libglvnd reads its EGL vendor files from, in order.
std::vector<std::filesystem::path> egl_vendor_folders();

// The vendor library and DRI driver libglvnd's EGL library in `folder` (the folder its
// libEGL.so.1 was loaded from) will open for the window, as the vendor files in
// `vendor_folders` name them: the vendor when one file names it, by a name found in
// `folder`; for Mesa's, also its DRI driver, when every driver name in its search folder
// is one and the same file. Nothing that is not certain.
std::vector<PreloadLibrary> driver_preload(const std::vector<std::filesystem::path>& vendor_folders,
                                           const std::filesystem::path& folder);

// Opens `libraries` in order and keeps them open; stops at the first that does not open.
// Returns the handles of those opened.
std::vector<void*> open_libraries(const std::vector<PreloadLibrary>& libraries);

// The preload's work: the window system's GL and EGL libraries, then the vendor and
// driver the EGL loader will open. Returns the handles of the libraries opened.
std::vector<void*> preload_driver_libraries(const EnvironmentLookup& environment);

// The preload's task: begun as early as nothing else of the start waits for the
// dynamic loader, ended once the window's GL context is made.
class DriverPreload {
public:
    DriverPreload() = default;
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;
    ~DriverPreload() { finish(); }

    // Begins loading, unless the environment changes what the window would load.
    void begin(const EnvironmentLookup& environment);
    // Waits for the loading and lets go of the libraries: those the window's GL start
    // opened stay loaded, the others are unloaded, as without the preload.
    void finish();

private:
    std::future<void> loading_;
    std::vector<void*> handles_;
};

}  // namespace zantorel::gui::shell

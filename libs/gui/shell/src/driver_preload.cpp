#include "zantorel/gui/shell/driver_preload.hpp"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/regular_file.hpp"

namespace zantorel::gui::shell {

namespace {

// Set, each of these makes the window system, the GL or EGL loader or Mesa open other
// files than those planned below (or none): the preload then leaves the loading to them.
constexpr const char* loader_choices[] = {
    "SDL_OPENGL_LIBRARY",           "SDL_VIDEO_GL_DRIVER", "SDL_VIDEO_EGL_DRIVER", "SDL_VIDEO_X11_FORCE_EGL",
    "__EGL_VENDOR_LIBRARY_FILENAMES", "__EGL_VENDOR_LIBRARY_DIRS", "EGL_PLATFORM", "LIBGL_DRIVERS_PATH",
    "LIBGL_DRIVERS_DIR",            "LIBGL_ALWAYS_INDIRECT", "MESA_LOADER_DRIVER_OVERRIDE",
};

// SDL's X11 window system opens these libraries for an OpenGL window made through EGL,
// in this order and with these flags; libglvnd's EGL library's folder holds the drivers.
constexpr const char* window_gl_library = "libGL.so.1";
constexpr const char* window_egl_library = "libEGL.so.1";
constexpr int window_flags = RTLD_NOW;
// libglvnd opens the library each vendor file names, lazily.
constexpr int vendor_flags = RTLD_LAZY;
constexpr std::string_view vendor_file_suffix = ".json";
constexpr std::uint64_t largest_vendor_file = 64 * 1024;
// Mesa's vendor library opens its DRI driver from the dri folder beside it (after a "tls"
// folder inside, if there is one).
constexpr const char* mesa_vendor = "libEGL_mesa.so.0";
constexpr int driver_flags = RTLD_NOW | RTLD_GLOBAL;
constexpr std::string_view driver_suffix = "_dri.so";
constexpr std::string_view software_driver = "swrast_dri.so";

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend auto operator<=>(const FileId&, const FileId&) = default;
};

// The file a path reaches, through links, when it is a regular file.
std::optional<FileId> file_id(const std::filesystem::path& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// The distinct files of `folder` whose names match, each with its names in order.
template <class Match>
std::map<FileId, std::vector<std::string>> files_named(const std::filesystem::path& folder, Match match) {
    std::map<FileId, std::vector<std::string>> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!match(std::string_view(name))) continue;
        if (const std::optional<FileId> id = file_id(it->path())) files[*id].push_back(name);
    }
    for (auto& [id, names] : files) std::ranges::sort(names);
    return files;
}

// The one DRI driver file every driver name of `folder` is, as a whole path.
std::optional<std::filesystem::path> only_driver(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::exists(folder / "tls", ec) || ec) return std::nullopt;
    const auto drivers = files_named(folder, [](std::string_view name) {
        return name.size() > driver_suffix.size() && name.ends_with(driver_suffix);
    });
    if (drivers.size() != 1) return std::nullopt;
    // Any name reaches the one file. The name of Mesa's software driver, the one its loader
    // falls back to, is taken where it is one of them, so that the loaded driver is named
    // as it is where no hardware driver is chosen; else the first name.
    const std::vector<std::string>& names = drivers.begin()->second;
    const auto software = std::ranges::find(names, software_driver);
    return folder / (software != names.end() ? *software : names.front());
}

// The file the object opened as `handle` was loaded from.
std::optional<std::filesystem::path> loaded_path(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name) return std::nullopt;
    return std::filesystem::path(map->l_name);
}

// The folder a loaded library was loaded from; nothing when it is not loaded.
std::optional<std::filesystem::path> loaded_folder(const char* name) {
    void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return std::nullopt;
    std::optional<std::filesystem::path> path = loaded_path(handle);
    dlclose(handle);
    if (!path) return std::nullopt;
    return path->parent_path();
}

// The library a libglvnd vendor file names, when it is a name for the dynamic loader's
// search (with no folder in it); nothing for a file that is not one.
std::optional<std::string> vendor_library(const std::filesystem::path& vendor_file) {
    const auto bytes = base::read_regular_file(vendor_file, largest_vendor_file);
    if (!bytes) return std::nullopt;
    const nlohmann::json j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!j.is_object() || !j.contains("ICD") || !j["ICD"].is_object()) return std::nullopt;
    const nlohmann::json& icd = j["ICD"];
    if (!icd.contains("library_path") || !icd["library_path"].is_string()) return std::nullopt;
    std::string library = icd["library_path"].get<std::string>();
    if (library.empty() || library.find('/') != std::string::npos) return std::nullopt;
    return library;
}

}  // namespace

std::optional<std::string> process_variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

std::vector<PreloadLibrary> gl_library_preload(const EnvironmentLookup& environment) {
    for (const char* name : loader_choices)
        if (environment(name)) return {};
    if (!environment("DISPLAY")) return {};
    if (const std::optional<std::string> driver = environment("SDL_VIDEODRIVER"); driver && *driver != "x11") return {};
    return {{window_gl_library, window_flags, {}}, {window_egl_library, window_flags, {}}};
}

std::vector<std::filesystem::path> egl_vendor_folders() {
    return {"/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d"};
}

std::vector<PreloadLibrary> driver_preload(const std::vector<std::filesystem::path>& vendor_folders,
                                           const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> vendor_files;
    for (const std::filesystem::path& vendor_folder : vendor_folders)
        for (const auto& [id, names] : files_named(vendor_folder, [](std::string_view name) {
                 return name.size() > vendor_file_suffix.size() && name.ends_with(vendor_file_suffix);
             }))
            vendor_files.push_back(vendor_folder / names.front());
    // With more than one vendor, which one answers for the window's display is not known.
    if (vendor_files.size() != 1) return {};
    const std::optional<std::string> vendor = vendor_library(vendor_files.front());
    if (!vendor) return {};
    std::vector<PreloadLibrary> plan{{*vendor, vendor_flags, folder / *vendor}};
    if (*vendor != mesa_vendor) return plan;
    if (std::optional<std::filesystem::path> driver = only_driver(folder / "dri"))
        plan.push_back({driver->string(), driver_flags, {}});
    return plan;
}

std::vector<void*> open_libraries(const std::vector<PreloadLibrary>& libraries) {
    std::vector<void*> handles;
    for (const PreloadLibrary& library : libraries) {
        void* handle = dlopen(library.file.c_str(), library.flags);
        if (!handle) break;
        handles.push_back(handle);
        if (!library.expected_file.empty()) {
            const std::optional<std::filesystem::path> path = loaded_path(handle);
            const std::optional<FileId> loaded = path ? file_id(*path) : std::nullopt;
            if (!loaded || loaded != file_id(library.expected_file)) break;
        }
    }
    return handles;
}

std::vector<void*> preload_driver_libraries(const EnvironmentLookup& environment) {
    const std::vector<PreloadLibrary> window = gl_library_preload(environment);
    std::vector<void*> handles = open_libraries(window);
    if (window.empty() || handles.size() != window.size()) return handles;
    const std::optional<std::filesystem::path> folder = loaded_folder(window_egl_library);
    if (!folder) return handles;
    for (void* handle : open_libraries(driver_preload(egl_vendor_folders(), *folder))) handles.push_back(handle);
    return handles;
}

// On a kept thread: one the start readied takes it at once, where a thread of its own
// would wait for any library another start-up thread is loading before it could begin.
void DriverPreload::begin(const EnvironmentLookup& environment) {
    if (loading_.valid() || gl_library_preload(environment).empty()) return;
    try {
        loading_ = base::run_on_kept_thread([this, environment] { handles_ = preload_driver_libraries(environment); });
    } catch (const std::system_error&) {
        // No thread: the window's GL start loads the libraries itself.
    }
}

void DriverPreload::finish() {
    if (loading_.valid()) loading_.get();
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) dlclose(*it);
    handles_.clear();
}

}  // namespace zantorel::gui::shell

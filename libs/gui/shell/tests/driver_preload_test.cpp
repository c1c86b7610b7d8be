#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/shell/driver_preload.hpp"

namespace {

namespace fs = std::filesystem;
using zantorel::gui::shell::driver_preload;
using zantorel::gui::shell::DriverPreload;
using zantorel::gui::shell::EnvironmentLookup;
using zantorel::gui::shell::gl_library_preload;
using zantorel::gui::shell::open_libraries;
using zantorel::gui::shell::PreloadLibrary;

constexpr int vendor_flags = RTLD_LAZY;
constexpr int global_flags = RTLD_NOW | RTLD_GLOBAL;

// A library folder laid out as a system's: files, hard links, symbolic links, folders.
class LibraryFolder {
public:
    LibraryFolder() {
        std::string pattern = (fs::temp_directory_path() / "zt-preload-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~LibraryFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path file(const std::string& name, const std::string& bytes = "library") const {
        fs::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return path_ / name;
    }
    void hard_link(const std::string& to, const std::string& name) const {
        fs::create_hard_link(path_ / to, path_ / name);
    }
    void symlink(const std::string& to, const std::string& name) const { fs::create_symlink(to, path_ / name); }
    void folder(const std::string& name) const { fs::create_directories(path_ / name); }

private:
    fs::path path_;
};

// Mesa's EGL vendor as libglvnd finds it: its vendor file names its library, which lies in
// libglvnd's folder.
void install_mesa_vendor(const LibraryFolder& lib) {
    lib.file("vendors/50_mesa.json", R"({"file_format_version": "1.0.0", "ICD": {"library_path": "libEGL_mesa.so.0"}})");
    lib.file("libEGL_mesa.so.0.0.0");
    lib.symlink("libEGL_mesa.so.0.0.0", "libEGL_mesa.so.0");
    lib.file("libEGL.so.1");  // libglvnd's own library is no vendor
}

// One driver file under several driver names.
void install_megadriver(const LibraryFolder& lib) {
    lib.file("dri/swrast_dri.so");
    lib.hard_link("dri/swrast_dri.so", "dri/radeonsi_dri.so");
    lib.hard_link("dri/swrast_dri.so", "dri/iris_dri.so");
}

std::vector<fs::path> vendor_folders(const LibraryFolder& lib) {
    return {lib.path() / "etc-vendors", lib.path() / "vendors"};
}

std::vector<PreloadLibrary> mesa_vendor_steps(const LibraryFolder& lib) {
    return {{"libEGL_mesa.so.0", vendor_flags, lib.path() / "libEGL_mesa.so.0"}};
}

TEST(DriverPreload, MesasVendorAndItsOneDriverFileAreOpenedAsTheLoadersOpenThem) {
    LibraryFolder lib;
    install_mesa_vendor(lib);
    install_megadriver(lib);
    lib.file("vendors/README");         // not a vendor file
    lib.file("dri/README");             // not a driver's name
    lib.file("dri/old_dri.so.bak");     // nor this
    lib.folder("dri/subfolder_dri.so");  // a folder is no driver
    std::vector<PreloadLibrary> expected = mesa_vendor_steps(lib);
    // Any of the names reaches the one file; the software driver's is taken.
    expected.push_back({(lib.path() / "dri/swrast_dri.so").string(), global_flags, {}});
    EXPECT_EQ(driver_preload(vendor_folders(lib), lib.path()), expected);

    // Without it, the first name in order.
    fs::remove(lib.path() / "dri/swrast_dri.so");
    expected.back().file = (lib.path() / "dri/iris_dri.so").string();
    EXPECT_EQ(driver_preload(vendor_folders(lib), lib.path()), expected);

    // The vendor file may lie in the first folder as well.
    fs::rename(lib.path() / "vendors", lib.path() / "etc-vendors");
    EXPECT_EQ(driver_preload(vendor_folders(lib), lib.path()), expected);
}

TEST(DriverPreload, WhatIsNotCertainIsNotOpened) {
    struct Case {
        const char* what;
        void (*install)(const LibraryFolder&);
        bool vendor_steps;  // else nothing at all
    };
    const Case cases[] = {
        {"no vendor file", [](const LibraryFolder& lib) { lib.file("libEGL.so.1"); }, false},
        {"two vendors: which one answers for the display is not known",
         [](const LibraryFolder& lib) {
             install_mesa_vendor(lib);
             install_megadriver(lib);
             lib.file("etc-vendors/10_nvidia.json", R"({"ICD": {"library_path": "libEGL_nvidia.so.0"}})");
         },
         false},
        {"a vendor file that is no JSON",
         [](const LibraryFolder& lib) {
             install_megadriver(lib);
             lib.file("vendors/50_mesa.json", "{\"ICD\": ");
         },
         false},
        {"a vendor file without a library",
         [](const LibraryFolder& lib) {
             install_megadriver(lib);
             lib.file("vendors/50_mesa.json", R"({"ICD": {"api_version": "1.4"}})");
         },
         false},
        {"a library named by a path, which the loader resolves its own way",
         [](const LibraryFolder& lib) {
             install_megadriver(lib);
             lib.file("vendors/50_mesa.json", R"({"ICD": {"library_path": "mesa/libEGL_mesa.so.0"}})");
         },
         false},
        {"no driver folder", install_mesa_vendor, true},
        {"driver names of different files",
         [](const LibraryFolder& lib) {
             install_mesa_vendor(lib);
             lib.file("dri/swrast_dri.so");
             lib.file("dri/radeonsi_dri.so", "another driver");
         },
         true},
        {"a tls folder, which Mesa looks in first",
         [](const LibraryFolder& lib) {
             install_mesa_vendor(lib);
             install_megadriver(lib);
             lib.folder("dri/tls");
         },
         true},
        {"a driver folder without drivers",
         [](const LibraryFolder& lib) {
             install_mesa_vendor(lib);
             lib.file("dri/README");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryFolder lib;
        c.install(lib);
        EXPECT_EQ(driver_preload(vendor_folders(lib), lib.path()),
                  c.vendor_steps ? mesa_vendor_steps(lib) : std::vector<PreloadLibrary>{});
    }
}

TEST(DriverPreload, AnotherVendorAloneIsOpenedWithoutMesasDriver) {
    LibraryFolder lib;
    lib.file("vendors/10_nvidia.json", R"({"ICD": {"library_path": "libEGL_nvidia.so.0"}})");
    install_megadriver(lib);
    const std::vector<PreloadLibrary> expected{{"libEGL_nvidia.so.0", vendor_flags, lib.path() / "libEGL_nvidia.so.0"}};
    EXPECT_EQ(driver_preload(vendor_folders(lib), lib.path()), expected);
}

EnvironmentLookup environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

TEST(DriverPreload, TheWindowSystemsGlLibrariesUnlessTheEnvironmentChoosesOtherwise) {
    const std::vector<PreloadLibrary> window{{"libGL.so.1", RTLD_NOW, {}}, {"libEGL.so.1", RTLD_NOW, {}}};
    EXPECT_EQ(gl_library_preload(environment({{"DISPLAY", ":0"}})), window);
    EXPECT_EQ(gl_library_preload(environment({{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "x11"}})), window);
    // No X display, or another window system: SDL does not open these libraries.
    EXPECT_TRUE(gl_library_preload(environment({})).empty());
    EXPECT_TRUE(gl_library_preload(environment({{"DISPLAY", ":0"}, {"SDL_VIDEODRIVER", "wayland"}})).empty());
    // GLX or EGL of the user's choice, another GL or EGL library, vendor, driver folder or driver.
    for (const char* choice :
         {"SDL_OPENGL_LIBRARY", "SDL_VIDEO_GL_DRIVER", "SDL_VIDEO_EGL_DRIVER", "SDL_VIDEO_X11_FORCE_EGL",
          "__EGL_VENDOR_LIBRARY_FILENAMES", "__EGL_VENDOR_LIBRARY_DIRS", "EGL_PLATFORM", "LIBGL_DRIVERS_PATH",
          "LIBGL_DRIVERS_DIR", "LIBGL_ALWAYS_INDIRECT", "MESA_LOADER_DRIVER_OVERRIDE"}) {
        SCOPED_TRACE(choice);
        EXPECT_TRUE(gl_library_preload(environment({{"DISPLAY", ":0"}, {choice, "1"}})).empty());
    }
}

bool loaded(const fs::path& file) {
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(DriverPreload, AFileOpenedByOneNameIsLoadedForAllItsNamesAndLetGoOfAfter) {
    LibraryFolder lib;
    const fs::path fixture = lib.path() / "one_dri.so";
    fs::copy_file(ZT_PRELOAD_FIXTURE, fixture);
    lib.hard_link("one_dri.so", "other_dri.so");
    ASSERT_FALSE(loaded(fixture));

    std::vector<void*> handles = open_libraries({{fixture.string(), global_flags, {}}});
    ASSERT_EQ(handles.size(), 1u);
    // The name a loader opens later finds the same object.
    EXPECT_TRUE(loaded(lib.path() / "other_dri.so"));
    dlclose(handles.front());
    EXPECT_FALSE(loaded(fixture));
}

TEST(DriverPreload, OpeningStopsAtAMissingFileOrOneReachedElsewhere) {
    LibraryFolder lib;
    const fs::path fixture = lib.path() / "one_dri.so";
    fs::copy_file(ZT_PRELOAD_FIXTURE, fixture);
    const fs::path elsewhere = lib.file("elsewhere.so.0");

    EXPECT_TRUE(open_libraries({{(lib.path() / "missing_dri.so").string(), global_flags, {}},
                                {fixture.string(), global_flags, {}}})
                    .empty());
    EXPECT_FALSE(loaded(fixture));

    // The first opens but is not the file expected: nothing after it is opened.
    const fs::path second = lib.path() / "two_dri.so";
    fs::copy_file(ZT_PRELOAD_FIXTURE, second);
    std::vector<void*> handles =
        open_libraries({{fixture.string(), vendor_flags, elsewhere}, {second.string(), global_flags, {}}});
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_FALSE(loaded(second));
    dlclose(handles.front());
    EXPECT_FALSE(loaded(fixture));
}

TEST(DriverPreload, NothingIsLoadedWhenThePreloadFindsNothingToLoad) {
    const bool gl_loaded = loaded("libGL.so.1");
    DriverPreload preload;
    preload.begin(environment({}));  // no display: nothing to preload
    preload.finish();
    EXPECT_EQ(loaded("libGL.so.1"), gl_loaded);
    preload.finish();  // finishing again is harmless
}

}  // namespace

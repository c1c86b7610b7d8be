// Window creation and the application creator: the window's fixed properties, the
// renderer, and the App built once the window exists.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "folders.hpp"
#include "motion.hpp"
#include "single_instance.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/shell/shell.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/logo.hpp"

namespace zantorel::app {

inline constexpr std::string_view window_title = "PDF Ostrel \u2013 from Varnell";
inline constexpr std::string_view application_id = "com.varnell.zantorel";

// What `main` hands to the application creator.
struct StartArgs {
    std::vector<std::string> start_paths;
    std::vector<StartOption> start_options;
    std::optional<std::string> control_file;
    std::shared_ptr<bool> app_created = std::make_shared<bool>(false);
    std::shared_ptr<LaunchInbox> inbox;  // present when this launch listens
    bool create_images = false;
    // The App as its settings make it, made before the window so that the start file's
    // open can foresee the first view; the application creator goes on with it.
    std::unique_ptr<gui::app::App> early_app;
    // The first start file, opened while the window opens.
    std::optional<gui::app::EarlyOpen> early_open;
    // The interface fonts, made while the window opens.
    std::unique_ptr<gui::EarlyFonts> early_fonts;
    // The desktop's animation setting, read while the window opens.
    std::shared_ptr<AnimationsReading> early_animations;
    // The icons of the first frames, drawn while the window opens.
    std::shared_ptr<gui::EarlyIcons> early_icons;
    // The Home view's logo, drawn while the window opens.
    std::shared_ptr<gui::EarlyLogo> early_logo;
};

// Makes the App from the stored settings, unless made already.
void begin_start_app(StartArgs& args, const gui::shell::Storage* storage);
// Begins the open of the first start file, unless the start files go to the images dialog
// or it has begun already. With the App made by begin_start_app and the window's size as
// asked for, the open draws the first page for the view they foresee.
void begin_start_open(StartArgs& args, std::optional<gui::Vec2> window_points = std::nullopt);
// Waits until the open begun by begin_start_open has ended (its document is kept).
void finish_start_open(StartArgs& args);
// The language the first frames are drawn in: the last --language start option, else the
// stored setting of the early App, else the system's ("auto" gives the system's; an unknown
// code falls through to the setting).
std::string_view first_frames_language(const StartArgs& args);
// Begins making the interface fonts for the language of the first frames, unless begun already;
// finish_start_fonts waits until that work has ended (what it made is kept).
void begin_start_fonts(StartArgs& args);
void finish_start_fonts(StartArgs& args);
// Readies the kept threads the start's open and its other side work use at once, before
// the window system loads the graphics driver: a thread started while the driver loads
// waits for it.
void begin_start_threads();
// Begins reading the desktop's animation setting (loading GIO), unless begun already, so
// that the first frame finds it read.
void begin_start_animations(StartArgs& args);
// Begins drawing the icons the first frames showed at the last start, listed in the
// user's cache folder, unless begun already.
void begin_start_icons(StartArgs& args, const std::optional<std::filesystem::path>& cache_folder);
// Begins drawing the Home view's logo at the size the first frame is foreseen to show it
// (the window's width as asked for, the stored interface scale, one pixel a point),
// unless begun already or the start opens a file or the images dialog.
void begin_start_logo(StartArgs& args, std::optional<gui::Vec2> window_points);

// The program's logo decoded from the PNG built into the program.
std::expected<gui::shell::IconImage, std::string> decode_app_icon();

gui::shell::NativeOptions native_options(bool use_gpu, const Folders& folders);

// Builds the App inside the shell's run.
std::expected<std::unique_ptr<gui::app::App>, std::string> create_app(StartArgs& args,
                                                                        gui::shell::CreationContext& context);

// Refuses a control file whose folder is not ours or can be written by group or others.
std::expected<void, std::string> check_control_folder(const std::filesystem::path& path);
// The file named by "--control": {"pid":…,"port":…,"token":"…"} written privately.
std::expected<void, std::string> write_control_file(const std::filesystem::path& path, int pid, int port,
                                                    const std::string& token);

}  // namespace zantorel::app

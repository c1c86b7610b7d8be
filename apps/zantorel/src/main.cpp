// The program's entry: update switches, logging, the command line, the data folders,
// the single-instance election, the log file, and the window with its renderer
// fallback.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "folders.hpp"
#include "logging.hpp"
#include "panic.hpp"
#include "session_bus.hpp"
#include "single_instance.hpp"
#include "start.hpp"
#include "update/install.hpp"
#include "zantorel/base/log.hpp"

namespace {

using namespace zantorel;
constexpr std::string_view log_target = "zantorel";

std::expected<void, gui::shell::ShellError> run_window(app::StartArgs& start, const app::Folders& folders,
                                                       app::RendererChoice choice) {
    auto creator = [&start](gui::shell::CreationContext& context) { return app::create_app(start, context); };
    gui::shell::NativeOptions options = app::native_options(app::uses_gpu(choice), folders);
    // The first file is read and opened, with its first page drawn for the view the App's
    // settings foresee, the interface fonts, the first frames' icons and the Home view's logo
    // made, while the window and its renderer start.
    options.side_work_can_begin = [&start](const gui::shell::SideWorkStart& side) {
        app::begin_start_threads();
        app::begin_start_app(start, side.storage);
        app::begin_start_open(start, side.window_points);
        app::begin_start_fonts(start);
        app::begin_start_animations(start);
        app::begin_start_icons(start, side.cache_folder);
        app::begin_start_logo(start, side.window_points);
    };
    auto result = gui::shell::run(options, creator);
    if (result || result.error().kind != gui::shell::ShellError::Kind::GpuRenderer || app::forced(choice) ||
        *start.app_created)
        return result;
    // The window system starts again for OpenGL 2: the open and the fonts begun beside the
    // first start end before it.
    app::finish_start_open(start);
    app::finish_start_fonts(start);
    const std::string name(app::gpu_renderer_name);
    base::log_error(log_target, "the GPU renderer (" + name + ") didn't start: " + result.error().message +
                                    ". Starting with OpenGL instead; set ZANTOREL_RENDERER=gl to skip " + name + ".");
    return gui::shell::run(app::native_options(false, folders), creator);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // An update switch does only its update step.
    const app::update::UpdaterOutcome updater = app::update::run_updater_mode(args);
    if (updater.kind == app::update::UpdaterOutcome::Kind::Done) return 0;
    if (updater.kind == app::update::UpdaterOutcome::Kind::Failed) {
        std::fprintf(stderr, "%s\n", updater.message.c_str());
        return 1;
    }
    // Before any thread of ours or of a library starts.
    app::set_bus_address_without_launcher();
    base::set_thread_name("main");
    app::FilterLogger* logger = app::init_logging();
    std::set_terminate(app::report_and_exit_on_terminate);

    const app::CommandLine cl = app::parse_command_line(args);
    if (cl.version) {
        std::cout << app::version_line() << "\n";
        return 0;
    }
    const std::vector<std::string> start_paths = app::collect_start_paths(cl.file_arguments);

    // Portable mode is decided before any data folder is used.
    const app::Folders folders = app::Folders::from_environment(app::process_environment, app::portable_dir());
    if (!app::portable_dir()) app::migrate_data_folders(folders);

    // The election comes before the log file: a launch that hands its documents over
    // must not rotate the log that the running copy writes.
    const auto socket = app::socket_path(folders.runtime_folder(), app::session_name(), folders.portable.has_value());
    // The running copy has its own current folder: relative paths are handed over whole.
    std::vector<std::string> handed_paths;
    for (const std::string& path : start_paths) {
        std::error_code ec;
        const std::filesystem::path whole = std::filesystem::absolute(path, ec);
        handed_paths.push_back(ec || path.empty() ? path : whole.string());
    }
    app::HandOff election = app::hand_off_or_listen(handed_paths, app::may_hand_off(cl, start_paths), socket);
    if (std::holds_alternative<app::HandedOff>(election)) return 0;

    if (logger) {
        if (auto folder = folders.log_folder()) {
            if (auto file = logger->open_log_file(*folder))
                base::log_info(log_target, "Zantorel " + std::string(app::product_version) + ", log file " + file->string());
            else
                base::log_warn(log_target, "no log file: " + file.error());
        }
    }

    app::StartArgs start;
    start.start_paths = start_paths;
    start.start_options = cl.start_options;
    start.control_file = cl.control_file;
    start.create_images = cl.create_images;
    if (auto* listening = std::get_if<app::Listening>(&election)) start.inbox = listening->inbox;

    const app::RendererChoice choice =
        app::renderer_choice(app::process_environment("ZANTOREL_RENDERER").transform([](const std::string& s) {
            return std::string_view(s);
        }));
    auto result = run_window(start, folders, choice);
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().debug_text().c_str());
        return 1;
    }
    return 0;
}

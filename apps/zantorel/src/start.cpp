#include "start.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>
#include <png.h>

#include "adapters.hpp"
#include "motion.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/app/frame/chrome_actions.hpp"
#include "zantorel/gui/app/control/control_methods.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/app/frame/settings_record.hpp"
#include "zantorel/gui/app/control/number_text.hpp"
#include "zantorel/gui/app/control/start_options.hpp"
#include "file_watcher.hpp"
#include "update/install.hpp"
#include "update_callbacks.hpp"
#include "zantorel/gui/app/documents/last_session.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/frame/frame.hpp"
#include "zantorel/gui/recovery/portable.hpp"
#include "zantorel/gui/recovery/store.hpp"
#include "zantorel/gui/shell/gl_resources.hpp"

// The logo, built into the program (app_icon.cpp is generated from assets/icon.png).
extern const unsigned char zantorel_app_icon_png[];
extern const unsigned long zantorel_app_icon_png_size;

namespace zantorel::app {

namespace {

constexpr std::string_view log_target = "zantorel";
using gui::app::App;
using gui::shell::Renderer;

// A refused option is logged and start-up goes on with the next one.
std::optional<std::string> apply_start_option(App& app, const std::string& name, const std::string& value) {
    if (auto applied = gui::app::apply_start_options(app, name, value); !applied) return applied.error();
    return std::nullopt;
}

void choose_adapter() {
    // A DRI_PRIME of the user's decides by itself.
    if (process_environment("DRI_PRIME")) return;
    const DrmAdapters drm = list_drm_adapters();
    if (drm.entries.empty()) return;
    auto chosen = select_adapter(drm.entries, drm.adapters);
    if (!chosen) return;
    if (auto prime = dri_prime_for(drm.adapters[*chosen], drm.entries)) setenv("DRI_PRIME", prime->c_str(), 0);
}

void report_renderer(App& app, const gui::shell::RendererInfo& r) {
    if (r.renderer == Renderer::OpenGl) {
        base::log_info(log_target, "renderer: OpenGL (OpenGL 2.1; " + r.gl_renderer + ", " + r.gl_version + ")");
        return;
    }
    base::log_info(log_target, "renderer: " + std::string(gpu_renderer_name) + "; adapter: " + r.gl_renderer + " (" +
                                   std::string(gui::shell::device_type_name(r.device_type)) + ", OpenGL " +
                                   r.gl_version + "); max_texture_dimension_2d: " + std::to_string(r.max_texture_size));
    if (r.device_type == gui::shell::DeviceType::Cpu)
        app.show_toast(
            "Zantorel is drawing without a graphics processor, so it may be slow. Updating the graphics driver may help.");
}

// The window's content size in points, as the first frame will find it.
gui::Vec2 window_points(gui::Context& ui) { return ui.input().screen_rect.max - ui.input().screen_rect.min; }

std::expected<void, std::string> start_control_channel(App& app, gui::Context& ui, const std::string& file) {
    if (auto checked = check_control_folder(file); !checked) return checked;
    auto server = gui::app::attach_control(app, ui);
    if (!server) return std::unexpected(server.error());
    if (auto written = write_control_file(file, static_cast<int>(::getpid()), server->port, server->token); !written)
        return written;
    base::log_info(log_target, "UI control channel on 127.0.0.1:" + std::to_string(server->port) +
                                   " (connection details in " + file + ")");
    return {};
}

}  // namespace

std::expected<gui::shell::IconImage, std::string> decode_app_icon() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, zantorel_app_icon_png, zantorel_app_icon_png_size))
        return std::unexpected(std::string(image.message));
    image.format = PNG_FORMAT_RGBA;
    gui::shell::IconImage icon;
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        std::string error = image.message;
        png_image_free(&image);
        return std::unexpected(error);
    }
    return icon;
}

gui::shell::NativeOptions native_options(bool use_gpu, const Folders& folders) {
    gui::shell::NativeOptions o;
    o.title = window_title;
    o.app_id = application_id;
    o.inner_size = {1440, 920};
    o.min_inner_size = {820, 520};
    o.drop_files = true;
    o.later_icon = []() -> std::optional<gui::shell::IconImage> {
        auto icon = decode_app_icon();
        if (icon) return std::move(*icon);
        base::log_warn(log_target, "app icon: " + icon.error());
        return std::nullopt;
    };
    if (auto data = folders.data_folder()) o.state_file = *data / "app.json";
    o.renderer = use_gpu ? Renderer::Gpu : Renderer::OpenGl;
    if (use_gpu) choose_adapter();
    return o;
}


void begin_start_app(StartArgs& args, const gui::shell::Storage* storage) {
    if (args.early_app) return;
    args.early_app = std::make_unique<App>();
    args.early_app->edition_version = std::string(edition_version);
    if (storage) {
        std::optional<std::string> text = storage->get_string("zantorel");
        if (!text) text = storage->get_string("dorvelline");
        if (text) gui::app::apply_settings_json(*args.early_app, *text);
    }
}

std::expected<std::unique_ptr<App>, std::string> create_app(StartArgs& args, gui::shell::CreationContext& context) {
    *args.app_created = true;
    begin_start_app(args, context.storage);
    std::unique_ptr<App> app = std::move(args.early_app);

    const char* file_dialog = std::getenv("ZANTOREL_FILE_DIALOG");
    app->file_dialogs = gui::pickers::file_dialogs_from_setting(
        file_dialog ? std::optional<std::string_view>(file_dialog) : std::nullopt);
    // The first frame takes the reading begun while the window opened.
    begin_start_animations(args);
    app->animation_query = [last = std::optional<bool>(), first = std::move(args.early_animations)]() mutable {
        if (!first) return system_animations(last);
        const std::expected<bool, std::string> reading = first->take();
        first.reset();
        return system_animations(last, reading);
    };
    install_update_callbacks(*app, update::configured_service(), edition_version);
    app->start_file_watcher = file_watcher_start();
    // The certificate folder's identities are offered beside the ID files.
    app->signing->list_store = true;
    if (args.inbox) app->instance_messages = connect_inbox(args.inbox, context.ui);

    if (args.control_file) {
        if (auto started = start_control_channel(*app, context.ui, *args.control_file); !started) {
            const std::string text = "--control " + *args.control_file + ": " + started.error() +
                                     ". Use a control file in a folder only you can write, such as "
                                     "~/.zantorel-control.json";
            base::log_error(log_target, text);
            return std::unexpected(text);
        }
    }

    // The notices of the start are written in the interface language, which a start option
    // may name; the options are all applied, in their order, further on.
    for (const StartOption& option : args.start_options)
        if (option.name == "language") apply_start_option(*app, option.name, option.value);
    select_language(*app);
    report_renderer(*app, context.renderer);
    if (const auto& fallback = gui::recovery::portable_state().fallback)
        app->show_toast_fmt(
            "Portable mode is off: {folder} can't be written ({error}). Settings are kept in your user folder instead.",
                            {{"folder", fallback->folder.string()}, {"error", fallback->error}});
    gui::app::start_page_view(*app, context.renderer.max_texture_size);
    // The first page of a start file opened already is drawn while the rest is made.
    if (!args.create_images && args.early_open)
        gui::app::plan_early_first_page(*app, *args.early_open, window_points(context.ui),
                                        context.ui.native_pixels_per_point);
    // The snapshots an earlier run left are listed before any document opens.
    gui::app::open_recovery_store(*app, gui::recovery::recovery_dir());
    if (args.early_fonts) app->take_early_fonts(std::move(args.early_fonts));
#ifdef ZT_TEST_BUILD
    if (auto seconds = gui::app::autosave_seconds_from(std::getenv("ZANTOREL_AUTOSAVE_SECONDS")))
        app->recovery.interval = *seconds;
#endif

    if (args.create_images) {
        // The pictures go to the "Create PDF from images" dialog; nothing is opened.
        if (auto message = gui::app::open_images_dialog(*app, args.start_paths)) app->show_toast_text(*message);
    } else {
        // The interface fonts, made while the window opened, are in place for the first frame,
        // and so are the icons drawn meanwhile.
        app->prepare_look(context.ui);
        gui::use_early_icons(context.ui, std::move(args.early_icons));
        if (args.early_logo) gui::use_early_logo(context.ui, std::move(args.early_logo));
        gui::shell::update_font_atlas(context.ui, context.renderer.renderer);
        // The last session first, so that a file named on the command line is the one shown.
        gui::app::restore_last_session(*app, args.start_paths);
        for (std::size_t i = 0; i < args.start_paths.size(); ++i) {
            if (i == 0 && args.early_open)
                gui::app::open_early_file(*app, *std::exchange(args.early_open, std::nullopt),
                                          window_points(context.ui), context.ui.native_pixels_per_point);
            else
                open_file(*app, args.start_paths[i]);
        }
    }
    for (const StartOption& option : args.start_options)
        if (auto refused = apply_start_option(*app, option.name, option.value))
            base::log_warn(log_target, "--" + option.name + " " + option.value + ": " + *refused);
    // Started by an updater, this run says that it came up.
    update::confirm_update_health();
    return app;
}

void begin_start_open(StartArgs& args, std::optional<gui::Vec2> window_points) {
    if (args.create_images || args.start_paths.empty() || args.early_open) return;
    std::optional<gui::app::FirstViewSnapshot> foreseen;
    if (args.early_app && window_points) foreseen = gui::app::foreseen_first_view(*args.early_app, *window_points);
    args.early_open = gui::app::begin_early_open(args.start_paths.front(), engine::Engine().open_context(),
                                                 std::move(foreseen));
}

void finish_start_open(StartArgs& args) {
    if (args.early_open && args.early_open->result.valid()) args.early_open->result.wait();
}

std::string_view first_frames_language(const StartArgs& args) {
    for (auto option = args.start_options.rbegin(); option != args.start_options.rend(); ++option) {
        if (option->name != "language") continue;
        if (const gui::i18n::Language* language = gui::i18n::Language::from_code(option->value)) return language->code();
        if (gui::app::equals_ignoring_case(option->value, "auto")) return gui::i18n::system_language().code();
        break;
    }
    if (args.early_app)
        if (const gui::i18n::Language* language = gui::i18n::Language::from_code(args.early_app->language))
            return language->code();
    return gui::i18n::system_language().code();
}

void begin_start_fonts(StartArgs& args) {
    if (!args.early_fonts) args.early_fonts = gui::begin_early_fonts(first_frames_language(args));
}

void finish_start_fonts(StartArgs& args) {
    if (args.early_fonts) args.early_fonts->wait();
}

void begin_start_threads() {
    // A long document's open reads its page tree and its sections with a thread per core,
    // up to eight, beside about as many other tasks of the start (the open itself, its
    // layout read, the interpreter's own open, the fonts, the icons, the logo, the readings
    // of the desktop's settings, the graphics driver's preload).
    constexpr unsigned kMostReaders = 8, kOtherStartTasks = 9;
    base::keep_threads_ready(std::min(std::max(1u, std::thread::hardware_concurrency()), kMostReaders) +
                             kOtherStartTasks);
}

void begin_start_animations(StartArgs& args) {
    if (!args.early_animations) args.early_animations = std::make_shared<AnimationsReading>();
}

void begin_start_icons(StartArgs& args, const std::optional<std::filesystem::path>& cache_folder) {
    // The images dialog a start with --create-images shows is not the first frames listed.
    if (!args.early_icons && !args.create_images && cache_folder)
        args.early_icons = gui::begin_early_icons(*cache_folder / "first-icons");
}

void begin_start_logo(StartArgs& args, std::optional<gui::Vec2> window_points) {
    if (args.early_logo || args.create_images || !args.start_paths.empty()) return;
    // A window opened maximised is wider than one asked for at any size.
    const float available = window_points ? window_points->x : std::numeric_limits<float>::max();
    const std::optional<gui::Vec2> points = gui::brand_logo_points(gui::home_logo_height, available);
    if (!points) return;
    const float scale = args.early_app && args.early_app->ui_scale ? *args.early_app->ui_scale : 1.0f;
    args.early_logo = gui::begin_early_logo(static_cast<int>(std::lround(points->x * scale)),
                                            static_cast<int>(std::lround(points->y * scale)));
}

std::expected<void, std::string> check_control_folder(const std::filesystem::path& path) {
    // The file holds the channel's token in clear: its folder must be one that only we can
    // change, or another user could replace the file or read it on its way.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0) return std::unexpected(folder.string() + ": " + std::strerror(errno));
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::unexpected("the folder " + folder.string() + " can be changed by other users");
    return {};
}

std::expected<void, std::string> write_control_file(const std::filesystem::path& path, int pid, int port,
                                                    const std::string& token) {
    if (auto checked = check_control_folder(path); !checked) return checked;
    nlohmann::ordered_json j;
    j["pid"] = pid;
    j["port"] = port;
    j["token"] = token;
    const std::string text = j.dump();
    return base::write_file_private(path, base::as_bytes(text));
}

}  // namespace zantorel::app

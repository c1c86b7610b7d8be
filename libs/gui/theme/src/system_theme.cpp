#include "zantorel/gui/theme/system_theme.hpp"

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/theme/gio_library.hpp"

namespace zantorel::gui {

namespace {

constexpr std::string_view log_target = "zantorel_gui::system_theme";
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";
constexpr const char* color_scheme = "color-scheme";
constexpr int call_timeout_ms = 3000;

// The session bus: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket. Never the
// X11 autolaunch, which would start a bus of its own.
std::optional<std::string> session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return std::string(address);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code ec;
        if (std::filesystem::is_socket(socket, ec)) return "unix:path=" + socket.string();
    }
    return std::nullopt;
}

// The unsigned number inside a value, looking through nested variants.
std::optional<std::uint32_t> unwrap_number(GVariant* value) {
    GVariant* v = g_variant_ref(value);
    while (g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    std::optional<std::uint32_t> out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32))
        out = g_variant_get_uint32(v);
    else if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32))
        out = static_cast<std::uint32_t>(g_variant_get_int32(v));
    g_variant_unref(v);
    return out;
}

}  // namespace

SystemTheme system_theme_of_color_scheme(std::uint32_t value) {
    switch (value) {
        case 1: return SystemTheme::Dark;
        case 2: return SystemTheme::Light;
        default: return SystemTheme::Unknown;
    }
}

struct SystemThemeWatcher::Thread {
    SystemThemeWatcher* owner = nullptr;
    std::function<void()> changed;
    std::optional<std::string> address;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    void publish(SystemTheme theme) {
        const auto value = static_cast<std::uint8_t>(theme);
        if (owner->current_.exchange(value) != value) {
            base::log_debug(log_target, theme == SystemTheme::Dark    ? "the desktop prefers dark"
                                        : theme == SystemTheme::Light ? "the desktop prefers light"
                                                                      : "the desktop states no preference");
            if (changed) changed();
        }
    }

    std::optional<std::uint32_t> read(const GioLibrary& gio, GDBusConnection* bus, const char* method) {
        GError* error = nullptr;
        GVariant* reply = gio.g_dbus_connection_call_sync(bus, portal_name, portal_path, settings_interface, method,
                                                      g_variant_new("(ss)", appearance, color_scheme),
                                                      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms,
                                                      nullptr, &error);
        if (!reply) {
            base::log_debug(log_target, std::string(method) + ": " + (error ? error->message : "no reply"));
            if (error) g_error_free(error);
            return std::nullopt;
        }
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        std::optional<std::uint32_t> number = unwrap_number(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return number;
    }

    static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer user) {
        auto* self = static_cast<Thread*>(user);
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
        const gchar* ns = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
        if (std::string_view(ns) == appearance && std::string_view(key) == color_scheme)
            if (auto number = unwrap_number(value)) self->publish(system_theme_of_color_scheme(*number));
        g_variant_unref(value);
    }

    void run() {
        base::set_thread_name("system-theme");
        g_main_context_push_thread_default(context);
        // GIO is loaded here, on this thread, rather than by the program's start.
        const std::expected<const GioLibrary*, std::string> gio = gio_library();
        if (!gio) base::log_warn(log_target, "the desktop's light or dark preference is not followed: " + gio.error());
        GDBusConnection* bus = nullptr;
        std::optional<std::string> where;
        if (gio) where = address ? address : session_bus_address();
        if (where) {
            GError* error = nullptr;
            bus = (*gio)->g_dbus_connection_new_for_address_sync(
                where->c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
            if (!bus) {
                base::log_debug(log_target, std::string("no session bus: ") + (error ? error->message : "?"));
                if (error) g_error_free(error);
            }
        }
        guint subscription = 0;
        if (bus) {
            // Subscribed before the first reading, so that no change falls between them.
            subscription = (*gio)->g_dbus_connection_signal_subscribe(bus, nullptr, settings_interface, "SettingChanged",
                                                              portal_path, appearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                              &Thread::on_setting_changed, this, nullptr);
            std::optional<std::uint32_t> value = read(**gio, bus, "ReadOne");
            if (!value) value = read(**gio, bus, "Read");  // portals before version 2
            if (value) publish(system_theme_of_color_scheme(*value));
        }
        owner->first_done_.store(true);
        if (changed) changed();
        if (bus) g_main_loop_run(loop);
        if (bus) {
            (*gio)->g_dbus_connection_signal_unsubscribe(bus, subscription);
            (*gio)->g_dbus_connection_close_sync(bus, nullptr, nullptr);
            (*gio)->g_object_unref(bus);
        }
        // Sources still queued for this context are dropped with it.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
    }
};

SystemThemeWatcher::SystemThemeWatcher(std::function<void()> changed, std::optional<std::string> bus_address)
    : thread_(std::make_unique<Thread>()) {
    thread_->owner = this;
    thread_->changed = std::move(changed);
    thread_->address = std::move(bus_address);
    thread_->context = g_main_context_new();
    thread_->loop = g_main_loop_new(thread_->context, FALSE);
    thread_->thread = std::thread([t = thread_.get()] { t->run(); });
}

SystemThemeWatcher::~SystemThemeWatcher() {
    // An idle source quits the loop whether or not it runs yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        thread_->loop, nullptr);
    g_source_attach(quit, thread_->context);
    g_source_unref(quit);
    if (thread_->thread.joinable()) thread_->thread.join();
    g_main_loop_unref(thread_->loop);
    g_main_context_unref(thread_->context);
}

}  // namespace zantorel::gui

#include "motion.hpp"

#include "zantorel/base/log.hpp"
#include "zantorel/gui/theme/gio_library.hpp"

namespace zantorel::app {

namespace {
constexpr std::string_view log_target = "zantorel::motion";
constexpr const char* schema_id = "org.gnome.desktop.interface";
constexpr const char* key = "enable-animations";
}  // namespace

std::expected<bool, std::string> read_desktop_animations() {
    const std::expected<const gui::GioLibrary*, std::string> library = gui::gio_library();
    if (!library) return std::unexpected(library.error());
    const gui::GioLibrary& gio = **library;
    // g_settings_new aborts the process on a schema that is not installed: look it up first.
    GSettingsSchemaSource* source = gio.g_settings_schema_source_get_default();
    if (!source) return std::unexpected(std::string("no GSettings schemas are installed"));
    GSettingsSchema* schema = gio.g_settings_schema_source_lookup(source, schema_id, TRUE);
    if (!schema) return std::unexpected(std::string("the schema ") + schema_id + " is not installed");
    const bool has_key = gio.g_settings_schema_has_key(schema, key);
    std::expected<bool, std::string> out = std::unexpected(std::string("the schema has no key ") + key);
    if (has_key) {
        GSettings* settings = gio.g_settings_new_full(schema, nullptr, nullptr);
        out = gio.g_settings_get_boolean(settings, key) != FALSE;
        gio.g_object_unref(settings);
    }
    gio.g_settings_schema_unref(schema);
    return out;
}

AnimationsReading::AnimationsReading()
    : thread_(base::spawn_named("desktop-motion", [this] { reading_ = read_desktop_animations(); })) {}

AnimationsReading::~AnimationsReading() {
    if (thread_.joinable()) thread_.join();
}

std::expected<bool, std::string> AnimationsReading::take() {
    if (thread_.joinable()) thread_.join();
    return std::move(reading_);
}

std::optional<bool> system_animations(std::optional<bool>& last, const std::expected<bool, std::string>& reading) {
    if (!reading) {
        base::log_debug(log_target, "system animation effects: " + reading.error());
        return std::nullopt;
    }
    const bool off = !*reading;
    if (last != off) {
        last = off;
        base::log_info(log_target, std::string("system animation effects: ") + (off ? "off" : "on"));
    }
    return off;
}

}  // namespace zantorel::app

// GIO (the desktop's settings and its session bus), loaded by its first use: the program
// starts without it and the libraries it brings (GObject, GModule, libmount, libblkid,
// libselinux). GLib itself stays linked: the text shaper needs it anyway.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <string>

#include "zantorel/base/system_library.hpp"

namespace zantorel::gui {

#define ZT_GIO_FUNCTIONS(X)                                                                                        \
    X(g_dbus_connection_call_sync)                                                                                 \
    X(g_dbus_connection_close_sync)                                                                                \
    X(g_dbus_connection_new_for_address_sync)                                                                      \
    X(g_dbus_connection_signal_subscribe)                                                                          \
    X(g_dbus_connection_signal_unsubscribe)                                                                        \
    X(g_object_unref)                                                                                              \
    X(g_settings_get_boolean)                                                                                      \
    X(g_settings_new_full)                                                                                         \
    X(g_settings_schema_has_key)                                                                                   \
    X(g_settings_schema_source_get_default)                                                                        \
    X(g_settings_schema_source_lookup)                                                                             \
    X(g_settings_schema_unref)

// The functions the program calls, typed as GIO's headers declare them.
struct GioLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(ZT_GIO_FUNCTIONS)
};

// GIO's functions, loaded by the first call (from any thread); the error, kept for the
// run, says that GIO is missing.
std::expected<const GioLibrary*, std::string> gio_library();

}  // namespace zantorel::gui

// The desktop's light or dark preference, read and watched through a fake portal on a
// private session bus.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gio/gio.h>

#include "zantorel/gui/theme/system_theme.hpp"

namespace zantorel::gui {
namespace {

constexpr const char* settings_xml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// A portal that answers "color-scheme" with `scheme` and can announce a change.
class FakePortal {
public:
    explicit FakePortal(std::uint32_t scheme) : scheme_(scheme) {
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        address_ = g_test_dbus_get_bus_address(bus_);
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this] { serve(); });
        while (!ready_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FakePortal() {
        GSource* quit = g_idle_source_new();
        g_source_set_callback(quit, [](gpointer l) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(l)); return G_SOURCE_REMOVE; },
                              loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    const std::string& address() const { return address_; }

    void change(std::uint32_t scheme) {
        scheme_ = scheme;
        g_dbus_connection_emit_signal(connection_, nullptr, "/org/freedesktop/portal/desktop",
                                      "org.freedesktop.portal.Settings", "SettingChanged",
                                      g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                    g_variant_new_uint32(scheme)),
                                      nullptr);
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    }

private:
    static void method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer user) {
        auto* self = static_cast<FakePortal*>(user);
        if (std::string_view(name) == "ReadOne")
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(v)", g_variant_new_uint32(self->scheme_.load())));
        else
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no");
    }

    void serve() {
        g_main_context_push_thread_default(context_);
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(settings_xml, nullptr);
        static const GDBusInterfaceVTable vtable{&FakePortal::method, nullptr, nullptr, {}};
        g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                          this, nullptr, nullptr);
        GVariant* owned = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
        ready_.store(true);
        g_main_loop_run(loop_);
        g_dbus_node_info_unref(info);
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        g_main_context_pop_thread_default(context_);
    }

    std::atomic<std::uint32_t> scheme_;
    GTestDBus* bus_ = nullptr;
    std::string address_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;
    std::atomic<bool> ready_{false};
    std::thread thread_;
};

template <class Predicate>
bool eventually(Predicate p) {
    for (int i = 0; i < 400; ++i) {
        if (p()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return p();
}

TEST(SystemTheme, ColorSchemeValues) {
    EXPECT_EQ(system_theme_of_color_scheme(1), SystemTheme::Dark);
    EXPECT_EQ(system_theme_of_color_scheme(2), SystemTheme::Light);
    EXPECT_EQ(system_theme_of_color_scheme(0), SystemTheme::Unknown);
    EXPECT_EQ(system_theme_of_color_scheme(7), SystemTheme::Unknown);
}

TEST(SystemTheme, WithoutABusTheAnswerIsUnknown) {
    SystemThemeWatcher watcher({}, std::string("unix:path=/nonexistent/zantorel-test-bus"));
    ASSERT_TRUE(eventually([&] { return watcher.first_reading_done(); }));
    EXPECT_EQ(watcher.current(), SystemTheme::Unknown);
}

TEST(SystemTheme, TheDesktopsPreferenceIsReadAndWatched) {
    FakePortal portal(1);
    std::atomic<int> changes{0};
    SystemThemeWatcher watcher([&] { ++changes; }, portal.address());
    ASSERT_TRUE(eventually([&] { return watcher.first_reading_done(); }));
    EXPECT_EQ(watcher.current(), SystemTheme::Dark);
    const int before = changes.load();
    portal.change(2);
    ASSERT_TRUE(eventually([&] { return watcher.current() == SystemTheme::Light; }));
    EXPECT_GT(changes.load(), before);
    portal.change(0);
    EXPECT_TRUE(eventually([&] { return watcher.current() == SystemTheme::Unknown; }));
}

}  // namespace
}  // namespace zantorel::gui

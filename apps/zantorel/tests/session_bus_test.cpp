// The session bus address set where no bus could be started.
#include <gtest/gtest.h>

#include <map>

#include "session_bus.hpp"

namespace zantorel::app {
namespace {

TEST(SessionBus, TheAddressIsSetOnlyWhereTheBusLibrariesWouldTryToStartABusInVain) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        bool socket_there = false;
        bool launcher = false;
        std::optional<std::string> expected;
    };
    const std::map<std::string, std::string> bare{{"DISPLAY", ":0"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}};
    auto with = [&](std::string name, std::string value) {
        auto env = bare;
        env[name] = value;
        return env;
    };
    auto without = [&](const std::string& name) {
        auto env = bare;
        env.erase(name);
        return env;
    };
    const Case cases[] = {
        {"no bus, no launcher", bare, false, false, "unix:path=/run/user/1000/bus"},
        {"an address of the user's", with("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/b"), false, false, std::nullopt},
        {"a bus in the runtime folder", bare, true, false, std::nullopt},
        {"dbus-launch installed", bare, false, true, std::nullopt},
        {"no X display: nothing is launched", without("DISPLAY"), false, false, std::nullopt},
        {"no runtime folder", without("XDG_RUNTIME_DIR"), false, false, std::nullopt},
        {"a relative runtime folder", with("XDG_RUNTIME_DIR", "run"), false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string asked;
        const SessionBusFacts facts{
            [&](const char* name) -> std::optional<std::string> {
                const auto found = c.env.find(name);
                return found == c.env.end() ? std::nullopt : std::optional<std::string>(found->second);
            },
            [&](const std::string& path) {
                asked = path;
                return c.socket_there;
            },
            [&] { return c.launcher; }};
        EXPECT_EQ(bus_address_without_launcher(facts), c.expected) << c.what;
        if (c.expected) { EXPECT_EQ(asked, "/run/user/1000/bus") << c.what; }
    }
}

}  // namespace
}  // namespace zantorel::app

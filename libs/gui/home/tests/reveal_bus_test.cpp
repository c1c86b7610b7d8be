// Revealing a file over a real session bus: a private dbus-daemon, a file manager stub
// in python3-dbus that owns org.freedesktop.FileManager1 and writes down what ShowItems
// receives, and reveal_file with the program runner it uses for real.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "zantorel/gui/home/reveal.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui::home {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStub = R"(import sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
loop = GLib.MainLoop()

class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        with open(sys.argv[1], "w") as out:
            out.write("\n".join(str(u) for u in uris))
        GLib.idle_add(loop.quit)

bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
FileManager(bus, "/org/freedesktop/FileManager1")
GLib.timeout_add_seconds(30, loop.quit)
loop.run()
)";

std::string output_of(const std::string& command) {
    return zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart).output;
}

bool bus_tools_present() {
    return std::system("command -v dbus-daemon dbus-send >/dev/null 2>&1") == 0 &&
           std::system("/usr/bin/python3 -c 'import dbus, dbus.mainloop.glib; from gi.repository import GLib' "
                       ">/dev/null 2>&1") == 0;
}

TEST(RevealOverTheBus, TheFileManagerReceivesThePercentEncodedUri) {
    if (!bus_tools_present()) GTEST_SKIP() << "dbus-daemon or python3-dbus missing";
    char pattern[] = "/tmp/zt-reveal-XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    fs::create_directories(root / "a b");
    const fs::path file = root / "a b" / "x.pdf";
    std::ofstream(file) << "%PDF-1.4\n";
    std::ofstream(root / "stub.py") << kStub;

    // address on the first line, pid on the second
    const std::string started = output_of("dbus-daemon --session --fork --print-address=1 --print-pid=1");
    const std::size_t line = started.find('\n');
    ASSERT_NE(line, std::string::npos) << started;
    const std::string address = started.substr(0, line);
    const pid_t daemon = static_cast<pid_t>(std::stol(started.substr(line + 1)));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    const fs::path received = root / "received.txt";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (root / "stub.py").string() + "' '" + received.string() + "' &").c_str()),
              0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool owned = false;
    while (!owned && std::chrono::steady_clock::now() < deadline) {
        owned = output_of("dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
                          "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.FileManager1 2>/dev/null")
                    .find("boolean true") != std::string::npos;
        if (!owned) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(owned) << "the stub did not take its name";

    EXPECT_TRUE(reveal_file(file.string()).has_value());
    std::string uri;
    while (uri.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(received);
        std::getline(in, uri);
        if (uri.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(uri, "file://" + root.string() + "/a%20b/x.pdf");

    // A file deleted after it was opened is said so, without a call.
    fs::remove(file);
    EXPECT_EQ(reveal_file(file.string()).error(), "The file no longer exists");

    ::kill(daemon, SIGTERM);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    fs::remove_all(root);
}

}  // namespace
}  // namespace zantorel::gui::home

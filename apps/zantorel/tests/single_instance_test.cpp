#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "single_instance.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::app {
namespace {

std::filesystem::path short_dir(const std::string& name) {
    auto dir = std::filesystem::path("/tmp") / ("zt_si_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

// Sends `request` as a launch would and returns what the listener replied.
std::string exchange(const std::filesystem::path& socket, const std::string& request) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "(no connection)";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buf[64];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

std::vector<std::string> take(LaunchInbox& inbox) {
    std::lock_guard lock(inbox.mutex);
    return std::exchange(inbox.pending, {});
}

TEST(SingleInstance, SocketNames) {
    const std::pair<std::optional<std::string_view>, std::string_view> cases[] = {
        {"RDP-Tcp#5", "instance-RDP-Tcp5.sock"},
        {":99", "instance-99.sock"},
        {std::nullopt, "instance.sock"},
        {"#:.", "instance.sock"},
        {std::string_view("abcdefghijklmnopqrstuvwxyz0123456789ABCD"), "instance-abcdefghijklmnopqrstuvwxyz012345.sock"},
    };
    for (auto [session, name] : cases) EXPECT_EQ(socket_name(session, false), name);
    EXPECT_EQ(socket_name("Console", true), "portable-instance-Console.sock");
    EXPECT_EQ(election_path("/run/z/instance-RDP-Tcp5.sock"), "/run/z/instance-RDP-Tcp5.lock");
    EXPECT_EQ(election_path("/run/z/instance.sock"), "/run/z/instance.lock");
    EXPECT_EQ(socket_path(std::filesystem::path("/run/user/1/zantorel"), ":0", false),
              std::filesystem::path("/run/user/1/zantorel/instance-0.sock"));
    EXPECT_FALSE(socket_path(std::nullopt, ":0", false));
    EXPECT_FALSE(socket_path(std::filesystem::path("/" + std::string(100, 'd')), ":0", false))
        << "a path that does not fit a socket address turns single instance off";
    EXPECT_TRUE(socket_path(std::filesystem::path("/" + std::string(80, 'd')), ":0", false));
}

TEST(SingleInstance, ElectionHandOffAndRequests) {
    const auto dir = short_dir("election");
    const auto socket = dir / "instance-0.sock";
    // A socket file left by a copy that ended is cleared and the launch listens.
    std::filesystem::create_directories(dir);
    {
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket.c_str());
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(stale);
    }
    HandOff first = hand_off_or_listen({}, false, socket);
    ASSERT_TRUE(std::holds_alternative<Listening>(first));
    auto inbox = std::get<Listening>(first).inbox;
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    // A launch that may not hand off starts on its own; the first keeps listening.
    EXPECT_TRUE(std::holds_alternative<InstanceOff>(hand_off_or_listen({"/a.pdf"}, false, socket)));

    // Two documents in one request arrive as one batch, in order.
    EXPECT_TRUE(std::holds_alternative<HandedOff>(hand_off_or_listen({"/a.pdf", "/b c.pdf"}, true, socket)));
    EXPECT_EQ(take(*inbox), (std::vector<std::string>{"/a.pdf", "/b c.pdf"}));

    struct Case {
        std::string request;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {R"({"open":["/x.pdf"],"extra":1})" "\n", "ok\n"},
        {R"({"open":[]})" "\n", ""},
        {R"({"open":[""]})" "\n", ""},
        {R"({"open":[1]})" "\n", ""},
        {R"(["/x.pdf"])" "\n", ""},
        {"", ""},
        {"{\"open\":[\"\xff\"]}\n", ""},
        {std::string(1'048'577, '['), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(exchange(socket, c.request), c.reply) << c.request.substr(0, 40);
    EXPECT_EQ(take(*inbox), (std::vector<std::string>{"/x.pdf"}));
    // The listener still serves after rejected requests.
    EXPECT_EQ(exchange(socket, R"({"open":["/y.pdf"]})" "\n"), "ok\n");
    EXPECT_EQ(take(*inbox), (std::vector<std::string>{"/y.pdf"}));
}

TEST(SingleInstance, ALaunchWithNoListenerAndNoSocketFolderIsOff) {
    EXPECT_TRUE(std::holds_alternative<InstanceOff>(hand_off_or_listen({"/a.pdf"}, true, std::nullopt)));
}

TEST(SingleInstance, ThePollTakesOneBatchAndRaisesTheWindowOnce) {
    gui::testing::Harness h;
    auto inbox = std::make_shared<LaunchInbox>();
    {
        std::lock_guard lock(inbox->mutex);
        inbox->pending = {"/early.pdf"};  // arrived before the interface connected
    }
    gui::app::LaunchPoll poll = connect_inbox(inbox, h.ui());
    {
        std::lock_guard lock(inbox->mutex);
        ASSERT_TRUE(inbox->waker);
        inbox->pending.push_back("/second.pdf");
        inbox->waker();
    }
    EXPECT_EQ(h.repainter().repaints(), 1);
    auto batches = poll();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (std::vector<std::string>{"/early.pdf", "/second.pdf"}));
    EXPECT_EQ(h.ui().take_window_commands(),
              (std::vector<gui::WindowCommand>{{gui::WindowCommandKind::Minimized, false, {}},
                                               {gui::WindowCommandKind::Focus, false, {}}}));
    EXPECT_TRUE(poll().empty());
    EXPECT_TRUE(h.ui().take_window_commands().empty());
}

}  // namespace
}  // namespace zantorel::app

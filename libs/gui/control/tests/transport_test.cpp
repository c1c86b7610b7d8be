// The transport over real loopback sockets: line limits, the token first, replies and
// their codes, the interface side answering (or not) and peers that are refused.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "zantorel/gui/control/transport.hpp"

namespace zantorel::gui::control {
namespace {

using namespace std::chrono_literals;

class CountingRepainter final : public Repainter {
public:
    void request_repaint() override { ++requests; }
    void request_repaint_after(std::chrono::milliseconds) override { ++requests; }
    std::atomic<int> requests{0};
};

// The interface side: answers every call with its method and params, or, while `silent`,
// leaves it unanswered.
class Interface {
public:
    explicit Interface(RequestReceiver receiver) : receiver_(std::move(receiver)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                if (auto call = receiver_.try_take()) {
                    if (silent) {
                        held_.push_back(std::move(*call));
                    } else if (call->method == "fail") {
                        call->reply.send(ControlOutcome::message("it failed"));
                    } else {
                        call->reply.send(ControlOutcome::result(Json{{"method", call->method}, {"params", call->params}}));
                    }
                } else {
                    std::this_thread::sleep_for(1ms);
                }
            }
        });
    }
    ~Interface() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<bool> silent{false};

private:
    RequestReceiver receiver_;
    std::vector<ControlCall> held_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One client connection with a line reader that gives up after two seconds.
class Client {
public:
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }

    void send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // The next reply line; "<closed>" when the server closed, "<silence>" when nothing came.
    std::string line(std::chrono::milliseconds wait = 2000ms) {
        for (;;) {
            if (auto lf = buffer_.find('\n'); lf != std::string::npos) {
                std::string out = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return out;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return "<silence>";
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return "<closed>";
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    Json reply() {
        const std::string text = line();
        auto parsed = Json::parse(text, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << text;
        return parsed;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

struct Channel {
    std::shared_ptr<CountingRepainter> repainter = std::make_shared<CountingRepainter>();
    std::unique_ptr<Interface> interface;
    ServerStart start;

    explicit Channel(ServerOptions options = {}) {
        auto [sender, receiver] = request_channel();
        interface = std::make_unique<Interface>(std::move(receiver));
        auto started = start_control_server(std::move(sender), repainter, std::move(options));
        EXPECT_TRUE(started) << (started ? "" : started.error());
        if (started) start = *started;
    }
    std::string auth_line(int id = 1) const {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"auth","params":{"token":")" +
               start.token + "\"}}\n";
    }
    std::unique_ptr<Client> authenticated() {
        auto c = std::make_unique<Client>(start.port);
        c->send(auth_line());
        EXPECT_EQ(c->line(), R"({"id":1,"jsonrpc":"2.0","result":{"ok":true}})");
        return c;
    }
};

TEST(ControlTransport, TheTokenIsFreshHexAndThePortIsTheSystems) {
    Channel a, b;
    EXPECT_EQ(a.start.token.size(), 32u);
    EXPECT_EQ(a.start.token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a.start.token, b.start.token);
    EXPECT_NE(a.start.port, 0);
}

TEST(ControlTransport, LineLimitBeforeAuth) {
    Channel ch;
    const std::string ui_state = R"({"jsonrpc":"2.0","id":7,"method":"ui.state"})";
    const std::string not_first = R"({"error":{"code":-32001,"message":"authenticate first: auth {token}"},"id":7,"jsonrpc":"2.0"})";
    struct Case {
        std::string line;
        std::string reply;
    };
    const Case cases[] = {
        // Padded with spaces up to the limit: read as the request it holds.
        {ui_state + std::string(4096 - ui_state.size(), ' ') + "\n", not_first},
        {ui_state + std::string(4095 - ui_state.size(), ' ') + "\r\n", not_first},
        {ui_state + std::string(4097 - ui_state.size(), ' ') + "\n",
         R"({"error":{"code":-32600,"message":"request line longer than 4096 bytes before auth"},"id":null,"jsonrpc":"2.0"})"},
    };
    for (const Case& c : cases) {
        Client client(ch.start.port);
        client.send(c.line);
        EXPECT_EQ(client.line(), c.reply) << c.line.size();
        EXPECT_EQ(client.line(), "<closed>");
    }
    // After auth there is no limit.
    auto client = ch.authenticated();
    const std::string long_text(20000, 'x');
    client->send(R"({"jsonrpc":"2.0","id":2,"method":"echo","params":{"t":")" + long_text + "\"}}\n");
    EXPECT_EQ(client->reply()["result"]["params"]["t"], long_text);
}

TEST(ControlTransport, TheTokenComesFirstAndErrorsAfterAuthKeepTheConnection) {
    Channel ch;
    Client client(ch.start.port);
    client.send("\n   \r\n");
    EXPECT_EQ(client.line(200ms), "<silence>") << "blank lines are not answered";
    client.send(ch.auth_line(5));
    EXPECT_EQ(client.line(), R"({"id":5,"jsonrpc":"2.0","result":{"ok":true}})");

    client.send("{not json\n");
    const Json parse_error = client.reply();
    EXPECT_EQ(parse_error["error"]["code"], -32700);
    EXPECT_EQ(parse_error["id"], nullptr);
    EXPECT_TRUE(parse_error["error"]["message"].get<std::string>().starts_with("parse error: ")) << parse_error;

    client.send(R"({"jsonrpc":"2.0","id":"x","method":"ui.inspect","params":{"max":3}})" "\n");
    EXPECT_EQ(client.line(), R"({"id":"x","jsonrpc":"2.0","result":{"method":"ui.inspect","params":{"max":3}}})");
    client.send(R"({"jsonrpc":"2.0","id":9,"method":"fail"})" "\n");
    EXPECT_EQ(client.line(), R"({"error":{"code":-32000,"message":"it failed"},"id":9,"jsonrpc":"2.0"})");
    EXPECT_GT(ch.repainter->requests.load(), 0) << "every call asks for a frame";
}

TEST(ControlTransport, RefusalsBeforeAuthClose) {
    Channel ch;
    std::string wrong = ch.start.token;
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    const std::string lines[] = {
        R"({"jsonrpc":"2.0","id":3,"method":"auth","params":{"token":")" + wrong + "\"}}\n",
        R"({"jsonrpc":"2.0","id":3,"method":"auth","params":")" + ch.start.token + "\"}\n",
        "{broken\n",
    };
    for (const std::string& line : lines) {
        Client client(ch.start.port);
        client.send(line);
        const Json reply = client.reply();
        EXPECT_TRUE(reply["error"]["code"] == -32001 || reply["error"]["code"] == -32700) << reply;
        EXPECT_EQ(client.line(), "<closed>") << line;
    }
}

TEST(ControlTransport, TwoClientsInterleaved) {
    Channel ch;
    auto a = ch.authenticated();
    auto b = ch.authenticated();
    for (int i = 0; i < 5; ++i) {
        a->send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"a"})" "\n");
        b->send(R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"b"})" "\n");
        const Json ra = a->reply(), rb = b->reply();
        EXPECT_EQ(ra["id"], i);
        EXPECT_EQ(ra["result"]["method"], "a");
        EXPECT_EQ(rb["id"], i);
        EXPECT_EQ(rb["result"]["method"], "b");
    }
}

TEST(ControlTransport, ASilentInterfaceSideIsReportedAfterTheWait) {
    ServerOptions options;
    options.answer_wait = 150ms;
    Channel ch(options);
    auto client = ch.authenticated();
    ch.interface->silent = true;
    client->send(R"({"jsonrpc":"2.0","id":4,"method":"ui.state"})" "\n");
    EXPECT_EQ(client->line(),
              R"({"error":{"code":-32002,"message":"the app did not answer within 30 s"},"id":4,"jsonrpc":"2.0"})");
    ch.interface->silent = false;
    client->send(R"({"jsonrpc":"2.0","id":5,"method":"ui.state"})" "\n");
    EXPECT_EQ(client->reply()["id"], 5) << "the connection stays usable";
}

TEST(ControlTransport, CallsAfterTheInterfaceSideHasGoneAreAnswered) {
    auto repainter = std::make_shared<CountingRepainter>();
    auto [sender, receiver] = request_channel();
    { RequestReceiver gone = std::move(receiver); }
    ReplyReceiver reply = submit_control_call(*repainter, sender, "ui.state", nullptr);
    auto outcome = reply.wait_for(1s);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(std::get<std::string>(outcome->value), kAppClosed);
}

TEST(ControlTransport, UnauthenticatedPeersHaveLimitedTime) {
    ServerOptions options;
    options.auth_wait = 200ms;
    Channel ch(options);
    Client client(ch.start.port);
    client.send(R"({"jsonrpc":"2.0",)");
    EXPECT_EQ(client.line(), "<closed>");
}

TEST(ControlTransport, APeerWhoseOwnerIsNotUsIsClosedAtOnce) {
    ServerOptions options;
    options.tcp_table = "/nonexistent/tcp";
    options.tcp6_table = "/nonexistent/tcp6";
    Channel ch(options);
    Client client(ch.start.port);
    client.send(ch.auth_line());
    EXPECT_EQ(client.line(), "<closed>");
}

TEST(ControlTransport, SocketOwnersFromTheKernelTables) {
    const std::string v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 1\n"
        "   1: 0100007F:1F90 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  2000        0 2\n";
    const Endpoint client{0x7F000001, 0x9C40}, server{0x7F000001, 0x1F90};
    EXPECT_EQ(socket_owner(v4, client, server, false), 1000u);
    EXPECT_EQ(socket_owner(v4, server, client, false), 2000u);
    EXPECT_EQ(socket_owner(v4, Endpoint{0x7F000001, 1}, server, false), std::nullopt);
    const std::string v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0000000000000000FFFF00000100007F:9C40 0000000000000000FFFF00000100007F:1F90 01 00000000:00000000 "
        "00:00000000 00000000  1234        0 3\n";
    EXPECT_EQ(socket_owner(v6, client, server, true), 1234u);
    EXPECT_EQ(socket_owner(v6, client, server, false), std::nullopt);
}

}  // namespace
}  // namespace zantorel::gui::control

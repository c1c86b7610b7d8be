#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "logging.hpp"

namespace zantorel::app {
namespace {

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("zt_logging_" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

TEST(LogFilterText, TableOfFilterTexts) {
    struct Case {
        std::optional<std::string_view> text;
        LevelFilter default_level;
        std::vector<LogDirective> directives;
    };
    const std::vector<Case> cases = {
        {std::nullopt, LevelFilter::Warn, {{"zantorel*", LevelFilter::Info}}},
        {"  \t ", LevelFilter::Warn, {{"zantorel*", LevelFilter::Info}}},
        {"a\xff", LevelFilter::Warn, {{"zantorel*", LevelFilter::Info}}},
        {"debug", LevelFilter::Debug, {}},
        {"Warn", LevelFilter::Warn, {}},
        {"info,=debug,x=loud", LevelFilter::Info, {}},
        {"warn,zantorel_render=trace", LevelFilter::Warn, {{"zantorel_render", LevelFilter::Trace}}},
        {"info,mymodule", LevelFilter::Info, {{"mymodule", LevelFilter::Trace}}},
        {"debug,off", LevelFilter::Off, {}},
    };
    for (const Case& c : cases) {
        const LogFilter f = LogFilter::parse(c.text);
        EXPECT_EQ(f.default_level, c.default_level) << c.text.value_or("(none)");
        EXPECT_EQ(f.directives, c.directives) << c.text.value_or("(none)");
    }
}

TEST(LogFilterText, EffectiveLevelOfTargets) {
    struct Case {
        std::string_view filter, target;
        LevelFilter level;
    };
    const Case cases[] = {
        {"warn,zantorel_render=trace", "zantorel_render::raster", LevelFilter::Trace},
        {"warn,zantorel_render=trace", "zantorel_render", LevelFilter::Trace},
        {"warn,zantorel_render=trace", "zantorel_renderer", LevelFilter::Warn},
        {"zantorel*=info,zantorel::single_instance=debug", "zantorel::single_instance", LevelFilter::Debug},
        {"zantorel*=info,zantorel::single_instance=debug", "zantorel::motion", LevelFilter::Info},
        {"*=debug", "anything::at_all", LevelFilter::Debug},
        {"a=info,a=error", "a", LevelFilter::Error},
        {"", "zantorel", LevelFilter::Info},
        {"", "other", LevelFilter::Warn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogFilter::parse(c.filter).level_for(c.target), c.level) << c.filter << " / " << c.target;
    EXPECT_EQ(LogFilter::parse("warn,a=trace,b=debug").max_level(), LevelFilter::Trace);
    EXPECT_EQ(LogFilter::parse("off").max_level(), LevelFilter::Off);
}

TEST(LogLines, FormatOfOneLine) {
    using namespace std::chrono;
    const auto t = system_clock::time_point(sys_days(2026y / 3 / 7).time_since_epoch() + 9h + 5min + 2s + 41ms);
    EXPECT_EQ(format_log_line(t, LogLevel::Info, "main", "zantorel", "hello\n"),
              "2026-03-07T09:05:02.041Z INFO  [main] zantorel: hello\n");
    EXPECT_EQ(format_log_line(t, LogLevel::Error, "?", "x", "a\n\n"), "2026-03-07T09:05:02.041Z ERROR [?] x: a\n\n");
    EXPECT_EQ(format_log_line(system_clock::time_point(-1s), LogLevel::Warn, "w", "t", "m"),
              "1970-01-01T00:00:00.000Z WARN  [w] t: m\n");
}

TEST(LogFile, PendingLinesDropsAndThreadNames) {
    const auto dir = fresh_dir("pending");
    std::FILE* err = std::tmpfile();
    FilterLogger logger(LogFilter::parse("trace"), err);
    base::set_thread_name("main");
    for (int i = 0; i < 600; ++i) logger.log(LogLevel::Info, "zantorel", "line " + std::to_string(i));
    std::thread([&] { logger.log(LogLevel::Warn, "zantorel", "from a worker"); }).join();
    auto path = logger.open_log_file(dir);
    ASSERT_TRUE(path) << path.error();
    logger.log(LogLevel::Info, "zantorel", "after");
    std::istringstream text(read_text(*path));
    std::vector<std::string> lines;
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 514u);
    EXPECT_TRUE(lines[0].ends_with("[main] zantorel: line 0"));
    EXPECT_TRUE(lines[511].ends_with("line 511"));
    EXPECT_EQ(lines[512], "89 earlier log lines were dropped before the log file was opened");
    EXPECT_TRUE(lines[513].ends_with("[main] zantorel: after"));
    std::fseek(err, 0, SEEK_END);
    EXPECT_GT(std::ftell(err), 0) << "every accepted line also goes to standard error";
    std::fclose(err);

    FilterLogger second(LogFilter::parse("trace"), nullptr);
    std::thread([&] { second.log(LogLevel::Warn, "zantorel", "unnamed"); }).join();
    auto p2 = second.open_log_file(fresh_dir("unnamed"));
    ASSERT_TRUE(p2);
    EXPECT_NE(read_text(*p2).find(" WARN  [?] zantorel: unnamed\n"), std::string::npos);
}

TEST(LogFile, RotationKeepsThreeRuns) {
    const auto dir = fresh_dir("rotation");
    for (int run = 1; run <= 4; ++run) {
        FilterLogger logger(LogFilter::parse("trace"), nullptr);
        logger.log(LogLevel::Info, "zantorel", "run " + std::to_string(run));
        ASSERT_TRUE(logger.open_log_file(dir));
    }
    EXPECT_NE(read_text(dir / "zantorel.log").find("run 4"), std::string::npos);
    EXPECT_NE(read_text(dir / "zantorel.1.log").find("run 3"), std::string::npos);
    EXPECT_NE(read_text(dir / "zantorel.2.log").find("run 2"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "zantorel.3.log"));
}

TEST(LogFile, CapEndsTheFileWithANotice) {
    const auto dir = fresh_dir("cap");
    FilterLogger logger(LogFilter::parse("trace"), nullptr);
    auto path = logger.open_log_file(dir);
    ASSERT_TRUE(path);
    const std::string big(1 << 20, 'x');
    for (int i = 0; i < 17; ++i) logger.log(LogLevel::Info, "t", big);
    logger.log(LogLevel::Info, "t", "later");
    const std::string text = read_text(*path);
    EXPECT_LE(text.size(), FilterLogger::size_cap + 100);
    EXPECT_TRUE(text.ends_with("log file reached 16777216 bytes; later records go to standard error only\n"));
    EXPECT_EQ(text.find("later"), text.find("later records"));
}

TEST(LogFile, AFolderThatCantBeMadeFailsWithItsPath) {
    FilterLogger logger(LogFilter::parse("trace"), nullptr);
    const auto blocker = fresh_dir("blocker");
    { std::ofstream(blocker) << "a file"; }
    auto path = logger.open_log_file(blocker / "logs");
    ASSERT_FALSE(path);
    EXPECT_TRUE(path.error().starts_with((blocker / "logs").string() + ": ")) << path.error();
    logger.log(LogLevel::Info, "t", "still buffered");
    EXPECT_TRUE(logger.open_log_file(fresh_dir("later")));
}

}  // namespace
}  // namespace zantorel::app

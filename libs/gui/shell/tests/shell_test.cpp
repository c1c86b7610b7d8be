#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "zantorel/gui/dock/host.hpp"
#include "zantorel/gui/shell/app.hpp"
#include "zantorel/gui/shell/settings_record.hpp"
#include "zantorel/gui/shell/shell.hpp"
#include "zantorel/gui/shell/storage.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::shell {
namespace {

std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("zt_shell_" + name);
    std::filesystem::remove_all(dir);
    return dir;
}

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned mode_of(const std::filesystem::path& p) {
    struct stat st{};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(Storage, RoundTripPrivatelyAndOnlyOnChange) {
    const auto dir = fresh_dir("round") / "zantorel";
    const auto file = dir / "app.json";
    {
        Storage s = Storage::open(file);
        EXPECT_TRUE(s.empty());
        ASSERT_TRUE(s.flush());
        EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
        s.set_string("zantorel", "{\"theme\":\"Dark\"}");
        s.set_string("unicode", "caf\xc3\xa9");
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(dir), 0700u);
    const auto written = std::filesystem::last_write_time(file);
    Storage again = Storage::open(file);
    EXPECT_EQ(again.get_string("zantorel"), "{\"theme\":\"Dark\"}");
    EXPECT_EQ(again.get_string("unicode"), "caf\xc3\xa9");
    again.set_string("zantorel", "{\"theme\":\"Dark\"}");
    EXPECT_FALSE(again.dirty()) << "storing the same text is no change";
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
        << "no temporary file left";
}

TEST(Storage, AnUnreadableFileIsKeptAsideNotOverwritten) {
    const auto dir = fresh_dir("aside");
    std::filesystem::create_directories(dir);
    const auto file = dir / "app.json";
    for (int round = 1; round <= 2; ++round) {
        std::ofstream(file) << "{\"zantorel\": 5";  // cut short
        Storage s = Storage::open(file);
        ASSERT_TRUE(s.notice());
        EXPECT_TRUE(s.empty());
        s.set_string("zantorel", "{}");
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(read_text(dir / "app.json.unreadable"), "{\"zantorel\": 5");
    EXPECT_EQ(read_text(dir / "app.json.unreadable-2"), "{\"zantorel\": 5");
    EXPECT_EQ(Storage::open(file).get_string("zantorel"), "{}");

    std::ofstream(file) << "[\"not an object\"]";
    EXPECT_TRUE(Storage::open(file).notice());
}

TEST(Storage, AFileThatCantBeMovedAsideIsNeverWritten) {
    const auto dir = fresh_dir("no_room");
    std::filesystem::create_directories(dir);
    const auto file = dir / "app.json";
    std::ofstream(file) << "garbage";
    // Every name it could be kept under is taken.
    std::ofstream(dir / "app.json.unreadable") << "";
    for (int n = 2; n <= 100; ++n) std::ofstream(dir / ("app.json.unreadable-" + std::to_string(n))) << "";
    Storage s = Storage::open(file);
    ASSERT_TRUE(s.notice());
    s.set_string("zantorel", "{}");
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(read_text(file), "garbage");
}

TEST(App, TheFirstFrameDrawsNothingAndAsksForASecond) {
    testing::Harness h;
    App app;
    int vertices_first = -1;
    h.frame([&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    });
    vertices_first = h.vertex_count();
    EXPECT_EQ(vertices_first, 0);
    EXPECT_FALSE(app.ready_to_draw);
    EXPECT_EQ(h.repainter().repaints(), 1);
    h.frame([&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    });
    EXPECT_TRUE(app.ready_to_draw);
}

TEST(App, TheWindowShowsTheThemeAndTheInterfaceFonts) {
    testing::Harness h;
    App app;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
    };
    frame();
    ASSERT_TRUE(theme_palette(h.ui()));
    EXPECT_EQ(*theme_palette(h.ui()), light_palette());
    EXPECT_EQ(dock_colours(h.ui()).canvas, colour(light_palette(), Swatch::Canvas));
    frame();  // the fonts are baked between the frames
    EXPECT_GE(h.font_atlas_rebuilds(), 1);
    EXPECT_NE(h.ui().font_for({13, "proportional"}), nullptr);
    EXPECT_NE(h.ui().font_for({13, "semibold"}), nullptr);

    app.set_theme(ThemePreference::Dark);
    frame();
    EXPECT_EQ(*theme_palette(h.ui()), dark_palette());
    EXPECT_TRUE(app.dark_applied);
    EXPECT_TRUE(h.ui().styles().dark_in_use());
    app.set_theme(ThemePreference::Light);
    frame();
    EXPECT_FALSE(theme_palette(h.ui())->dark);
    EXPECT_FALSE(app.dark_applied);
}

TEST(App, SaveWritesTheWholeRecordWithTheWorkspaceUnderOurKey) {
    App app;
    Storage storage;
    apply_settings_json(app, "{\"language\":\"DE\"}");
    app.app_save(storage);
    const std::optional<std::string> text = storage.get_string("zantorel");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"language\":\"de\""), std::string::npos);
    EXPECT_TRUE(text->starts_with("{\"actions\":[]"));
    EXPECT_EQ(tavrin::ui::Json::parse(*text)["docking"], tavrin::ui::serialize(default_workspace_layout()));

    // A stored workspace is taken when it is valid, and written back.
    Workspace moved = default_workspace_layout();
    ASSERT_TRUE(moved.set_tools_side(true));
    App again;
    apply_settings_json(again, tavrin::ui::Json{{"language", "de"}, {"docking", tavrin::ui::serialize(moved)}}.dump());
    EXPECT_EQ(again.dock.workspace, moved);
    again.app_save(storage);
    EXPECT_EQ(tavrin::ui::Json::parse(*storage.get_string("zantorel"))["docking"], tavrin::ui::serialize(moved));

    // A stored workspace that fails validation leaves the default.
    App refused;
    apply_settings_json(refused, R"({"docking": {"layout": {"floating": []}}})");
    EXPECT_EQ(refused.dock.workspace, default_workspace_layout());
}

TEST(App, LaunchedDocumentsAreTakenInTheFrame) {
    testing::Harness h;
    App app;
    int polls = 0;
    app.instance_messages = [&] {
        ++polls;
        if (polls > 1) return std::vector<std::vector<std::string>>{};
        return std::vector<std::vector<std::string>>{{"/a.pdf", "/b.pdf"}};
    };
    for (int i = 0; i < 2; ++i) h.frame([&](Context& ctx) { app.app_logic(ctx); });
    EXPECT_EQ(polls, 2) << "every frame, the first included";
    EXPECT_EQ(app.requested_paths(), (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
}

TEST(Renderer, CpuRenderersAreKnownByName) {
    EXPECT_EQ(device_type_of_renderer("llvmpipe (LLVM 15.0.6, 256 bits)"), DeviceType::Cpu);
    EXPECT_EQ(device_type_of_renderer("softpipe"), DeviceType::Cpu);
    EXPECT_EQ(device_type_of_renderer("Mesa X11 swrast"), DeviceType::Cpu);
    EXPECT_EQ(device_type_of_renderer("Mesa Intel(R) UHD Graphics 620"), DeviceType::Other);
    EXPECT_EQ((ShellError{ShellError::Kind::GpuRenderer, "x"}.debug_text()), "GpuRenderer(\"x\")");
}

}  // namespace
}  // namespace zantorel::gui::shell

// The App on its storage and in its first frames: what it draws before the fonts are in,
// the look it shows, what it saves and the documents later launches hand over.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/frame/settings_record.hpp"
#include "zantorel/gui/dock/host.hpp"
#include "zantorel/gui/shell/storage.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::app {
namespace {

using shell::Storage;

TEST(App, TheFirstFrameDrawsNothingAndAsksForASecond) {
    gui::testing::Harness h;
    App app;
    int vertices_first = -1;
    h.frame([&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    });
    vertices_first = h.vertex_count();
    EXPECT_EQ(vertices_first, 0);
    EXPECT_FALSE(app.ready_to_draw);
    // The frame asks for the next one, and the interface fonts it asked to bake ask too.
    EXPECT_GE(h.repainter().repaints(), 1);
    h.frame([&](Context& ctx) {
        app.app_logic(ctx);
        app.app_ui(ctx);
    });
    EXPECT_TRUE(app.ready_to_draw);
}

TEST(App, TheWindowShowsTheThemeAndTheInterfaceFonts) {
    gui::testing::Harness h;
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
    gui::testing::Harness h;
    App app;
    int polls = 0;
    app.instance_messages = [&] {
        ++polls;
        if (polls > 1) return std::vector<std::vector<std::string>>{};
        return std::vector<std::vector<std::string>>{{"/a.pdf", "/b.pdf"}};
    };
    h.frame([&](Context& ctx) { app.app_logic(ctx); });
    // Asked of the open worker; its answers are taken from the next frame on.
    const std::vector<std::string> requested = testing::requested_paths(app);
    h.frame([&](Context& ctx) { app.app_logic(ctx); });
    EXPECT_EQ(polls, 2) << "every frame, the first included";
    EXPECT_EQ(requested, (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
}

}  // namespace
}  // namespace zantorel::gui::app

// Frames of the App with the chrome whose kept drawings are checked against fresh ones:
// the triangles of chosen windows, the same frame with every kept drawing dropped, and a
// table of changes each of which must show, replay identically and match a fresh drawing.
#pragma once

#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app_fixture.hpp"
#include "zantorel/gui/chrome/install.hpp"
#include "zantorel/gui/testing/drawn_triangles.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui::chrome::testing {

using gui::testing::Drawing;

struct KeptDrawingFrames : shell::testing::AppFrames {
    // Installs the chrome; `prepare` sets the App up before both themes are drawn once,
    // so that no icon texture is new when the theme changes.
    void start(const std::function<void()>& prepare) {
        install_chrome(app);
        prepare();
        app.set_theme(ThemePreference::Dark);
        frames(4);
        app.set_theme(ThemePreference::Light);
        frames(4);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The last frame's triangles of the windows whose names hold `window`.
    Drawing drawn() {
        return gui::testing::drawn_triangles(
            h, [&](std::string_view name) { return name.find(window) != std::string_view::npos; });
    }
    // The drawing once everything is drawn afresh: a new icon texture, made outside the
    // chrome, drops every kept drawing.
    Drawing drawn_afresh() {
        ++fresh_icons;
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
            const Rect box{{0, 0}, {20.0f + fresh_icons, 20.0f + fresh_icons}};
            paint_icon(ctx, ImGui::GetForegroundDrawList(), box, "search", 20.0f + fresh_icons, Color32::rgb(0, 0, 0));
        });
        return drawn();
    }

    struct Change {
        std::string name;
        std::function<void(KeptDrawingFrames&)> apply;
    };
    // Each change, in order, shows; the next unchanged frame replays the same drawing,
    // which is also what drawing afresh gives.
    void check_changes(const std::vector<Change>& changes) {
        for (const Change& c : changes) {
            SCOPED_TRACE(c.name);
            frames(2);
            const Drawing before = drawn();
            ASSERT_FALSE(before.corners.empty());
            c.apply(*this);
            frames(12);  // input used up, animations finished
            const Drawing kept = drawn();
            EXPECT_FALSE(kept == before) << "the change shows";
            frame();
            EXPECT_TRUE(drawn() == kept) << "an unchanged frame replays the same drawing";
            EXPECT_TRUE(drawn_afresh() == kept);
        }
    }

    std::string window;
    int fresh_icons = 0;
};

}  // namespace zantorel::gui::chrome::testing

#include <gtest/gtest.h>
#include <imgui.h>

#include <map>

#include "zantorel/gui/home/view.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::home {
namespace {

using namespace std::chrono;

// The Home view in a window of the whole display; its widgets found by their labels.
struct HomeFrames {
    testing::Harness h;
    std::vector<settings::RecentFile> recent;
    PinnedFolders folders;
    HomeActions actions;
    std::map<std::string, Rect> widgets;
    HomeFrames() {
        apply_theme(h.ui(), false);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
        set_access_output(h.ui(), true);
    }
    void frame() {
        h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(1440, 920));
            ImGui::Begin("home", nullptr, ImGuiWindowFlags_NoDecoration);
            actions = home_view(ctx, {&recent, &folders});
            ImGui::End();
            widgets = testing::labelled_places(ctx);
        });
    }
    bool has(const std::string& label) const { return widgets.contains(label); }
    Vec2 centre(const std::string& label) const {
        const Rect r = widgets.at(label);
        return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    }
    // Clicks a point and runs the frames of the press and the release.
    HomeActions click(Vec2 at) {
        h.click(at);
        frame();
        frame();
        return actions;
    }
};

TEST(HomeView, RecentRowsOpenAndTheirCrossRemovesThem) {
    HomeFrames f;
    f.recent = {{"a.pdf", "/docs/a.pdf", 1, 2048}, {"b.pdf", "/docs/b.pdf", 12, 10}};
    f.frame();
    f.frame();
    EXPECT_TRUE(f.has("Clear Recent Files")) << "the Clear button is announced with its full name";
    EXPECT_TRUE(f.has("Open file"));
    ASSERT_TRUE(f.has("a.pdf"));
    EXPECT_FALSE(f.has("Remove a.pdf from Recent")) << "only while the pointer is over the row";

    f.h.move_to(f.centre("a.pdf"));
    f.frame();
    f.frame();
    ASSERT_TRUE(f.has("Remove a.pdf from Recent"));
    EXPECT_FALSE(f.has("Remove b.pdf from Recent"));
    const HomeActions removed = f.click(f.centre("Remove a.pdf from Recent"));
    EXPECT_EQ(removed.remove_recent, "/docs/a.pdf");
    EXPECT_FALSE(removed.open_path) << "the cross does not open the file";

    const HomeActions opened = f.click(f.centre("b.pdf") - Vec2{200, 0});
    EXPECT_EQ(opened.open_path, "/docs/b.pdf");
    EXPECT_FALSE(opened.remove_recent);

    const HomeActions cleared = f.click(f.centre("Clear Recent Files"));
    EXPECT_TRUE(cleared.clear_recent);
}

TEST(HomeView, AnEmptyListHasNoClearButtonAndNoFoldersShowTheirHint) {
    HomeFrames f;
    f.frame();
    f.frame();
    EXPECT_FALSE(f.has("Clear Recent Files"));
    EXPECT_TRUE(f.has("Pin a folder\u2026"));
    EXPECT_FALSE(f.has("Unpin"));
    EXPECT_TRUE(f.click(f.centre("Pin a folder\u2026")).pin_folder);
}

TEST(HomeView, AFolderShowsItsNewestFilesAndItsFooter) {
    HomeFrames f;
    f.folders.folders = {"/scans", "/gone", "/waiting"};
    FolderScan scan{"/scans", {}, 150, false};
    for (int i = 0; i < 100; ++i)
        scan.files.push_back({"f" + std::to_string(i) + ".pdf", "/scans/f" + std::to_string(i) + ".pdf", 10, {}});
    f.folders.scans = {scan, {"/gone", {}, 0, true}};
    f.frame();
    f.frame();
    EXPECT_TRUE(f.has("f7.pdf"));
    EXPECT_FALSE(f.has("f8.pdf"));
    ASSERT_TRUE(f.has("Show 92 more"));
    EXPECT_EQ(f.click(f.centre("Show 92 more")).toggle_expanded, "/scans");
    EXPECT_EQ(f.click(f.centre("f3.pdf")).open_path, "/scans/f3.pdf");

    f.folders.expanded = {"/scans"};
    f.frame();
    EXPECT_TRUE(f.has("f99.pdf"));
    EXPECT_TRUE(f.has("Show less"));
}

// A hovered card casts its shadow: the recommended tools and the "Open file" card alike.
TEST(HomeView, HoveredCardsCastTheirShadow) {
    HomeFrames f;
    f.frame();
    f.frame();
    const Color32 shadow = scale_channels(colour(light_palette(), Swatch::Shadow), 0.85f);
    const auto shadow_drawn = [&] {
        const ImDrawData* data = f.h.draw_data();
        for (int i = 0; i < data->CmdListsCount; ++i)
            for (const ImDrawVert& v : data->CmdLists[i]->VtxBuffer)
                if (v.col == to_toolkit(shadow)) return true;
        return false;
    };
    EXPECT_FALSE(shadow_drawn());
    for (const char* card : {"Open file", "Organize pages"}) {
        ASSERT_TRUE(f.has(card)) << card;
        f.h.move_to(f.centre(card));
        f.frame();
        f.frame();
        EXPECT_TRUE(shadow_drawn()) << card;
        f.h.move_to({5, 5});
        f.frame();
        f.frame();
    }
}

TEST(HomeView, RowTexts) {
    EXPECT_EQ(recent_size_text({"a", "/a", 1, 1536}), "1 page  \u00B7  1.5 KB");
    EXPECT_EQ(recent_size_text({"a", "/a", 3, 10}), "3 pages  \u00B7  10 bytes");
    const system_clock::time_point now = sys_days{2026y / 12 / 19};
    EXPECT_EQ(folder_file_detail({"a", "/a", 2048, now - 2h}, now), "2.0 KB  \u00B7  2 h ago");
    EXPECT_EQ(folder_file_detail({"a", "/a", 2048, now + 1h}, now), "2.0 KB  \u00B7  just now");
    EXPECT_EQ(folder_file_detail({"a", "/a", 2048, std::nullopt}, now), "2.0 KB");
}

}  // namespace
}  // namespace zantorel::gui::home

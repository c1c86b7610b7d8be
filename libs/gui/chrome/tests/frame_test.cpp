#include <gtest/gtest.h>

#include "zantorel/gui/chrome/frame.hpp"

namespace zantorel::gui::chrome {
namespace {

using D = ResizeDirection;

TEST(WindowFrame, ResizeZonesAroundTheWindow) {
    const auto zones = resize_zones({{0, 0}, {800, 600}}, 5, 16);
    const ResizeZone expected[] = {
        {D::NorthWest, {{0, 0}, {16, 5}}},      {D::NorthWest, {{0, 5}, {5, 16}}},
        {D::NorthEast, {{784, 0}, {800, 5}}},   {D::NorthEast, {{795, 5}, {800, 16}}},
        {D::SouthWest, {{0, 595}, {16, 600}}},  {D::SouthWest, {{0, 584}, {5, 595}}},
        {D::SouthEast, {{784, 595}, {800, 600}}}, {D::SouthEast, {{795, 584}, {800, 595}}},
        {D::North, {{16, 0}, {784, 5}}},        {D::South, {{16, 595}, {784, 600}}},
        {D::West, {{0, 16}, {5, 584}}},         {D::East, {{795, 16}, {800, 584}}},
    };
    for (std::size_t i = 0; i < zones.size(); ++i) EXPECT_EQ(zones[i], expected[i]) << "zone " << i;
}

TEST(WindowFrame, NarrowWindowLeavesNoInsideOutZone) {
    // 30 points wide: the north and south strips have no width; the corners still do.
    const auto zones = resize_zones({{10, 10}, {40, 20}}, 5, 16);
    for (const ResizeZone& z : zones) {
        EXPECT_GE(z.rect.width(), 0);
        EXPECT_GE(z.rect.height(), 0);
    }
    EXPECT_EQ(zones[8].rect.width(), 0);
    EXPECT_EQ(zones[9].rect.width(), 0);
    EXPECT_GT(zones[0].rect.width(), 0);
    EXPECT_EQ(zones[10].rect.height(), 0) << "a window 10 points high has no west strip";
}

TEST(WindowFrame, CaptionButtonsAndDecorations) {
    EXPECT_EQ(caption_label(CaptionButton::Maximize, true), "Restore");
    EXPECT_EQ(caption_label(CaptionButton::Maximize, false), "Maximize");
    EXPECT_EQ(caption_command(CaptionButton::Maximize, true), window_request(WindowCommandKind::Maximized, false));
    EXPECT_EQ(caption_command(CaptionButton::Minimize, false), window_request(WindowCommandKind::Minimized, true));
    EXPECT_EQ(caption_command(CaptionButton::Close, false).kind, WindowCommandKind::Close);
    EXPECT_EQ(caption_buttons_width(3), 84);
    EXPECT_EQ(caption_buttons_width(0), 0);

    // Off at start: nothing; switched on: show; off again: hide.
    EXPECT_EQ(decoration_request(std::nullopt, false), std::nullopt);
    EXPECT_EQ(decoration_request(std::nullopt, true), true);
    EXPECT_EQ(decoration_request(true, true), std::nullopt);
    EXPECT_EQ(decoration_request(true, false), false);
}

TEST(WindowFrame, ThemeButtonCyclesThroughTheChoices) {
    const struct {
        ThemePreference choice;
        std::string_view icon, name, runs;
    } cases[] = {
        {ThemePreference::System, "monitor", "Use system setting", "view.theme.light"},
        {ThemePreference::Light, "sun", "Light gray", "view.theme.dark"},
        {ThemePreference::Dark, "moon", "Dark gray", "view.theme.system"},
    };
    for (const auto& c : cases) {
        const ThemeButtonFace face = theme_button_face(c.choice);
        EXPECT_EQ(face.icon, c.icon);
        EXPECT_EQ(face.name, c.name);
        EXPECT_EQ(face.command, c.runs);
    }
}

TEST(ModeBar, ReadPutsTheSidePanelAsideAndBringsItBack) {
    DockSettings s;
    s.docking_right = RightPanel::Bookmarks;
    change_mode(s, Mode::Read, true);
    EXPECT_EQ(s.docking_right, std::nullopt);
    EXPECT_EQ(s.saved_docking_right, RightPanel::Bookmarks);
    change_mode(s, Mode::Read, true);
    EXPECT_EQ(s.saved_docking_right, RightPanel::Bookmarks) << "entering Read twice keeps the first panel";
    change_mode(s, Mode::Edit, true);
    EXPECT_EQ(s.docking_right, RightPanel::Bookmarks);
    EXPECT_EQ(s.saved_docking_right, std::nullopt);
    EXPECT_EQ(s.workspace_mode, Mode::Edit);
    EXPECT_TRUE(s.docking_left_open);
    EXPECT_FALSE(s.reveal_queue.empty());
    EXPECT_EQ(s.reveal_queue.back(), Panel::Tools);
}

TEST(SideRail, ButtonsToggleThePanelAndItsClosedFlags) {
    DockSettings s;
    s.docking_right = RightPanel::Comments;
    s.workspace_mode = Mode::Read;
    ASSERT_TRUE(rail_button_selected(s, RightPanel::Comments, false));
    EXPECT_FALSE(toggle_rail_panel(s, RightPanel::Comments, true));
    EXPECT_EQ(s.docking_right, std::nullopt);
    EXPECT_TRUE(s.comments_panel_closed);
    EXPECT_TRUE(s.right_panel_closed);
    EXPECT_TRUE(toggle_rail_panel(s, RightPanel::Comments, false));
    EXPECT_FALSE(s.comments_panel_closed);
    EXPECT_FALSE(s.right_panel_closed);
    EXPECT_EQ(s.reveal_queue.back(), Panel::Inspector);

    // Bookmarks while Comments is open: a switch, not a close of Comments.
    EXPECT_TRUE(toggle_rail_panel(s, RightPanel::Bookmarks, false));
    EXPECT_EQ(s.docking_right, RightPanel::Bookmarks);
    EXPECT_FALSE(s.comments_panel_closed);

    // Outside Read with the Inspector hidden nothing shows selected; a click opens.
    s.workspace_mode = Mode::All;
    EXPECT_FALSE(rail_button_selected(s, RightPanel::Bookmarks, false));
    EXPECT_TRUE(rail_button_selected(s, RightPanel::Bookmarks, true));
    EXPECT_TRUE(toggle_rail_panel(s, RightPanel::Bookmarks, false));
    EXPECT_EQ(s.docking_right, RightPanel::Bookmarks);
}

TEST(SideRail, ChoosingFromTheMenuOpensAndForgetsReadsPanel) {
    DockSettings s;
    s.workspace_mode = Mode::Read;
    s.saved_docking_right = RightPanel::Tags;
    s.right_panel_closed = true;
    s.comments_panel_closed = true;
    choose_side_panel(s, RightPanel::Comments);
    EXPECT_EQ(s.docking_right, RightPanel::Comments);
    EXPECT_EQ(s.saved_docking_right, std::nullopt);
    EXPECT_FALSE(s.right_panel_closed);
    EXPECT_FALSE(s.comments_panel_closed);
    choose_side_panel(s, RightPanel::Comments);
    EXPECT_EQ(s.docking_right, RightPanel::Comments) << "choosing the open panel keeps it open";
}

TEST(SideRail, DotsShowContentOfClosedPanels) {
    RailContents c;
    c.comments = true;
    c.signed_field = true;
    EXPECT_TRUE(rail_dot(RightPanel::Comments, c, false));
    EXPECT_FALSE(rail_dot(RightPanel::Comments, c, true)) << "no dot while the panel is open";
    EXPECT_FALSE(rail_dot(RightPanel::Bookmarks, c, false));
    EXPECT_TRUE(rail_dot(RightPanel::Signatures, c, false));
    c.layers = true;
    EXPECT_FALSE(rail_dot(RightPanel::Pages, c, false)) << "page thumbnails never have one";
    EXPECT_TRUE(rail_dot(RightPanel::Layers, c, false));
}

TEST(SideRail, TheCheckersButtonShowsOnlyWithTheDocumentsResults) {
    RailContents c;
    EXPECT_FALSE(rail_button_shown(RightPanel::Accessibility, c));
    for (const RailButton& b : kRailButtons)
        if (b.panel != RightPanel::Accessibility) { EXPECT_TRUE(rail_button_shown(b.panel, c)) << b.label; }
    c.checker_results = true;
    EXPECT_TRUE(rail_button_shown(RightPanel::Accessibility, c));
    EXPECT_FALSE(rail_dot(RightPanel::Accessibility, c, false)) << "the checker's button never has a dot";
}

TEST(ViewMenu, RotationTurnsInQuarters) {
    std::uint16_t r = 0;
    for (int i = 0; i < 4; ++i) r = rotated_view(r, true);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(rotated_view(0, false), 270);
    EXPECT_EQ(rotated_view(270, true), 0);
}

}  // namespace
}  // namespace zantorel::gui::chrome

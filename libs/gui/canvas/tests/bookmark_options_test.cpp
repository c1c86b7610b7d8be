// The bookmarks panel's options menu: which entries it offers and what a click hands back.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zantorel/gui/canvas/bookmark_options.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas {
namespace {

using gui::testing::Harness;

TEST(BookmarkOptions, EntriesFollowWhatThePanelOffers) {
    EXPECT_FALSE(bookmark_options_shown(false, 0));
    EXPECT_TRUE(bookmark_options_shown(true, 0));
    EXPECT_TRUE(bookmark_options_shown(false, 2));

    Harness h;
    set_access_output(h.ui(), true);
    BookmarkOptionsChoice choice;
    std::size_t count = 0;
    const auto draw = [&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("bookmark-menu", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        const BookmarkOptionsChoice now = bookmark_options_menu(ui, true, count);
        if (now != BookmarkOptionsChoice{}) choice = now;
        ImGui::End();
    };
    const auto labels_shown = [&] {
        std::vector<std::string> out;
        for (const auto& [id, widget] : access_tree(h.ui())->nodes)
            if (widget.label) out.push_back(*widget.label);
        std::ranges::sort(out);
        return out;
    };
    h.frame(draw);
    h.frame(draw);
    EXPECT_EQ(labels_shown(), (std::vector<std::string>{"New bookmarks from structure"}));
    count = 3;
    h.frame(draw);
    h.frame(draw);
    EXPECT_EQ(labels_shown().size(), 4u);
    // "Collapse all bookmarks" is the last entry: a request of depth 0, not none.
    const auto tree = access_tree(h.ui());
    std::optional<Rect> collapse;
    for (const auto& [id, widget] : tree->nodes)
        if (widget.label == "Collapse all bookmarks") collapse = tree->places.at(id).bounds;
    ASSERT_TRUE(collapse);
    h.click({(collapse->min.x + collapse->max.x) / 2, (collapse->min.y + collapse->max.y) / 2});
    h.frame(draw);
    h.frame(draw);
    EXPECT_EQ(choice.expand, BookmarkExpand::Nothing);
    EXPECT_FALSE(choice.new_from_structure);
}

}  // namespace
}  // namespace zantorel::gui::canvas

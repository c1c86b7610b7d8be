#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/chrome/context_items.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::chrome {
namespace {

// A popup menu of the align entries, opened on the first frame; the entries' rectangles
// as drawn in the last frame (none once the menu is closed).
struct AlignMenu {
    gui::testing::Harness h;
    std::optional<ArrangeCode> slot;
    std::vector<Rect> rects;
    bool enabled = true;
    bool opened = false;

    void frame() {
        h.frame([&](Context& ui) {
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            ImGui::Begin("host");
            if (!opened) ImGui::OpenPopup("menu");
            opened = true;
            rects.clear();
            if (ImGui::BeginPopup("menu")) {
                for (const ArrangeEntry& e : kAlignEntries) {
                    menu_action_item(ui, slot, e.label, enabled, e.code);
                    rects.push_back(rect_from_toolkit(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
                }
                ImGui::EndPopup();
            }
            ImGui::End();
        });
    }
    void click_entry(std::size_t i) {
        const Rect r = rects.at(i);
        h.click({(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2});
        do frame();
        while (h.has_queued());
        frame();
    }
};

TEST(ContextItems, ClickStoresTheRequestAndClosesTheMenu) {
    AlignMenu m;
    m.frame();
    m.frame();
    ASSERT_EQ(m.rects.size(), 6u);
    m.click_entry(4);
    EXPECT_EQ(m.slot, ArrangeCode::AlignCenterVertically) << "listed before Center horizontally, code 5";
    EXPECT_TRUE(m.rects.empty()) << "the menu closed";
}

TEST(ContextItems, DisabledEntryStoresNothing) {
    AlignMenu m;
    m.enabled = false;
    m.slot = ArrangeCode::SameSize;
    m.frame();
    m.frame();
    m.click_entry(0);
    EXPECT_EQ(m.slot, ArrangeCode::SameSize) << "the earlier request stays";
}

TEST(ContextItems, TablesKeepTheirOrderAndCodes) {
    EXPECT_EQ(static_cast<int>(kAlignEntries[4].code), 5);
    EXPECT_EQ(static_cast<int>(kAlignEntries[5].code), 4);
    EXPECT_EQ(static_cast<int>(kSameSizeEntries[0].code), 9);
    EXPECT_EQ(kReviewStateEntries.back().second, "Rejected") << "listed last, after Completed";
}

}  // namespace
}  // namespace zantorel::gui::chrome

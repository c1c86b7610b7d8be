// The Comments panel drawn headless on a long list: only the cards in view are drawn,
// a card's click selects the comment in the tab's shared selection, and a selection made
// elsewhere (the page, a focus request) is scrolled into view.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "zantorel/gui/comments_panel/panel.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::comments_panel {
namespace {

using gui::testing::Harness;

struct LongPanel : ::testing::Test {
    static constexpr std::uint32_t kComments = 400;
    Harness h;
    engine::PageLayout summary;
    PanelState state;
    comments::TabComments shared;
    PanelOutcome last;

    void SetUp() override {
        set_access_output(h.ui(), true);
        summary.pages.resize(4);
        for (std::uint32_t i = 0; i < kComments; ++i) {
            engine::CommentEntry c;
            c.page = i / 100;
            c.index = i % 100;
            c.id = cos::ObjectId{100 + i, 0};
            c.subtype = "Text";
            c.author = i % 2 ? "Ann Lee" : "Bo";
            c.contents = "note " + std::to_string(i);
            c.rect = {10, 10, 30, 30};
            summary.comments.push_back(std::move(c));
        }
    }
    void frame() {
        h.frame([&](Context& ui) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(340, 600));
            ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            PanelInputs in{.summary = summary};
            in.revision = 1;
            last = comments_panel_ui(ui, state, shared, in);
            ImGui::End();
        });
    }
    std::vector<std::string> cards_drawn() {
        std::vector<std::string> out;
        for (const auto& [id, node] : access_tree(h.ui())->nodes)
            if (node.label && node.label->starts_with("card-")) out.push_back(*node.label);
        return out;
    }
    std::optional<Vec2> centre_of(std::string_view label) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, node] : tree->nodes)
            if (node.label == label)
                if (const auto place = tree->places.find(id); place != tree->places.end() && place->second.bounds)
                    return (place->second.bounds->min + place->second.bounds->max) * 0.5f;
        return std::nullopt;
    }
};

TEST_F(LongPanel, OnlyTheCardsInViewAreDrawnAndAClickSelectsOnTheTab) {
    frame();
    frame();
    const std::vector<std::string> drawn = cards_drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_LT(drawn.size(), 30u) << "a 600-point view holds a few cards, not " << kComments;
    EXPECT_EQ(std::ranges::count(drawn, std::string("card-0-100")), 1);

    const std::optional<Vec2> first = centre_of("card-0-101");
    ASSERT_TRUE(first);
    h.click(*first);
    frame();
    frame();
    EXPECT_EQ(shared.selection, (comments::CommentRef{0, 101}));
    EXPECT_TRUE(std::ranges::count(cards_drawn(), std::string("card-0-101")));
}

TEST_F(LongPanel, ASelectionMadeElsewhereIsScrolledIntoView) {
    frame();
    frame();
    // The page view selects the last comment and asks the panel to show it.
    shared.selection = comments::CommentRef{3, 100 + kComments - 1};
    shared.scroll_to_selection = true;
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_FALSE(shared.scroll_to_selection) << "the flag is taken once the card is shown";
    const std::vector<std::string> drawn = cards_drawn();
    EXPECT_TRUE(std::ranges::count(drawn, "card-3-" + std::to_string(100 + kComments - 1))) << drawn.size();
    EXPECT_FALSE(std::ranges::count(drawn, std::string("card-0-100"))) << "the top of the list is out of view";

    // A selection the list does not show (filtered away) is not waited for.
    state.filters.authors = {"Bo"};
    shared.selection = comments::CommentRef{0, 100};
    shared.scroll_to_selection = true;
    frame();
    EXPECT_FALSE(shared.scroll_to_selection);
}

// A reply's header on its card: the author in display order, "Reply" without one, and
// the date after it.
TEST_F(LongPanel, RepliesShowTheirAuthorInDisplayOrderOrReply) {
    summary.comments.front().name = "first";
    for (std::optional<std::string> author : {std::optional<std::string>("דוד לוי"), std::optional<std::string>()}) {
        engine::CommentEntry reply;
        reply.page = 0;
        reply.index = 200 + summary.comments.size() % 2;
        reply.subtype = "Text";
        reply.author = author;
        reply.date = "2026-12-29 14:05";
        reply.in_reply_to = "first";
        reply.contents = "agreed";
        summary.comments.push_back(std::move(reply));
    }
    frame();
    frame();
    std::vector<std::string> labels;
    for (const auto& [id, node] : access_tree(h.ui())->nodes)
        if (node.label) labels.push_back(*node.label);
    EXPECT_TRUE(std::ranges::count(labels, std::string("יול דוד")));  // drawn from the last letter
    EXPECT_FALSE(std::ranges::count(labels, std::string("דוד לוי"))) << "drawn as typed";
    EXPECT_TRUE(std::ranges::count(labels, std::string("Reply")));
    EXPECT_EQ(std::ranges::count(labels, std::string("2026-12-29 14:05")), 2);
}

// The note editor takes the keyboard when it opens; once the user works elsewhere (a
// drawing tool's clicks on the page) it does not take it back by itself.
TEST_F(LongPanel, TheNoteEditorTakesTheKeyboardOnlyWhenItOpens) {
    frame();
    state.edit = EditState{ref_of(summary.comments[0]), std::string()};
    frame();
    frame();
    EXPECT_NE(ImGui::GetActiveID(), 0u) << "the opened editor has the keyboard";
    h.frame([&](Context&) { ImGui::ClearActiveID(); });  // the page took the pointer and the keys
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(ImGui::GetActiveID(), 0u) << "the editor took the keyboard back";
    ASSERT_TRUE(state.edit && state.edit->text);
}

}  // namespace
}  // namespace zantorel::gui::comments_panel

// The window's side of comparing: the old document kept or replaced as documents come
// and go, the marks a result puts on the pages (visual areas that touch a text mark
// dropped), the messages and list texts, where going to a change leads, and the dialog
// and the Compare page drawn headless.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/compare/results.hpp"
#include "zantorel/gui/compare/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::compare {
namespace {

using zantorel::compare::Box;
using zantorel::compare::CompareWord;

Change change(ChangeKind kind, std::string old_text, std::string new_text, std::uint32_t page,
              std::vector<Box> areas, std::optional<Box> anchor = std::nullopt) {
    Change c;
    c.kind = kind;
    c.old_side.text = std::move(old_text);
    c.new_side.text = std::move(new_text);
    c.new_side.page = page;
    c.new_side.areas = std::move(areas);
    c.new_side.anchor = anchor;
    return c;
}

TEST(CompareChoice, OldDocumentFollowsTheCandidates) {
    const std::vector<Candidate> two{{DocId{3}, "a.pdf"}, {DocId{5}, "b.pdf"}};
    struct Case {
        std::optional<DocId> chosen;
        std::vector<Candidate> candidates;
        std::optional<DocId> expected;
    };
    const Case cases[] = {
        {std::nullopt, two, DocId{3}},         // proposed at once
        {DocId{5}, two, DocId{5}},             // kept while open
        {DocId{9}, two, DocId{3}},             // closed: the first candidate
        {DocId{5}, {}, std::nullopt},          // nothing else open
        {std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<DocId> chosen = c.chosen;
        align_old_choice(chosen, c.candidates);
        EXPECT_EQ(chosen, c.expected);
    }
}

TEST(CompareMarks, TextMarksThenVisualAreasClearOfThem) {
    Comparison comparison;
    comparison.changes = {change(ChangeKind::Replaced, "a", "b", 0, {{10, 10, 20, 20}, {10, 30, 40, 40}}),
                          change(ChangeKind::Deleted, "c", "", 1, {}, Box{5, 5, 6, 6}),
                          change(ChangeKind::Inserted, "", "d", 1, {{50, 50, 60, 60}})};
    const std::vector<VisualArea> visual{
        {0, 20, 5, 30, 10},    // touches the first mark's corner: not marked
        {1, 20, 5, 30, 10},    // the same area on another page: marked
        {0, 100, 100, 110, 110},  // clear of every mark
        {1, 55, 55, 70, 70},   // overlaps the inserted word's mark
    };
    const std::vector<canvas::PageMark> marks = compare_marks(comparison, visual);
    const std::vector<canvas::PageMark> expected{
        {10, 10, 20, 20, 0, Color32::rgb(51, 114, 242)},   {10, 30, 40, 40, 0, Color32::rgb(51, 114, 242)},
        {50, 50, 60, 60, 1, Color32::rgb(51, 191, 76)},    {20, 5, 30, 10, 1, Color32::rgb(240, 140, 26)},
        {100, 100, 110, 110, 0, Color32::rgb(240, 140, 26)},
    };
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(kind_mark_colour(ChangeKind::Deleted), Color32::rgb(229, 63, 63));
    // Not touching by a hair is not touching.
    EXPECT_EQ(compare_marks(comparison, {{0, 20.001, 5, 30, 10}}).size(), 4u);
}

// A result follows the pages of the new document by their objects: a change moves with
// its page and the list's choice stays on its change. A page that held a change or a
// visual area can't go quietly: the result is left as it was, for the window to clear.
TEST(CompareFollow, ChangesAndAreasMoveWithTheirPagesAndADeletedOneStopsThem) {
    using cos::ObjectId;
    const std::vector<ObjectId> pages{{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}};
    CompareResult result;
    result.comparison.changes = {change(ChangeKind::Replaced, "a", "b", 0, {{1, 1, 2, 2}}),
                                 change(ChangeKind::Inserted, "", "c", 2, {{3, 3, 4, 4}}),
                                 change(ChangeKind::Deleted, "d", "", 3, {}, Box{5, 5, 6, 6})};
    result.visual = {{2, 7, 7, 8, 8}, {4, 9, 9, 10, 10}};
    result.selected = 1;
    result.new_pages = pages;
    result.new_revision = 4;

    // Page 2 (no difference on it) deleted, and the fourth page moved to the front.
    ASSERT_TRUE(follow_new_pages(result, {{13, 0}, {10, 0}, {12, 0}, {14, 0}}, 7));
    std::vector<std::uint32_t> moved;
    for (const Change& c : result.comparison.changes) moved.push_back(c.new_side.page);
    EXPECT_EQ(moved, (std::vector<std::uint32_t>{1, 2, 0}));
    EXPECT_EQ(result.selected, std::optional<std::size_t>(1)) << "the choice stays on its change";
    EXPECT_EQ(result.visual, (std::vector<VisualArea>{{2, 7, 7, 8, 8}, {3, 9, 9, 10, 10}}));
    EXPECT_EQ(result.new_revision, 7u);
    EXPECT_EQ(result.new_pages, (std::vector<ObjectId>{{13, 0}, {10, 0}, {12, 0}, {14, 0}}));

    struct Case {
        std::vector<ObjectId> now;
        const char* gone;
    };
    const Case cases[] = {
        {{{13, 0}, {12, 0}, {14, 0}}, "the page of a replaced word"},
        {{{10, 0}, {12, 0}, {14, 0}}, "the page of a deleted word, marked by its anchor only"},
        {{{13, 0}, {10, 0}, {12, 0}}, "the page of a visual area only"},
        {{}, "every page"},
    };
    for (const Case& c : cases) {
        CompareResult kept = result;
        EXPECT_FALSE(follow_new_pages(kept, c.now, 8)) << c.gone;
        EXPECT_EQ(kept.comparison.changes.size(), 3u) << c.gone;
        EXPECT_EQ(kept.visual, result.visual) << c.gone;
        EXPECT_EQ(kept.new_pages, result.new_pages) << c.gone;
        EXPECT_EQ(kept.new_revision, 7u) << c.gone;
    }
}

TEST(CompareTexts, MessagesListTextsAndReveals) {
    EXPECT_EQ(differences_message(0), "The text is the same");
    EXPECT_EQ(differences_message(1), "1 difference found");
    EXPECT_EQ(differences_message(27), "27 differences found");
    EXPECT_EQ(comments_message(1), "Added 1 comment");
    EXPECT_EQ(comments_message(0), "Added 0 comments");
    EXPECT_EQ(comments_message(4), "Added 4 comments");

    const Change replaced = change(ChangeKind::Replaced, "old words", "new", 4, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    const Change deleted = change(ChangeKind::Deleted, "gone", "", 2, {}, Box{9, 9, 12, 12});
    const Change inserted = change(ChangeKind::Inserted, "", "fresh", 0, {});
    EXPECT_EQ(change_text(replaced), "\"old words\" \xE2\x86\x92 \"new\"");
    EXPECT_EQ(change_text(deleted), "\xE2\x88\x92 \"gone\"");
    EXPECT_EQ(change_text(inserted), "+ \"fresh\"");
    EXPECT_EQ(change_caption(replaced), "Replaced \xC2\xB7 page 5");

    EXPECT_EQ(change_reveal(replaced), (ChangeReveal{4, {1, 2, 3, 4}}));
    EXPECT_EQ(change_reveal(deleted), (ChangeReveal{2, {9, 9, 12, 12}}));
    EXPECT_EQ(change_reveal(inserted), (ChangeReveal{0, {0, 0, 0, 0}}));

    std::vector<std::uint64_t> many;
    for (std::uint64_t p = 0; p < 25; ++p) many.push_back(p * 2);
    const struct {
        engine::UnreadPages unread;
        std::vector<std::string> lines;
    } unread_cases[] = {
        {{}, {}},
        {{{2}, {}}, {"Not compared, could not be read: old file page 3"}},
        {{{}, {0, 4}}, {"Not compared, could not be read: new file pages 1, 5"}},
        {{{1}, many},
         {"Not compared, could not be read: old file page 2",
          "Not compared, could not be read: new file pages 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, "
          "33, 35, 37, 39, \u2026"}},
    };
    for (const auto& c : unread_cases) EXPECT_EQ(unread_pages_lines(c.unread), c.lines);
}

struct Drawn {
    testing::Harness h;
    Drawn() { set_access_output(h.ui(), true); }
    template <class Body>
    void frames(Body&& body, int n = 3) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(20, 20));
                ImGui::SetNextWindowSize(ImVec2(560, 600));
                ImGui::Begin("compare");
                body(ui);
                ImGui::End();
            });
    }
    const WidgetDescription* node(std::string_view label) {
        return testing::node_labelled(h.ui(), label);
    }
};

TEST(CompareFilesDialog, ProposesTheOtherDocumentOrNone) {
    Drawn d;
    const ThemePalette palette = light_palette();
    std::optional<DocId> chosen;
    CompareDialogInput input{true, {}, "new.pdf"};
    CompareDialogAnswer answer;
    d.frames([&](Context& ui) { answer = compare_files_dialog(ui, palette, chosen, input); });
    EXPECT_FALSE(chosen);
    for (std::string_view label : {"Compare Files", "Old file:", "New file:", "new.pdf",
                                   "Text is compared word by word; the differences are shown on the new file."})
        EXPECT_TRUE(d.node(label)) << label;
    ASSERT_TRUE(d.node("Compare"));
    EXPECT_FALSE(d.node("Compare")->enabled);
    EXPECT_TRUE(d.node("compare-old"));

    input.candidates = {{DocId{7}, "old.pdf"}};
    d.frames([&](Context& ui) { answer = compare_files_dialog(ui, palette, chosen, input); });
    EXPECT_EQ(chosen, DocId{7});
    EXPECT_TRUE(d.node("Compare")->enabled);

    const std::optional<Vec2> at = testing::centre_of_label(d.h.ui(), "Compare");
    ASSERT_TRUE(at);
    bool pressed = false;
    d.h.click(*at);
    d.h.frames_until_idle([&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(560, 600));
        ImGui::Begin("compare");
        pressed = compare_files_dialog(ui, palette, chosen, input).compare || pressed;
        ImGui::End();
    });
    EXPECT_TRUE(pressed);

    input.tab_active = false;
    d.frames([&](Context& ui) { answer = compare_files_dialog(ui, palette, chosen, input); }, 1);
    EXPECT_TRUE(answer.cancel) << "without a document the dialog closes in the same frame";
}

TEST(CompareResultsPanel, HintSummaryAndRows) {
    Drawn d;
    const ThemePalette palette = light_palette();
    std::optional<CompareResult> result;
    d.frames([&](Context& ui) { compare_results_panel(ui, palette, result, DocId{2}); });
    const std::string hint = "Compare this file with an older version: Compare files… in All tools.";
    EXPECT_TRUE(d.node(hint));

    result = CompareResult{};
    result->new_doc = DocId{2};
    result->visual = {{0, 1, 1, 2, 2}, {0, 5, 5, 6, 6}};
    d.frames([&](Context& ui) { compare_results_panel(ui, palette, result, DocId{2}); });
    for (std::string_view label : {"No differences in the text.", "0 Replaced", "0 Inserted", "0 Deleted", "2 Visual",
                                   "Mark as comments", "Report…", "Clear"})
        EXPECT_TRUE(d.node(label)) << label;
    EXPECT_FALSE(d.node("Not compared, could not be read: new file page 2"));
    result->unread.new_pages = {1};
    d.frames([&](Context& ui) { compare_results_panel(ui, palette, result, DocId{2}); });
    EXPECT_TRUE(d.node("Not compared, could not be read: new file page 2")) << "the unread pages are said";
    d.frames([&](Context& ui) { compare_results_panel(ui, palette, result, DocId{3}); });
    EXPECT_TRUE(d.node(hint)) << "another tab shows the hint";

    for (int i = 0; i < 2500; ++i)
        result->comparison.changes.push_back(change(ChangeKind::Inserted, "", "w" + std::to_string(i), 0, {}));
    result->selected = 1;
    d.frames([&](Context& ui) { compare_results_panel(ui, palette, result, DocId{2}); });
    EXPECT_TRUE(d.node("2500 Inserted"));
    EXPECT_FALSE(d.node("No differences in the text."));
    const WidgetDescription* second = d.node("+ \"w1\"");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->selected);
    dialogs::CompareAction action;
    const std::optional<Vec2> at = testing::centre_of_label(d.h.ui(), "+ \"w0\"");
    ASSERT_TRUE(at);
    d.h.click(*at);
    d.h.frames_until_idle([&](Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(560, 600));
        ImGui::Begin("compare");
        const dialogs::CompareAction a = compare_results_panel(ui, palette, result, DocId{2});
        if (a.kind != dialogs::CompareAction::Kind::None) action = a;
        ImGui::End();
    });
    EXPECT_EQ(action, (dialogs::CompareAction{dialogs::CompareAction::Kind::GoToDifference, 0}));
}

}  // namespace
}  // namespace zantorel::gui::compare

// The records of redaction in the interface: the appearance of new marks and its code
// sets, the marks of pages and searches, the hidden-information rows and the dialogs.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/redact/redaction.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::redact_ui {
namespace {

const annot::CommentKind::Redact& redact_of(const engine::Edit& edit) {
    return *edit.get_if<engine::edits::AddComment>()->comment.kind.get_if<annot::CommentKind::Redact>();
}

TEST(RedactionProperties, EveryMarkTakesTheAppearanceOfTheRecord) {
    RedactionProperties p;
    engine::Edit edit = p.to_annotation(2, {annot::Quad{0, 10, 10, 10, 0, 0, 10, 0}}, "Ann");
    const auto& comment = edit.get_if<engine::edits::AddComment>()->comment;
    EXPECT_EQ(comment.page, 2u);
    EXPECT_EQ(comment.author, "Ann");
    ASSERT_TRUE(comment.style.fill);
    EXPECT_EQ(*comment.style.fill, (annot::Rgb{0, 0, 0}));
    EXPECT_EQ(redact_of(edit).overlay_text, "");
    EXPECT_EQ(redact_of(edit).overlay.align, 1);
    EXPECT_EQ(edit.label().text, "Add redaction mark");

    // Overlay off: no text, whatever was typed or chosen.
    p.custom_text = "REDACTED";
    toggle_code(p, "(b)(6)");
    EXPECT_EQ(p.overlay_text(), "");
    p.use_overlay = true;
    EXPECT_EQ(p.overlay_text(), "REDACTED");
    // Codes in the set's order, not the order picked.
    p.use_codes = true;
    toggle_code(p, "(b)(1)(A)");
    EXPECT_EQ(p.chosen_codes, (std::vector<std::string>{"(b)(6)", "(b)(1)(A)"}));
    EXPECT_EQ(p.overlay_text(), "(b)(1)(A), (b)(6)");
    toggle_code(p, "(b)(6)");
    EXPECT_EQ(p.overlay_text(), "(b)(1)(A)");
    p.font = annot::CommentFont::Courier;
    p.fill_colour.reset();
    edit = p.to_annotation(0, {annot::Quad{}}, "");
    EXPECT_FALSE(edit.get_if<engine::edits::AddComment>()->comment.style.fill) << "No colour gives no fill";
    EXPECT_EQ(redact_of(edit).overlay.font, annot::CommentFont::Courier);
    EXPECT_EQ(redact_of(edit).overlay_text, "(b)(1)(A)");

    // Another set empties the choice; its codes come in rows of four.
    EXPECT_EQ(code_rows(p.codes()).size(), 4u);
    choose_code_set(p, 1);
    EXPECT_TRUE(p.chosen_codes.empty());
    EXPECT_EQ(p.codes().name, "U.S. Privacy Act");
    std::vector<std::size_t> widths;
    for (const auto& row : code_rows(p.codes())) widths.push_back(row.size());
    EXPECT_EQ(widths, (std::vector<std::size_t>{4, 4, 2}));
    set_auto_size(p, false);
    EXPECT_EQ(p.font_size, 10);
    set_auto_size(p, true);
    EXPECT_EQ(p.font_size, 0);
}

TEST(RedactionPages, TheRangeAndTheMarksOverTheMediaBox) {
    struct Case {
        RedactPagesState state;
        std::uint64_t current, count;
        std::vector<std::uint64_t> want;
    };
    const Case cases[] = {
        {{2, 5, true}, 3, 10, {3}},      // "Current page" wins over the range
        {{0, 2, false}, 0, 10, {0, 1}},  // from 0 counts as 1
        {{8, 99, false}, 0, 10, {7, 8, 9}},
        {{11, 12, false}, 0, 10, {}},  // beyond the last page: nothing
        {{1, 1, false}, 0, 1, {0}},
    };
    for (const Case& c : cases) EXPECT_EQ(pages_to_mark(c.state, c.current, c.count), c.want) << c.state.from;
    EXPECT_EQ(pages_state_for(4, 9).from, 5u);
    EXPECT_EQ(pages_state_for(4, 9).to, 9u);

    RedactionProperties p;
    const std::vector<geom::Rect> boxes{{0, 0, 612, 792}, {-10, -20, 600, 800}, {0, 0, 100, 100}};
    EXPECT_FALSE(page_marks_edit(p, {}, boxes, "A"));
    const std::vector<std::uint64_t> one{1};
    const auto single = page_marks_edit(p, one, boxes, "A");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->label().text, "Add redaction mark");
    EXPECT_EQ(redact_of(*single).quads.front(), (annot::Quad{-10, 800, 600, 800, -10, -20, 600, -20}));
    const std::vector<std::uint64_t> three{0, 1, 2};
    const auto batch = page_marks_edit(p, three, boxes, "A");
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->label().text, "Mark pages for redaction");
    EXPECT_EQ(batch->get_if<engine::edits::Batch>()->edits.size(), 3u);
}

TEST(RedactionSearch, TermsResultsAndMarks) {
    FindRedactFields f;
    f.text = "   ";
    EXPECT_FALSE(search_terms(f)) << "a blank phrase searches nothing";
    f.text = "Project  Falcon";
    f.whole_words = true;
    ASSERT_TRUE(search_terms(f));
    EXPECT_EQ(search_terms(f)->terms, std::vector<std::string>{"Project  Falcon"});
    EXPECT_TRUE(search_terms(f)->whole_words);
    f.mode = FindMode::Multiple;
    f.word_list = "\n  \n\n";
    EXPECT_FALSE(search_terms(f));
    f.mode = FindMode::Patterns;
    f.case_sensitive = true;
    f.pattern = SearchPattern::CreditCards;
    ASSERT_TRUE(search_terms(f));
    EXPECT_EQ(search_terms(f)->pattern, SearchPattern::CreditCards);
    EXPECT_FALSE(search_terms(f)->case_sensitive || search_terms(f)->whole_words) << "patterns ignore the options";

    EXPECT_EQ(search_result_text(std::nullopt), std::nullopt);
    EXPECT_EQ(search_result_text(0), "No matches.");
    EXPECT_EQ(search_result_text(2), "2 match(es) marked for redaction.");

    RedactionProperties p;
    const std::vector<engine::PageMatches> none;
    EXPECT_FALSE(text_marks_edit(p, none, "A"));
    const std::vector<engine::PageMatches> found{
        {0, {{engine::MatchQuad{1, 2, 3, 4, 5, 6, 7, 8}, engine::MatchQuad{}}}},
        {3, {{engine::MatchQuad{}}, {engine::MatchQuad{}}}}};
    EXPECT_EQ(match_count(found), 3u);
    const auto marks = text_marks_edit(p, found, "A");
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->label().text, "Mark for redaction");
    const auto& edits = marks->get_if<engine::edits::Batch>()->edits;
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(redact_of(edits[0]).quads.size(), 2u) << "a match over two lines is one mark of two quadrilaterals";
    EXPECT_EQ(edits[2].get_if<engine::edits::AddComment>()->comment.page, 3u);
}

TEST(RedactionSearch, WordListFilesAndTheCountKeptBetweenFrames) {
    FindRedactFields f;
    const std::vector<std::uint8_t> large(1'048'577, 'x');
    EXPECT_EQ(take_word_list_file(f, "big.txt", large), "big.txt is too large for a word list (at most 1 MB).");
    EXPECT_EQ(f.mode, FindMode::Single);
    const std::string five = "alpha\nbeta\nalpha\n gamma \ndelta\n";
    const std::vector<std::uint8_t> bytes(five.begin(), five.end());
    EXPECT_EQ(take_word_list_file(f, "list.txt", bytes), std::nullopt);
    EXPECT_EQ(f.mode, FindMode::Multiple);
    EXPECT_EQ(f.word_list, "alpha\nbeta\ngamma\ndelta");

    RedactSearchState state;
    state.fields = f;
    EXPECT_EQ(word_count(state), 4u);
    state.fields.word_list += "\nepsilon";
    EXPECT_EQ(word_count(state), 5u) << "a changed list is counted again";
    EXPECT_EQ(state.counted_list, state.fields.word_list);
}

TEST(RedactionHiddenInformation, RowsChoicesAndTexts) {
    const std::vector<redact::HiddenInfoCount> counts{{redact::HiddenInfoCategory::Metadata, 1},
                                                      {redact::HiddenInfoCategory::FileAttachments, 0},
                                                      {redact::HiddenInfoCategory::Bookmarks, 7}};
    std::vector<HiddenInfoItem> items = hidden_info_items(counts);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].selected);
    EXPECT_FALSE(items[1].selected);
    items[1].selected = true;  // nothing found: never removed, never counted
    EXPECT_EQ(chosen_hidden_categories(items),
              (std::vector<engine::HiddenInfoCategory>{engine::HiddenInfoCategory::Metadata,
                                                       engine::HiddenInfoCategory::Bookmarks}));
    EXPECT_EQ(chosen_hidden_total(items), 8u);
    EXPECT_EQ(removed_toast(1), "Removed 1 hidden item. Save to remove them from the file.");
    EXPECT_EQ(removed_toast(8), "Removed 8 hidden items. Save to remove them from the file.");
    EXPECT_EQ(applied_toast(1), "Applied 1 redaction mark. Save to remove the content from the file.");
    EXPECT_EQ(applied_toast(0), "Applied 0 redaction marks. Save to remove the content from the file.");
    EXPECT_TRUE(apply_dialog_text(1).starts_with("You are about to apply 1 redaction mark. "));
    EXPECT_TRUE(apply_dialog_text(2).starts_with("You are about to apply 2 redaction marks. "));
}

std::function<void(Context&)> in_window(std::function<void(Context&)> body) {
    return [body = std::move(body)](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 700));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration);
        body(ctx);
        ImGui::End();
    };
}

TEST(RedactionDialogs, TheRangeKeepsItsLastPageAtTheFirstAndTheGridWritesBack) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    RedactPagesState pages{6, 3, false};
    RedactionAnswer answer;
    auto range = in_window([&](Context& ctx) { answer = mark_page_range_dialog(ctx, pages, 10); });
    h.frame(range);
    EXPECT_EQ(pages.to, 6u) << "to is raised to from in the same frame";
    h.frame(range);
    const std::optional<Vec2> ok = testing::centre_of_label(h.ui(), "OK");
    ASSERT_TRUE(ok);
    h.click(*ok);
    bool confirmed = false;
    for (int i = 0; i < 4 && !confirmed; ++i) {
        h.frame(range);
        confirmed = answer.primary;
    }
    EXPECT_TRUE(confirmed);

    RedactionProperties props;
    auto grid = in_window([&](Context& ctx) { redaction_properties_dialog(ctx, props); });
    h.frame(grid);
    h.frame(grid);
    const WidgetDescription* custom = testing::node_labelled(h.ui(), "Custom text:");
    ASSERT_TRUE(custom);
    EXPECT_FALSE(custom->enabled) << "overlay rows are greyed while the overlay is off";
    const std::optional<Vec2> use = testing::centre_of_label(h.ui(), "Use overlay text");
    ASSERT_TRUE(use);
    h.click(*use);
    h.frames_until_idle(grid);
    h.frame(grid);
    EXPECT_TRUE(props.use_overlay) << "the copy is written back";
    const std::optional<Vec2> no_colour = testing::centre_of_label(h.ui(), "No colour");
    ASSERT_TRUE(no_colour);
    h.click(*no_colour);
    h.frames_until_idle(grid);
    EXPECT_FALSE(props.fill_colour);
    EXPECT_TRUE(testing::node_labelled(h.ui(), "(b)(9)")) << "the FOIA codes are offered";
}

TEST(RedactionDialogs, EnterInTheTextToFindMarksAll) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    RedactSearchState state;
    RedactionAnswer answer;
    bool searched = false;
    auto draw = in_window([&](Context& ctx) {
        answer = find_and_redact_dialog(ctx, state, palette_or_light(ctx), false);
        searched = searched || answer.primary;
    });
    h.frame(draw);
    h.frame(draw);
    const AccessTree* tree = access_tree(h.ui());
    ASSERT_TRUE(tree);
    std::optional<Vec2> field;
    for (const auto& [id, node] : tree->nodes)
        if (node.role == WidgetRole::TextField && !field)
            if (auto place = tree->places.find(id); place != tree->places.end())
                if (place->second.bounds) field = (place->second.bounds->min + place->second.bounds->max) * 0.5f;
    ASSERT_TRUE(field);
    h.click(*field);
    h.frames_until_idle(draw);
    h.type("Falcon");
    h.frames_until_idle(draw);
    EXPECT_FALSE(searched) << "typing alone searches nothing";
    h.press(Key::Enter);
    h.frames_until_idle(draw);
    h.frame(draw);
    EXPECT_EQ(state.fields.text, "Falcon");
    EXPECT_TRUE(searched);
}

TEST(RedactionDialogs, RemoveIsOnlyForSomethingFound) {
    testing::Harness h;
    set_access_output(h.ui(), true);
    std::vector<HiddenInfoItem> items{{0, redact::HiddenInfoCategory::Metadata, false},
                                      {0, redact::HiddenInfoCategory::Bookmarks, false}};
    auto draw = in_window([&](Context& ctx) { remove_hidden_dialog(ctx, items, palette_or_light(ctx)); });
    h.frame(draw);
    h.frame(draw);
    ASSERT_TRUE(testing::node_labelled(h.ui(), "Remove"));
    EXPECT_FALSE(testing::node_labelled(h.ui(), "Remove")->enabled);
    EXPECT_TRUE(testing::node_labelled(h.ui(), "None found"));
    EXPECT_FALSE(testing::node_labelled(h.ui(), "Metadata")->enabled);
    items[1].found = 3;
    items[1].selected = true;
    h.frame(draw);
    EXPECT_TRUE(testing::node_labelled(h.ui(), "Remove")->enabled);
}

}  // namespace
}  // namespace zantorel::gui::redact_ui

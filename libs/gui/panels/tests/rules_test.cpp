// The side panels' rules: the bookmark filter and its cache, the inline title edit, the
// bookmark menu and edits, the thumbnail column and drops, the delete request, the field
// order and selection, the attachment texts and the names requests are carried out with.
#include <gtest/gtest.h>

#include "zantorel/gui/panels/attachments.hpp"
#include "zantorel/gui/panels/bookmarks.hpp"
#include "zantorel/gui/panels/fields.hpp"
#include "zantorel/gui/panels/pages.hpp"
#include "zantorel/gui/panels/row_pieces.hpp"

namespace zantorel::gui::panels {
namespace {

using Path = BookmarkPath;

render::OutlineItem item(std::string title, std::vector<render::OutlineItem> children = {}, bool open = false) {
    render::OutlineItem i;
    i.title = std::move(title);
    i.children = std::move(children);
    i.open = open;
    i.page = 0;
    return i;
}

std::vector<render::OutlineItem> sample_outline() {
    return {item("Preface"),
            item("Part One", {item("Chapter 1", {item("Introduction"), item("Setup")}), item("Chapter 2")}),
            item("\u0130stanbul notes")};
}

TEST(BookmarkFilter, MatchesTrimmedFoldedSubstringsWithTheirAncestors) {
    const auto outline = sample_outline();
    const FoldedOutline folded = fold_outline(outline, engine::DocId{1}, 3);
    const struct {
        std::string query;
        BookmarkMatches want;
    } cases[] = {
        {"  intro ", {{1}, {1, 0}, {1, 0, 0}}},
        {"CHAPTER", {{1}, {1, 0}, {1, 1}}},
        {"istanbul", {{2}}},  // İ folds to i
        {"nothing here", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(bookmark_filter_matches(folded, fold_query(c.query)), c.want) << c.query;
}

TEST(BookmarkFilter, FoldedTitlesAreKeptPerDocumentAndRevision) {
    auto outline = sample_outline();
    FoldedOutline cache;
    const FoldedOutline* first = &folded_outline(cache, outline, engine::DocId{1}, 3);
    EXPECT_EQ(first->titles.size(), 7u);
    outline.push_back(item("Appendix"));
    // Same document and revision: the folding is not made again.
    EXPECT_EQ(folded_outline(cache, outline, engine::DocId{1}, 3).titles.size(), 7u);
    EXPECT_EQ(folded_outline(cache, outline, engine::DocId{1}, 4).titles.size(), 8u);
    EXPECT_EQ(folded_outline(cache, sample_outline(), engine::DocId{2}, 4).titles.size(), 7u);
}

TEST(BookmarkRenameEdit, CommitsTrimmedChangedTextsAndCancelsOnEscape) {
    const struct {
        std::string typed;
        RenameEnd end;
        std::optional<std::string> filed;
    } cases[] = {
        {"  New title  ", RenameEnd::Commit, "New title"},
        {"Setup", RenameEnd::Commit, std::nullopt},
        {"   ", RenameEnd::Commit, std::nullopt},
        {"Other", RenameEnd::Cancel, std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<BookmarkRename> state = BookmarkRename{engine::DocId{1}, 2, {1, 0, 1}, c.typed};
        std::optional<BookmarkRequest> request;
        end_rename(state, c.end, "Setup", request);
        EXPECT_FALSE(state) << c.typed;
        if (c.filed) {
            ASSERT_TRUE(request) << c.typed;
            EXPECT_EQ(*request, (BookmarkRequest{BookmarkRequestKind::SetTitle, {1, 0, 1}, *c.filed}));
        } else {
            EXPECT_FALSE(request) << c.typed;
        }
    }
}

TEST(BookmarkRenameEdit, BelongsToTheDocumentAndRevisionItBeganIn) {
    const std::optional<BookmarkRename> state = BookmarkRename{engine::DocId{1}, 5, {0}, "A"};
    EXPECT_TRUE(rename_for(state, engine::DocId{1}, 5));
    EXPECT_FALSE(rename_for(state, engine::DocId{2}, 5)) << "another tab's document";
    EXPECT_FALSE(rename_for(state, engine::DocId{1}, 6)) << "the document changed";
}

TEST(BookmarkMenu, OffersMovesByPlaceAmongSiblings) {
    auto enabled = [](std::size_t index, std::size_t siblings, std::size_t depth) {
        std::map<BookmarkRequestKind, bool> on;
        for (const BookmarkMenuEntry& e : bookmark_menu_entries(0, index, siblings, depth)) on[e.kind] = e.enabled;
        return on;
    };
    using K = BookmarkRequestKind;
    auto top_first = enabled(0, 3, 1);
    EXPECT_FALSE(top_first[K::MoveUp]);
    EXPECT_FALSE(top_first[K::Indent]);
    EXPECT_TRUE(top_first[K::MoveDown]);
    EXPECT_FALSE(top_first[K::Outdent]) << "top level";
    auto only_child = enabled(0, 1, 2);
    EXPECT_FALSE(only_child[K::MoveUp]);
    EXPECT_FALSE(only_child[K::MoveDown]);
    EXPECT_FALSE(only_child[K::Indent]);
    EXPECT_TRUE(only_child[K::Outdent]);
    EXPECT_EQ(bookmark_menu_entries(0, 0, 1, 1)[1].label, "Set to current page (1)");
}

TEST(BookmarkMenu, RequestsBecomeTheEnginesBookmarkEdits) {
    const auto outline = sample_outline();
    namespace e = engine::edits;
    auto move = [&](BookmarkRequestKind kind, Path path) -> std::optional<e::MoveBookmark> {
        const auto edit = bookmark_edit({kind, path, {}}, outline, 0);
        if (!edit) return std::nullopt;
        return *edit->get_if<e::MoveBookmark>();
    };
    const auto up = move(BookmarkRequestKind::MoveUp, {1, 1});
    ASSERT_TRUE(up);
    EXPECT_EQ(up->new_parent, (Path{1}));
    EXPECT_EQ(up->position, 0u);
    const auto indent = move(BookmarkRequestKind::Indent, {1, 1});
    ASSERT_TRUE(indent);
    EXPECT_EQ(indent->new_parent, (Path{1, 0}));
    EXPECT_EQ(indent->position, 2u) << "after the new parent's children";
    const auto outdent = move(BookmarkRequestKind::Outdent, {1, 0, 1});
    ASSERT_TRUE(outdent);
    EXPECT_EQ(outdent->new_parent, (Path{1}));
    EXPECT_EQ(outdent->position, 1u) << "right after its old parent";
    EXPECT_FALSE(move(BookmarkRequestKind::MoveDown, {2})) << "the last sibling";
    EXPECT_FALSE(bookmark_edit({BookmarkRequestKind::Delete, {7}, {}}, outline, 0)) << "no such bookmark";
    const auto dest = bookmark_edit({BookmarkRequestKind::SetToCurrentPage, {0}, {}}, outline, 4);
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->get_if<e::SetBookmarkDestination>()->page, 4u);
}

TEST(BookmarkTree, ExpandsTopLevelAndOpenRowsAndFollowsExpandRequests) {
    EXPECT_TRUE(expanded_by_default(1, false));
    EXPECT_FALSE(expanded_by_default(2, false));
    EXPECT_TRUE(expanded_by_default(3, true));
    EXPECT_TRUE(expanded_for_request(-1, 5));
    EXPECT_TRUE(expanded_for_request(1, 1));
    EXPECT_FALSE(expanded_for_request(1, 2));
    EXPECT_FALSE(expanded_for_request(0, 1)) << "collapse all is a request of its own";
}

// --- pages ----------------------------------------------------------------------------

std::vector<engine::PageRecord> letter(std::size_t n) { return std::vector<engine::PageRecord>(n, {{}, 612, 792, 0}); }

canvas::DocumentTab tab_of(std::size_t n) {
    std::vector<canvas::PageGeometry> pages(n);
    for (auto& p : pages) p.size = {612, 792};
    return canvas::DocumentTab(engine::DocId{1}, pages, canvas::ViewOptions{});
}

TEST(PageThumbnails, WidthFollowsThePanel) {
    EXPECT_EQ(thumbnail_width(200), 150);
    EXPECT_EQ(thumbnail_width(120), 80);
}

TEST(PageThumbnails, OnlyPagesNearTheViewAreVisited) {
    ThumbnailColumn column;
    lay_out_column(column, letter(5000), engine::DocId{1}, 1, 150, 18, 4);
    const float block = 792.0f * 150 / 612 + 16 + 18 + 4;
    EXPECT_NEAR(column.total, 5000 * block, 5000 * block * 1e-4);
    const PageRange near = pages_near(column, 100 * block, 100 * block + 600, 200);
    EXPECT_LE(near.end - near.first, 6u);
    EXPECT_LE(near.first, 99u);
    EXPECT_GE(near.end, 102u);
    const PageRange top = pages_near(column, 0, 600, 200);
    EXPECT_EQ(top.first, 0u);
}

TEST(PageThumbnails, DropOnTheLowerHalfOfPageFourMovesTwoPagesBelowIt) {
    ThumbnailColumn column;
    lay_out_column(column, letter(5), engine::DocId{1}, 1, 150, 18, 4);
    const float lower_half_of_4 = column.tops[4] + column.heights[4] * 0.75f;
    const std::optional<std::size_t> p = drop_index(column, lower_half_of_4);
    ASSERT_EQ(p, 5u);
    canvas::DocumentTab tab = tab_of(5);
    tab.current_page = 2;
    drop_pages_at(tab, std::vector<std::size_t>{2, 3}, *p);
    ASSERT_TRUE(tab.pending_edit);
    const auto* move = tab.pending_edit->get_if<engine::edits::MovePages>();
    ASSERT_TRUE(move);
    EXPECT_EQ(move->pages, (engine::PageList{2, 3}));
    EXPECT_EQ(move->target, 3u) << "J = 5 - 2";
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{3, 4}));
    EXPECT_EQ(tab.current_page, 3u) << "the current page moves with the dragged pages";

    canvas::DocumentTab still = tab_of(5);
    drop_pages_at(still, std::vector<std::size_t>{1, 2}, 1);
    EXPECT_FALSE(still.pending_edit) << "already at J = 1";
    EXPECT_EQ(drop_index(column, column.tops[1] + 1), 1u) << "above page 1's centre";
}

TEST(PageThumbnails, ClicksSelectRangesAndToggles) {
    canvas::DocumentTab tab = tab_of(10);
    EXPECT_EQ(click_thumbnail(tab, 3, {}), 3u);
    tab.current_page = 3;
    EXPECT_FALSE(click_thumbnail(tab, 7, {.shift = true}));
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{3, 4, 5, 6, 7}));
    click_thumbnail(tab, 5, {.shift = true});
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{3, 4, 5}));
    canvas::DocumentTab other = tab_of(10);
    other.current_page = 1;
    click_thumbnail(other, 4, {.command = true});
    EXPECT_EQ(other.selected_pages, (std::set<std::size_t>{1, 4})) << "the current page joins first";
    select_for_menu(other, 8);
    EXPECT_EQ(other.selected_pages, (std::set<std::size_t>{8}));
}

TEST(PageThumbnails, DeleteLeavesAtLeastOnePageAndKeepsTheFollowingPageCurrent) {
    canvas::DocumentTab tab = tab_of(6);
    tab.selected_pages = {1, 3};
    tab.current_page = 4;
    request_delete_selected_pages(tab, 6);
    ASSERT_TRUE(tab.pending_edit);
    EXPECT_EQ(tab.pending_edit->get_if<engine::edits::DeletePages>()->pages, (engine::PageList{1, 3}));
    EXPECT_EQ(tab.current_page, 2u);
    EXPECT_TRUE(tab.selected_pages.empty());

    canvas::DocumentTab all = tab_of(5);
    all.selected_pages = {0, 1, 2, 3, 4};
    EXPECT_FALSE(can_delete_selected_pages(all, 5));
    request_delete_selected_pages(all, 5);
    EXPECT_FALSE(all.pending_edit);
    canvas::DocumentTab one = tab_of(1);
    request_delete_selected_pages(one, 1);
    EXPECT_FALSE(one.pending_edit);
}

// --- fields -------------------------------------------------------------------------------

render::FieldInfo listed(std::string name, std::optional<std::uint64_t> page) {
    render::FieldInfo f;
    f.name = std::move(name);
    f.page = page;
    return f;
}

engine::FormField model_field(std::string name, std::optional<std::size_t> page, std::optional<std::size_t> tab) {
    engine::FormField f;
    f.name = std::move(name);
    forms::FieldWidget w;
    w.page = page;
    w.tab_order = tab;
    f.widgets.push_back(w);
    return f;
}

TEST(FieldList, UnplacedFirstThenPagesInTabOrderUnknownFieldsLast) {
    const std::vector<render::FieldInfo> fields = {listed("b", 0), listed("unknown", 0), listed("a", 0),
                                                   listed("loose", std::nullopt), listed("far", 9)};
    const std::vector<engine::FormField> model = {model_field("a", 0, 2), model_field("b", 0, 5),
                                                  model_field("loose", std::nullopt, std::nullopt), model_field("far", 9, 1)};
    std::vector<std::string> order;
    for (const FieldRow& row : ordered_field_rows(fields, model)) order.push_back(fields[row.entry].name);
    EXPECT_EQ(order, (std::vector<std::string>{"loose", "a", "b", "unknown", "far"}));
    const std::vector<FieldRow> rows = ordered_field_rows(fields, model);
    EXPECT_FALSE(rows[3].key) << "a field unknown to the form model can't be selected";
    EXPECT_EQ(rows[1].key, (FieldKey{"a", 0}));
    std::vector<render::PageGeometry> pages(2);
    pages[0].label = "i";
    EXPECT_EQ(field_group_heading(0, pages), "Page i");
    EXPECT_EQ(field_group_heading(9, pages), "Unplaced");
    EXPECT_EQ(field_group_heading(std::nullopt, pages), "Unplaced");
}

TEST(FieldList, ValuesShortenFromNineteenCharacters) {
    EXPECT_EQ(shown_field_value("123456789012345678"), "123456789012345678");
    EXPECT_EQ(shown_field_value("1234567890123456789"), "12345678901234567\u2026");
}

TEST(FieldList, ModifierClicksToggleTheSelection) {
    canvas::DocumentTab tab = tab_of(1);
    canvas::FieldSelection& s = tab.field_selection;
    canvas::select_field(s, {"a", 0}, true);
    canvas::select_field(s, {"b", 0}, true);
    canvas::select_field(s, {"c", 0}, true);
    canvas::select_field(s, {"a", 1}, true);  // a second widget of "a" is a key of its own
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.names(), (std::vector<std::string>{"a", "b", "c"}));
    canvas::select_field(s, {"a", 0}, true);
    EXPECT_EQ(s.primary, (FieldKey{"b", 0})) << "the first of the others becomes primary";
    EXPECT_TRUE(s.holds_field("a")) << "its second widget is still selected";
    canvas::select_field(s, {"a", 1}, true);
    canvas::select_field(s, {"c", 0}, true);
    canvas::select_field(s, {"b", 0}, true);
    EXPECT_TRUE(s.empty());
}

// --- attachments and names --------------------------------------------------------------

TEST(AttachmentRows, SecondLineJoinsThePiecesPresent) {
    std::vector<render::PageGeometry> pages(3);
    pages[0].label = "i";
    pages[1].label = "ii";
    pages[2].label = "1";
    render::AttachmentInfo a;
    a.name = "data.csv";
    a.size = 1536;
    EXPECT_EQ(attachment_detail_line(a, pages), "1.5 KB");
    a.size.reset();
    a.source.value = render::AttachmentSource::Annotation{2, 0};
    a.description = "Raw numbers";
    EXPECT_EQ(attachment_detail_line(a, pages), "on page 1  \u00B7  Raw numbers");
    a.source.value = render::AttachmentSource::Annotation{7, 0};
    EXPECT_EQ(attachment_detail_line(a, pages), "on page ?  \u00B7  Raw numbers");
    EXPECT_TRUE(opens_as_document("REPORT.PDF"));
    EXPECT_FALSE(opens_as_document("report.pdf.txt"));
}

TEST(CertificateExport, SubjectNamesBecomeOneFileInTheFolder) {
    for (const std::string subject : {"ACME\\Signing: CA", "../../etc/passwd", "a/b", "", ".."}) {
        const std::string name = certificate_file_name(subject);
        EXPECT_TRUE(name.ends_with(".cer")) << subject;
        EXPECT_EQ(name.find('/'), std::string::npos) << subject;
        EXPECT_EQ(name.find('\\'), std::string::npos) << subject;
        EXPECT_EQ(name.find(':'), std::string::npos) << subject;
        EXPECT_NE(name, "..cer");
        EXPECT_NE(name, ".cer") << subject;
    }
}

// The checker result's menu: what each entry offers for a result and what choosing it files.
TEST(CheckResultMenu, EntriesFollowTheResultAndFileTheirRequests) {
    const auto enabled = [](const CheckResult& r) {
        std::vector<std::pair<std::string, bool>> out;
        for (const CheckMenuEntry& e : check_result_menu_entries(r)) out.emplace_back(e.label, e.enabled);
        return out;
    };
    using Shown = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(enabled({4, CheckStatus::Failed}), (Shown{{"Fix", true}, {"Skip Rule", true}, {"Explain", true},
                                                         {"Check Again", true}, {"Show Report", true}, {"Options\u2026", true}}));
    const struct {
        CheckResult result;
        bool fix, skip;
    } cases[] = {{{5, CheckStatus::Failed}, true, true},         {{10, CheckStatus::Failed}, true, true},
                 {{19, CheckStatus::Failed}, false, true},       {{4, CheckStatus::NeedsManualCheck}, false, true},
                 {{4, CheckStatus::Passed}, false, true},        {{4, CheckStatus::Skipped}, false, false}};
    for (const auto& c : cases) {
        const Shown shown = enabled(c.result);
        EXPECT_EQ(shown[0].second, c.fix) << c.result.rule;
        EXPECT_EQ(shown[1].second, c.skip) << c.result.rule;
    }
    const std::vector<CheckMenuEntry> entries = check_result_menu_entries({4, CheckStatus::Failed});
    EXPECT_TRUE(entries[3].separator_before) << "a separator before Check Again";
    EXPECT_EQ(std::ranges::count_if(entries, &CheckMenuEntry::separator_before), 1);

    std::optional<CheckerRequest> request;
    std::optional<std::size_t> explained;
    const CheckResult r{19, CheckStatus::Failed};
    choose_check_menu_entry(CheckMenuAction::SkipRule, r, request, explained);
    EXPECT_EQ(request, (CheckerRequest{CheckerRequestKind::SkipRule, 19}));
    choose_check_menu_entry(CheckMenuAction::ShowReport, r, request, explained);
    EXPECT_EQ(request, (CheckerRequest{CheckerRequestKind::ShowReport, std::nullopt})) << "a later entry replaces it";
    choose_check_menu_entry(CheckMenuAction::Explain, r, request, explained);
    EXPECT_EQ(explained, 19u);
    choose_check_menu_entry(CheckMenuAction::Explain, {3, CheckStatus::Passed}, request, explained);
    EXPECT_EQ(explained, 3u) << "another rule takes its place";
    choose_check_menu_entry(CheckMenuAction::Explain, {3, CheckStatus::Skipped}, request, explained);
    EXPECT_FALSE(explained) << "Explain on the explained rule hides it";
    EXPECT_EQ(request, (CheckerRequest{CheckerRequestKind::ShowReport, std::nullopt})) << "Explain files nothing";
    EXPECT_EQ(check_status_icon(CheckStatus::NeedsManualCheck), "circle-help");
    EXPECT_EQ(check_status_icon(CheckStatus::Skipped), "circle-dashed");

    // The rule list comes with the checker: until then its explanations say so.
    EXPECT_EQ(rule_explanation_text(4).value(),
              "Screen readers choose their voice from the document's language. Set it in Document Properties > "
              "Advanced > Language.");
    EXPECT_EQ(rule_explanation_text(32).error(), "There is no checker rule 32");
}

}  // namespace
}  // namespace zantorel::gui::panels

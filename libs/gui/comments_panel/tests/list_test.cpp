#include <gtest/gtest.h>

#include "zantorel/gui/comments_panel/list.hpp"
#include "zantorel/gui/comments_panel/panel.hpp"

namespace zantorel::gui::comments_panel {
namespace {

engine::CommentEntry entry(std::string subtype, std::optional<std::string> author, std::uint32_t id, std::uint64_t page = 0) {
    engine::CommentEntry e;
    e.subtype = std::move(subtype);
    e.author = std::move(author);
    e.id = cos::ObjectId{id, 0};
    e.page = page;
    e.name = "nm" + std::to_string(id);
    return e;
}

engine::CommentEntry reply_to(const engine::CommentEntry& parent, std::uint32_t id, std::optional<std::string> state,
                              std::optional<std::string> contents = {}) {
    engine::CommentEntry e = entry("Text", "Rev", id, parent.page);
    e.in_reply_to = parent.name;
    e.state = std::move(state);
    e.contents = std::move(contents);
    return e;
}

std::vector<std::uint32_t> ids(const std::vector<engine::CommentEntry>& list, const CommentFilters& filters,
                               CommentListSort sort, std::optional<std::string> search = {}) {
    const std::vector<Thread> threads = comment_threads(list);
    std::vector<std::uint32_t> out;
    for (std::size_t i : visible_threads(threads, list, search, filters, sort)) out.push_back(list[threads[i].comment].id->number);
    return out;
}

TEST(CommentThreads, StatusAndCheckmarkComeFromTheNewestReplyOfEachModel) {
    const engine::CommentEntry a = entry("Text", "Ann", 1);
    struct Case {
        std::vector<std::optional<std::string>> states;  // replies in list order
        std::optional<std::string> status;
        bool checked;
        std::size_t ordinary;
    };
    const Case cases[] = {
        {{}, std::nullopt, false, 0},
        {{"Marked", "Unmarked"}, std::nullopt, false, 0},
        {{"Unmarked", "Marked"}, std::nullopt, true, 0},
        {{"Accepted", "Rejected", std::nullopt}, "Rejected", false, 1},
        {{"Rejected", "Marked", "Accepted", std::nullopt, std::nullopt}, "Accepted", true, 2},
        {{"Weird"}, "Weird", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<engine::CommentEntry> list{a};
        std::uint32_t id = 10;
        for (const auto& s : c.states) list.push_back(reply_to(a, id++, s));
        const std::vector<Thread> threads = comment_threads(list);
        ASSERT_EQ(threads.size(), 1u) << "replies never get a card of their own";
        EXPECT_EQ(threads[0].status, c.status);
        EXPECT_EQ(threads[0].checked, c.checked);
        EXPECT_EQ(threads[0].ordinary.size(), c.ordinary) << "review and checkmark entries are not shown as replies";
    }
}

TEST(CommentThreads, AReplyToNoCommentIsShownNowhere) {
    engine::CommentEntry orphan = entry("Text", "X", 5);
    orphan.in_reply_to = "missing";
    EXPECT_TRUE(comment_threads(std::vector{orphan}).empty());
}

TEST(CommentFilterTable, ListsHideAndSearchFindsThroughReplies) {
    engine::CommentEntry note = entry("Text", "Ann", 1);
    note.contents = "first";
    engine::CommentEntry high = entry("Highlight", std::nullopt, 2);
    high.colour = std::array<float, 3>{1.0f, 0.94f, 0.0f};
    engine::CommentEntry square = entry("Square", "", 3);
    const std::vector<engine::CommentEntry> list{note, high, square, reply_to(high, 4, std::nullopt, "needle here"),
                                                 reply_to(square, 5, "Accepted"), reply_to(note, 6, "Marked")};
    struct Case {
        const char* what;
        CommentFilters filters;
        std::optional<std::string> search;
        std::vector<std::uint32_t> shown;
    };
    const Case cases[] = {
        {"nothing hides", {}, std::nullopt, {1, 2, 3}},
        {"a blank search searches nothing", {}, std::string("   "), {1, 2, 3}},
        {"search matches a reply's text", {}, std::string("NEEDLE"), {2}},
        {"search matches the untranslated kind label", {}, std::string("rectangle"), {3}},
        {"types", {.types = {"Highlight"}}, std::nullopt, {1, 3}},
        {"unknown author hides both no author and empty author", {.authors = {""}}, std::nullopt, {1}},
        {"status None", {.statuses = {"None"}}, std::nullopt, {3}},
        {"colour key", {.colours = {"FFEF00"}}, std::nullopt, {1, 3}},
        {"no colour", {.colours = {""}}, std::nullopt, {2}},
        {"checked", {.checkmarks = {"Checked"}}, std::nullopt, {2, 3}},
        {"lists act together", {.types = {"Rectangle"}, .checkmarks = {"Checked"}}, std::nullopt, {2}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(list, c.filters, CommentListSort::Page, c.search), c.shown) << c.what;
}

TEST(CommentSortTable, StableOrdersAndGroupHeaders) {
    engine::CommentEntry a = entry("Text", "Anna", 1), b = entry("Square", "anna", 2), c = entry("Ink", "Anna", 3),
                         d = entry("Circle", std::nullopt, 4);
    a.date = "2024-05-01 09:00";
    b.date = "2024-05-03 10:00";
    a.colour = std::array<float, 3>{1.0f, 0.5f, 0.0f};
    c.colour = std::array<float, 3>{0.0f, 0.0f, 1.0f};
    const std::vector<engine::CommentEntry> list{a, b, c, d};
    EXPECT_EQ(ids(list, {}, CommentListSort::Page), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(ids(list, {}, CommentListSort::Author), (std::vector<std::uint32_t>{4, 1, 2, 3}));
    EXPECT_EQ(ids(list, {}, CommentListSort::Date), (std::vector<std::uint32_t>{2, 1, 3, 4}));
    EXPECT_EQ(ids(list, {}, CommentListSort::Type), (std::vector<std::uint32_t>{3, 1, 4, 2}));  // Drawing Note Oval Rectangle
    EXPECT_EQ(ids(list, {}, CommentListSort::Colour), (std::vector<std::uint32_t>{2, 4, 3, 1}));

    // Anna, anna, Anna sort together but make three headers: the key is the exact text.
    const std::vector<Thread> threads = comment_threads(list);
    std::vector<std::string> headers;
    std::optional<std::string> last;
    for (std::size_t i : visible_threads(threads, list, std::nullopt, {}, CommentListSort::Author)) {
        auto key = group_key(list[threads[i].comment], threads[i], CommentListSort::Author);
        if (key != last) headers.push_back(*key);
        last = key;
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"Unknown author", "Anna", "anna", "Anna"}));
    // The visible list marks the same four places, once, when it is made.
    VisibleList visible;
    refresh_visible(visible, list, VisibleList::Key{1, std::nullopt, {}, CommentListSort::Author});
    EXPECT_EQ(visible.starts_group, (std::vector<bool>{true, true, true, true}));
    refresh_visible(visible, list, VisibleList::Key{1, std::nullopt, {}, CommentListSort::Date});
    EXPECT_EQ(visible.starts_group, (std::vector<bool>{false, false, false, false})) << "Date has no headers";
    EXPECT_EQ(group_key(a, threads[0], CommentListSort::Colour), "#FF7F00");
    EXPECT_EQ(group_key(d, threads[3], CommentListSort::Colour), "No colour");
    EXPECT_FALSE(group_key(a, threads[0], CommentListSort::Date));
}

TEST(CommentFilterMenu, ValuesAreDistinctSortedAndNamed) {
    engine::CommentEntry a = entry("Text", "b", 1), b = entry("Text", "B", 2), c = entry("Square", std::nullopt, 3);
    a.colour = std::array<float, 3>{0.999f, 0.94f, 0.01f};
    b.colour = std::array<float, 3>{0.9995f, 0.9401f, 0.0105f};
    const std::vector<engine::CommentEntry> list{a, b, c};
    const FilterMenuValues v = filter_menu_values(comment_threads(list), list);
    EXPECT_EQ(v.types, (std::vector<std::string>{"Note", "Rectangle"}));
    EXPECT_EQ(v.authors, (std::vector<std::string>{"", "B", "b"}));
    ASSERT_EQ(v.colours.size(), 2u) << "colours under 1/255 apart share one row";
    EXPECT_EQ(v.colours[0].first, "") << "no colour sorts first";
    EXPECT_EQ(v.colours[1].second, a.colour) << "the first colour of a key is kept";
    EXPECT_EQ(named_colour(*a.colour), "Yellow");
    EXPECT_FALSE(named_colour({0.98f, 0.94f, 0.0f}));

    std::vector<std::string> listed{"x", "y", "x"};
    set_membership(listed, "x", true);
    EXPECT_EQ(listed, (std::vector<std::string>{"y"}));
    set_membership(listed, "z", false);
    EXPECT_EQ(listed, (std::vector<std::string>{"y", "z"}));
}

TEST(VisibleListCache, MadeAgainOnlyWhenRevisionSearchFiltersOrSortChange) {
    const std::vector<engine::CommentEntry> list{entry("Text", "A", 1), entry("Square", "B", 2)};
    VisibleList visible;
    VisibleList::Key key{7, std::nullopt, {}, CommentListSort::Page};
    refresh_visible(visible, list, key);
    refresh_visible(visible, list, key);
    EXPECT_EQ(visible.builds, 1u);
    key.search = "a";
    refresh_visible(visible, list, key);
    key.filters.types = {"Note"};
    refresh_visible(visible, list, key);
    key.sort = CommentListSort::Author;
    refresh_visible(visible, list, key);
    key.revision = 8;
    refresh_visible(visible, list, key);
    refresh_visible(visible, list, key);
    EXPECT_EQ(visible.builds, 5u);
}

TEST(VisibleListCache, PageHeadersAndCountsIgnoreTheSearch) {
    std::vector<engine::CommentEntry> list{entry("Text", "A", 1, 0), entry("Text", "B", 2, 0), entry("Square", "A", 3, 2)};
    list.push_back(reply_to(list[0], 9, std::nullopt, "reply"));
    list[1].contents = "needle";
    VisibleList visible;
    refresh_visible(visible, list, VisibleList::Key{1, std::nullopt, {}, CommentListSort::Page});
    EXPECT_EQ(visible.starts_group, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(visible.page_counts, (std::vector<std::size_t>{2, 0, 1})) << "replies are not counted";
    refresh_visible(visible, list, VisibleList::Key{1, std::string("needle"), {}, CommentListSort::Page});
    EXPECT_EQ(visible.order.size(), 1u);
    EXPECT_EQ(visible.starts_group, (std::vector<bool>{true}));
    EXPECT_EQ(visible.page_counts[0], 2u) << "the count is the whole page's";
}

TEST(RowHeights, RowsNotDrawnYetTakeTheMeanAndANewListStartsAfresh) {
    const std::vector<engine::CommentEntry> list{entry("Text", "A", 1), entry("Text", "B", 2), entry("Text", "C", 3)};
    VisibleList visible;
    VisibleList::Key key{1, std::nullopt, {}, CommentListSort::Page};
    refresh_visible(visible, list, key);
    RowHeights rows;
    fit_rows(rows, visible, 300);
    ASSERT_EQ(rows.heights.size(), 3u);
    const float guess = rows.height(2);
    EXPECT_GT(guess, 0);
    rows.set(0, 100);
    rows.set(1, 60);
    EXPECT_FLOAT_EQ(rows.height(2), 80);
    rows.set(1, 40);  // drawn again, shorter
    EXPECT_FLOAT_EQ(rows.height(2), 70);
    EXPECT_FLOAT_EQ(rows.height(0), 100);
    fit_rows(rows, visible, 300);
    EXPECT_FLOAT_EQ(rows.height(0), 100) << "the same list and width keep the heights";
    fit_rows(rows, visible, 280);
    EXPECT_FLOAT_EQ(rows.height(0), guess) << "a new width wraps the texts anew";
    rows.set(0, 50);
    key.search = "B";
    refresh_visible(visible, list, key);
    fit_rows(rows, visible, 280);
    EXPECT_EQ(rows.heights.size(), 1u);
    EXPECT_FLOAT_EQ(rows.height(0), guess);
}

TEST(PanelSelection, TheTabsSelectionNamesACommentByPageAndObject) {
    engine::CommentEntry a = entry("Text", "A", 5, 1);
    engine::CommentEntry inside = entry("Text", "A", 0, 1);
    inside.id.reset();
    EXPECT_EQ(selection_of(a), (comments::CommentRef{1, 5}));
    EXPECT_FALSE(selection_of(inside)) << "a comment without an object of its own can't be selected";
    EXPECT_TRUE(is_selected(comments::CommentRef{1, 5}, a));
    EXPECT_FALSE(is_selected(comments::CommentRef{0, 5}, a));
    EXPECT_FALSE(is_selected(std::nullopt, inside));
}

TEST(AddCommentBox, NoteGoesToTheCurrentPageAtMostTheLast) {
    engine::PageLayout summary;
    summary.pages.push_back({engine::Rect{0, 0, 600, 800}, 600, 800, 0});
    summary.pages.push_back({engine::Rect{0, 0, 600, 800}, 600, 800, 0});
    EXPECT_FALSE(add_comment_edit("   ", summary, 0, {}, "me"));
    EXPECT_FALSE(add_comment_edit("x", engine::PageLayout{}, 0, {}, "me"));
    const std::optional<engine::Edit> edit = add_comment_edit("  hello ", summary, 9, {}, "me");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->label().text, "Add sticky note");
    const auto& add = *edit->get_if<engine::edits::AddComment>();
    EXPECT_EQ(add.comment.page, 1u);
    EXPECT_EQ(add.comment.contents, "hello");
    const auto& note = *add.comment.kind.get_if<annot::CommentKind::Note>();
    EXPECT_DOUBLE_EQ(note.position.x, 556);
    EXPECT_DOUBLE_EQ(note.position.y, 776);
}

TEST(CardEdits, LabelsOfTheCardsEdits) {
    const CommentRef ref{0, engine::AnnotRef{cos::ObjectId{4, 0}, 0, "Text"}};
    EXPECT_EQ(checkmark_edit(ref, "me", false).label().text, "Remove checkmark");
    EXPECT_EQ(checkmark_edit(ref, "me", true).label().text, "Mark with checkmark");
    EXPECT_EQ(status_edit(ref, "me", annot::ReviewState::Accepted).label().text, "Set status Accepted");
    EXPECT_EQ(reply_edit(ref, "me", "hi").label().text, "Reply");
    EXPECT_EQ(edit_text_edit(ref, "").label().text, "Edit comment");
    EXPECT_EQ(delete_edit(ref).label().text, "Delete comment");
}

}  // namespace
}  // namespace zantorel::gui::comments_panel

#include "zantorel/gui/comments_panel/properties.hpp"

namespace zantorel::gui::comments_panel {
namespace {

TEST(CommentProperties, OpenedFromTheReadingAndOkDiffsTheCopies) {
    annot::Comment read;
    read.subtype = "Square";
    read.colour = annot::Rgb{1, 0, 0};
    read.width = 2;
    read.opacity = 0.5;
    read.fillable = true;
    read.can_restyle = true;
    const CommentRef ref{2, engine::AnnotRef{cos::ObjectId{12, 0}, 3, "Square"}};
    CommentPropertiesState s = properties_state_of(read, ref);
    EXPECT_EQ(s.page, 2u);
    EXPECT_EQ(s.read.colour, s.working.colour);
    EXPECT_FALSE(comment_properties_step(s)) << "nothing changed: no edit";
    s.working.colour = annot::Rgb{0, 0, 1};
    s.working.locked = true;
    const std::optional<engine::Edit> step = comment_properties_step(s);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->label().text, "Change comment properties");
    const auto* batch = step->get_if<engine::edits::Batch>();
    ASSERT_TRUE(batch);
    ASSERT_EQ(batch->edits.size(), 2u);
    EXPECT_EQ(batch->edits[1].label().text, "Lock comment") << "the lock comes last";

    engine::CommentEntry parent = entry("Square", "Ann", 12, 2);
    engine::CommentEntry review = reply_to(parent, 13, "Accepted");
    review.modified = "D:20240501";
    const std::vector<engine::CommentEntry> list{parent, review, reply_to(parent, 14, std::nullopt, "plain")};
    EXPECT_EQ(review_history_lines(list, parent), (std::vector<std::string>{"Accepted \xE2\x80\x94 Rev  D:20240501"}));
    parent.name.reset();
    EXPECT_TRUE(review_history_lines(list, parent).empty());
    EXPECT_EQ(line_ending_label(4), "Open arrow");
    EXPECT_EQ(line_ending_label(10), "None");
}

}  // namespace
}  // namespace zantorel::gui::comments_panel

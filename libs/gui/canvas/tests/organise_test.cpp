// The organise view's rules: the card grid and its rows, where dropped pages land,
// moving pages one place, the zoom anchor, the card images worth keeping, the page
// subsets, the typed ranges and the keys.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/canvas/organise.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/requests.hpp"

namespace zantorel::gui::canvas {
namespace {

using Pages = std::vector<std::size_t>;

std::vector<PageGeometry> letter_pages(std::size_t n) {
    std::vector<PageGeometry> pages(n);
    for (std::size_t i = 0; i < n; ++i) {
        pages[i].label = std::to_string(i + 1);
        pages[i].page_box = {0, 0, 612, 792};
        pages[i].size = {612, 792};
    }
    return pages;
}

DocumentTab tab_of(std::size_t n) { return DocumentTab(DocId{1}, letter_pages(n), ViewOptions{}); }

TEST(OrganiseGrid, DropsMoveThePagesToWhereTheyLandOrNowhere) {
    const struct {
        Pages dragged;
        std::size_t index;
        std::optional<std::uint64_t> to;
    } cases[] = {
        {{3, 4, 5}, 1, 1}, {{3, 4, 5}, 9, 6}, {{3, 4, 5}, 3, std::nullopt}, {{3, 4, 5}, 6, std::nullopt},
        {{3, 5}, 4, 3},    {{3, 5}, 3, 3},    {{0}, 0, std::nullopt},       {{0}, 2, 1},
        {{2}, 0, 0},       {{}, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto move = drop_move(c.dragged, c.index);
        ASSERT_EQ(move.has_value(), c.to.has_value()) << "index " << c.index;
        if (!move) continue;
        EXPECT_EQ(move->target, *c.to);
        EXPECT_EQ(move->pages, engine::PageList(c.dragged.begin(), c.dragged.end()));
    }
}

TEST(OrganiseGrid, MovingEarlierAndLaterKeepsTheBlockTogether) {
    EXPECT_EQ(move_earlier(Pages{2, 5}).target, 1u);
    EXPECT_EQ(move_later(Pages{2, 5}).target, 3u);  // a later page moves earlier: the block goes to first + 1
    EXPECT_EQ(move_later(Pages{0, 1, 2}).target, 1u);
    EXPECT_EQ(move_earlier(Pages{4}).target, 3u);
}

TEST(OrganiseGrid, RowsColumnsAndTheRowsLaidOut) {
    const Vec2 card = card_size(1);
    EXPECT_EQ(card, (Vec2{190, 282}));
    // 7 pages in 3 columns make 3 rows; the block of columns is centred.
    const GridRows seven = grid_rows(3 * 190 + 40 + 10, card, 7, 0, 900);
    EXPECT_EQ(seven.columns, 3u);
    EXPECT_EQ(seven.rows, 3u);
    EXPECT_FLOAT_EQ(seven.left_margin, 25);
    EXPECT_EQ(card_rect(seven, {0, 0}, card, 6).min, (Vec2{25, 2 * 282}));
    // Narrower than one card: one column sticking out on both sides.
    const GridRows narrow = grid_rows(150, card, 4, 0, 900);
    EXPECT_EQ(narrow.columns, 1u);
    EXPECT_FLOAT_EQ(narrow.left_margin, -20);
    // In the middle of a long document only the visible rows and one on each side.
    const GridRows middle = grid_rows(1000, card, 1000, 20 + 282 * 50, 20 + 282 * 52);
    EXPECT_EQ(middle.first_row, 49u);
    EXPECT_EQ(middle.end_row, 53u);
    const GridRows end = grid_rows(1000, card, 10, 20 + 282 * 50, 20 + 282 * 52);
    EXPECT_EQ(end.end_row, end.rows);
    EXPECT_LE(end.first_row, end.end_row);
}

TEST(OrganiseGrid, ThePageImageFitsTheCardAndZeroSizesCountAsOnePoint) {
    const Rect card{{0, 0}, card_size(1)};
    const Rect portrait = card_image_rect(card, 612, 792);
    EXPECT_FLOAT_EQ(portrait.min.y, 16);
    EXPECT_NEAR(portrait.width(), 130, 0.01);  // the width is the narrower fit
    EXPECT_NEAR(portrait.height(), 792 * 130 / 612.0, 0.01);
    EXPECT_NEAR((portrait.min.x + portrait.max.x) / 2, 95, 0.01);
    const Rect flat = card_image_rect(card, 0, 0);
    EXPECT_NEAR(flat.width(), 130, 0.01);  // a 1 × 1 page scaled to the narrower side
    EXPECT_NEAR(flat.height(), 130, 0.01);
}

TEST(OrganiseGrid, ZoomIsClampedAndKeepsTheCardUnderThePointer) {
    EXPECT_EQ(clamped_grid_zoom(4), 3.0f);
    EXPECT_EQ(clamped_grid_zoom(0.1f), 0.5f);
    EXPECT_EQ(clamped_grid_zoom(2.5f * 1.25f), 3.0f);
    EXPECT_FALSE(clamped_grid_zoom(std::nanf("")));
    EXPECT_FALSE(clamped_grid_zoom(INFINITY));

    const Rect view{{0, 100}, {800, 700}};
    const std::vector<CardRect> cards{{10, {{0, 50}, {190, 332}}}, {11, {{190, 50}, {380, 332}}},
                                      {14, {{0, 332}, {190, 614}}}};
    EXPECT_EQ(grid_zoom_anchor(cards, Vec2{200, 200}, view), (GridScrollAnchor{11, -50}));
    EXPECT_EQ(grid_zoom_anchor(cards, Vec2{100, 400}, view), (GridScrollAnchor{14, 232}));
    // Outside the view, or between cards: the first card reaching into the view.
    EXPECT_EQ(grid_zoom_anchor(cards, Vec2{100, 800}, view), (GridScrollAnchor{10, -50}));
    EXPECT_EQ(grid_zoom_anchor(cards, std::nullopt, view), (GridScrollAnchor{10, -50}));
    EXPECT_FALSE(grid_zoom_anchor({}, Vec2{1, 200}, view));
}

TEST(OrganiseGrid, CardImagesAreFetchedOnlyWhereTheThumbnailFallsShort) {
    // The thumbnail share: 3 pages wanted give 24 MiB / 4, which leaves display scale 2.
    EXPECT_FLOAT_EQ(thumbnail_factor(2, 3), 2);
    EXPECT_EQ(regular_thumbnail_width(612, 792, 1), 240u);
    EXPECT_EQ(regular_thumbnail_width(0, 0, 1), 1u);
    EXPECT_EQ(regular_thumbnail_width(612, 792, 0), 1u);
    const struct {
        std::uint32_t have;
        float needed;
        bool serves;
    } window[] = {{90, 100, true}, {89, 100, false}, {160, 100, true}, {161, 100, false}, {100, 0, false}};
    for (const auto& w : window) EXPECT_EQ(card_image_serves(w.have, w.needed), w.serves) << w.have << "/" << w.needed;
    EXPECT_TRUE(thumbnail_sharp(90, 100));
    EXPECT_FALSE(thumbnail_sharp(89, 100));

    DocumentTab tab = tab_of(4);
    tab.flag_page(0, true);
    const std::vector<PageGeometry> pages = letter_pages(4);
    tab.grid_cards.insert_or_assign(1, GridCard{400, nullptr});
    tab.grid_cards.insert_or_assign(3, GridCard{400, nullptr});
    // A single page in the demand gets thumbnails of 240 pixels at scale 1.
    std::vector<CardDemand> demand{{0, 300}, {1, 260}, {3, 400}, {9, 50}};
    std::vector<RasterRequest> requests{card_request(0, 300, 612), card_request(1, 260, 612), card_request(9, 50, 612)};
    keep_needed_card_images(tab, pages, 1, demand, requests);
    ASSERT_EQ(demand.size(), 3u);  // page 1's 260 × 0.9 does not beat 240
    EXPECT_EQ(demand[0].page, 0u);
    EXPECT_EQ(demand[1].page, 3u);
    EXPECT_EQ(demand[2].page, 9u);  // no longer a page: kept until the page list catches up
    ASSERT_EQ(tab.wanted.size(), 2u);
    EXPECT_EQ(tab.wanted[0].page, 0u);
    EXPECT_TRUE(tab.wanted[0].key & kGridCardKey);
    EXPECT_NEAR(tab.wanted[0].scale, 300.0f / 612, 1e-6);
    EXPECT_FALSE(tab.grid_cards.find(1));
    EXPECT_TRUE(tab.grid_cards.find(3));
}

TEST(OrganiseHeader, StatusTexts) {
    DocumentTab tab = tab_of(12);
    EXPECT_EQ(organise_status_text(tab), "Page 1 of 12");
    tab.selected_pages = {4};
    EXPECT_EQ(organise_status_text(tab), "1 page selected");
    tab.selected_pages = {4, 7};
    EXPECT_EQ(organise_status_text(tab), "2 pages selected");
}

TEST(OrganiseSelection, PageSubsets) {
    std::vector<engine::PageRecord> records(4);
    const double sizes[4][2] = {{612, 792}, {792, 612}, {500, 500}, {612, 792}};
    for (std::size_t i = 0; i < 4; ++i) records[i].width = sizes[i][0], records[i].height = sizes[i][1];
    DocumentTab tab = tab_of(4);
    tab.current_page = 3;
    select_page_subset(tab, records, PageSubsetChoice::All);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(tab.current_page, 0u);
    select_page_subset(tab, records, PageSubsetChoice::Odd);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{0, 2}));
    select_page_subset(tab, records, PageSubsetChoice::Even);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{1, 3}));
    EXPECT_EQ(tab.current_page, 1u);
    select_page_subset(tab, records, PageSubsetChoice::Portrait);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{0, 2, 3}));  // the square page counts as portrait
    select_page_subset(tab, records, PageSubsetChoice::Landscape);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{1}));
    select_page_subset(tab, records, PageSubsetChoice::None);
    EXPECT_TRUE(tab.selected_pages.empty());
    EXPECT_EQ(tab.current_page, 1u);

    DocumentTab one = tab_of(1);
    select_page_subset(one, {records[0]}, PageSubsetChoice::Even);
    EXPECT_TRUE(one.selected_pages.empty());
    EXPECT_EQ(one.current_page, 0u);
}

TEST(OrganiseSelection, TheRangeFieldFollowsTheSelectionAndReadsTypedRanges) {
    PageRangeField field;
    std::set<std::size_t> selection;
    resync_range_field(field, selection);
    EXPECT_EQ(field.text, "");
    selection = {0, 1, 2, 6};
    resync_range_field(field, selection);
    EXPECT_EQ(field.text, "1-3, 7");

    for (const std::string typed : {"5, 4, 3", "3-5", "4,3,5,3"}) {
        field.text = typed;
        const auto pages = confirm_range_field(field, 16);
        ASSERT_TRUE(pages) << typed;
        EXPECT_EQ(*pages, (Pages{2, 3, 4}));
        EXPECT_EQ(field.text, "3-5");
        EXPECT_FALSE(field.error);
    }
    // The read selection is what the field shows: the next frame's resync keeps the text.
    DocumentTab tab = tab_of(16);
    field.text = "2-4";
    const auto typed = confirm_range_field(field, 16);
    ASSERT_TRUE(typed);
    apply_typed_range(tab, *typed);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(tab.current_page, 1u);
    resync_range_field(field, tab.selected_pages);
    EXPECT_EQ(field.text, "2-4");

    // A bad range keeps the text and says why; Escape brings back the selection's text.
    field.text = "3, 40";
    EXPECT_FALSE(confirm_range_field(field, 16));
    EXPECT_EQ(field.text, "3, 40");
    ASSERT_TRUE(field.error);
    EXPECT_NE(field.error->find("40"), std::string::npos);
    restore_range_field(field, tab.selected_pages);
    EXPECT_EQ(field.text, "2-4");
    EXPECT_FALSE(field.error);
    // Another change of the selection replaces an unconfirmed text.
    field.text = "9";
    tab.selected_pages = {5};
    resync_range_field(field, tab.selected_pages);
    EXPECT_EQ(field.text, "6");
}

TEST(OrganiseKeysTest, CopyCutPasteDeleteAndEscape) {
    DocumentTab tab = tab_of(3);
    apply_organise_keys(tab, {.copy = true, .paste = true}, true, tab.pending_edit, tab.page_command);
    EXPECT_EQ(tab.page_command, (PageCommand{PageCommandCode::Paste, false, 0}));
    apply_organise_keys(tab, {.cut = true}, true, tab.pending_edit, tab.page_command);
    EXPECT_EQ(tab.page_command, (PageCommand{PageCommandCode::CopyOrCut, true, 0}));
    apply_organise_keys(tab, {.copy = true}, true, tab.pending_edit, tab.page_command);
    EXPECT_EQ(tab.page_command, (PageCommand{PageCommandCode::CopyOrCut, false, 0}));

    tab.selected_pages = {0, 1, 2};
    apply_organise_keys(tab, {.delete_pressed = true}, true, tab.pending_edit, tab.page_command);
    EXPECT_FALSE(tab.pending_edit);
    tab.selected_pages = {0, 2};
    apply_organise_keys(tab, {.delete_pressed = true, .escape = true}, true, tab.pending_edit, tab.page_command);
    ASSERT_TRUE(tab.pending_edit);
    ASSERT_TRUE(tab.pending_edit->get_if<engine::edits::DeletePages>());
    EXPECT_EQ(tab.pending_edit->get_if<engine::edits::DeletePages>()->pages, (engine::PageList{0, 2}));
    EXPECT_TRUE(tab.selected_pages.empty());

    // Pages that may not be assembled take no keys.
    DocumentTab locked = tab_of(3);
    locked.selected_pages = {1};
    apply_organise_keys(locked, {.copy = true, .delete_pressed = true, .escape = true}, false, locked.pending_edit,
                        locked.page_command);
    EXPECT_EQ(locked.page_command.command, PageCommandCode::None);
    EXPECT_FALSE(locked.pending_edit);
    EXPECT_EQ(locked.selected_pages, (std::set<std::size_t>{1}));
}

TEST(OrganiseGrid, ADropQueuesOneMoveAndSelectsWhereThePagesLand) {
    DocumentTab tab = tab_of(10);
    tab.dragged_pages = Pages{3, 4, 5};
    tab.current_page = 4;
    drop_dragged_pages(tab, 1, tab.pending_edit);
    EXPECT_FALSE(tab.dragged_pages);
    ASSERT_TRUE(tab.pending_edit);
    EXPECT_EQ(tab.pending_edit->get_if<engine::edits::MovePages>()->target, 1u);
    EXPECT_EQ(tab.selected_pages, (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(tab.current_page, 4u);

    // Nowhere to go, or no place at all: the drag ends and nothing is queued.
    DocumentTab still = tab_of(10);
    still.dragged_pages = Pages{3, 4, 5};
    drop_dragged_pages(still, 6, still.pending_edit);
    EXPECT_FALSE(still.dragged_pages);
    EXPECT_FALSE(still.pending_edit);
    still.dragged_pages = Pages{3};
    drop_dragged_pages(still, std::nullopt, still.pending_edit);
    EXPECT_FALSE(still.dragged_pages);
    EXPECT_FALSE(still.pending_edit);

    // A drag of the Pages panel is not the grid's to drop.
    DocumentTab panel = tab_of(10);
    panel.dragged_pages = Pages{2};
    panel.dragged_from = PageDragOrigin::PagesPanel;
    drop_dragged_pages(panel, 0, panel.pending_edit);
    EXPECT_TRUE(panel.dragged_pages);
    EXPECT_FALSE(panel.pending_edit);

    // A new page list (an undo, a reload) ends a drag whose indices would name other pages.
    DocumentTab refreshed = tab_of(10);
    refreshed.dragged_pages = Pages{2};
    refreshed.refresh_pages(letter_pages(9));
    EXPECT_FALSE(refreshed.dragged_pages);
}

}  // namespace
}  // namespace zantorel::gui::canvas

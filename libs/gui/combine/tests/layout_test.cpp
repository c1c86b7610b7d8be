// The view's measures without a toolkit: column widths and moves, grid cells and drop
// targets, the preview box, elided names, zoom steps, the summary and the blocker.
#include <gtest/gtest.h>

#include "zantorel/gui/combine/layout.hpp"

namespace zantorel::gui::combine {
namespace {

using settings::CombineColumns;

TEST(CombineColumnsLayout, DefaultWidthsFollowTheAreaUntilResized) {
    const float available = columns_available_width(1000, 8);
    EXPECT_FLOAT_EQ(available, 934);
    const std::array<float, 5> widths = default_column_widths(available);
    EXPECT_FLOAT_EQ(widths[0], 313.5f);
    EXPECT_FLOAT_EQ(widths[1], 170);
    EXPECT_FLOAT_EQ(widths[2], 84);
    EXPECT_FLOAT_EQ(widths[3], 110);
    EXPECT_FLOAT_EQ(widths[4], 256.5f);
    const std::array<float, 5> narrow = default_column_widths(columns_available_width(500, 8));
    EXPECT_FLOAT_EQ(narrow[0], 143);
    EXPECT_FLOAT_EQ(narrow[4], 120);

    CombineState state;
    CombineColumns columns;
    column_widths_for_frame(state, columns, 934);
    EXPECT_EQ(state.table_generation, 1u);
    column_widths_for_frame(state, columns, 934.8f);  // within a point: the table keeps its widths
    EXPECT_EQ(state.table_generation, 1u);
    // A resize by one point customises the layout; the area no longer moves the widths.
    std::array<float, 5> reported = widths;
    reported[2] += 1;
    EXPECT_TRUE(remember_column_widths(columns, widths, reported));
    EXPECT_FALSE(remember_column_widths(columns, reported, {reported[0] + 0.4f, reported[1], reported[2], reported[3],
                                                            reported[4]}));
    EXPECT_EQ(column_widths_for_frame(state, columns, 600), reported);
    reset_columns(columns, state);
    EXPECT_FALSE(columns.widths);
    column_widths_for_frame(state, columns, 600);
    EXPECT_EQ(state.table_generation, 2u);
}

TEST(CombineColumnsLayout, MovesKeepEveryOtherColumnInPlace) {
    struct Case {
        SortKey dragged, target;
        bool after;
        std::array<SortKey, 5> expected;
        bool changed;
    };
    using K = SortKey;
    const std::vector<Case> cases = {
        {K::Size, K::Name, true, {K::Name, K::Size, K::Pages, K::Modified, K::Warnings}, true},
        {K::Size, K::Name, false, {K::Size, K::Name, K::Pages, K::Modified, K::Warnings}, true},
        {K::Name, K::Warnings, true, {K::Pages, K::Size, K::Modified, K::Warnings, K::Name}, true},
        {K::Size, K::Size, false, CombineColumns::kDefaultOrder, false},
    };
    for (const Case& c : cases) {
        CombineColumns columns;
        EXPECT_EQ(move_column(columns, c.dragged, c.target, c.after), c.changed);
        EXPECT_EQ(columns.order, c.expected);
    }
}

TEST(CombineGridLayout, CellsColumnsAndDrawnRows) {
    struct Case {
        float zoom;
        float cell_width, cell_height;
    };
    for (const Case& c : {Case{1.0f, 184, 262}, Case{0.6f, 131.2f, 193.2f}, Case{2.0f, 316, 434},
                          Case{9.0f, 316, 434}, Case{std::nanf(""), 184, 262}}) {
        const GridGeometry g = grid_geometry(c.zoom, 1000);
        EXPECT_NEAR(g.cell_width, c.cell_width, 1e-3) << c.zoom;
        EXPECT_NEAR(g.cell_height, c.cell_height, 1e-3) << c.zoom;
    }
    // Narrower than one cell: still one column; wide: centred with equal insets.
    EXPECT_EQ(grid_geometry(1, 100).columns, 1u);
    const GridGeometry wide = grid_geometry(1, 1000);
    EXPECT_EQ(wide.columns, 5u);
    EXPECT_FLOAT_EQ(wide.inset, (1000 - 5 * 184) / 2.0f);
    // One row of cells on each side of the visible band.
    EXPECT_EQ(drawn_grid_rows(wide, 20, 0, 500), (std::pair<std::size_t, std::size_t>{0, 3}));
    EXPECT_EQ(drawn_grid_rows(wide, 20, 12 + 262 * 5, 12 + 262 * 6), (std::pair<std::size_t, std::size_t>{4, 7}));
    EXPECT_EQ(drawn_grid_rows(wide, 2, 0, 5000), (std::pair<std::size_t, std::size_t>{0, 2}));
}

TEST(CombineGridLayout, DropTargetsForPagesAndFiles) {
    // Row 0 expanded into four page cards, then rows 1 and 2 as file cards, in one line.
    std::vector<GridItem> items;
    for (std::uint64_t p = 0; p < 4; ++p) items.push_back({true, p, p, 4, 0});
    items.push_back({false, 0, 0, 0, 1});
    items.push_back({false, 0, 0, 0, 2});
    std::vector<CardRect> cards;
    for (std::size_t i = 0; i < items.size(); ++i)
        cards.push_back({i, 100.0f * static_cast<float>(i), 0, 100.0f * static_cast<float>(i) + 100, 200});
    const std::vector<std::size_t> first_items{0, 4, 5};
    EXPECT_EQ(drop_insert_index(cards, 10, 50), 0u);
    EXPECT_EQ(drop_insert_index(cards, 80, 50), 1u);
    EXPECT_EQ(drop_insert_index(cards, 5000, 50), 6u);  // past the last card: the end
    EXPECT_FALSE(drop_insert_index({}, 0, 0));
    // A file dropped on the second half of the expanded row's pages goes after it; on
    // its first half or its first page, before it; past the end, at the end.
    EXPECT_EQ(file_drop_row(items, 2, 3), 1u);
    EXPECT_EQ(file_drop_row(items, 1, 3), 0u);
    EXPECT_EQ(file_drop_row(items, 0, 3), 0u);
    EXPECT_EQ(file_drop_row(items, 6, 3), 3u);
    const auto line = file_drop_line(items, cards, first_items, 1, 3, 390, 100);
    ASSERT_TRUE(line);
    EXPECT_FLOAT_EQ(line->x, 398);  // the right edge of the last page card, nearer than row 1's left edge
    const auto end = file_drop_line(items, cards, first_items, 3, 3, 590, 100);
    ASSERT_TRUE(end);
    EXPECT_FLOAT_EQ(end->x, 598);
    EXPECT_EQ(count_label(1, true), "1 page");
    EXPECT_EQ(count_label(3, false), "3 files");
}

TEST(CombineCardLayout, ToolbarWidthElidedNamesAndThePreviewBox) {
    EXPECT_FLOAT_EQ(card_toolbar_width(3), 90);
    EXPECT_FLOAT_EQ(card_toolbar_width(1), 34);
    // Every character 10 points wide.
    const TextWidth measure = [](std::string_view t) {
        std::size_t n = 0;
        for (unsigned char c : t) n += (c & 0xC0) != 0x80;
        return 10.0f * static_cast<float>(n);
    };
    struct Case {
        std::string name;
        float width;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"short.pdf", 200, "short.pdf"},
        {"a-long-report-name.pdf", 100, "a-lon\u2026.pdf"},
        {"archive.tar.bundle", 80, "archive\u2026"},  // ".bundle" is 7 bytes: no extension kept
        {".hiddenfile", 60, ".hidd\u2026"},           // a leading dot is no extension
        {"x.pdf", 30, "\u2026.pdf"},                  // nothing of the stem fits
    };
    for (const Case& c : cases) EXPECT_EQ(elide_file_name(c.name, c.width, measure), c.expected) << c.name;
    const PreviewBox box = preview_box(1000, 700);
    EXPECT_FLOAT_EQ(box.content_width, 860);
    EXPECT_FLOAT_EQ(box.page_box_height, 492);
    const PreviewBox small = preview_box(300, 200);
    EXPECT_FLOAT_EQ(small.content_width, 320);
    EXPECT_FLOAT_EQ(small.page_box_height, 200);
    // A4 in a 300 × 400 box: the height decides.
    const FittedPage a4 = fit_page(0, 0, 300, 400, PageSize{595, 842});
    EXPECT_NEAR(a4.y1 - a4.y0, 392, 1e-3);
    EXPECT_NEAR(a4.x1 - a4.x0, 595 * 392.0 / 842, 1e-3);
    EXPECT_TRUE(fit_page(0, 0, 300, 400, PageSize{0, 0}).missing);
}

TEST(CombineToolbarLayout, ZoomStepsAndRemoveTexts) {
    EXPECT_FLOAT_EQ(zoom_step_up(1.0f), 1.25f);
    EXPECT_FLOAT_EQ(zoom_step_up(1.1f), 1.25f);
    EXPECT_FLOAT_EQ(zoom_step_up(1.24f), 1.25f);
    EXPECT_FLOAT_EQ(zoom_step_up(1.25f), 1.5f);
    EXPECT_FLOAT_EQ(zoom_step_up(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(zoom_step_down(0.6f), 0.6f);
    EXPECT_FLOAT_EQ(zoom_step_down(1.26f), 1.25f);
    EXPECT_EQ(remove_hover_text(1, 3, "a.pdf"), "Remove page");
    EXPECT_EQ(remove_hover_text(2, 3, "a.pdf"), "Remove 2 pages");
    EXPECT_EQ(remove_hover_text(0, 1, "a.pdf"), "Remove a.pdf");
    EXPECT_EQ(remove_hover_text(0, 2, "a.pdf"), "Remove 2 files");
    EXPECT_EQ(remove_hover_text(0, 0, ""), "Remove");
}

CombineFile row(std::uint64_t id, std::uint64_t key, std::string name, std::size_t size, std::uint64_t pages,
                std::optional<std::string> status = {}, InputLock lock = InputLock::None) {
    CombineFile r;
    r.id = id;
    r.source_key = key;
    r.name = std::move(name);
    r.source_bytes = base::SharedBytes(base::ByteVec(size, 'x'));
    r.pdf_bytes = r.source_bytes;
    r.range.page_count = pages;
    r.status = std::move(status);
    r.lock = lock;
    return r;
}

TEST(CombineSummaryLayout, SourcesCountOnceAndProblemsNeedAttention) {
    // The same file twice with different ranges, another file and one that can't be read.
    std::vector<CombineFile> rows{row(0, 0, "a.pdf", 1000, 5), row(1, 0, "a.pdf", 1000, 5), row(2, 2, "b.pdf", 500, 3),
                                  row(3, 3, "bad.pdf", 10, 0, "Can't be read: broken")};
    std::vector<PageRangeResult> pages{PageRangeSummary{3, 0}, PageRangeSummary{2, 3}, PageRangeSummary{3, 0},
                                       PageRangeSummary{0, 0}};
    CombineSummary s = combine_summary(rows, pages);
    EXPECT_EQ(s.line, "3 files \u00b7 8 pages \u00b7 1.5 KB");
    EXPECT_EQ(s.attention, 1u);
    pages[2] = std::unexpected(std::string("page 9 is out of range (1\u20133)"));
    s = combine_summary(rows, pages);
    EXPECT_EQ(s.attention, 2u);
    EXPECT_EQ(attention_text(1), "1 file needs attention");
    EXPECT_EQ(attention_text(0), "0 files need attention");
}

TEST(CombineBlocker, FromTheFirstRowThatStopsTheRun) {
    using Rows = std::vector<CombineFile>;
    const PageRangeResult all = PageRangeSummary{1, 0};
    const PageRangeResult bad = std::unexpected(std::string("bad"));
    struct Case {
        Rows rows;
        std::vector<PageRangeResult> pages;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{row(0, 0, "a.pdf", 1, 1), row(1, 0, "a.pdf", 1, 1)}, {all, all}, "Add at least two files"},
        {{row(0, 0, "a.pdf", 1, 1), row(1, 1, "x.pdf", 1, 0, "Can't be read: e")}, {all, all},
         "x.pdf can't be combined: Can't be read: e"},
        {{row(0, 0, "a.pdf", 1, 1), row(1, 1, "l.pdf", 1, 0, "Password-protected", InputLock::NeedsPassword)},
         {all, all}, "l.pdf can't be combined: Password-protected"},
        {{row(0, 0, "a.pdf", 1, 1), row(1, 1, "b.pdf", 1, 1)}, {all, bad}, "Check the pages of b.pdf: bad"},
        {{row(0, 0, "a.pdf", 1, 1), row(1, 1, "b.pdf", 1, 1), row(2, 2, "x.pdf", 1, 0, "Can't be read: e")},
         {all, all, all}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(combine_blocker(c.rows, c.pages), c.expected);
}

TEST(CombineDuplicates, SameNameSizeAndBytesFromAnotherSource) {
    std::vector<CombineFile> rows{row(0, 0, "a.pdf", 10, 1), row(1, 1, "a.pdf", 10, 1), row(2, 2, "a.pdf", 11, 1),
                                  row(3, 3, "b.pdf", 10, 1), row(4, 3, "b.pdf", 10, 1)};
    EXPECT_EQ(duplicate_rows(rows), (std::vector<bool>{true, true, false, false, false}));
}

}  // namespace
}  // namespace zantorel::gui::combine

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/print/planning.hpp"

namespace zantorel::print {
namespace {

using Sizes = std::vector<content::Size>;

constexpr content::Size kLetter{612, 792};
constexpr content::Size kA4{595.28, 841.89};
constexpr content::Size kLandscape{792, 612};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

PrintOptions options(std::vector<std::uint64_t> pages, SheetLayout layout, std::pair<double, double> paper = {612, 792},
                     Orientation orientation = Orientation::Auto) {
    PrintOptions o;
    o.pages = std::move(pages);
    o.layout = std::move(layout);
    o.paper = paper;
    o.orientation = orientation;
    return o;
}

std::vector<std::uint64_t> first_pages(std::uint64_t n) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t i = 0; i < n; ++i) out.push_back(i);
    return out;
}

std::vector<PrintSheet> plan(const Sizes& sizes, const PrintOptions& o) {
    auto sheets = plan_print_sheets(sizes, o);
    EXPECT_TRUE(sheets) << sheets.error().message();
    return sheets ? std::move(*sheets) : std::vector<PrintSheet>{};
}

std::string failure(const Sizes& sizes, const PrintOptions& o) {
    auto sheets = plan_print_sheets(sizes, o);
    return sheets ? "planned" : sheets.error().message();
}

// Where the placed page lands on the sheet.
geom::Rect landed(const PagePlacement& p) { return p.clip.transform(p.matrix); }

// Page indices of the sheet's placements, "-" when it has none.
std::string pages_of(const PrintSheet& sheet) {
    std::string out;
    for (const PagePlacement& p : sheet.placements) out += (out.empty() ? "" : " ") + std::to_string(p.page_index + 1);
    return out.empty() ? "-" : out;
}

SheetLayout size_layout(Scaling scaling, double percent = 100) {
    return SheetLayout{SheetLayout::Size{scaling, percent}};
}
SheetLayout multiple(std::uint64_t n, PageOrder order = PageOrder::Horizontal, bool borders = false) {
    SheetLayout layout = pages_per_sheet_layout(n);
    auto& m = std::get<SheetLayout::Multiple>(layout.value);
    m.order = order;
    m.borders = borders;
    return layout;
}
SheetLayout booklet(BookletSubset subset = BookletSubset::BothSides, bool bind_right = false) {
    return SheetLayout{SheetLayout::Booklet{subset, bind_right}};
}
SheetLayout poster(double percent, double overlap, bool marks = false) {
    return SheetLayout{SheetLayout::Poster{marks, percent, overlap}};
}

TEST(PaperSizeTest, NamedSizesInEitherOrientation) {
    EXPECT_EQ(PAPER_SIZES.size(), 18u);
    EXPECT_EQ(PAPER_SIZES[4].name, "A4");
    EXPECT_EQ(paper_size_index(612, 792), 0u);
    EXPECT_EQ(paper_size_index(595.28, 841.89), 4u);
    EXPECT_EQ(paper_size_index(842.3, 595), 4u);
    EXPECT_EQ(paper_size_index(3370.39, 2383.94), 17u);
    EXPECT_EQ(paper_size_index(612, 792.6), std::nullopt);
    EXPECT_EQ(paper_size_index(600, 800), std::nullopt);
    EXPECT_EQ(paper_size_index(kNaN, 792), std::nullopt);
    EXPECT_EQ(paper_size_index(612, kInf), std::nullopt);
}

TEST(PagesPerSheetTest, Grids) {
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>> cases = {
        {0, 1, 1, 1}, {1, 1, 1, 1}, {2, 1, 2, 2}, {3, 2, 2, 3},  {4, 2, 2, 4},    {5, 3, 2, 5},
        {6, 2, 3, 6}, {9, 3, 3, 9}, {12, 4, 3, 12}, {16, 4, 4, 16}, {17, 5, 4, 17}, {256, 16, 16, 256},
    };
    for (const auto& [n, first, second, per_sheet] : cases) {
        const auto m = std::get<SheetLayout::Multiple>(pages_per_sheet_layout(n).value);
        EXPECT_EQ(m.grid, std::make_pair(first, second)) << n;
        EXPECT_EQ(m.per_sheet, per_sheet) << n;
        EXPECT_EQ(m.order, PageOrder::Horizontal);
        EXPECT_FALSE(m.borders);
        EXPECT_TRUE(m.auto_rotate);
    }
    const auto huge = std::get<SheetLayout::Multiple>(pages_per_sheet_layout(~0ULL).value);
    EXPECT_EQ(huge.grid.first, 4294967296ULL);
}

TEST(PlanningTest, FailuresInCheckOrder) {
    const Sizes sizes{kLetter, kLetter};
    SheetLayout zero_grid = multiple(4);
    std::get<SheetLayout::Multiple>(zero_grid.value).grid = {0, 4};
    SheetLayout big_grid = multiple(4);
    std::get<SheetLayout::Multiple>(big_grid.value).grid = {16, 17};
    SheetLayout overflow_grid = multiple(4);
    std::get<SheetLayout::Multiple>(overflow_grid.value).grid = {1ULL << 33, 1ULL << 33};
    SheetLayout none_per_sheet = multiple(4);
    std::get<SheetLayout::Multiple>(none_per_sheet.value).per_sheet = 0;
    const std::vector<std::pair<PrintOptions, std::string>> cases = {
        {options({5, 9}, size_layout(Scaling::Fit), {10, kNaN}), "there are no pages to print"},
        {options({}, size_layout(Scaling::Fit)), "there are no pages to print"},
        {options({0}, size_layout(Scaling::Fit), {72, 72}), "planned"},
        {options({0}, size_layout(Scaling::Fit), {71.9, 792}), "invalid paper size"},
        {options({0}, size_layout(Scaling::Fit), {612, kNaN}), "invalid paper size"},
        {options({0}, size_layout(Scaling::Fit), {kInf, 792}), "invalid paper size"},
        {options({0}, size_layout(Scaling::Custom, 0)), "the scale must be more than 0%"},
        {options({0}, size_layout(Scaling::Custom, kNaN)), "the scale must be more than 0%"},
        {options({0}, size_layout(Scaling::Custom, 50)), "planned"},
        {options({0}, size_layout(Scaling::Fit, 0)), "planned"},
        {options({0}, zero_grid), "invalid number of pages per sheet"},
        {options({0}, big_grid), "invalid number of pages per sheet"},
        {options({0}, overflow_grid), "invalid number of pages per sheet"},
        {options({0}, none_per_sheet), "invalid number of pages per sheet"},
        {options({0}, multiple(256), {72, 72}), "the page grid does not fit on the paper"},
        {options({0}, poster(0, 0)), "invalid tile scale or overlap"},
        {options({0}, poster(kInf, 0)), "invalid tile scale or overlap"},
        {options({0}, poster(100, -1)), "invalid tile scale or overlap"},
        {options({0}, poster(100, kNaN)), "invalid tile scale or overlap"},
        {options({0}, poster(100, (612 - 36) / 2)), "the overlap is larger than the tile"},
        {options({0}, poster(100, (612 - 36) / 2 - 0.01)), "planned"},
        {options({0}, poster(4000, 0)), "the poster would need more than 1024 sheets"},
        {options({0}, poster(1e300, 0)), "the poster would need more than 1024 sheets"},
    };
    for (const auto& [o, expected] : cases) EXPECT_EQ(failure(sizes, o), expected) << expected;

    // Page sizes: Multiple checks each page it places; Size and Booklet check none.
    const Sizes odd{kLetter, {0, 792}, {1e-320, 1e-320}, {kNaN, 792}};
    EXPECT_EQ(failure(odd, options({0, 1}, multiple(2))), "invalid page size");
    EXPECT_EQ(failure(odd, options({0, 3}, multiple(2))), "invalid page size");
    EXPECT_EQ(failure(odd, options({0, 2}, multiple(2))), "page size cannot be scaled to the grid");
    EXPECT_EQ(failure(odd, options({1, 2, 3}, size_layout(Scaling::Fit))), "planned");
    EXPECT_EQ(failure(odd, options({1, 2, 3}, booklet())), "planned");
}

TEST(PlanningTest, SizeLayouts) {
    const Sizes sizes{kA4, {2000, 3000}, {100, 50}, kLandscape};
    const auto fit = plan(sizes, options({0}, size_layout(Scaling::Fit)));
    ASSERT_EQ(fit.size(), 1u);
    EXPECT_EQ(fit[0].width, 612);
    EXPECT_EQ(fit[0].height, 792);
    const double s = std::min(576 / 595.28, 756 / 841.89);
    EXPECT_NEAR(s, 0.8980, 1e-4);
    const PagePlacement& p = fit[0].placements[0];
    EXPECT_EQ(p.clip, (geom::Rect{0, 0, 595.28, 841.89}));
    EXPECT_EQ(p.matrix, (geom::Matrix{s, 0, 0, s, (612 - 595.28 * s) / 2, (792 - 841.89 * s) / 2}));
    EXPECT_TRUE(fit[0].borders.empty() && fit[0].marks.empty());

    // Actual size centres an oversized page so that it overhangs every edge equally.
    const auto actual = plan(sizes, options({1}, size_layout(Scaling::ActualSize)));
    const geom::Rect big = landed(actual[0].placements[0]);
    EXPECT_DOUBLE_EQ(-big.x0, big.x1 - 612);
    EXPECT_DOUBLE_EQ(-big.y0, big.y1 - 792);
    const auto shrink = plan(sizes, options({2, 1}, size_layout(Scaling::ShrinkOversized)));
    EXPECT_EQ(shrink[0].placements[0].matrix.a, 1);
    EXPECT_LT(shrink[1].placements[0].matrix.a, 1);
    const auto custom = plan(sizes, options({2}, size_layout(Scaling::Custom, 250)));
    EXPECT_EQ(custom[0].placements[0].matrix.a, 2.5);

    // Auto turns each sheet to its page; a fixed orientation turns them all.
    const auto mixed = plan(sizes, options({0, 3, 2}, size_layout(Scaling::Fit)));
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(std::make_pair(mixed[0].width, mixed[0].height), std::make_pair(612.0, 792.0));
    EXPECT_EQ(std::make_pair(mixed[1].width, mixed[1].height), std::make_pair(792.0, 612.0));
    EXPECT_EQ(std::make_pair(mixed[2].width, mixed[2].height), std::make_pair(792.0, 612.0));
    const auto portrait = plan(sizes, options({3}, size_layout(Scaling::Fit), {792, 612}, Orientation::Portrait));
    EXPECT_EQ(std::make_pair(portrait[0].width, portrait[0].height), std::make_pair(612.0, 792.0));
}

TEST(PlanningTest, MultipleGridsAndOrders) {
    const Sizes letters(7, kLetter);
    // (1, 2): Auto gives a landscape sheet with two columns, Portrait one column of two rows.
    const auto two = plan(letters, options({0, 1}, multiple(2)));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].width, 792);
    EXPECT_LT(landed(two[0].placements[0]).x1, landed(two[0].placements[1]).x0);
    const auto two_portrait = plan(letters, options({0, 1}, multiple(2), {612, 792}, Orientation::Portrait));
    EXPECT_EQ(two_portrait[0].width, 612);
    EXPECT_GT(landed(two_portrait[0].placements[0]).y0, landed(two_portrait[0].placements[1]).y1);
    // 12 per sheet is (4, 3): a portrait sheet of four columns and three rows.
    const auto twelve = plan(Sizes(12, kLetter), options(first_pages(12), multiple(12)));
    ASSERT_EQ(twelve.size(), 1u);
    EXPECT_EQ(twelve[0].width, 612);
    EXPECT_EQ(landed(twelve[0].placements[3]).y0, landed(twelve[0].placements[0]).y0);
    EXPECT_GT(landed(twelve[0].placements[0]).y0, landed(twelve[0].placements[4]).y1);

    const auto four = plan(letters, options(first_pages(7), multiple(4)));
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(pages_of(four[0]), "1 2 3 4");
    EXPECT_EQ(pages_of(four[1]), "5 6 7");
    EXPECT_TRUE(four[0].marks.empty());

    const auto stacked = plan(letters, options(first_pages(7), multiple(4, PageOrder::CutAndStack)));
    ASSERT_EQ(stacked.size(), 2u);
    EXPECT_EQ(pages_of(stacked[0]), "1 3 5 7");
    EXPECT_EQ(pages_of(stacked[1]), "2 4 6");
    // One inner column and one inner row line: four marks of 8 points, in the gaps.
    const double cw = (612 - 36 - 6) / 2.0, ch = (792 - 36 - 6) / 2.0;
    const double x = 18 + cw + 3, y = 792 - 18 - ch - 3;
    const std::vector<MarkSegment> marks = {
        {x, 18, x, 26}, {x, 766, x, 774}, {18, y, 26, y}, {586, y, 594, y}};
    EXPECT_EQ(stacked[0].marks, marks);
    EXPECT_EQ(stacked[1].marks, marks);

    // Each order fills the cells of a 2 x 2 grid in its own sequence (by where page 1..4 land).
    const std::vector<std::pair<PageOrder, std::string>> orders = {
        {PageOrder::Horizontal, "TL TR BL BR"},
        {PageOrder::HorizontalReversed, "TR TL BR BL"},
        {PageOrder::Vertical, "TL BL TR BR"},
        {PageOrder::VerticalReversed, "TR BR TL BL"},
    };
    for (const auto& [order, expected] : orders) {
        const auto sheets = plan(letters, options(first_pages(4), multiple(4, order)));
        std::string where;
        for (const PagePlacement& p : sheets[0].placements) {
            const geom::Rect r = landed(p);
            where += std::string(where.empty() ? "" : " ") + (r.y0 > 396 ? "T" : "B") + (r.x0 > 306 ? "R" : "L");
        }
        EXPECT_EQ(where, expected) << static_cast<int>(order);
    }
}

TEST(PlanningTest, MultiplePlacementsFillTheirCells) {
    // A landscape page in a portrait cell is turned a quarter turn; a page whose sides
    // differ by a point or less never is.
    const Sizes sizes{kLandscape, {600.9, 600}, kLetter};
    const auto sheets =
        plan(sizes, options({0, 1, 2, 0}, multiple(4, PageOrder::Horizontal, true), {612, 792}, Orientation::Portrait));
    ASSERT_EQ(sheets.size(), 1u);
    const double cw = (612 - 36 - 6) / 2.0, ch = (792 - 36 - 6) / 2.0;
    const auto& placements = sheets[0].placements;
    const double g = std::min(cw / 612, ch / 792);
    EXPECT_EQ(placements[0].matrix.a, 0);
    EXPECT_EQ(placements[0].matrix.b, g);
    EXPECT_EQ(placements[0].matrix.c, -g);
    EXPECT_EQ(placements[1].matrix.b, 0);
    EXPECT_EQ(placements[2].matrix.b, 0);
    ASSERT_EQ(sheets[0].borders.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const geom::Rect r = landed(placements[i]);
        EXPECT_EQ(sheets[0].borders[i], r);
        const double left = 18 + (i % 2) * (cw + 6), top = 774 - (i / 2) * (ch + 6);
        EXPECT_GE(r.x0, left - 1e-9);
        EXPECT_LE(r.x1, left + cw + 1e-9);
        EXPECT_LE(r.y1, top + 1e-9);
        EXPECT_GE(r.y0, top - ch - 1e-9);
        // Centred, and touching the cell on at least one pair of sides.
        EXPECT_NEAR(r.x0 - left, left + cw - r.x1, 1e-9);
        EXPECT_NEAR(r.y0 - (top - ch), top - r.y1, 1e-9);
        EXPECT_TRUE(std::abs(r.width() - cw) < 1e-9 || std::abs(r.height() - ch) < 1e-9);
    }
    SheetLayout fixed = multiple(4);
    std::get<SheetLayout::Multiple>(fixed.value).auto_rotate = false;
    EXPECT_EQ(plan(sizes, options({0}, fixed, {612, 792}, Orientation::Portrait))[0].placements[0].matrix.b, 0);
}

TEST(PlanningTest, Booklets) {
    const Sizes pages(8, kLetter);
    const auto one = plan(pages, options({0}, booklet()));
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(one[0].placements.size(), 1u);
    EXPECT_GE(landed(one[0].placements[0]).x0, 396);  // the right cell
    EXPECT_TRUE(one[1].placements.empty());
    EXPECT_EQ(one[0].width, 792);
    EXPECT_EQ(one[0].height, 612);

    const auto eight = plan(pages, options(first_pages(8), booklet()));
    ASSERT_EQ(eight.size(), 4u);
    EXPECT_EQ(pages_of(eight[0]), "8 1");
    EXPECT_EQ(pages_of(eight[1]), "2 7");
    EXPECT_EQ(pages_of(eight[2]), "6 3");
    EXPECT_EQ(pages_of(eight[3]), "4 5");
    const auto right = plan(pages, options(first_pages(8), booklet(BookletSubset::BothSides, true)));
    EXPECT_EQ(pages_of(right[0]), "1 8");
    EXPECT_EQ(pages_of(right[1]), "7 2");
    const auto fronts = plan(pages, options(first_pages(8), booklet(BookletSubset::FrontOnly)));
    EXPECT_EQ(pages_of(fronts[0]) + ", " + pages_of(fronts[1]), "8 1, 6 3");
    const auto backs = plan(pages, options(first_pages(5), booklet(BookletSubset::BackOnly)));
    EXPECT_EQ(pages_of(backs[0]) + ", " + pages_of(backs[1]), "2, 4 5");

    // Each half of the sheet inside the margin holds its page, scaled to fit and centred.
    const PagePlacement& left = eight[0].placements[0];
    const double g = std::min((396 - 18) / 612.0, (612 - 36) / 792.0);
    EXPECT_EQ(left.matrix, (geom::Matrix{g, 0, 0, g, 18 + (378 - 612 * g) / 2, 18 + (576 - 792 * g) / 2}));
}

TEST(PlanningTest, Posters) {
    const Sizes a4{kA4};
    EXPECT_EQ(plan(a4, options({0}, poster(100, 0), {595.28, 841.89})).size(), 4u);
    const auto tiles = plan(a4, options({0}, poster(200, 20, true), {595.28, 841.89}));
    ASSERT_EQ(tiles.size(), 9u);
    const double v = 595.28 - 36, q = 841.89 - 36, u = 20, t = 2, h = 841.89;
    // Rows from the top, columns from the left; neighbours share a strip u wide on paper.
    for (std::size_t i = 0; i < 9; ++i) {
        const double r = static_cast<double>(i / 3), k = static_cast<double>(i % 3);
        const PagePlacement& p = tiles[i].placements[0];
        const double top = h * t - r * (q - u);
        EXPECT_NEAR(p.clip.x0, k * (v - u) / t, 1e-9);
        EXPECT_NEAR(p.clip.x1, (v + k * (v - u)) / t, 1e-9);
        EXPECT_NEAR(p.clip.y1, top / t, 1e-9);
        EXPECT_NEAR(p.clip.y0, (top - q) / t, 1e-9);
        // The clip lands exactly on the printable area.
        const geom::Rect onto = landed(p);
        EXPECT_NEAR(onto.x0, 18, 1e-9);
        EXPECT_NEAR(onto.x1, 595.28 - 18, 1e-9);
        EXPECT_NEAR(onto.y1, 841.89 - 18, 1e-9);
        EXPECT_NEAR(onto.y0, 18, 1e-9);
        EXPECT_EQ(tiles[i].marks.size(), 8u);
    }
    const auto near = [](const MarkSegment& a, const MarkSegment& b) {
        return std::abs(a.x1 - b.x1) < 1e-9 && std::abs(a.y1 - b.y1) < 1e-9 && std::abs(a.x2 - b.x2) < 1e-9 &&
               std::abs(a.y2 - b.y2) < 1e-9;
    };
    EXPECT_TRUE(near(tiles[0].marks[0], {16, 18, 2, 18}));
    EXPECT_TRUE(near(tiles[0].marks[1], {18, 16, 18, 2}));
    EXPECT_TRUE(near(tiles[0].marks[2], {595.28 - 16, 18, 595.28 - 2, 18}));
    EXPECT_TRUE(near(tiles[0].marks[7], {595.28 - 18, 841.89 - 16, 595.28 - 18, 841.89 - 2}));
    EXPECT_TRUE(plan(a4, options({0}, poster(200, 20, false), {595.28, 841.89}))[0].marks.empty());

    // A page that is not finite still makes one tile.
    EXPECT_EQ(plan(Sizes{{kNaN, kNaN}}, options({0}, poster(100, 0))).size(), 1u);
}

}  // namespace
}  // namespace zantorel::print

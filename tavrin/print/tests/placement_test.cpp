#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tavrin/print/sheets/placement.hpp"

namespace tavrin::print {
namespace {

ReadyPage sheet(double x0, double y0, double x1, double y1, std::uint32_t rotation = 0) {
    ReadyPage page;
    page.box = {x0, y0, x1, y1};
    page.rotation = rotation;
    return page;
}

std::vector<SheetPlacement> placed(const std::vector<ReadyPage>& sheets, double w, double h, Fitting fitting) {
    auto result = place_sheets(sheets, w, h, fitting);
    EXPECT_TRUE(result) << result.error();
    return result ? *result : std::vector<SheetPlacement>{};
}

TEST(SheetPlacementTest, TurnsWithoutFittingAndRefusesOtherSizes) {
    struct Case {
        ReadyPage sheet;
        double paper_w, paper_h;
        int records;            // -1: refused
        std::uint32_t rotation; // of the record
    };
    const std::vector<Case> cases = {
        {sheet(0, 0, 612, 792), 792, 612, 1, 90},        // portrait sheet, landscape paper
        {sheet(0, 0, 792, 612), 612, 792, 1, 270},       // landscape sheet, portrait paper
        {sheet(0, 0, 612.4, 792.4), 612, 792, 0, 0},     // within half a point
        {sheet(0, 0, 612.6, 792), 612, 792, -1, 0},      // just outside
        {sheet(0, 0, 792, 612, 90), 612, 792, 0, 0},     // shown portrait already
        {sheet(0, 0, 612, 792, 90), 612, 792, 1, 0},     // shown landscape: turned back to 0
        {sheet(0, 0, 612, 612.4), 612, 612, 0, 0},       // square paper never turns
        {sheet(10, 20, 622, 812), 612, 792, 0, 0},       // the box's size counts, not its place
    };
    for (const Case& c : cases) {
        const auto result = place_sheets(std::vector{c.sheet}, c.paper_w, c.paper_h, std::nullopt);
        SCOPED_TRACE(testing::Message() << c.sheet.box.x1 << "x" << c.sheet.box.y1 << " r" << c.sheet.rotation
                                        << " on " << c.paper_w << "x" << c.paper_h);
        if (c.records < 0) {
            EXPECT_FALSE(result);
            continue;
        }
        ASSERT_TRUE(result) << result.error();
        ASSERT_EQ(result->size(), static_cast<std::size_t>(c.records));
        if (c.records == 1) {
            EXPECT_FALSE(result->front().has_transform);
            EXPECT_EQ(result->front().rotation, c.rotation);
            EXPECT_EQ(result->front().sheet_index, 0u);
        }
    }
}

TEST(SheetPlacementTest, TheRefusalNamesTheSheetAndBothSizesInInches) {
    const std::vector<ReadyPage> sheets = {sheet(0, 0, 612, 792), sheet(0, 0, 595.28, 841.89)};
    const auto result = place_sheets(sheets, 612, 792, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              "Windows prints one paper size per job: sheet 2 is 8.27 × 11.69 in, the job's paper 8.50 × 11.00 in; "
              "print the sheets of each size separately");
}

TEST(SheetPlacementTest, FittingScalesDownAndCentres) {
    // A4 on Letter without a margin: the height decides.
    const auto a4 = placed({sheet(0, 0, 595.28, 841.89)}, 612, 792, 0.0);
    ASSERT_EQ(a4.size(), 1u);
    const SheetPlacement& p = a4[0];
    const double s = 792 / 841.89;
    EXPECT_TRUE(p.has_transform);
    EXPECT_DOUBLE_EQ(p.matrix[0], s);
    EXPECT_DOUBLE_EQ(p.matrix[3], s);
    EXPECT_EQ(p.matrix[1], 0);
    EXPECT_EQ(p.matrix[2], 0);
    EXPECT_NEAR(p.matrix[4], (612 - 595.28 * s) / 2, 1e-9);
    EXPECT_NEAR(p.matrix[4], 26.0, 0.01);
    EXPECT_DOUBLE_EQ(p.matrix[5], 0);
    EXPECT_EQ(p.target_width, 612);
    EXPECT_EQ(p.target_height, 792);
    EXPECT_EQ(p.box_width, 595.28);
    EXPECT_EQ(p.box_height, 841.89);

    // A sheet the size of the paper with a margin of 18: 18 points stay free on the
    // tighter sides, and the box's origin is moved out of the way.
    const auto margin = placed({sheet(100, 50, 712, 842)}, 612, 792, 18.0);
    ASSERT_EQ(margin.size(), 1u);
    const double t = std::min((612.0 - 36) / 612, (792.0 - 36) / 792);
    EXPECT_DOUBLE_EQ(margin[0].matrix[0], t);
    EXPECT_NEAR(margin[0].matrix[4] + 100 * t, (612 - 612 * t) / 2, 1e-9);
    EXPECT_NEAR(margin[0].matrix[5] + 50 * t, (792 - 792 * t) / 2, 1e-9);
    EXPECT_NEAR(std::min(margin[0].matrix[4] + 100 * t, margin[0].matrix[5] + 50 * t), 18, 1e-9);
    EXPECT_EQ(margin[0].box_x, 100);
    EXPECT_EQ(margin[0].box_y, 50);

    // A sheet that fits needs nothing, and a smaller one is never enlarged.
    EXPECT_TRUE(placed({sheet(0, 0, 612, 792)}, 612, 792, 0.0).empty());
    const auto small = placed({sheet(0, 0, 300, 400)}, 612, 792, 0.0);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].matrix[0], 1);
    EXPECT_EQ(small[0].matrix[4], 156);
    EXPECT_EQ(small[0].matrix[5], 196);
}

TEST(SheetPlacementTest, FittedTurnedSheetsTargetThePaperInTheirOwnAxes) {
    // A landscape A4 sheet on portrait Letter: turned 270, the target is the paper
    // seen from the sheet, 792 wide and 612 high.
    const auto result = placed({sheet(0, 0, 841.89, 595.28)}, 612, 792, 0.0);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].rotation, 270u);
    EXPECT_EQ(result[0].target_width, 792);
    EXPECT_EQ(result[0].target_height, 612);
    const double s = 792 / 841.89;
    EXPECT_NEAR(result[0].matrix[4], 0, 1e-9);
    EXPECT_NEAR(result[0].matrix[5], (612 - 595.28 * s) / 2, 1e-9);

    // Turned only: a rotation record without a transform.
    const auto turned = placed({sheet(0, 0, 792, 612)}, 612, 792, 18.0);
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_TRUE(turned[0].has_transform);  // the margin still shrinks it
    const auto exact = placed({sheet(0, 0, 792, 612)}, 612, 792, 0.0);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_FALSE(exact[0].has_transform);
    EXPECT_EQ(exact[0].rotation, 270u);
}

TEST(SheetPlacementTest, MarginsThatLeaveNoRoomCountAsNone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double margin : {306.0, 400.0, -5.0, nan, inf}) {
        const auto result = placed({sheet(0, 0, 612, 792)}, 612, 792, margin);
        EXPECT_TRUE(result.empty()) << margin;
    }
    EXPECT_EQ(placed({sheet(0, 0, 612, 792)}, 612, 792, 305.0).size(), 1u);
}

TEST(SheetPlacementTest, PaperThatIsNotUsableIsRefusedFirst) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (auto [w, h] : std::vector<std::pair<double, double>>{{0, 792}, {612, -1}, {nan, 792}, {612, inf}}) {
        const auto result = place_sheets(std::vector{sheet(0, 0, 612.6, 792)}, w, h, std::nullopt);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "the printer reported a paper size that is not usable");
    }
}

TEST(SheetPlacementTest, OnlySheetsThatChangeGetRecordsInSheetOrder) {
    const std::vector<ReadyPage> sheets = {sheet(0, 0, 612, 792), sheet(0, 0, 792, 612), sheet(0, 0, 612, 792),
                                           sheet(0, 0, 792, 612, 180)};
    const auto result = placed(sheets, 612, 792, std::nullopt);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].sheet_index, 1u);
    EXPECT_EQ(result[0].rotation, 270u);
    EXPECT_EQ(result[1].sheet_index, 3u);
    EXPECT_EQ(result[1].rotation, 90u);  // (180 + 270) mod 360
}

}  // namespace
}  // namespace tavrin::print

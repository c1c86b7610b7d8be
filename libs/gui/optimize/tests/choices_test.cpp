// The PDF Optimizer's rules: the quality preset shown for a quality, the compression
// choice, the threshold kept at or above the target, the discard list in ticking order,
// and the Space Audit's rows and total.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/optimize/choices.hpp"

namespace zantorel::gui::optimize {
namespace {

using engine::HiddenInfoCategory;

TEST(OptimizerChoices, NearestQualityPresetGoesToTheLowerOneOnATie) {
    const struct {
        std::uint8_t quality;
        std::string_view shown;
    } cases[] = {{0, "Minimum"}, {25, "Minimum"}, {35, "Minimum"}, {36, "Low"}, {52, "Low"}, {53, "Medium"},
                 {70, "Medium"}, {71, "High"}, {88, "Maximum"}, {87, "High"}, {100, "Maximum"}};
    for (const auto& c : cases) EXPECT_EQ(nearest_quality_preset(c.quality).name, c.shown) << int{c.quality};
}

TEST(OptimizerChoices, JpegKeepsItsQualityButComesBackAtSixty) {
    ImageGroupOptions group;
    group.quality = 80;
    choose_compression(group, ImageCompression::Jpeg);
    EXPECT_EQ(group.quality, 80) << "JPEG chosen again keeps the quality";
    choose_compression(group, ImageCompression::Zip);
    EXPECT_EQ(group.compression, ImageCompression::Zip);
    choose_compression(group, ImageCompression::Jpeg);
    EXPECT_EQ(group.compression, ImageCompression::Jpeg);
    EXPECT_EQ(group.quality, 60) << "JPEG after ZIP starts at Medium";
    group.quality = 25;
    choose_compression(group, ImageCompression::RetainExisting);
    choose_compression(group, ImageCompression::Jpeg);
    EXPECT_EQ(group.quality, 60);
}

TEST(OptimizerChoices, ThresholdIsNeverBelowTheTarget) {
    ImageGroupOptions group;  // 150 for images above 225
    group.target_ppi = 300;
    settle_threshold(group);
    EXPECT_EQ(group.threshold_ppi, 300) << "a raised target takes the threshold along";
    group.threshold_ppi = 100;
    settle_threshold(group);
    EXPECT_EQ(group.threshold_ppi, 300) << "a lowered threshold stops at the target";
    group.threshold_ppi = 600;
    settle_threshold(group);
    EXPECT_EQ(group.threshold_ppi, 600);
    group.target_ppi = std::numeric_limits<double>::quiet_NaN();
    settle_threshold(group);
    EXPECT_EQ(group.threshold_ppi, 600) << "a target that is not a number leaves the threshold";
    group.target_ppi = 150;
    group.threshold_ppi = std::numeric_limits<double>::quiet_NaN();
    settle_threshold(group);
    EXPECT_EQ(group.threshold_ppi, 150);
}

TEST(OptimizerChoices, DiscardListKeepsTickingOrder) {
    std::vector<HiddenInfoCategory> discard;
    set_discard(discard, HiddenInfoCategory::HiddenText, true);
    set_discard(discard, HiddenInfoCategory::Bookmarks, true);
    set_discard(discard, HiddenInfoCategory::Bookmarks, true);
    EXPECT_EQ(discard, (std::vector{HiddenInfoCategory::HiddenText, HiddenInfoCategory::Bookmarks}));
    EXPECT_TRUE(discards(discard, HiddenInfoCategory::HiddenText));
    discard.push_back(HiddenInfoCategory::HiddenText);  // a list from elsewhere may repeat
    set_discard(discard, HiddenInfoCategory::HiddenText, false);
    EXPECT_EQ(discard, (std::vector{HiddenInfoCategory::Bookmarks}));
    EXPECT_FALSE(discards(discard, HiddenInfoCategory::HiddenText));
}

TEST(OptimizerChoices, DialogStartsAtTheOptimiserDefaults) {
    const OptimizeDialogState state;
    EXPECT_EQ(state.options, OptimizeOptions::defaults());
    EXPECT_EQ(state.options.color_images.target_ppi, 150);
    EXPECT_EQ(state.options.gray_images.threshold_ppi, 225);
    EXPECT_TRUE(state.options.remove_unreferenced_dests);
    EXPECT_TRUE(state.discard.empty());
    EXPECT_EQ(state.tab, OptimizeTab::Images);
}

TEST(SpaceAuditRows, RowsWithBytesPatternsLabelAndTotal) {
    std::vector<SpaceUsage> rows;
    for (std::size_t i = 0; i < zantorel::optimize::kSpaceCategoryCount; ++i)
        rows.push_back({static_cast<SpaceCategory>(i), 0, 0});
    EXPECT_TRUE(shown_audit_rows(rows).empty());
    EXPECT_EQ(audit_total(rows), 0u);
    rows[0].bytes = 600;
    rows[12].bytes = 100;
    rows[15].bytes = 534;
    const auto shown = shown_audit_rows(rows);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].category, SpaceCategory::Patterns);
    EXPECT_EQ(audit_row_label(SpaceCategory::Patterns), "Patterns (graphics objects)");
    EXPECT_EQ(audit_row_label(SpaceCategory::DocumentOverhead), "Document Overhead");
    EXPECT_EQ(audit_row_label(SpaceCategory::XObjectForms), "X Object Forms");
    EXPECT_EQ(audit_total(rows), 1234u);
}

}  // namespace
}  // namespace zantorel::gui::optimize

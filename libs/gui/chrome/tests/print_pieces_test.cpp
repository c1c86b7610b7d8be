// The rules of the print dialog's pieces: copies and custom scale limits, the PDF page
// row's size text and its paper match.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/chrome/print_pieces.hpp"

namespace zantorel::gui::chrome {
namespace {

TEST(PrintPiecesTest, CopiesAndScaleStayInTheirLimits) {
    EXPECT_EQ(clamp_copies(0), 1u);
    EXPECT_EQ(clamp_copies(1000), 999u);
    EXPECT_EQ(clamp_copies(-5), 1u);
    EXPECT_EQ(clamp_copies(12), 12u);
    EXPECT_EQ(clamp_custom_scale(0.5), 1);
    EXPECT_EQ(clamp_custom_scale(2000), 1000);
    EXPECT_EQ(clamp_custom_scale(NAN), 1);
}

TEST(PrintPiecesTest, PageSizeTextsAndPaperMatches) {
    EXPECT_EQ(page_size_text(612, 792, Unit::Inches), "8.50 \u00d7 11.00 in");
    EXPECT_EQ(page_size_text(612, 792, Unit::Millimetres), "215.9 \u00d7 279.4 mm");
    EXPECT_EQ(page_size_text(612, 792, Unit::Centimetres), "21.59 \u00d7 27.94 cm");
    EXPECT_EQ(page_size_text(612, 792, Unit::Points), "612.0 \u00d7 792.0 pt");
    EXPECT_EQ(paper_for_page_size(841.89, 595.28), 4u) << "landscape A4";
    EXPECT_FALSE(paper_for_page_size(600, 800));
    EXPECT_FALSE(paper_for_page_size(NAN, 792));

    std::size_t paper = 9, sheet = 3;
    SizingMode mode = SizingMode::Poster;
    ScalingChoice scaling = ScalingChoice::Fit;
    print::Orientation orientation = print::Orientation::Landscape;
    EXPECT_FALSE(match_page({paper, mode, scaling, orientation, sheet}, 600, 800));
    EXPECT_EQ(paper, 9u) << "no match changes nothing";
    EXPECT_TRUE(match_page({paper, mode, scaling, orientation, sheet}, 612, 792));
    EXPECT_EQ(paper, 0u);
    EXPECT_EQ(mode, SizingMode::Size);
    EXPECT_EQ(scaling, ScalingChoice::ActualSize);
    EXPECT_EQ(orientation, print::Orientation::Auto);
    EXPECT_EQ(sheet, 0u);
}

}  // namespace
}  // namespace zantorel::gui::chrome

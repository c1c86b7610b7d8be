#include <gtest/gtest.h>

#include "zantorel/engine/office_export.hpp"

namespace zantorel::engine {
namespace {

TEST(OfficeExportTest, TitlesExtensionsAndStyles) {
    EXPECT_EQ(export_title(std::string("Report"), "file.pdf"), "Report");
    EXPECT_EQ(export_title(std::nullopt, "file.pdf"), "file");
    EXPECT_EQ(export_title(std::nullopt, "file.PDF"), "file.PDF");
    EXPECT_EQ(export_title(std::nullopt, "a.pdf.pdf"), "a.pdf");
    EXPECT_EQ(export_extension(ExportFormat::Pptx), "pptx");
    EXPECT_EQ(export_extension(ExportFormat::Rtf), "rtf");
    struct Case {
        std::string_view font;
        bool bold, italic;
    };
    for (const Case& c : {Case{"Helvetica-BoldOblique", true, true}, Case{"ArialBlack", true, false},
                          Case{"Inter-Heavy", true, false}, Case{"Times-Italic", false, true}, Case{"Courier", false, false}}) {
        EXPECT_EQ(font_name_is_bold(c.font), c.bold) << c.font;
        EXPECT_EQ(font_name_is_italic(c.font), c.italic) << c.font;
    }
    EXPECT_EQ(export_image_extension("jpg"), "jpg");
    EXPECT_EQ(export_image_extension("jp2"), "png");
}

TEST(OfficeExportTest, ScaleAndPlacedImages) {
    // A 595 x 842 box shown at 150% and turned: the displayed height is the box width.
    EXPECT_DOUBLE_EQ(export_display_scale(PageRecord{{0, 0, 595, 842}, 1263, 892.5, 90}), 1.5);
    EXPECT_DOUBLE_EQ(export_display_scale(PageRecord{{0, 0, 612, 792}, 612, 792, 0}), 1.0);
    EXPECT_DOUBLE_EQ(export_display_scale(PageRecord{{10, 0, 10, 792}, 612, 792, 0}), 1.0);
    const PlacedSize s = placed_image_size(0, 200, -100, 0, 2, 90);
    EXPECT_DOUBLE_EQ(s.width, 400);
    EXPECT_DOUBLE_EQ(s.height, 200);
    EXPECT_NEAR(s.rotation, 0, 1e-9);
}

}  // namespace
}  // namespace zantorel::engine

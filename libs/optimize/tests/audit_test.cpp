#include <gtest/gtest.h>

#include <numeric>

#include "fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/optimize/audit.hpp"

namespace zantorel::optimize {
namespace {

using testing::PdfText;

std::uint64_t bytes_of(const std::vector<SpaceUsage>& rows, SpaceCategory category) {
    return rows.at(static_cast<std::size_t>(category)).bytes;
}

TEST(SpaceAudit, WithoutACatalogEverythingIsOverhead) {
    auto doc = cos::Document::create();
    doc.trailer_mut().remove("Root");
    const auto rows = audit_space(doc, 5000);
    ASSERT_EQ(rows.size(), kSpaceCategoryCount);
    for (const auto& row : rows) {
        const bool overhead = row.category == SpaceCategory::DocumentOverhead;
        EXPECT_EQ(row.bytes, overhead ? 5000u : 0u) << label(row.category);
        EXPECT_DOUBLE_EQ(row.percent, overhead ? 100.0 : 0.0);
    }
    for (const auto& row : audit_space(doc, 0)) EXPECT_EQ(row.bytes, 0u);
    EXPECT_EQ(label(SpaceCategory::Patterns), "Patterns");
    EXPECT_EQ(label(SpaceCategory::XObjectForms), "X Object Forms");
}

// Two pages sharing an image (6) and a Form (7) that draws another image (8); page 1
// uses font 9, which a comment's appearance (10 -> 11) uses too, and a form field's
// appearance (12 -> 13) uses font 14, which page 2 uses as well.
PdfText shared_document() {
    PdfText pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R] >> /Outlines 15 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [10 0 R 12 0 R] "
            "/Resources << /XObject << /Im 6 0 R /Fm 7 0 R >> /Font << /F1 9 0 R >> >> >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Contents 5 0 R "
            "/Resources << /XObject << /Im 6 0 R /Fm 7 0 R >> /Font << /F2 14 0 R >> >> >>");
    pdf.add(PdfText::stream("", "/Im Do /Fm Do"));
    pdf.add(PdfText::stream("/Subtype /Image /Width 10 /Height 10", std::string(100, 'i')));
    pdf.add(PdfText::stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /In 8 0 R >> >>", "/In Do"));
    pdf.add(PdfText::stream("/Subtype /Image /Width 10 /Height 20", std::string(200, 'j')));
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.add("<< /Type /Annot /Subtype /Text /P 3 0 R /AP << /N 11 0 R >> >>");
    pdf.add(PdfText::stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 9 0 R >> >>", "BT ET"));
    pdf.add("<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /AP << /N 13 0 R >> >>");
    pdf.add(PdfText::stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F2 14 0 R >> >>", "BT ET"));
    pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    pdf.add("<< /Type /Outlines /Count 0 >>");
    return pdf;
}

TEST(SpaceAudit, EachObjectCountsOnceForTheFirstWalkThatReachesIt) {
    auto doc = shared_document().open();
    const auto rows = audit_space(doc, 100);
    auto size_of = [&](std::uint32_t number) {
        base::ByteVec out;
        cos::write_object(*doc.get_object(number), out);
        return out.size() + 40;
    };
    EXPECT_EQ(bytes_of(rows, SpaceCategory::Images), size_of(6) + size_of(8));
    EXPECT_EQ(bytes_of(rows, SpaceCategory::XObjectForms), size_of(7));
    EXPECT_EQ(bytes_of(rows, SpaceCategory::ContentStreams), size_of(5));
    // The comment comes before page 1's resources; the form field before every page.
    EXPECT_EQ(bytes_of(rows, SpaceCategory::Comments), size_of(10) + size_of(11) + size_of(9));
    EXPECT_EQ(bytes_of(rows, SpaceCategory::Forms), size_of(12) + size_of(13) + size_of(14));
    EXPECT_EQ(bytes_of(rows, SpaceCategory::Fonts), 0u);
    EXPECT_EQ(bytes_of(rows, SpaceCategory::Bookmarks), size_of(15));
    // More attributed than the given file size: no overhead, and the shares still add up.
    EXPECT_EQ(bytes_of(rows, SpaceCategory::DocumentOverhead), 0u);
    const double total = std::accumulate(rows.begin(), rows.end(), 0.0,
                                         [](double sum, const SpaceUsage& row) { return sum + row.percent; });
    EXPECT_NEAR(total, 100.0, 1e-9);
}

TEST(SpaceAudit, DeeplyNestedFormsAreWalkedWithoutRecursion) {
    PdfText pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /Resources << /XObject << /X 4 0 R >> >> >>");
    constexpr int kDepth = 20000;
    for (int level = 0; level < kDepth; ++level)
        pdf.add(PdfText::stream("/Subtype /Form /Resources << /XObject << /X " + testing::ref(level + 5) +
                                    " >> /Font << /F " + testing::ref(level == kDepth - 1 ? 4 : 3) + " >> >>",
                                ""));
    auto doc = pdf.open();
    const auto rows = audit_space(doc, 0);
    EXPECT_GT(bytes_of(rows, SpaceCategory::XObjectForms), 0u);
    EXPECT_EQ(bytes_of(rows, SpaceCategory::Fonts), 0u);  // the page and a Form already entered are not taken again
}

}  // namespace
}  // namespace zantorel::optimize

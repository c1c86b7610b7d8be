#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside_tools.hpp"
#include "pdf_text.hpp"
#include "tavrin/print/sheets/job_writer.hpp"

namespace tavrin::print {
namespace {

using print_test::PdfText;

const std::string kFitting = "the print-ready PDF can't be fitted to the paper: ";

PrintReadyPdf read(const PdfText& pdf) {
    auto read_back = read_print_ready_pdf(pdf.bytes());
    EXPECT_TRUE(read_back) << read_back.error();
    return read_back ? std::move(*read_back) : PrintReadyPdf{};
}

std::string job(const PrintReadyPdf& pdf, const std::vector<SheetPlacement>& placements) {
    const auto bytes = write_job_pdf(pdf, placements);
    if (!bytes) return bytes.error();
    return std::string(bytes->begin(), bytes->end());
}

SheetPlacement turn(std::size_t index, std::uint32_t rotation) {
    SheetPlacement p;
    p.sheet_index = index;
    p.rotation = rotation;
    return p;
}

// A4 fitted onto Letter, as the placement gives it.
SheetPlacement fit_a4_on_letter(std::size_t index) {
    SheetPlacement p;
    p.has_transform = true;
    p.sheet_index = index;
    const double s = 792 / 841.89;
    p.matrix = {s, 0, 0, s, (612 - 595.28 * s) / 2, 0};
    p.box_width = 595.28;
    p.box_height = 841.89;
    p.target_width = 612;
    p.target_height = 792;
    return p;
}

// Catalog 1, tree 2, and the pages with their bodies as objects 3, 4, ...; a content
// stream 9 and a font 10 for pages that use them.
PdfText document(const std::vector<std::string>& pages, const std::string& trailer = "/Size 11 /Root 1 0 R") {
    PdfText pdf;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    for (std::size_t i = 0; i < pages.size(); ++i) pdf.object(static_cast<std::uint32_t>(3 + i), pages[i]);
    pdf.stream(9, "<< >>", "BT /F1 24 Tf 72 72 Td (Sheet) Tj ET");
    pdf.object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.classic(trailer);
    return pdf;
}

const std::string kLetterPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 9 0 R "
    "/Resources << /Font << /F1 10 0 R >> >> >>";
const std::string kA4Page =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 9 0 R /Annots [] /TrimBox [0 0 1 1] "
    "/Resources << /Font << /F1 10 0 R >> >> /Rotate 0 >>";

TEST(JobWriterTest, WorkedLayoutOfOnePlacedSheet) {
    // The page is object 7 and the document's objects end at 19.
    PdfText pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [7 0 R] /Count 1 >>");
    pdf.object(7, kA4Page.substr(0, kA4Page.size() - 2) + "/Foo (kept) >>");
    pdf.stream(9, "<< >>", "BT /F1 24 Tf 72 72 Td (Sheet) Tj ET");
    pdf.object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    pdf.classic("/Size 20 /Root 1 0 R /Info 10 0 R");
    const PrintReadyPdf ready = read(pdf);
    ASSERT_EQ(ready.object_count, 20u);
    const std::string out = job(ready, {fit_a4_on_letter(0)});
    ASSERT_TRUE(out.starts_with(pdf.text()));
    const std::string update = out.substr(pdf.size());

    const std::string prefix = "q 0.9407 0 0 0.9407 25.998 0 cm 0 0 595.28 841.89 re W n\n";
    const std::size_t o20 = pdf.size(), o21 = o20 + update.find("21 0 obj"), o7 = o20 + update.find("7 0 obj");
    const std::string expected_objects =
        "20 0 obj\n<</Length " + std::to_string(prefix.size()) + ">>\nstream\n" + prefix +
        "\nendstream\nendobj\n"
        "21 0 obj\n<</Length 3>>\nstream\n\nQ\n\nendstream\nendobj\n"
        "7 0 obj\n<</Type /Page/Parent 2 0 R/Resources <</Font <</F1 10 0 R>>>>/Foo (kept)"
        "/MediaBox [0 0 612 792]/CropBox [0 0 612 792]/Contents [20 0 R 9 0 R 21 0 R]/Rotate 0>>\nendobj\n";
    ASSERT_EQ(update.substr(0, expected_objects.size()), expected_objects);
    const std::size_t xref = pdf.size() + expected_objects.size();
    const auto line = [](std::size_t offset) {
        char text[32];
        std::snprintf(text, sizeof text, "%010zu 00000 n\r\n", offset);
        return std::string(text);
    };
    EXPECT_EQ(update.substr(expected_objects.size()),
              "xref\n7 1\n" + line(o7) + "20 1\n" + line(o20) + "21 1\n" + line(o21) +
                  "trailer\n<</Root 1 0 R/Info 10 0 R/Prev " + std::to_string(ready.startxref) +
                  "/Size 22>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");

    // Outside readers agree, and so does our own reader.
    print_test::TempFolder folder;
    print_test::write_text(folder / "job.pdf", out);
    const auto check = print_test::run("qpdf --check " + print_test::shell_quoted(folder / "job.pdf"));
    EXPECT_TRUE(check.ok()) << check.output;
    const auto info = print_test::run("pdfinfo -box " + print_test::shell_quoted(folder / "job.pdf"));
    EXPECT_NE(info.output.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info.output;
    const auto again = read_print_ready_pdf(base::SharedBytes::copy_of(out));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->pages[0].box, (Rectangle{0, 0, 612, 792}));
    EXPECT_FALSE(dictionary_get(again->pages[0].dictionary, "Annots"));
    EXPECT_FALSE(dictionary_get(again->pages[0].dictionary, "TrimBox"));
}

TEST(JobWriterTest, RotationOnlyRewritesThePageAlone) {
    const PdfText pdf = document({kLetterPage, "<< /Type /Page /Parent 2 0 R /Rotate 90 /A (x) /Contents 9 0 R >>"});
    const PrintReadyPdf ready = read(pdf);
    const std::string out = job(ready, {turn(0, 90), turn(1, 0)});
    const std::string update = out.substr(pdf.size());
    EXPECT_TRUE(update.starts_with("3 0 obj\n<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/Contents 9 0 R"
                                   "/Resources <</Font <</F1 10 0 R>>>>/Rotate 90>>\nendobj\n"
                                   "4 0 obj\n<</Type /Page/Parent 2 0 R/A (x)/Contents 9 0 R/Rotate 0>>\nendobj\n"))
        << update;
    // No object number is used up: /Size stays the document's.
    EXPECT_NE(update.find("/Size 11>>"), std::string::npos) << update;
    const auto again = read_print_ready_pdf(base::SharedBytes::copy_of(out));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->pages[0].rotation, 90u);
    EXPECT_EQ(again->pages[1].rotation, 0u);
    print_test::TempFolder folder;
    print_test::write_text(folder / "job.pdf", out);
    const auto check = print_test::run("qpdf --check " + print_test::shell_quoted(folder / "job.pdf"));
    EXPECT_TRUE(check.ok()) << check.output;
}

TEST(JobWriterTest, TheLineFeedBeforeTheUpdateAndTheUnchangedCopy) {
    PdfText pdf = document({kLetterPage});
    const PrintReadyPdf with_line_feed = read(pdf);
    EXPECT_EQ(job(with_line_feed, {}), pdf.text());
    EXPECT_EQ(job(with_line_feed, {turn(0, 90)}).substr(pdf.size(), 7), "3 0 obj");

    pdf.raw("% trailing comment");
    const PrintReadyPdf without = read(pdf);
    EXPECT_EQ(job(without, {}), pdf.text());
    EXPECT_EQ(job(without, {turn(0, 90)}).substr(pdf.size(), 8), "\n3 0 obj");
}

TEST(JobWriterTest, ContentOfPlacedSheets) {
    const PdfText pdf = document({
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 9 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents [9 0 R 9 0 R] /ArtBox [0 0 1 1] "
        "/BleedBox [0 0 1 1] /CropBox [0 0 595.28 841.89] /Resources << /Font << /F1 10 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] >>",
    });
    const PrintReadyPdf ready = read(pdf);
    const std::string out = job(ready, {fit_a4_on_letter(0), fit_a4_on_letter(1), fit_a4_on_letter(2)});
    const std::string update = out.substr(pdf.size());
    EXPECT_NE(update.find("3 0 obj\n<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/CropBox [0 0 612 792]"
                          "/Contents [11 0 R 9 0 R 12 0 R]/Rotate 0>>"),
              std::string::npos)
        << update;
    EXPECT_NE(update.find("4 0 obj\n<</Type /Page/Parent 2 0 R/Resources <</Font <</F1 10 0 R>>>>/MediaBox [0 0 612 792]"
                          "/CropBox [0 0 612 792]/Contents [13 0 R 9 0 R 9 0 R 14 0 R]/Rotate 0>>"),
              std::string::npos)
        << update;
    EXPECT_NE(update.find("5 0 obj\n<</Type /Page/Parent 2 0 R/MediaBox [0 0 612 792]/CropBox [0 0 612 792]"
                          "/Contents [15 0 R 16 0 R]/Rotate 0>>"),
              std::string::npos)
        << update;
    EXPECT_NE(update.find("/Size 17>>"), std::string::npos);

    print_test::TempFolder folder;
    print_test::write_text(folder / "job.pdf", out);
    const auto check = print_test::run("qpdf --check " + print_test::shell_quoted(folder / "job.pdf"));
    EXPECT_TRUE(check.ok()) << check.output;
    const auto text = print_test::run("pdftotext -f 2 -l 2 " + print_test::shell_quoted(folder / "job.pdf") + " -");
    EXPECT_NE(text.output.find("Sheet"), std::string::npos) << text.output;
}

TEST(JobWriterTest, CrossReferenceStreamWidths) {
    for (const std::size_t padding : {std::size_t{0}, std::size_t{70'000}}) {
        PdfText pdf;
        pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.object(3, kLetterPage);
        pdf.stream(9, "<< >>", "BT /F1 24 Tf 72 72 Td (Sheet) Tj ET" + std::string(padding, ' '));
        pdf.object(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        pdf.xref_stream(11, "/Size 12 /Root 1 0 R /ID [<00> <01>]");
        const PrintReadyPdf ready = read(pdf);
        ASSERT_TRUE(ready.newest_is_stream);
        const std::string out = job(ready, {turn(0, 270)});
        const std::string update = out.substr(pdf.size());
        const std::size_t start = pdf.size() + update.find("12 0 obj");
        const std::string width = padding ? "3" : (start < 256 ? "1" : "2");
        EXPECT_NE(update.find("12 0 obj\n<</Root 1 0 R/ID [<00> <01>]/Prev " + std::to_string(ready.startxref) +
                              "/Type /XRef/Size 13/W [1 " + width + " 2]/Index [3 1 12 1]/Length " +
                              std::to_string(2 * (3 + std::stoi(width))) + ">>\nstream\n"),
                  std::string::npos)
            << update.substr(0, 400);
        EXPECT_TRUE(update.ends_with("endstream\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n"));
        print_test::TempFolder folder;
        print_test::write_text(folder / "job.pdf", out);
        const auto check = print_test::run("qpdf --check " + print_test::shell_quoted(folder / "job.pdf"));
        EXPECT_TRUE(check.ok()) << check.output;
        const auto again = read_print_ready_pdf(base::SharedBytes::copy_of(out));
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->pages[0].rotation, 270u);
    }
    // The offsets of a short file fit one byte.
    PrintReadyPdf tiny;
    tiny.source = base::SharedBytes::copy_of(std::string(150, ' ') + "\n");
    tiny.object_count = 5;
    tiny.newest_is_stream = true;
    ReadyPage page;
    page.reached_by_reference = true;
    page.object_number = 3;
    tiny.pages.push_back(page);
    const std::string out = job(tiny, {turn(0, 90)});
    EXPECT_NE(out.find("/W [1 1 2]"), std::string::npos) << out;
}

TEST(JobWriterTest, TableOffsetsArePaddedToTenDigits) {
    PrintReadyPdf pdf;
    pdf.source = base::SharedBytes::copy_of(std::string(12344, ' ') + "\n");
    pdf.object_count = 8;
    ReadyPage page;
    page.reached_by_reference = true;
    page.object_number = 7;
    page.generation = 2;
    pdf.pages.push_back(page);
    const std::string out = job(pdf, {turn(0, 180)});
    EXPECT_NE(out.find("xref\n7 1\n0000012345 00002 n\r\ntrailer\n<</Prev 0/Size 8>>"), std::string::npos)
        << out.substr(12345);
    EXPECT_NE(out.find("7 2 obj\n<</Rotate 180>>\nendobj\n"), std::string::npos);
}

TEST(JobWriterTest, Failures) {
    const PdfText inline_page = [] {
        PdfText pdf;
        pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.object(2, "<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 612 792] >>] /Count 1 >>");
        pdf.classic("/Size 3 /Root 1 0 R");
        return pdf;
    }();
    EXPECT_EQ(job(read(inline_page), {turn(0, 90)}), kFitting + "a page is not an object of its own");

    const PrintReadyPdf one = read(document({kLetterPage}));
    EXPECT_EQ(job(one, {turn(1, 90)}), kFitting + "no such sheet");

    // Encrypted: turning is fine, placing is not.
    const PrintReadyPdf encrypted = read(document({kA4Page}, "/Size 11 /Root 1 0 R /Encrypt 10 0 R /ID [<01> <02>]"));
    const std::string turned = job(encrypted, {turn(0, 90)});
    EXPECT_NE(turned.find("trailer\n<</Root 1 0 R/ID [<01> <02>]/Encrypt 10 0 R/Prev"), std::string::npos) << turned;
    EXPECT_EQ(job(encrypted, {fit_a4_on_letter(0)}), kFitting + "it is encrypted");

    // No object number is left for the streams (or for the second of them).
    PrintReadyPdf full = read(document({kA4Page}));
    full.object_count = 4'294'967'294u;
    EXPECT_EQ(job(full, {fit_a4_on_letter(0)}), kFitting + "too many objects");
    full.object_count = 4'294'967'295u;
    EXPECT_EQ(job(full, {fit_a4_on_letter(0)}), kFitting + "too many objects");
    full.object_count = 4'294'967'293u;
    EXPECT_TRUE(write_job_pdf(full, std::vector{fit_a4_on_letter(0)}));
    // A cross-reference stream needs a number of its own too.
    full.newest_is_stream = true;
    full.object_count = 4'294'967'295u;
    EXPECT_EQ(job(full, {turn(0, 90)}), kFitting + "too many objects");
}

TEST(JobWriterTest, Serialisers) {
    std::string out;
    write_name(out, "A B");
    write_name(out, "caf\xE9");
    write_name(out, "#%()/<>[]{}");
    write_name(out, "");
    EXPECT_EQ(out, "/A#20B/caf#E9/#23#25#28#29#2F#3C#3E#5B#5D#7B#7D/");

    out.clear();
    write_value(out, RawObject::array({RawObject::null(), RawObject::boolean(true), RawObject::boolean(false),
                                       RawObject::number("-.50"), RawObject::string("(a\\)b)"),
                                       RawObject::string("<0A>"), RawObject::reference(12, 3),
                                       RawObject::array({}), RawObject::dictionary({})}));
    EXPECT_EQ(out, "[null true false -.50 (a\\)b) <0A> 12 3 R [] <<>>]");

    // The prefix's numbers: four decimals at most.
    PrintReadyPdf pdf = read(document({kA4Page}));
    SheetPlacement p = fit_a4_on_letter(0);
    p.matrix = {0.33333333, 0, 0, 1e-7, -0.00004, -12.5};
    EXPECT_NE(job(pdf, {p}).find("q 0.3333 0 0 0 0 -12.5 cm 0 0 595.28 841.89 re W n\n"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::print

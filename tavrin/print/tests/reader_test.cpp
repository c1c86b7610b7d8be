#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pdf_text.hpp"
#include "tavrin/print/sheets/reader.hpp"

namespace tavrin::print {
namespace {

using print_test::PdfText;
using print_test::simple_pdf;

const std::string kPrefix = "the print-ready PDF could not be read for printing: ";

std::string summary(const PrintReadyPdf& pdf) {
    std::string out;
    for (const ReadyPage& page : pdf.pages) {
        char line[160];
        std::snprintf(line, sizeof line, "%s[%g %g %g %g r%u]", out.empty() ? "" : " ", page.box.x0, page.box.y0,
                      page.box.x1, page.box.y1, page.rotation);
        out += line;
    }
    return out;
}

// The pages' boxes and rotations, or the message.
std::string read(const std::string& file) {
    const auto pdf = read_print_ready_pdf(base::SharedBytes::copy_of(file));
    return pdf ? summary(*pdf) : pdf.error();
}
std::string read(const PdfText& file) { return read(file.text()); }

std::string page(const std::string& extra) { return "<< /Type /Page /Parent 2 0 R " + extra + " >>"; }

TEST(ReadyReaderTest, PagesBoxesAndRotations) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "[0 0 612 792 r0]"},
        {"/MediaBox [0 0 300 400]", "[0 0 300 400 r0]"},
        {"/MediaBox [300 400 0 0]", "[0 0 300 400 r0]"},
        {"/MediaBox [0 0 0 400]", "[0 0 612 792 r0]"},
        {"/MediaBox [0 0 300 400] /CropBox [50 50 500 500]", "[50 50 300 400 r0]"},
        {"/MediaBox [0 0 300 400] /CropBox [500 500 600 600]", "[0 0 300 400 r0]"},
        {"/MediaBox [0 0 300 400] /CropBox [0 0 100]", "[0 0 300 400 r0]"},
        {"/MediaBox 9 0 R", "[0 0 10 20 r0]"},
        {"/Rotate -90", "[0 0 612 792 r270]"},
        {"/Rotate 450", "[0 0 612 792 r90]"},
        {"/Rotate 45", "[0 0 612 792 r0]"},
        {"/Rotate 90.0", "[0 0 612 792 r0]"},
        {"/Rotate 10 0 R", "[0 0 612 792 r180]"},
        {"/UserUnit 1.0", "[0 0 612 792 r0]"},
        {"/UserUnit 1", "[0 0 612 792 r0]"},
        {"/UserUnit 2", kPrefix + "nondefault or invalid UserUnit is not supported"},
        {"/UserUnit /One", kPrefix + "nondefault or invalid UserUnit is not supported"},
        {"/UserUnit 99 0 R", kPrefix + "nondefault or invalid UserUnit is not supported"},
        {"/Contents 99 0 R", kPrefix + "page content is missing"},
        {"/Contents [11 0 R (x)]", kPrefix + "a content array must contain stream references"},
        {"/Contents << /Length 0 >>", kPrefix + "page content must be a stream or an array of streams"},
        {"/Contents 5", kPrefix + "page content must be a stream or an array of streams"},
        {"/Contents 11 0 R", "[0 0 612 792 r0]"},
        {"/Contents 12 0 R", "[0 0 612 792 r0]"},
        {"/Contents null", "[0 0 612 792 r0]"},
    };
    for (const auto& [extra, expected] : cases) {
        const PdfText pdf = simple_pdf("3 0 R", {{3, page(extra)},
                                                 {9, "[0 0 10 20]"},
                                                 {10, "180"},
                                                 {11, "<< /Length 0 >>\nstream\n\nendstream"},
                                                 {12, "[11 0 R 11 0 R]"}});
        EXPECT_EQ(read(pdf), expected) << extra;
    }
}

TEST(ReadyReaderTest, InheritedValuesComeDownTheTree) {
    // The root carries a media box and a rotation; a middle node without /Type but with
    // /Kids passes them on and adds a crop box; a page with /Kids is still a page.
    PdfText pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /MediaBox [0 0 300 400] /Rotate 90 >>");
    pdf.object(3, "<< /Kids [5 0 R 6 0 R] /CropBox [50 50 500 500] >>");
    pdf.object(4, "<< /Type /Page /Kids [5 0 R] /Rotate 0 >>");
    pdf.object(5, "<< /Type /Page >>");
    pdf.object(6, "<< /Type /Page /MediaBox [0 0 100 100] /Rotate 180 >>");
    pdf.classic("/Size 7 /Root 1 0 R");
    const auto read_back = read_print_ready_pdf(pdf.bytes());
    ASSERT_TRUE(read_back) << read_back.error();
    EXPECT_EQ(summary(*read_back), "[50 50 300 400 r90] [50 50 100 100 r180] [0 0 300 400 r0]");
    ASSERT_EQ(read_back->pages.size(), 3u);
    EXPECT_TRUE(read_back->pages[0].reached_by_reference);
    EXPECT_EQ(read_back->pages[0].object_number, 5u);
    EXPECT_EQ(read_back->pages[2].object_number, 4u);
    // The page's own entries only: nothing inherited is written into it.
    EXPECT_FALSE(dictionary_get(read_back->pages[0].dictionary, "MediaBox"));
}

TEST(ReadyReaderTest, ContentsAreNormalised) {
    const PdfText pdf = simple_pdf("3 0 R 4 0 R 5 0 R", {{3, page("/Contents 12 0 R /Z 1")},
                                                         {4, page("/Contents null /Z 1")},
                                                         {5, "<< /Type /Page /Contents 11 0 R >>"},
                                                         {11, "<< /Length 0 >>\nstream\n\nendstream"},
                                                         {12, "[11 0 R 11 0 R]"}});
    const auto read_back = read_print_ready_pdf(pdf.bytes());
    ASSERT_TRUE(read_back) << read_back.error();
    const auto& pages = read_back->pages;
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(pages[0].dictionary.entries.size(), 4u);
    EXPECT_EQ(pages[0].dictionary.entries[2].first, "Z");
    EXPECT_EQ(pages[0].dictionary.entries[3].first, "Contents");
    EXPECT_EQ(pages[0].dictionary.entries[3].second,
              RawObject::array({RawObject::reference(11, 0), RawObject::reference(11, 0)}));
    EXPECT_FALSE(dictionary_get(pages[1].dictionary, "Contents"));
    EXPECT_EQ(*dictionary_get(pages[2].dictionary, "Contents"), RawObject::reference(11, 0));
}

TEST(ReadyReaderTest, PageTreeFaults) {
    std::string deep_kids;
    PdfText deep;
    deep.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    for (std::uint32_t n = 2; n < 2 + 66; ++n)
        deep.object(n, "<< /Type /Pages /Kids [" + std::to_string(n + 1) + " 0 R] >>");
    deep.object(68, "<< /Type /Page >>");
    deep.classic("/Root 1 0 R");
    EXPECT_EQ(read(deep), kPrefix + "the page tree is too deep or too large");

    // Stack entries left plus a node's kids beyond 100,000: three nodes of 31,990 kids
    // each, the first kid of each the next node.
    std::string many;
    for (int i = 0; i < 31'990; ++i) many += "<<>>";
    PdfText wide;
    wide.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    wide.object(2, "<< /Type /Pages /Kids [3 0 R " + many + "] >>");
    wide.object(3, "<< /Type /Pages /Kids [4 0 R " + many + "] >>");
    wide.object(4, "<< /Type /Pages /Kids [5 0 R " + many + "] >>");
    wide.object(5, "<< /Type /Pages /Kids [" + many + "] >>");
    wide.classic("/Root 1 0 R");
    EXPECT_EQ(read(wide), kPrefix + "the page tree is too large");

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3 0 R 3 0 R", kPrefix + "the page tree loops"},
        {"3 0 R 4 0 R", kPrefix + "the page tree loops"},
        {"9 0 R", kPrefix + "a page is missing"},
        {"(x)", kPrefix + "a page is missing"},
        {"", "the print-ready PDF has no pages"},
        {"5 0 R", "the print-ready PDF has no pages"},
        {"<< /Type /Page >>", "[0 0 612 792 r0]"},
    };
    for (const auto& [kids, expected] : cases) {
        const PdfText pdf = simple_pdf(kids, {{3, page("")}, {4, "<< /Type /Pages /Kids [3 0 R] >>"},
                                              {5, "<< /Type /Pages >>"}});
        EXPECT_EQ(read(pdf), expected) << kids;
    }
}

TEST(ReadyReaderTest, CatalogFaults) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Size 10", kPrefix + "no document catalog"},
        {"/Root 9 0 R", kPrefix + "no document catalog"},
        {"/Root 4 0 R", kPrefix + "no document catalog"},
        {"/Root 5 0 R", kPrefix + "no page tree"},
        {"/Root << /Pages 2 0 R >>", "[0 0 612 792 r0]"},
    };
    for (const auto& [trailer, expected] : cases) {
        PdfText pdf;
        pdf.object(2, "<< /Type /Pages /Kids [3 0 R] >>");
        pdf.object(3, page(""));
        pdf.object(4, "[1 2]");
        pdf.object(5, "<< /Type /Catalog >>");
        pdf.classic(trailer);
        EXPECT_EQ(read(pdf), expected) << trailer;
    }
}

TEST(ReadyReaderTest, FindingTheNewestSection) {
    const PdfText good = simple_pdf("3 0 R", {{3, page("")}});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", kPrefix + "no cross-reference table"},
        {"startxre", kPrefix + "no cross-reference table"},
        {"startxref", kPrefix + "no cross-reference table"},
        {"xx startxref\n%%EOF", kPrefix + "no cross-reference table"},
        {"%PDF-1.7\nno keyword here at all", kPrefix + "no cross-reference table"},
        {"%PDF-1.7\nstartxref\n3\n%%EOF", kPrefix + "the cross-reference table is damaged"},
        {"%PDF-1.7\nstartxref\n999999\n%%EOF", kPrefix + "the cross-reference table is damaged"},
        {"%PDF-1.7\nxref\n0 500001\ntrailer << >>\nstartxref\n9\n%%EOF",
         kPrefix + "the cross-reference table is damaged"},
        {good.text(), "[0 0 612 792 r0]"},
        // A startxref inside the file before the real one is passed over.
        {"startxref" + good.text().substr(9), "[0 0 612 792 r0]"},
        // No delimiter is needed around the keyword.
        {good.text().substr(0, good.text().rfind("startxref")) + "xstartxref" +
             good.text().substr(good.text().rfind("startxref") + 9),
         "[0 0 612 792 r0]"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(read(file), expected) << file.substr(0, 40);
}

// A file of one page whose objects are all in the oldest of `sections` classic
// sections; the newer ones are empty tables with /Prev.
std::string chain_of(int sections) {
    PdfText pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] >>");
    pdf.object(3, page(""));
    std::size_t previous = pdf.classic("/Root 1 0 R", false);
    for (int i = 1; i < sections; ++i) {
        const std::size_t at = pdf.size();
        pdf.raw("xref\ntrailer\n<< /Root 1 0 R /Prev " + std::to_string(previous) + " >>\n");
        previous = at;
    }
    pdf.finish(previous);
    return pdf.text();
}

TEST(ReadyReaderTest, TheChainOfSections) {
    EXPECT_EQ(read(chain_of(256)), "[0 0 612 792 r0]");
    EXPECT_EQ(read(chain_of(257)), kPrefix + "no document catalog");

    // A /Prev back to the section itself ends the chain; so does a /Prev to a damaged
    // section once the newest one was read.
    PdfText looped;
    looped.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    looped.object(2, "<< /Type /Pages /Kids [3 0 R] >>");
    looped.object(3, page(""));
    const std::size_t at = looped.size();
    looped.classic("/Root 1 0 R /Prev " + std::to_string(at));
    EXPECT_EQ(read(looped), "[0 0 612 792 r0]");
    PdfText damaged_older = simple_pdf("3 0 R", {{3, page("")}});
    std::string text = damaged_older.text();
    text.insert(text.rfind(">>\nstartxref"), " /Prev 9 ");
    EXPECT_EQ(read(text), "[0 0 612 792 r0]");

    // The newest entry of an object wins; an entry that is neither n nor f is free.
    PdfText updated = simple_pdf("3 0 R", {{3, page("/MediaBox [0 0 100 100]")}});
    const std::size_t first = updated.text().rfind("startxref");
    const std::size_t first_xref = std::stoul(updated.text().substr(first + 10));
    updated.object(3, page("/MediaBox [0 0 200 200]"));
    updated.classic("/Root 1 0 R /Prev " + std::to_string(first_xref));
    EXPECT_EQ(read(updated), "[0 0 200 200 r0]");
    std::string freed = updated.text();
    const std::size_t entry = freed.rfind("00000 n");
    freed[entry + 6] = 'x';
    EXPECT_EQ(read(freed), kPrefix + "a page is missing");
}

TEST(ReadyReaderTest, CrossReferenceStreamsAndHybrids) {
    // Pages inside an object stream, indexed by a cross-reference stream.
    PdfText packed;
    packed.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    packed.object_stream(5, {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>"},
                             {3, page("/MediaBox [0 0 100 200]")},
                             {4, page("/Rotate 90")}});
    packed.xref_stream(6, "/Root 1 0 R /Size 7");
    const auto read_back = read_print_ready_pdf(packed.bytes());
    ASSERT_TRUE(read_back) << read_back.error();
    EXPECT_EQ(summary(*read_back), "[0 0 100 200 r0] [0 0 612 792 r90]");
    EXPECT_TRUE(read_back->newest_is_stream);
    EXPECT_EQ(read_back->object_count, 7u);

    // A table with /XRefStm: an object listed in both gets the stream's entry.
    PdfText hybrid;
    hybrid.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    hybrid.object(2, "<< /Type /Pages /Kids [3 0 R] >>");
    hybrid.object(3, page("/MediaBox [0 0 100 100]"));
    const std::size_t table_copy = hybrid.text().rfind("3 0 obj");
    hybrid.object(3, page("/MediaBox [0 0 300 300]"));
    const std::size_t stream_at = hybrid.xref_stream(7, "/Size 8", false);
    hybrid.entry(1, {1, hybrid.text().find("1 0 obj"), 0});
    hybrid.entry(2, {1, hybrid.text().find("2 0 obj"), 0});
    hybrid.entry(3, {1, table_copy, 0});
    hybrid.classic("/Root 1 0 R /Size 20 /XRefStm " + std::to_string(stream_at));
    const auto mixed = read_print_ready_pdf(hybrid.bytes());
    ASSERT_TRUE(mixed) << mixed.error();
    EXPECT_EQ(summary(*mixed), "[0 0 300 300 r0]");
    EXPECT_FALSE(mixed->newest_is_stream);
    EXPECT_EQ(mixed->object_count, 20u);
}

// A one-page file whose newest section is a cross-reference stream with the given
// dictionary entries and record bytes; the objects are also in an older table.
std::string stream_section(const std::string& entries, const std::string& records) {
    PdfText pdf = simple_pdf("3 0 R", {{3, page("")}});
    const std::size_t first = std::stoul(pdf.text().substr(pdf.text().rfind("startxref") + 10));
    const std::size_t at = pdf.size();
    pdf.stream(9, "<< /Type /XRef /Root 1 0 R /Prev " + std::to_string(first) + " " + entries + " >>", records);
    pdf.finish(at);
    return pdf.text();
}

TEST(ReadyReaderTest, CrossReferenceStreamRecords) {
    const std::string type3(std::string("\3\0\0", 3));
    const std::string free_record(std::string("\0\0\0", 3));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {stream_section("/W [1 2 0] /Index [3 1]", type3), "[0 0 612 792 r0]"},
        {stream_section("/W [1 2 0] /Index [3 1]", free_record), kPrefix + "a page is missing"},
        {stream_section("/W [1 2 0] /Index [3 5]", free_record), kPrefix + "a page is missing"},
        {stream_section("/W [1 2 0] /Index [0 3 3 1]", ""), "[0 0 612 792 r0]"},
        {stream_section("/W [1 2] /Index [3 1]", free_record), kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [1 2 9] /Index [3 1]", free_record), kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [0 0 0] /Index [3 1]", free_record), kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [1 2 0] /Index [3]", free_record), kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [1 2 0] /Index [3 1.5]", free_record), kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [1 2 0] /Index [4294967295 2]", free_record),
         kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [1 2 0] /Index [0 500001]", free_record), kPrefix + "the cross-reference table is damaged"},
        {stream_section("/W [1 2 0] /Size 4", type3 + type3 + type3 + free_record), kPrefix + "a page is missing"},
        {stream_section("/W [1 5 4] /Index [3 1]", std::string("\2\1\0\0\0\0\0\0\0\0", 10)),
         kPrefix + "the cross-reference table is damaged"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(read(file), expected) << file.substr(file.rfind("9 0 obj"));
    // Without /Type /XRef the stream is no cross-reference section.
    std::string untyped = stream_section("/W [1 2 0] /Index [3 1]", type3);
    untyped.replace(untyped.find("/Type /XRef"), 11, "           ");
    EXPECT_EQ(read(untyped), kPrefix + "the cross-reference table is damaged");
}

TEST(ReadyReaderTest, ObjectCountAndTheBudget) {
    PdfText pdf = simple_pdf("3 0 R", {{3, page("")}, {40, "null"}});
    std::string small_size = pdf.text();
    small_size.replace(small_size.find("/Size 100"), 9, "/Size 5  ");
    const auto read_back = read_print_ready_pdf(base::SharedBytes::copy_of(small_size));
    ASSERT_TRUE(read_back) << read_back.error();
    EXPECT_EQ(read_back->object_count, 41u);
    EXPECT_EQ(read_back->startxref, std::stoul(small_size.substr(small_size.rfind("startxref") + 10)));
    EXPECT_EQ(dictionary_get(read_back->trailer, "Size")->as_number()->text, "5");

    const auto shared = pdf.bytes();
    const auto again = read_print_ready_pdf(shared);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->source.same_buffer(shared));
    EXPECT_EQ(again->object_count, 100u);

    // A media box of more values than one parse may hold spends the budget; the walk
    // still completes, so the budget is what the reader reports.
    std::string huge = "[0 0 612 792";
    for (int i = 0; i < 33'000; ++i) huge += " 0";
    const PdfText spent = simple_pdf("3 0 R", {{3, page("/MediaBox 9 0 R")}, {9, huge + "]"}});
    EXPECT_EQ(read(spent), kPrefix + "the parser memory budget was exceeded");
}

}  // namespace
}  // namespace tavrin::print

// What every writer does with a page's watermark and with a word in a style of its
// own inside a paragraph, read back by unzip, LibreOffice, pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "export_fixture.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::exports {
namespace {

using namespace testing;

std::string text_of(const base::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string part(const base::ByteVec& package, const std::string& name) {
    TempDir dir;
    EXPECT_TRUE(write_bytes(dir.file("p.zip"), package));
    return run_command("unzip -p " + quoted(dir.file("p.zip")) + " " + quoted(name)).output;
}

// tugboat-babelbib's diagonal "draft", light grey, over a page of two columns.
TextItem draft() {
    TextItem t = item("draft", 100, 660, 199, {0.8, 0.8, 0.8});
    t.x1 = 526;
    t.y0 = 156;
    t.rotation = 55;
    return t;
}

ExportPage marked_page() {
    auto texts = two_columns();
    texts.insert(texts.begin(), draft());
    return page_of(texts);
}

// How many pixels of page 1 of a PDF, drawn in grey at 20 dpi, are light grey (the
// watermark's), neither white paper nor black text.
std::size_t light_grey_pixels(const TempDir& dir, const std::string& pdf) {
    const auto drawn = run_command("pdftoppm -gray -r 20 -f 1 -l 1 -singlefile " + quoted(dir.file(pdf)) + " " +
                                   quoted(dir.file("grey")));
    EXPECT_EQ(drawn.status, 0) << drawn.output;
    const auto bytes = base::read_file(dir.file("grey.pgm"));
    if (!bytes) return 0;
    // "P5 width height 255" and one byte a pixel.
    std::size_t at = 0, fields = 0;
    while (at < bytes->size() && fields < 4) {
        while (at < bytes->size() && std::isspace((*bytes)[at])) ++at;
        while (at < bytes->size() && !std::isspace((*bytes)[at])) ++at;
        ++fields;
    }
    std::size_t grey = 0;
    for (std::size_t i = at + 1; i < bytes->size(); ++i)
        if ((*bytes)[i] >= 185 && (*bytes)[i] <= 225) ++grey;
    return grey;
}

TEST(Watermarks, EveryWriterSetsItBehindTheTextAndNeverInTheReading) {
    const std::vector<ExportPage> pages = {marked_page(), page_of(two_columns())};

    // DOCX: Word's own form, a shape of text turned 305 degrees clockwise behind the
    // text, in the header of the page's section; the page stays flowing, and the
    // next page's section takes an empty header rather than inheriting it.
    const auto docx = write_docx(pages, "t");
    const auto document = part(docx, "word/document.xml");
    EXPECT_EQ(document.find("draft"), std::string::npos);
    EXPECT_EQ(count(document, "<v:rect"), 0u);
    EXPECT_EQ(count(document, "<w:sectPr>"), 2u);
    EXPECT_NE(document.find("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader2\"/>"), std::string::npos);
    EXPECT_NE(document.find("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader1\"/>"), std::string::npos);
    const auto header = part(docx, "word/header2.xml");
    EXPECT_NE(header.find("<v:textpath style=\"font-family:&quot;Times New Roman&quot;;font-size:1pt\" string=\"draft\"/>"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("rotation:305.000;z-index:-3;"), std::string::npos) << header;
    EXPECT_NE(header.find("fillcolor=\"#CCCCCC\""), std::string::npos);
    EXPECT_EQ(part(docx, "word/header1.xml").find("draft"), std::string::npos);
    EXPECT_NE(part(docx, "word/_rels/document.xml.rels").find("Target=\"header2.xml\""), std::string::npos);
    EXPECT_NE(part(docx, "\\[Content_Types\\].xml").find("/word/header2.xml"), std::string::npos);

    // RTF: the same shape placed on the page, in a paragraph of a point of its own.
    const auto rtf = text_of(write_rtf(pages));
    EXPECT_EQ(count(rtf, "{\\shp{\\*\\shpinst"), 1u);
    for (const char* property : {"{\\sp{\\sn shapeType}{\\sv 136}}", "{\\sp{\\sn gtextUNICODE}{\\sv draft}}",
                                 "{\\sp{\\sn rotation}{\\sv 19988480}}", "{\\sp{\\sn fBehindDocument}{\\sv 1}}",
                                 "{\\sp{\\sn fillColor}{\\sv 13421772}}"})
        EXPECT_NE(rtf.find(property), std::string::npos) << property;
    EXPECT_EQ(count(rtf, "draft"), 1u);

    // PPTX: first in the slide's shapes, so behind them, turned, and not the title.
    const auto slide = part(write_pptx(pages, "t"), "ppt/slides/slide1.xml");
    const auto mark = slide.find("name=\"Watermark");
    ASSERT_NE(mark, std::string::npos) << slide;
    EXPECT_LT(mark, slide.find("name=\"TextBox"));
    EXPECT_NE(slide.find("<a:xfrm rot=\"18300000\">"), std::string::npos);
    EXPECT_NE(slide.find("<a:prstTxWarp prst=\"textPlain\">"), std::string::npos);
    EXPECT_EQ(count(slide, ">draft<"), 1u);
    EXPECT_EQ(part(write_pptx(pages, "t"), "ppt/slides/slide2.xml").find("draft"), std::string::npos);

    // HTML leaves it out.
    EXPECT_EQ(text_of(write_html(pages, "t")).find("draft"), std::string::npos);
}

TEST(Watermarks, LibreOfficeDrawsItOnTheRightPagesAndReadsOnlyTheText) {
    for (const char* tool : {"soffice", "pdfinfo", "pdftotext", "pdftoppm"}) ASSERT_TRUE(have_tool(tool)) << tool;
    TempDir dir;
    const std::vector<ExportPage> marked = {marked_page(), page_of(two_columns())};
    const std::vector<ExportPage> plain = {page_of(two_columns()), page_of(two_columns())};
    for (const char* format : {"docx", "rtf"}) {
        for (const auto& [name, pages] : {std::pair{"marked", marked}, std::pair{"plain", plain}}) {
            const std::string file = std::string(name) + "-" + format + "." + format;
            ASSERT_TRUE(write_bytes(dir.file(file), std::string(format) == "docx" ? write_docx(pages, "t") : write_rtf(pages)));
        }
    }
    const auto converted = libreoffice(dir, "marked-rtf.pdf",
                                       "--convert-to pdf marked-docx.docx plain-docx.docx marked-rtf.rtf plain-rtf.rtf");
    ASSERT_EQ(converted.status, 0) << converted.output;
    for (const char* format : {"docx", "rtf"}) {
        const std::string with = std::string("marked-") + format + ".pdf", without = std::string("plain-") + format + ".pdf";
        // As many pages as without the watermark: it takes no room of its own.
        const auto pages_with = run_command("pdfinfo " + quoted(dir.file(with))).output;
        const auto pages_without = run_command("pdfinfo " + quoted(dir.file(without))).output;
        EXPECT_EQ(pages_with.substr(pages_with.find("Pages:"), 20), pages_without.substr(pages_without.find("Pages:"), 20))
            << format;
        // Its word is drawn as a shape, not read as text; the columns read as before.
        const auto text = run_command("pdftotext -raw " + quoted(dir.file(with)) + " -").output;
        EXPECT_EQ(text.find("draft"), std::string::npos) << format << text;
        EXPECT_EQ(text, run_command("pdftotext -raw " + quoted(dir.file(without)) + " -").output) << format;
        // The light grey of its letters is on page 1.
        EXPECT_GT(light_grey_pixels(dir, with), light_grey_pixels(dir, without) + 200) << format;
    }
}

TEST(StyledText, AWordInAColourOfItsOwnKeepsItInEveryFormat) {
    // "This report summarises the results of the third quarter.", "results" in
    // C00000, "third" in bold; the paragraph black and plain.
    TextItem t = item("This report summarises the results of the third quarter.", 72, 700);
    t.x1 = 400;
    t.runs = {{0, 27, 12, {}, false, false},
              {27, 35, 12, {0.7529, 0, 0}, false, false},
              {35, 42, 12, {}, false, false},
              {42, 48, 12, {}, true, false},
              {48, t.text.size(), 12, {}, false, false}};
    const std::vector<ExportPage> pages = {page_of({t})};
    const auto runs = styled_text(t);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[1].text, "results ");
    // Runs that leave a gap or pass the text's end are not used.
    TextItem broken = t;
    broken.runs[2].begin = 36;
    EXPECT_EQ(styled_text(broken).size(), 1u);
    broken.runs = {{0, 400, 12, {}, true, false}};
    EXPECT_EQ(styled_text(broken).size(), 1u);

    const auto document = part(write_docx(pages, "t"), "word/document.xml");
    EXPECT_NE(document.find("<w:r><w:rPr><w:color w:val=\"C00000\"/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">"
                            "results </w:t></w:r>"),
              std::string::npos)
        << document;
    EXPECT_NE(document.find("<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">third </w:t></w:r>"),
              std::string::npos);
    const auto rtf = text_of(write_rtf(pages));
    EXPECT_NE(rtf.find("{\\colortbl;\\red192\\green0\\blue0;}"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("{\\pard{\\fs24 This report summarises the }{\\fs24\\cf1 results }{\\fs24 of the }{\\fs24\\b third }"),
              std::string::npos)
        << rtf;
    const auto html = text_of(write_html(pages, "t"));
    EXPECT_NE(html.find("<p>This report summarises the <span style=\"color:#C00000\">results </span>of the <strong>third "
                        "</strong>quarter.</p>"),
              std::string::npos)
        << html;
    const auto slide = part(write_pptx(pages, "t"), "ppt/slides/slide1.xml");
    EXPECT_NE(slide.find("<a:r><a:rPr sz=\"1200\"><a:solidFill><a:srgbClr val=\"C00000\"/></a:solidFill></a:rPr><a:t>results "
                         "</a:t></a:r>"),
              std::string::npos)
        << slide;
}

}  // namespace
}  // namespace zantorel::exports

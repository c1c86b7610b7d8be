// The DOCX writer: runs, sections, grids and the two page modes exactly; the
// package read by unzip, python's zipfile, xmllint and LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "export_fixture.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::exports {
namespace {

using namespace testing;




// The document part of the package, read back with unzip.
std::string document_xml(const base::ByteVec& docx) {
    TempDir dir;
    EXPECT_TRUE(write_bytes(dir.file("d.docx"), docx));
    return run_command("unzip -p " + quoted(dir.file("d.docx")) + " word/document.xml").output;
}

// A part name as unzip's pattern: brackets taken literally.
std::string escaped(std::string name) {
    for (std::size_t at = 0; (at = name.find_first_of("[]", at)) != std::string::npos; at += 2) name.insert(at, "\\");
    return name;
}


TEST(DocxWriter, RunsSectionsAndGridWidths) {
    EXPECT_EQ(docx_run_xml("a<b", 0, true, true, {1, 0, 0}),
              "<w:r><w:rPr><w:b/><w:i/><w:color w:val=\"FF0000\"/><w:sz w:val=\"2\"/></w:rPr>"
              "<w:t xml:space=\"preserve\">a&lt;b</w:t></w:r>");
    EXPECT_EQ(docx_run_xml("x", 10.5, false, false, {}),
              "<w:r><w:rPr><w:sz w:val=\"21\"/></w:rPr><w:t xml:space=\"preserve\">x</w:t></w:r>");
    EXPECT_EQ(docx_section_xml(page_of({})),
              "<w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
              "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>");
    EXPECT_NE(docx_section_xml(page_of({}, 100, 100)).find("<w:pgSz w:w=\"2000\" w:h=\"2000\"/><w:pgMar w:top=\"250\" "
                                                           "w:right=\"250\" w:bottom=\"250\" w:left=\"250\" w:header=\"125\""),
              std::string::npos);
    EXPECT_EQ(docx_grid_widths({72, 216, 220, 5000}), (std::vector<std::int64_t>{2880, 400, 31680}));
}

TEST(DocxWriter, EmptyAndClosingParagraphs) {
    const std::string spacing = "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr></w:p>";
    EXPECT_NE(document_xml(write_docx({}, "t")).find("<w:body></w:body>"), std::string::npos);
    const auto two_empty = document_xml(write_docx({page_of({}), page_of({})}, "t"));
    EXPECT_NE(two_empty.find("<w:body><w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" "
                             "w:lineRule=\"exact\"/><w:sectPr>"),
              std::string::npos);
    EXPECT_NE(two_empty.find("</w:sectPr></w:pPr></w:p>" + spacing + "<w:sectPr>"), std::string::npos);
    const auto text = document_xml(write_docx({page_of({item("words", 72, 700)})}, "t"));
    EXPECT_EQ(count(text, spacing), 0u);
}

TEST(DocxWriter, TablesPicturesAndFlowScaling) {
    std::vector<TextItem> texts;
    // Two tables in a row: the second's title row reaches across its second column
    // start but not the first table's, so it joins only the second.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) texts.push_back(item("a" + std::to_string(r) + std::to_string(c), 72 + 150 * c, 700 - 20 * r));
    auto title = item("second table", 72, 640);
    title.x1 = 150;
    texts.push_back(title);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            auto cell = item("b" + std::to_string(r) + std::to_string(c), 72 + 50 * c, 620 - 20 * r);
            cell.x1 = cell.x0 + 40;  // clear of the next column's start
            texts.push_back(cell);
        }
    auto page = page_of(texts);
    page.images.push_back(picture(0, 100, 1000, 200));  // wider than the content width
    page.images.push_back(picture(72, 20, 172, 70));
    const auto xml = document_xml(write_docx({page}, "t"));
    EXPECT_NE(xml.find("</w:tbl><w:p/><w:tbl>"), std::string::npos);
    EXPECT_EQ(count(xml, "<w:gridCol w:w=\"3000\"/>"), 2u);
    EXPECT_EQ(count(xml, "<w:gridCol w:w=\"1000\"/>"), 2u);
    EXPECT_NE(xml.find("<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:gridSpan w:val=\"2\"/></w:tcPr>"), std::string::npos);
    // The wide picture reaches the page's left edge, so the side margins are a
    // quarter inch: content width 576 points, the wide picture scales by 0.576 (EMU
    // cut toward zero: 57.6 points are 731519), the small one keeps its size.
    EXPECT_NE(xml.find("<wp:extent cx=\"7315200\" cy=\"731519\"/><wp:docPr id=\"1\" name=\"Picture 1\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"2\""), std::string::npos);
    EXPECT_NE(xml.find("r:embed=\"rIdImg2\""), std::string::npos);
    EXPECT_EQ(count(xml, "<v:rect"), 0u);
}

TEST(DocxWriter, RotationOrOverlapPositionsTheWholePage) {
    auto tilted = item("tilted", 100, 500);
    tilted.rotation = 0.11;
    auto level = item("level", 100, 500);
    level.rotation = 0.1;
    auto over = page_of({item("under picture", 72, 700), item("b", 72, 600), item("c", 72, 560)});
    over.images.push_back(picture(80, 650, 200, 710));
    const auto second = page_of({item("d", 72, 700), item("e", 72, 650)});
    auto positioned_second = second;
    positioned_second.texts[0].rotation = 90;
    const auto xml = document_xml(write_docx({over, positioned_second}, "t"));
    for (const char* id : {"Text1", "Text2", "Text3", "Image4", "Text5", "Text6"})
        EXPECT_NE(xml.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
    EXPECT_NE(xml.find("rotation:270.000;z-index:1;"), std::string::npos);
    // The picture of 120 x 60 at (80, 650): left 80, top 792 - 680 - 30 = 82.
    EXPECT_NE(xml.find("id=\"Image4\" style=\"position:absolute;margin-left:80.000pt;margin-top:82.000pt;width:120.000pt;"
                       "height:60.000pt;rotation:0.000;z-index:-1;"),
              std::string::npos)
        << xml.substr(xml.find("id=\"Image4\""), 300);
    EXPECT_EQ(count(document_xml(write_docx({page_of({level})}, "t")), "<v:rect"), 0u) << xml;
    EXPECT_EQ(count(document_xml(write_docx({page_of({tilted})}, "t")), "<v:rect"), 1u);
}

TEST(DocxWriter, PositionedTextBoxesStackAndReadInOrderWhenLibreOfficeDrawsThem) {
    for (const char* tool : {"soffice", "pdftotext"}) ASSERT_TRUE(have_tool(tool)) << tool;
    // A picture over the first of eight lines makes the page positioned; the boxes
    // stack in the page's order, large text behind them all.
    std::vector<TextItem> lines;
    for (int i = 0; i < 8; ++i) lines.push_back(item("line" + std::to_string(i) + " of the page", 72, 700 - 30.0 * i));
    lines.back().x1 = 300;
    auto page = page_of(lines);
    page.images.push_back(picture(80, 680, 200, 710));
    const auto docx = write_docx({page}, "t");
    const auto xml = document_xml(docx);
    std::size_t from = 0;
    for (int i = 1; i <= 8; ++i) {
        from = xml.find(";z-index:" + std::to_string(i) + ";", from);
        ASSERT_NE(from, std::string::npos) << i << xml;
    }
    auto large = page;
    large.texts.push_back(item("Large", 72, 500, 40));
    EXPECT_NE(document_xml(write_docx({large}, "t")).find(";z-index:-2;"), std::string::npos);
    // LibreOffice draws them, and pdftotext reads them, in that order.
    TempDir dir;
    ASSERT_TRUE(write_bytes(dir.file("boxes.docx"), docx));
    const auto converted = libreoffice(dir, "boxes.pdf", "--convert-to pdf boxes.docx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    const auto raw = run_command("pdftotext -raw " + quoted(dir.file("boxes.pdf")) + " -").output;
    std::size_t at = 0;
    for (int i = 0; i < 8; ++i) {
        const auto next = raw.find("line" + std::to_string(i), at);
        ASSERT_NE(next, std::string::npos) << i << "\n" << raw;
        at = next;
    }
}

TEST(DocxWriter, TextColumnsStandSideBySideInThePagesOneSectionWhenLibreOfficeDrawsThem) {
    for (const char* tool : {"soffice", "pdfinfo", "pdftotext"}) ASSERT_TRUE(have_tool(tool)) << tool;
    // The columns' paragraphs in words LibreOffice can wrap: "left2 words of the
    // left column ...".
    auto texts = two_columns();
    for (auto& t : texts) {
        const auto space = t.text.find(' ');
        const std::string side = t.text.substr(0, space);
        if (side != "left" && side != "right") continue;
        std::string words = side + t.text.substr(space + 1, 1);
        for (int i = 0; i < 8; ++i) words += " words of the " + side + " column";
        t.text = words;
    }
    const std::vector<ExportPage> pages = {page_of(texts)};
    const auto docx = write_docx(pages, "t");
    const auto xml = document_xml(docx);
    // The title, then the columns as a table of one row without borders, a cell a
    // column (left, then right, with the space between them), then the footnote; one
    // section, the page's own.
    std::vector<std::size_t> at;
    for (const char* part : {"Title across", "<w:tbl>", "<w:tblCellMar>", "<w:tr><w:tc>", "left0",
                             "left4", "</w:tc><w:tc>", "right0", "right4", "</w:tc></w:tr></w:tbl>", "Footnote",
                             "<w:type w:val=\"nextPage\"/>"}) {
        at.push_back(xml.find(part, at.empty() ? 0 : at.back()));
        ASSERT_NE(at.back(), std::string::npos) << part << "\n" << xml;
    }
    EXPECT_EQ(count(xml, "<w:sectPr>"), 1u);
    EXPECT_EQ(count(xml, "<w:tbl>"), 1u);
    EXPECT_EQ(count(xml, "<w:tc>"), 2u);
    EXPECT_EQ(count(xml, "<w:cols "), 0u);
    // Where both columns go on below the footnote, a second table of columns follows
    // it; still one section.
    auto below = texts;
    below.push_back(paragraph("left5 words of the left column", 50, 40, 2));
    below.push_back(paragraph("right5 words of the right column", 300, 40, 2));
    const auto parted = document_xml(write_docx({page_of(below)}, "t"));
    EXPECT_EQ(count(parted, "<w:sectPr>"), 1u);
    EXPECT_EQ(count(parted, "<w:tbl>"), 2u);
    EXPECT_LT(parted.find("</w:tbl>"), parted.find("Footnote"));
    EXPECT_GT(parted.rfind("<w:tbl>"), parted.find("Footnote"));
    // One column of text only: no table.
    const auto one = document_xml(write_docx({page_of({paragraph("words " + std::string(100, 'w'), 72, 700, 4, 400)})}, "t"));
    EXPECT_EQ(count(one, "<w:sectPr>"), 1u);
    EXPECT_EQ(count(one, "<w:tbl>"), 0u);
    // Three columns: three cells, one section.
    std::vector<TextItem> three;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i)
            three.push_back(paragraph("c" + std::to_string(c) + " " + std::string(80, 'w'), 44 + 168.0 * c, 700 - 140.0 * i - 11 * c, 9, 110));
    const auto columns3 = document_xml(write_docx({page_of(three)}, "t"));
    EXPECT_EQ(count(columns3, "<w:tc>"), 3u) << columns3;
    EXPECT_EQ(count(columns3, "<w:sectPr>"), 1u);

    // LibreOffice sets the columns side by side on the one page.
    TempDir dir;
    ASSERT_TRUE(write_bytes(dir.file("cols.docx"), docx));
    const auto converted = libreoffice(dir, "cols.pdf", "--convert-to pdf cols.docx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    EXPECT_NE(run_command("pdfinfo " + quoted(dir.file("cols.pdf"))).output.find("Pages:           1"), std::string::npos);
    const auto layout = run_command("pdftotext -layout " + quoted(dir.file("cols.pdf")) + " -").output;
    std::size_t side_by_side = 0;
    for (std::size_t from = 0, end; from < layout.size(); from = end + 1) {
        end = std::min(layout.find('\n', from), layout.size());
        const auto row = layout.substr(from, end - from);
        const auto left = row.find("left column"), right = row.find("right column");
        if (left != std::string::npos && right != std::string::npos && left < right) ++side_by_side;
    }
    EXPECT_GE(side_by_side, 5u) << layout;
    const auto raw = run_command("pdftotext -raw " + quoted(dir.file("cols.pdf")) + " -").output;
    const auto title = raw.find("Title across"), left4 = raw.find("left4"), right0 = raw.find("right0"),
               footnote = raw.find("Footnote");
    ASSERT_NE(footnote, std::string::npos) << raw;
    EXPECT_TRUE(title < left4 && left4 < right0 && right0 < footnote) << raw;
}

TEST(DocxWriter, PackageReadsBackAndLibreOfficeKeepsPagesAndWords) {
    for (const char* tool : {"unzip", "xmllint", "soffice", "pdfinfo", "pdftotext", "python3"}) ASSERT_TRUE(have_tool(tool)) << tool;
    std::vector<TextItem> texts = {item("Annual \xC3\xA9 report", 72, 760, 24), item("Revenue rose strongly", 72, 700)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) texts.push_back(item("cell" + std::to_string(r) + std::to_string(c), 72 + 200 * c, 660 - 20 * r));
    auto first = page_of(texts);
    TempDir dir;
    ASSERT_EQ(run_command("convert -size 20x10 xc:red " + quoted(dir.file("red.png"))).status, 0);
    const auto red = base::read_file(dir.file("red.png"));
    ASSERT_TRUE(red);
    ImageItem image = picture(72, 300, 272, 400);
    image.data = *red;
    first.images.push_back(image);
    // The second page is positioned: its picture lies over its text.
    auto placed = page_of({item("Placed words", 100, 400)}, 600, 500);
    image.x0 = 90;
    image.y0 = 350;
    image.x1 = 290;
    image.y1 = 450;
    placed.images.push_back(image);
    const std::vector<ExportPage> pages = {first, placed};
    const auto docx = write_docx(pages, "Report & more");
    EXPECT_EQ(docx, write_docx(pages, "Report & more"));
    ASSERT_TRUE(write_bytes(dir.file("doc.docx"), docx));
    EXPECT_EQ(run_command("unzip -tq " + quoted(dir.file("doc.docx"))).status, 0);
    const auto names = run_command("python3 -c \"import zipfile,sys; print(' '.join(zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                                   quoted(dir.file("doc.docx")));
    EXPECT_EQ(names.output, "[Content_Types].xml _rels/.rels docProps/core.xml word/document.xml word/styles.xml "
                            "word/_rels/document.xml.rels word/media/image1.png word/media/image2.png\n");
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "word/document.xml", "word/styles.xml",
                             "word/_rels/document.xml.rels"}) {
        const auto lint = run_command("unzip -p " + quoted(dir.file("doc.docx")) + " '" + escaped(part) + "' | xmllint --noout -");
        EXPECT_EQ(lint.status, 0) << part << lint.output;
    }
    const auto converted = libreoffice(dir, "doc.pdf", "--convert-to pdf doc.docx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    const auto info = run_command("pdfinfo -f 1 -l 2 " + quoted(dir.file("doc.pdf")));
    EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info.output;
    // LibreOffice keeps page sizes in hundredths of a millimetre.
    EXPECT_NE(info.output.find("Page    2 size:  600.0"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find(" x 500.0"), std::string::npos) << info.output;
    // Words, with the line breaks of narrow text boxes read as spaces.
    std::string text;
    for (const char c : run_command("pdftotext " + quoted(dir.file("doc.pdf")) + " -").output)
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;
        else if (!text.empty() && text.back() != ' ') text += ' ';
    for (const char* word : {"Annual \xC3\xA9 report", "Revenue rose strongly", "cell21", "Placed words"})
        EXPECT_NE(text.find(word), std::string::npos) << word << text;
    const auto images = run_command("pdfimages -list " + quoted(dir.file("doc.pdf")));
    EXPECT_NE(images.output.find("   20    10  rgb"), std::string::npos) << images.output;
}

}  // namespace
}  // namespace zantorel::exports

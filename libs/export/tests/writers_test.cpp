// The RTF and HTML writers, byte for byte on small pages, and LibreOffice reading
// what they write.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export_fixture.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::exports {
namespace {

using namespace testing;

std::string text_of(const base::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }



const std::string kRtfHeader = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n";

TEST(RtfWriter, HeaderColoursParagraphsAndBreaks) {
    EXPECT_EQ(kRtfHeader.size(), 44u);
    EXPECT_EQ(text_of(write_rtf({})), kRtfHeader + "}");
    const Colour red{1, 0, 0}, blue{0, 0, 1};
    ExportPage first = page_of({item("Total", 72, 700, 12, red, true), item("body {x} \\ \xC3\xA9", 72, 650, 12, red),
                                item("plain", 72, 600, 12)});
    ExportPage image_only;
    ImageItem picture;
    picture.ext = "png";
    picture.data = {1, 2, 3};
    image_only.images.push_back(picture);
    ExportPage last = page_of({item("blue", 72, 700, 11, blue)});
    EXPECT_EQ(text_of(write_rtf({first, image_only, last})),
              kRtfHeader + "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
                           // The first page's size and its margins (an inch: its text keeps further off).
                           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n"
                           "{\\pard\\fs24\\b\\cf1 Total\\par}\n"
                           "{\\pard\\fs24\\cf1 body \\{x\\} \\\\ \\u233?\\par}\n"
                           "{\\pard\\fs24 plain\\par}\n"
                           "\\page\n\\page\n"
                           "{\\pard\\fs22\\cf2 blue\\par}\n}");
}

TEST(RtfWriter, TableEdgesSpansAndCellColours) {
    // Columns at 72 and 216 over three rows; the title row spans both columns.
    std::vector<TextItem> texts;
    TextItem title = item("Heading across", 72, 740, 12);
    title.x1 = 350;
    texts.push_back(title);
    for (int r = 0; r < 3; ++r) {
        texts.push_back(item("a" + std::to_string(r), 72, 720 - 20 * r));
        TextItem b = item("b" + std::to_string(r), 216, 720 - 20 * r, 12, r == 1 ? Colour{0, 1, 0} : Colour{});
        b.x1 = 356;  // right edge 356 + 4 = 360
        texts.push_back(b);
    }
    const auto rtf = text_of(write_rtf({page_of(texts)}));
    EXPECT_EQ(rtf, kRtfHeader + "{\\colortbl;\\red0\\green255\\blue0;}\n"
                                // The heading's top is 52 points below the page's: so are the margins.
                                "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1040\\margb1040\n"
                                // Cell edges from the table's left edge: 144 and 288 points.
                                "\\trowd\\trgaph108\\cellx5760{\\intbl\\fs24 Heading across}\\cell\\row\n"
                                "\\trowd\\trgaph108\\cellx2880\\cellx5760{\\intbl\\fs24 a0}\\cell{\\intbl\\fs24 b0}\\cell\\row\n"
                                "\\trowd\\trgaph108\\cellx2880\\cellx5760{\\intbl\\fs24 a1}\\cell{\\intbl\\fs24\\cf1 b1}\\cell\\row\n"
                                "\\trowd\\trgaph108\\cellx2880\\cellx5760{\\intbl\\fs24 a2}\\cell{\\intbl\\fs24 b2}\\cell\\row\n}");
}

// The two columns' paragraphs, and under the right column's paragraphs a table of
// two columns (at 300 and 420) and three rows.
std::vector<TextItem> table_in_right_column() {
    auto texts = two_columns();
    for (int r = 0; r < 3; ++r)
        for (const auto& [x, name] : {std::pair{300.0, "a"}, std::pair{420.0, "b"}})
            texts.push_back(line("c" + std::to_string(r) + name, x, 440 - 20.0 * r));
    return texts;
}

// A table turned a quarter on the page, as a sideways table is set: in its own
// frame, columns at 450 and 650 points and four rows; on the page, up its left side.
std::vector<TextItem> turned_table() {
    std::vector<TextItem> texts;
    for (int r = 0; r < 4; ++r)
        for (const auto& [x, name] : {std::pair{450.0, "a"}, std::pair{650.0, "b"}})
            texts.push_back(on_page(line("t" + std::to_string(r) + name, x, -100 - 20.0 * r), 90));
    return texts;
}

// Two columns of a page stand side by side: a section of two columns, each begun by
// a column break, the text across the page after it a section of one; a page break
// between sections is the next one's beginning on a new page.
TEST(RtfWriter, ColumnsAreSectionsOfTheirOwn) {
    auto first = contents_columns({1}, {1});
    first.push_back(line("Across the page", 44, 300, 510));
    const auto rtf = text_of(write_rtf({page_of(first), page_of(contents_columns({1}, {1}))}));
    const std::string column =
        "{\\pard\\fs24 Contents\\par}\n"
        "{\\pard\\fs20 l0 Issue, June 1994 5\\par}\n"
        "{\\pard\\fs20 l0.0 Entry . . . 5\\par}\n"
        "\\column\n"
        "{\\pard\\fs20 r0 Issue, June 1994 5\\par}\n"
        "{\\pard\\fs20 r0.0 Entry . . . 5\\par}\n";
    const auto body = rtf.find("\\sectd");
    ASSERT_NE(body, std::string::npos) << rtf;
    EXPECT_EQ(rtf.substr(body), "\\sectd\\sbknone\\cols2\\colsx360\n" + column +
                                    "\\sect\\sectd\\sbknone\n"
                                    "{\\pard\\fs20 Across the page\\par}\n"
                                    "\\sect\\sectd\\sbkpage\\cols2\\colsx360\n" + column + "}");

    // A table in a column, or read in the frame of turned text: its cell edges
    // measured from its own left edge (from the page's it would stand beyond the
    // column, or the page).
    const auto turned = text_of(write_rtf({page_of(turned_table())}));
    EXPECT_NE(turned.find("\\trowd\\trgaph108\\cellx4000\\cellx4880{\\intbl\\fs20 t0a}\\cell{\\intbl\\fs20 t0b}"),
              std::string::npos)
        << turned;
    const auto in_column = text_of(write_rtf({page_of(table_in_right_column())}));
    EXPECT_NE(in_column.find("\\column\n"), std::string::npos) << in_column;
    EXPECT_NE(in_column.find("\\trowd\\trgaph108\\cellx2400\\cellx4680{\\intbl\\fs20 c0a}\\cell{\\intbl\\fs20 c0b}"),
              std::string::npos)
        << in_column;
}

const std::string kHtmlHead =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>A &amp; &lt;B&gt;</title>\n<style>"
    "body{max-width:46em;margin:2em auto;font-family:sans-serif;line-height:1.45}img{max-width:100%}"
    "hr{border:0;border-top:1px solid #ccc;margin:2em 0}table{border-collapse:collapse;margin:1em 0}"
    "td,th{border:1px solid #999;padding:2px 6px;vertical-align:top}</style>\n</head>\n<body>\n";

TEST(HtmlWriter, HeadBlocksImagesAndRules) {
    EXPECT_EQ(text_of(write_html({}, "A & <B>\x01")), kHtmlHead + "</body>\n</html>\n");
    ExportPage first = page_of({item("Scope", 72, 700, 20, {1, 0, 0}, true), item("body", 72, 650, 12.5 / 1.25),
                                item("strong", 72, 600, 10, {}, false)});
    first.texts[2].bold = true;
    first.texts[2].text = "ends here.";
    first.texts[1].italic = true;
    ImageItem png;
    png.ext = "png";
    png.data = {0x41};
    png.y1 = 10;
    first.images.push_back(png);
    ImageItem jpg = png;
    jpg.ext = "jpg";
    jpg.data = {1, 2, 3};
    ExportPage second, third;
    third.images.push_back(jpg);
    EXPECT_EQ(text_of(write_html({first, second, third}, "A & <B>")),
              kHtmlHead +
                  "<h1 style=\"color:#FF0000\">Scope</h1>\n"
                  "<p><em>body</em></p>\n"
                  "<p><strong>ends here.</strong></p>\n"
                  "<p><img alt=\"\" src=\"data:image/png;base64,QQ==\"></p>\n"
                  "<hr>\n<hr>\n"
                  "<p><img alt=\"\" src=\"data:image/jpeg;base64,AQID\"></p>\n"
                  "</body>\n</html>\n");
}

TEST(HtmlWriter, TableCellsWithSpanAndStyle) {
    std::vector<TextItem> texts;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) texts.push_back(item("c" + std::to_string(r) + std::to_string(c), 72 + 144 * c, 700 - 20 * r));
    texts[0].bold = true;
    texts[1].color = {0, 0, 1};
    TextItem wide = item("wide bold", 72, 720);
    wide.x1 = 300;  // spans the first two column starts
    wide.bold = true;
    texts.insert(texts.begin(), wide);
    const auto html = text_of(write_html({page_of(texts)}, "t"));
    EXPECT_NE(html.find("<table>\n<tr><td colspan=\"2\"><strong>wide bold</strong></td></tr>\n"
                        "<tr><td><strong>c00</strong></td><td style=\"color:#0000FF\">c01</td><td>c02</td></tr>\n"),
              std::string::npos)
        << html;
}

// LibreOffice reads both files and keeps their words.
TEST(Writers, LibreOfficeConvertsTheFilesBackToText) {
    ASSERT_TRUE(have_tool("soffice"));
    ASSERT_TRUE(have_tool("pdftotext"));
    TempDir dir;
    std::vector<TextItem> texts = {item("Annual report", 72, 760, 24), item("Revenue rose strongly.", 72, 720)};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) texts.push_back(item("cell" + std::to_string(r) + std::to_string(c), 72 + 200 * c, 680 - 20 * r));
    texts.push_back(item("Closing words of page one.", 72, 560));
    const std::vector<ExportPage> pages = {page_of(texts), page_of({item("Second page words", 72, 700)})};
    ASSERT_TRUE(write_bytes(dir.file("doc.rtf"), write_rtf(pages)));
    ASSERT_TRUE(write_bytes(dir.file("doc.html"), write_html(pages, "Report")));
    const auto rtf = libreoffice(dir, "doc.pdf", "--convert-to pdf doc.rtf");
    ASSERT_EQ(rtf.status, 0) << rtf.output;
    const auto html = libreoffice(dir, "html/doc.pdf",
                                  "--infilter='HTML (StarWriter)' --convert-to pdf:writer_pdf_Export --outdir html doc.html");
    ASSERT_EQ(html.status, 0) << html.output;
    for (const std::string pdf : {"doc.pdf", "html/doc.pdf"}) {
        const auto text = run_command("pdftotext " + quoted(dir.file(pdf)) + " -");
        ASSERT_EQ(text.status, 0) << pdf << text.output;
        for (const char* word : {"Annual report", "Revenue rose strongly.", "cell21", "Second page words"})
            EXPECT_NE(text.output.find(word), std::string::npos) << pdf << ": " << word;
    }
    // The page break between two pages of paragraphs survives (LibreOffice drops a
    // page break anywhere after a table, so this file has none).
    ASSERT_TRUE(write_bytes(dir.file("plain.rtf"), write_rtf({page_of({item("one", 72, 700)}), page_of({item("two", 72, 700)})})));
    const auto plain = libreoffice(dir, "plain.pdf", "--convert-to pdf plain.rtf");
    ASSERT_EQ(plain.status, 0) << plain.output;
    const auto pages_rtf = run_command("pdfinfo " + quoted(dir.file("plain.pdf")));
    EXPECT_NE(pages_rtf.output.find("Pages:           2"), std::string::npos) << pages_rtf.output;
}

// Two pages of contents in two columns, 34 and 36 lines a column: side by side, two
// pages; one column after the other, four. Then a page with a table in its right column,
// and apart (LibreOffice drops a page break after a table) a page with a turned table.
TEST(Writers, LibreOfficeSetsRtfColumnsSideBySide) {
    ASSERT_TRUE(have_tool("soffice"));
    ASSERT_TRUE(have_tool("pdftotext"));
    TempDir dir;
    const auto contents = page_of(contents_columns({6, 6, 8, 7}, {7, 7, 5, 9}));
    ASSERT_TRUE(write_bytes(dir.file("columns.rtf"), write_rtf({contents, contents, page_of(table_in_right_column())})));
    ASSERT_TRUE(write_bytes(dir.file("turned.rtf"), write_rtf({page_of(turned_table())})));
    const auto converted = libreoffice(dir, "turned.pdf", "--convert-to pdf columns.rtf turned.rtf");
    ASSERT_EQ(converted.status, 0) << converted.output;
    const auto info = run_command("pdfinfo " + quoted(dir.file("columns.pdf")));
    EXPECT_NE(info.output.find("Pages:           3"), std::string::npos) << info.output;
    for (const char* page : {"1", "2"}) {
        const auto text = run_command(std::string("pdftotext -raw -f ") + page + " -l " + page + " " +
                                      quoted(dir.file("columns.pdf")) + " -");
        ASSERT_EQ(text.status, 0) << text.output;
        // The left column's last line, then the right one's first and last.
        const auto left_end = text.output.find("l3.6 "), right = text.output.find("r0 Issue"),
                   right_end = text.output.find("r3.8 ");
        EXPECT_TRUE(left_end != std::string::npos && right != std::string::npos && right_end != std::string::npos &&
                    left_end < right && right < right_end)
            << "page " << page << ":\n" << text.output;
    }
    // The table in the right column and the turned one keep every cell's text.
    const auto third = run_command("pdftotext -raw -f 3 -l 3 " + quoted(dir.file("columns.pdf")) + " -");
    ASSERT_EQ(third.status, 0) << third.output;
    for (const char* cell : {"c0a", "c0b", "c1a", "c1b", "c2a", "c2b", "right 4"})
        EXPECT_NE(third.output.find(cell), std::string::npos) << cell << ":\n" << third.output;
    const auto fourth = run_command("pdftotext -raw " + quoted(dir.file("turned.pdf")) + " -");
    ASSERT_EQ(fourth.status, 0) << fourth.output;
    for (const char* cell : {"t0a", "t0b", "t3a", "t3b"})
        EXPECT_NE(fourth.output.find(cell), std::string::npos) << cell << ":\n" << fourth.output;
}

}  // namespace
}  // namespace zantorel::exports

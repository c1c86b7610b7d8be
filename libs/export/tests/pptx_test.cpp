// The PPTX writer: runs, grids, the slide's title and stacked shapes exactly; the
// package read by unzip, xmllint and LibreOffice Impress.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "export_fixture.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::exports {
namespace {

using namespace testing;




std::string part(const base::ByteVec& pptx, const std::string& name) {
    TempDir dir;
    EXPECT_TRUE(write_bytes(dir.file("p.pptx"), pptx));
    return run_command("unzip -p " + quoted(dir.file("p.pptx")) + " " + name).output;
}


TEST(PptxWriter, RunsAndGridWidths) {
    EXPECT_EQ(pptx_run_xml("a&b", 0, true, true, {0, 0, 1}),
              "<a:r><a:rPr sz=\"100\" b=\"1\" i=\"1\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:rPr>"
              "<a:t>a&amp;b</a:t></a:r>");
    EXPECT_EQ(pptx_run_xml("x", 12.345, false, false, {}), "<a:r><a:rPr sz=\"1235\"></a:rPr><a:t>x</a:t></a:r>");
    // 100 + 300 points into 200 points: halved; a narrow column keeps its 10-point floor.
    EXPECT_EQ(pptx_grid_widths({0, 100, 400}, 200 * 12700), (std::vector<std::int64_t>{635000, 1905000}));
    EXPECT_EQ(pptx_grid_widths({0, 5, 105}, 1000 * 12700), (std::vector<std::int64_t>{254000, 1270000}));
}

TEST(PptxWriter, EmptyListGivesOneDefaultSlide) {
    const auto pptx = write_pptx({}, "t");
    const auto presentation = part(pptx, "ppt/presentation.xml");
    EXPECT_NE(presentation.find("<p:sldSz cx=\"9144000\" cy=\"6858000\"/>"), std::string::npos);
    EXPECT_EQ(count(presentation, "<p:sldId "), 1u);
    EXPECT_EQ(count(part(pptx, "ppt/slides/slide1.xml"), "<p:sp>"), 0u);
}

TEST(PptxWriter, TitleStackedShapesAndPictures) {
    // Two items of the largest size: the later one is the title.
    auto page = page_of({item("first big", 72, 760, 20), item("second big", 72, 600, 20), item("body a", 72, 740),
                         item("body b", 72, 720), item("after picture", 72, 300)});
    page.images.push_back(picture(0, 400, 1000, 500));   // wider than the content area
    page.images.push_back(picture(100, 320, 200, 370));  // narrower: kept and centred
    const auto slide = part(write_pptx({page, page_of({}, 300, 300)}, "t"), "ppt/slides/slide1.xml");
    // Slide 612 x 792 points: margins 485775 and 628650, content width 6800850.
    EXPECT_NE(slide.find("<p:cNvPr id=\"2\" name=\"Title 2\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>"
                         "<a:off x=\"485775\" y=\"628650\"/><a:ext cx=\"6800850\" cy=\"457200\"/>"),
              std::string::npos)
        << slide;
    EXPECT_NE(slide.find("<a:t>second big</a:t>"), slide.rfind("<a:t>second big</a:t>") + 1);
    EXPECT_LT(slide.find("Title 2"), slide.find("second big"));
    // "first big", "body a" and "body b" share the first text box: a line each of
    // 1.4 times their size, 20 x 1.4 + 2 x 12 x 1.4 points, and 7.2 for the insets.
    EXPECT_NE(slide.find("name=\"TextBox 3\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"485775\" "
                         "y=\"1314450\"/><a:ext cx=\"6800850\" cy=\"873760\"/>"),
              std::string::npos)
        << slide;
    // The wide picture fills the content width; the narrow one is centred at its size.
    EXPECT_NE(slide.find("name=\"Picture 4\"") , std::string::npos);
    EXPECT_NE(slide.find("<a:blip r:embed=\"rIdImg1\"/>"), std::string::npos);
    EXPECT_NE(slide.find("<a:ext cx=\"6800850\" cy=\"680085\"/>"), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:off x=\"3251200\" y=\""), std::string::npos) << slide;
    EXPECT_NE(slide.find("<a:ext cx=\"1270000\" cy=\"635000\"/>"), std::string::npos);
    EXPECT_NE(slide.find("name=\"TextBox 6\""), std::string::npos);
    EXPECT_EQ(count(slide, "<p:sp>"), 3u);
}

TEST(PptxWriter, MergedCellsPaddingAndTallTables) {
    std::vector<TextItem> texts;
    auto wide = item("across three", 72, 760);
    wide.x1 = 400;
    texts.push_back(wide);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) texts.push_back(item("c" + std::to_string(r) + std::to_string(c), 72 + 100 * c, 740 - 20 * r));
    texts.push_back(item("Big heading", 72, 790, 30));
    const auto slide = part(write_pptx({page_of(texts)}, "t"), "ppt/slides/slide1.xml");
    EXPECT_EQ(count(slide, "<a:tc gridSpan=\"3\">"), 1u);
    EXPECT_EQ(count(slide, "<a:tc hMerge=\"1\">"), 2u);
    EXPECT_EQ(count(slide, "<a:lnB w=\"12700\" cmpd=\"s\">"), 12u);
    EXPECT_NE(slide.find("<a:ext cx=\"4216400\" cy=\"1219200\"/>"), std::string::npos) << slide;

    std::vector<TextItem> many;
    for (int r = 0; r < 4000; ++r)
        for (int c = 0; c < 2; ++c) many.push_back(item("x", 72 + 200 * c, 790 - 0.2 * r, 0.15));
    // The frame is as tall as its rows, shrunk as far as they go towards the slide
    // and never past the largest extent.
    const auto tall = part(write_pptx({page_of(many)}, "t"), "ppt/slides/slide1.xml");
    std::int64_t rows = 0;
    for (std::size_t at = tall.find("<a:tr h=\""); at != std::string::npos; at = tall.find("<a:tr h=\"", at + 1))
        rows += std::stoll(tall.substr(at + 9));
    const auto frame = tall.find("\"/></p:xfrm>");
    ASSERT_NE(frame, std::string::npos);
    const std::int64_t height = std::stoll(tall.substr(tall.rfind("cy=\"", frame) + 4));
    EXPECT_EQ(height, std::min<std::int64_t>(rows, 1'000'000'000));
    EXPECT_LE(height, 1'000'000'000);
}

// The EMU values of an attribute, in the order the slide holds them.
std::vector<std::int64_t> values_of(const std::string& slide, const std::string& attribute) {
    std::vector<std::int64_t> values;
    const std::string key = " " + attribute + "=\"";
    for (std::size_t at = slide.find(key); at != std::string::npos; at = slide.find(key, at + 1))
        values.push_back(std::stoll(slide.substr(at + key.size())));
    return values;
}

TEST(PptxWriter, AFullPageShrinksOntoItsSlideAndBodyTextHasNoTitle) {
    // Forty paragraphs of three lines: at their own size they would run far past
    // the slide's foot.
    std::vector<TextItem> texts = {item("Heading", 72, 770, 16)};
    for (int i = 0; i < 40; ++i) {
        auto t = item(std::string(200, 'a' + i % 26), 72, 750 - 17.0 * i, 10);
        t.x1 = 540;
        texts.push_back(t);
    }
    const auto slide = part(write_pptx({page_of(texts)}, "t"), "ppt/slides/slide1.xml");
    const auto ys = values_of(slide, "y"), heights = values_of(slide, "cy");
    ASSERT_EQ(ys.size(), 4u);  // the group's offset and child offset, the title, one text box
    EXPECT_LE(ys.back() + heights.back(), 10058400 - 628650);  // within the bottom margin
    for (const auto sz : values_of(slide, "sz")) EXPECT_LT(sz, 1000);
    EXPECT_NE(slide.find("<a:normAutofit/>"), std::string::npos);
    EXPECT_EQ(slide.find("<a:spAutoFit/>"), std::string::npos);
    EXPECT_NE(slide.find("name=\"Title 2\""), std::string::npos);

    // Body text alone: no title, the first paragraph first.
    const auto plain = part(write_pptx({page_of({item("first words", 72, 700), item("last words", 72, 300)})}, "t"),
                            "ppt/slides/slide1.xml");
    EXPECT_EQ(plain.find("name=\"Title"), std::string::npos);
    EXPECT_LT(plain.find("first words"), plain.find("last words"));
}

TEST(PptxWriter, ARunningHeadStaysAboveTheTitle) {
    // memman p. 100: the chapter's name in small capitals over a title page's picture,
    // whose title is the page's largest text.
    std::vector<TextItem> page = {item("4. TITLES", 127, 713, 8), item("Some Conundrums", 257, 590, 24.8, {}, true),
                                  item("Puzzles for the Mind", 257, 511, 12), item("THE AUTHOR", 257, 451, 12),
                                  item("The Publisher", 257, 216, 10),
                                  item("Figure 4.5: Layout of a title page for a book about books", 201, 156, 10),
                                  item("62", 127, 101, 10)};
    const auto slide = part(write_pptx({page_of(page)}, "t"), "ppt/slides/slide1.xml");
    const auto head = slide.find("<a:t>4. TITLES</a:t>"), title = slide.find("<a:t>Some Conundrums</a:t>");
    ASSERT_NE(head, std::string::npos);
    ASSERT_NE(title, std::string::npos);
    EXPECT_LT(head, title);
    EXPECT_LT(title, slide.find("<a:t>Puzzles for the Mind</a:t>"));
    // The head's box, then the title, each a shape of its own number.
    EXPECT_LT(slide.find("name=\"TextBox 2\""), slide.find("name=\"Title 3\""));
    EXPECT_EQ(count(slide, "<p:cNvPr id=\"3\""), 1u);
    // Text of the body's size before the title is no running head: the title goes first.
    page[0].size = 10;
    const auto body_first = part(write_pptx({page_of(page)}, "t"), "ppt/slides/slide1.xml");
    EXPECT_LT(body_first.find("name=\"Title 2\""), body_first.find("<a:t>4. TITLES</a:t>"));
}

TEST(PptxWriter, PackageReadsBackAndImpressKeepsSlidesAndWords) {
    for (const char* tool : {"unzip", "xmllint", "soffice", "pdfinfo", "pdftotext", "python3"}) ASSERT_TRUE(have_tool(tool)) << tool;
    std::vector<TextItem> texts = {item("Quarterly review", 72, 760, 28), item("Sales grew in every region", 72, 700)};
    // A table with an empty cell (row 1 has nothing in the third column).
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (r != 1 || c != 2) texts.push_back(item("cell" + std::to_string(r) + std::to_string(c), 72 + 150 * c, 660 - 20 * r));
    TempDir dir;
    ASSERT_EQ(run_command("convert -size 30x20 xc:blue " + quoted(dir.file("blue.png"))).status, 0);
    auto first = page_of(texts);
    ImageItem image = picture(72, 200, 272, 300);
    image.ext = "png";
    image.data = *base::read_file(dir.file("blue.png"));
    first.images.push_back(image);
    const std::vector<ExportPage> pages = {first, page_of({item("Next steps", 72, 700, 20)}, 300, 300)};
    const auto pptx = write_pptx(pages, "Review <Q3>");
    EXPECT_EQ(pptx, write_pptx(pages, "Review <Q3>"));
    ASSERT_TRUE(write_bytes(dir.file("deck.pptx"), pptx));
    EXPECT_EQ(run_command("unzip -tq " + quoted(dir.file("deck.pptx"))).status, 0);
    const auto names = run_command("python3 -c \"import zipfile,sys; print(' '.join(zipfile.ZipFile(sys.argv[1]).namelist()))\" " +
                                   quoted(dir.file("deck.pptx")));
    EXPECT_EQ(names.output,
              "[Content_Types].xml _rels/.rels docProps/core.xml ppt/presentation.xml ppt/_rels/presentation.xml.rels "
              "ppt/slideMasters/slideMaster1.xml ppt/slideMasters/_rels/slideMaster1.xml.rels "
              "ppt/slideLayouts/slideLayout1.xml ppt/slideLayouts/_rels/slideLayout1.xml.rels ppt/theme/theme1.xml "
              "ppt/slides/slide1.xml ppt/slides/_rels/slide1.xml.rels ppt/slides/slide2.xml ppt/slides/_rels/slide2.xml.rels "
              "ppt/media/image1.png\n");
    const auto lint = run_command("cd " + quoted(dir.path()) + " && mkdir x && cd x && unzip -q ../deck.pptx && "
                                  "find . -name '*.xml' -o -name '*.rels' | xargs xmllint --noout");
    EXPECT_EQ(lint.status, 0) << lint.output;
    const auto converted = libreoffice(dir, "deck.pdf", "--convert-to pdf deck.pptx");
    ASSERT_EQ(converted.status, 0) << converted.output;
    const auto info = run_command("pdfinfo -f 1 -l 2 " + quoted(dir.file("deck.pdf")));
    EXPECT_NE(info.output.find("Pages:           2"), std::string::npos) << info.output;
    // Every slide has the first page's size.
    EXPECT_NE(info.output.find("Page    2 size:  612 x 792 pts"), std::string::npos) << info.output;
    std::string text;
    for (const char c : run_command("pdftotext " + quoted(dir.file("deck.pdf")) + " -").output)
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;
        else if (!text.empty() && text.back() != ' ') text += ' ';
    for (const char* word : {"Quarterly review", "Sales grew in every region", "cell21", "Next steps"})
        EXPECT_NE(text.find(word), std::string::npos) << word << text;
    const auto images = run_command("pdfimages -list " + quoted(dir.file("deck.pdf")));
    EXPECT_NE(images.output.find("   30    20  rgb"), std::string::npos) << images.output;

    // Impress draws the table's rows as tall as they are written, the row with the
    // empty cell too (an empty run would take its own default size instead).
    const auto slide = part(pptx, "ppt/slides/slide1.xml");
    EXPECT_EQ(slide.find("<a:t></a:t>"), std::string::npos);
    const auto rows = values_of(slide, "h");
    ASSERT_EQ(rows.size(), 3u);
    const auto boxes = run_command("pdftotext -f 1 -l 1 -bbox " + quoted(dir.file("deck.pdf")) + " -").output;
    const auto top_of = [&](const std::string& word) {
        const auto at = boxes.find(">" + word + "<");
        EXPECT_NE(at, std::string::npos) << word;
        if (at == std::string::npos) return 0.0;
        const auto y = boxes.rfind("yMin=\"", at);
        return std::stod(boxes.substr(y + 6));
    };
    EXPECT_NEAR(top_of("cell10") - top_of("cell00"), static_cast<double>(rows[0]) / 12700, 1.0);
    EXPECT_NEAR(top_of("cell20") - top_of("cell10"), static_cast<double>(rows[1]) / 12700, 1.0);
}

}  // namespace
}  // namespace zantorel::exports

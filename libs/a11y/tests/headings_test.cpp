// Headings for bookmarks: levels, pages and titles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/headings.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::a11y {
namespace {

using testing::El;

// The page's font F1 is a simple font with standard encoding (object 30).
const std::string kFontPage = "/Resources << /Font << /F1 30 0 R >> /Properties << /Named << /MCID 7 >> >> >>";

cos::Document headings_document(const std::vector<El>& top, std::string content = {}, std::string root_extra = {}) {
    const auto t = testing::tagged(top, root_extra, {}, std::move(content), kFontPage);
    cos::Document doc = t.doc;
    doc.set_object(30, 0, testing::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    return doc;
}

std::vector<HeadingEntry> headings_of(const std::vector<El>& top, std::string content = {}, std::string root_extra = {}) {
    return collect_headings(headings_document(top, std::move(content), std::move(root_extra)));
}

std::vector<std::string> titles(const std::vector<HeadingEntry>& headings) {
    std::vector<std::string> out;
    for (const HeadingEntry& h : headings) out.push_back(h.title);
    return out;
}

TEST(Headings, LevelsFromTypesAndSections) {
    const auto headings = headings_of(
        {{"H", "/Pg 3 0 R /T (top)", {}, {}},
         {"Part", "/Pg 3 0 R", {{"Sect", "", {{"H", "/T (two)", {}, {}}}, {}}}, {}},
         {"Art", "/Pg 3 0 R", {{"H", "/T (one)", {}, {}}}, {}},
         {"Heading1", "/Pg 3 0 R /T (mapped)", {}, {}},
         {"H2", "/Pg 3 0 R /T (outer)", {{"H3", "/T (inner)", {}, {}}}, {}}},
        {}, "/RoleMap << /Heading1 /H1 >>");
    ASSERT_EQ(titles(headings), (std::vector<std::string>{"top", "two", "one", "mapped", "outer"}));
    EXPECT_EQ(headings[0].level, 1);
    EXPECT_EQ(headings[1].level, 2);
    EXPECT_EQ(headings[2].level, 1);
    EXPECT_EQ(headings[3].level, 1);
    EXPECT_EQ(headings[4].level, 2);
    EXPECT_EQ(headings[4].page_index, 0u);
    EXPECT_TRUE(headings[4].id);
}

TEST(Headings, TitlesFromActualTextContentAltAndT) {
    const std::string content =
        "/H1 << /MCID 0 >> BDC BT /F1 12 Tf (Chapter) Tj 0 -14 Td (One) Tj ET EMC "
        "/H1 << /MCID 1 >> BDC BT /F1 12 Tf [(Chapter) -250 (One)] TJ ET EMC "
        "/H1 << /MCID 2 >> BDC BT /F1 12 Tf [(Chapter) -150 (One)] TJ ET EMC "
        "/H1 /Named BDC BT /F1 12 Tf (Named) Tj ET EMC "
        "/H1 << /MCID 3 >> BDC /Span << /MCID 4 >> BDC BT /F1 12 Tf (Inner) Tj ET EMC EMC "
        "/H1 << /MCID 5 >> BDC BT /F1 12 Tf (Other) Tj ET EMC";
    const auto headings = headings_of(
        {{"H1", "/Pg 3 0 R", {}, {"0"}},
         {"H1", "/Pg 3 0 R", {}, {"1"}},
         {"H1", "/Pg 3 0 R", {}, {"2"}},
         {"H1", "/Pg 3 0 R", {}, {"<< /Type /MCR /MCID 7 >>"}},
         {"H2", "/Pg 3 0 R", {{"Span", "", {}, {"4"}}}, {}},
         {"H1", "/Pg 3 0 R /ActualText (  Intro  )", {}, {"5"}},
         {"H1", "/Pg 3 0 R /Alt (From alt) /T (title)", {}, {"9"}},
         {"H1", "/Pg 3 0 R /T (  A \t title \n here )", {}, {}},
         {"H1", "/Pg 3 0 R", {}, {}}},
        content);
    EXPECT_EQ(titles(headings), (std::vector<std::string>{"Chapter One", "Chapter One", "ChapterOne", "Named", "Inner",
                                                          "Intro", "From alt", "A title here"}));
}

// An accent drawn as a glyph of its own over a letter, as TeX's older fonts set accents,
// reads in a heading as the accented letter, whichever of the two comes first; one drawn
// beside a letter stays apart. pdftotext reads the page so too (a letter and a combining
// mark where it sees an accent over a letter).
TEST(Headings, AccentsSetOverTheirLettersReadAsAccentedLetters) {
    // WinAnsi code 250 is the spacing diaeresis, 264 the acute (333 units wide; u and e 556).
    const std::string content =
        "/H1 << /MCID 0 >> BDC BT /F1 12 Tf 10 150 Td [(M\\250) 444 (unchen)] TJ ET EMC "
        "/H1 << /MCID 1 >> BDC BT /F1 12 Tf 10 120 Td "
        "[(Gr) (u) 445 (\\250) -111 (n) -300 (caf) (e) 389 (\\264) -56] TJ ET EMC "
        "/H1 << /MCID 2 >> BDC BT /F1 12 Tf 10 90 Td (M\\250unchen) Tj ET EMC";
    const std::vector<El> top{
        {"H1", "/Pg 3 0 R", {}, {"0"}}, {"H1", "/Pg 3 0 R", {}, {"1"}}, {"H1", "/Pg 3 0 R", {}, {"2"}}};
    const cos::Document doc = headings_document(top, content);
    EXPECT_EQ(titles(collect_headings(doc)),
              (std::vector<std::string>{"M\u00FCnchen", "Gr\u00FCn caf\u00E9", "M\u00A8unchen"}));

    ASSERT_TRUE(zantorel::testing::have_tool("pdftotext")) << "pdftotext is needed (scripts/install-deps)";
    const auto written = cos::write_full(doc, cos::SaveOptions{});
    ASSERT_TRUE(written);
    const auto path = std::filesystem::temp_directory_path() / ("zt_headings_" + std::to_string(::getpid()) + ".pdf");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(written->data()),
                                                static_cast<std::streamsize>(written->size()));
    using zantorel::testing::StandardError;
    const std::string read_text =
        zantorel::testing::run_tool("pdftotext " + path.string() + " -", StandardError::Apart).output;
    std::istringstream read(read_text);
    std::filesystem::remove(path);
    std::vector<std::string> words;
    for (std::string w; read >> w;) words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{"Mu\u0308nchen", "Gru\u0308n", "cafe\u0301", "M\u00A8unchen"}));
}

TEST(Headings, PagesVisitsAndLimits) {
    // No Pg anywhere and marked content as integers: no page, no heading. An MCR with
    // its own Pg gives the page. A heading element listed twice is emitted once.
    const auto t = testing::tagged({{"H1", "/T (no page)", {}, {"0"}},
                                    {"H1", "/T (mcr page)", {}, {"<< /Type /MCR /MCID 1 /Pg 3 0 R >>"}},
                                    {"Sect", "/Pg 3 0 R", {{"H1", "/T (twice)", {}, {}}}, {}}});
    cos::Document doc = t.doc;
    doc.edit_in_place(t.ids[2], [&](cos::Dictionary& d) {
        d.set("K", cos::Object::array({cos::Object::reference(t.ids[3]), cos::Object::reference(t.ids[3])}));
    }).value();
    EXPECT_EQ(titles(collect_headings(doc)), (std::vector<std::string>{"mcr page", "twice"}));

    // Titles are cut at 256 characters, not bytes.
    std::string long_title;
    for (int i = 0; i < 300; ++i) long_title += "\u00e9";
    const auto cut = headings_of({{"H1", "/Pg 3 0 R /T <" + [&] {
                                      std::string hex = "FEFF";
                                      for (int i = 0; i < 300; ++i) hex += "00E9";
                                      return hex;
                                  }() + ">", {}, {}}});
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].title, long_title.substr(0, 512));

    // At most 10,000 headings.
    std::vector<El> many(10'050, El{"H1", "/Pg 3 0 R /T (h)", {}, {}});
    EXPECT_EQ(headings_of(many).size(), 10'000u);
    EXPECT_TRUE(collect_headings(testing::pages_document({""})).empty());
}

}  // namespace
}  // namespace zantorel::a11y

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "create_fixture.hpp"
#include "zantorel/create/assembly.hpp"
#include "zantorel/create/text.hpp"

namespace zantorel::create {
namespace {

using namespace testing;

std::string decode(const std::string& bytes) { return decode_text_bytes(base::as_bytes(std::string_view(bytes))); }

TEST(DecodeTextTest, MarksUtf8AndTheTwoCodePages) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("\xFF\xFE\x41\x00", 4), "A"},
        {std::string("\xFE\xFF\x00\x41", 4), "A"},
        {"\xEF\xBB\xBFh\xC3\xA9", "h\xC3\xA9"},
        {"\xE9", "\xC3\xA9"},                     // windows-1252
        {"\xF0\xFD", "\xC4\x9F\xC4\xB1"},         // windows-1254: ğ ı
        {"\xF0\xE1", "\xC3\xB0\xC3\xA1"},         // windows-1252, since E1 is present
        {"\x80", "\xE2\x82\xAC"},                 // the euro sign
        {std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD"},  // a lone surrogate
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(decode(bytes), text);
}

// The page tree of a document: the page dictionaries in order.
std::vector<cos::Dictionary> pages_of(const cos::Document& document) {
    const cos::ObjectRef catalog = document.get_object(document.catalog_id()->number);
    const cos::ObjectRef root = document.get_object(catalog->as_dictionary()->get_reference("Pages")->number);
    std::vector<cos::Dictionary> pages;
    for (std::int64_t i = 0; i < *root->as_dictionary()->get_integer("Count"); ++i) {
        const cos::ObjectId id = (*root->as_dictionary()->get_array("Kids"))[static_cast<std::size_t>(i)].as_reference().value();
        pages.push_back(*document.get_object(id.number)->as_dictionary());
    }
    return pages;
}

std::string content_of(const cos::Document& document, const cos::Dictionary& page) {
    const cos::ObjectRef contents = document.get_object(page.get_reference("Contents")->number);
    const auto data = contents->as_stream()->decoded_data();
    return std::string(data->begin(), data->end());
}

TEST(TextToPdfTest, PagesBreakAtFormFeedsAndAfter47Lines) {
    struct Case {
        std::string text;
        std::size_t pages;
    };
    std::string lines48;
    for (int i = 1; i <= 48; ++i) lines48 += "line " + std::to_string(i) + "\n";
    lines48.pop_back();
    const std::vector<Case> cases = {{"", 1}, {"a\fb", 2}, {"a\f\fb", 3}, {"a\f", 2}, {lines48, 2}};
    for (const Case& c : cases) {
        const auto document = text_to_pdf("t", c.text, 612, 792, 11);
        ASSERT_TRUE(document) << document.error().message();
        EXPECT_EQ(pages_of(*document).size(), c.pages) << c.text;
    }
    const auto document = text_to_pdf("t", "a\tb (x)\r\nlast", 612, 792, 11);
    ASSERT_TRUE(document);
    EXPECT_EQ(content_of(*document, pages_of(*document)[0]),
              "BT /F1 11 Tf 13.750 TL 72 709.000 Td\n(a    b \\(x\\)) Tj T*\n(last) Tj T*\nET\n");
    const auto big = text_to_pdf("t", "x", 612, 792, 100);
    ASSERT_TRUE(big);
    EXPECT_TRUE(content_of(*big, pages_of(*big)[0]).starts_with("BT /F1 72 Tf 90.000 TL 72 648.000 Td\n"));
    const auto tiny = text_to_pdf("t", "a\nb", 150, 100, -3);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(pages_of(*tiny).size(), 2u);  // no line fits: one a page
}

TEST(TextToPdfTest, CharactersHelveticaCantDrawAreRefusedOrWrittenAsCodes) {
    EXPECT_TRUE(text_to_pdf("t", "price \xE2\x82\xAC" "5", 612, 792, 11));
    for (const std::string& text : {std::string("ok\nok\n\xE4\xB8\xAD"), std::string("a\nb\n\xD7\xA9"), std::string("1\n2\n\xD8\xB9")}) {
        const auto refused = text_to_pdf("t", text, 612, 792, 11);
        ASSERT_FALSE(refused);
        EXPECT_FALSE(refused.error().file);
        EXPECT_NE(refused.error().message().find("the text (line 3)"), std::string::npos) << refused.error().message();
    }
    const auto report = text_report_to_pdf("r", "\xCE\xA9", 612, 792, 11);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->replaced, 1u);
    EXPECT_EQ(content_of(report->document, pages_of(report->document)[0]),
              "BT /F1 11 Tf 13.750 TL 72 709.000 Td\n(Characters Helvetica can't draw are written as [U+XXXX] code "
              "points.) Tj T*\n() Tj T*\n([U+03A9]) Tj T*\nET\n");
}

TEST(AssemblyTest, PagesInfoAndErrors) {
    cos::Document document = cos::Document::create();
    const auto first = add_page(document, 612, 792, {}, std::nullopt);
    const auto second = add_page(document, 612, 792, {}, base::as_bytes(std::string_view("q Q")));
    ASSERT_TRUE(first && second);
    const std::vector<cos::Dictionary> pages = pages_of(document);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(pages[0].contains_key("Contents"));
    EXPECT_TRUE(pages[0].contains_key("Resources"));
    EXPECT_EQ(content_of(document, pages[1]), "q Q");
    const cos::Array& box = *pages[0].get_array("MediaBox");
    EXPECT_EQ(box[0].kind(), cos::ObjectKind::Integer);
    EXPECT_EQ(box[2].kind(), cos::ObjectKind::Real);
    set_document_info(document, "caf\xC3\xA9");
    const cos::ObjectRef info = document.get_object(document.trailer().get_reference("Info")->number);
    const cos::Object* title = info->as_dictionary()->get("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->as_string()->bytes.starts_with("\xFE\xFF"));

    EXPECT_EQ(CreateError::of_file("a.png", "image too large").message(), "a.png: image too large");
    EXPECT_EQ(CreateError::plain("no images").message(), "no images");
    EXPECT_EQ(title_of_file_name("scan.2024.png"), "scan.2024");
    EXPECT_EQ(title_of_file_name(".png"), "");
    EXPECT_EQ(title_of_file_name("notes"), "notes");
}

// pdftotext reads back the words and page breaks; pdffonts names Helvetica WinAnsi.
TEST(TextToPdfTest, OutsideReadersSeeTheText) {
    if (!have_tool("pdftotext") || !have_tool("pdffonts") || !have_tool("qpdf")) GTEST_SKIP();
    TempDir dir;
    std::string text = "caf\xC3\xA9 na\xC3\xAFve\ttab\n" + std::string(5000, 'w') + "\n";
    for (int i = 0; i < 100; ++i) text += "row " + std::to_string(i) + "\n";
    text += "\fend";
    const auto document = text_to_pdf("t", text, 612, 792, 11);
    ASSERT_TRUE(document);
    const std::string pdf = dir.file("t.pdf");
    ASSERT_TRUE(write_pdf(*document, pdf));
    EXPECT_EQ(run_command("qpdf --check " + quoted(pdf)).status, 0);
    const auto fonts = run_command("pdffonts " + quoted(pdf));
    EXPECT_NE(fonts.output.find("Helvetica"), std::string::npos);
    EXPECT_NE(fonts.output.find("WinAnsi"), std::string::npos);
    const auto read = run_command("pdftotext -enc UTF-8 " + quoted(pdf) + " -");
    ASSERT_EQ(read.status, 0);
    EXPECT_NE(read.output.find("caf\xC3\xA9 na\xC3\xAFve"), std::string::npos);
    EXPECT_NE(read.output.find("row 99"), std::string::npos);
    EXPECT_NE(read.output.find("end"), std::string::npos);
    std::size_t words = 0, breaks = 0;
    for (char c : read.output) breaks += c == '\f';
    for (std::size_t at = 0; (at = read.output.find("row ", at)) != std::string::npos; ++at) ++words;
    EXPECT_EQ(words, 100u);
    const auto info = run_command("pdfinfo " + quoted(pdf));
    const std::size_t pages_at = info.output.find("Pages:");
    ASSERT_NE(pages_at, std::string::npos);
    const int page_count = std::stoi(info.output.substr(pages_at + 6));
    EXPECT_EQ(breaks, static_cast<std::size_t>(page_count));
}

}  // namespace
}  // namespace zantorel::create

// Auto-tagging: refusals in their order, the objects written and their numbering.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/autotag.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/content/content.hpp"

namespace zantorel::a11y {
namespace {

using testing::text_of;

std::string refusal(cos::Document doc) {
    const cos::Document before = doc;
    auto outcome = autotag_document(doc);
    EXPECT_FALSE(outcome.has_value());
    EXPECT_TRUE(testing::same_objects(doc, before));
    return outcome ? std::string() : outcome.error().message();
}

TEST(Autotag, RefusalsNameTheFirstObstacle) {
    const std::string text = "BT /F1 12 Tf (Hi) Tj ET";
    const struct {
        std::string_view name;
        cos::Document doc;
        std::string message;
    } cases[] = {
        {"structure tree even null", testing::pages_document({text}, "/StructTreeRoot null"),
         "the document already has a structure tree; review its existing tags instead"},
        {"form even empty", testing::pages_document({text}, "/AcroForm << >>"),
         "page 1: form fields need their own tags; this text-only action cannot tag them"},
        {"only font and position", testing::pages_document({"BT /F1 12 Tf 10 10 Td ET"}),
         "the document has no text objects to tag"},
        {"structure parent key", testing::pages_document({text}, "", {"/StructParents 0"}),
         "page 1: page already has a structure parent key"},
        {"an annotation", testing::pages_document({text}, "", {"/Annots [9 0 R]"}),
         "page 1: annotations need separate structure tags"},
        {"a rectangle on page 2", testing::pages_document({text, "0 0 1 1 re f"}),
         "page 2: unsupported or painted operator re"},
        {"cm inside text", testing::pages_document({"BT 1 0 0 1 0 0 cm ET"}), "page 1: unsupported or painted operator cm"},
        {"q inside text", testing::pages_document({"BT q ET"}), "page 1: unsupported or painted operator q"},
        {"an XObject", testing::pages_document({"/Im Do"}), "page 1: unsupported or painted operator Do"},
        {"marked content", testing::pages_document({"/P << /MCID 0 >> BDC " + text + " EMC"}),
         "page 1: unsupported or painted operator BDC"},
        {"text shown outside", testing::pages_document({"(x) Tj"}), "page 1: unsupported or painted operator Tj"},
        {"BT inside BT", testing::pages_document({"BT BT ET ET"}), "page 1: unsupported or painted operator BT"},
        {"unterminated", testing::pages_document({"BT (x) Tj"}), "page 1: unterminated BT text object"},
        {"unmatched ET", testing::pages_document({"ET"}), "page 1: unmatched ET operator"},
        {"malformed", testing::pages_document({"BT (x) Tj ET ]"}), "page 1: content has malformed or too many operators"},
        {"no pages", testing::pages_document({}), "the document has no text objects to tag"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.doc), c.message) << c.name;

    // Contents that are no stream, an array with a non-stream, undecodable content.
    const auto page = [](std::string contents, std::vector<testing::Obj> more) {
        std::vector<testing::Obj> objects{{"<< /Type /Catalog /Pages 2 0 R >>"},
                                          {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                          {"<< /Type /Page /Parent 2 0 R /Contents " + contents + " >>"}};
        for (auto& o : more) objects.push_back(std::move(o));
        return testing::document_of(objects);
    };
    EXPECT_EQ(refusal(page("4 0 R", {{"12"}})), "page 1: contents are not a stream or array of streams");
    EXPECT_EQ(refusal(page("[4 0 R 5 0 R]", {testing::stream("<< >>", "BT (x) Tj ET"), {"(x)"}})),
              "page 1: contents include a non-stream object");
    EXPECT_EQ(refusal(page("4 0 R", {testing::stream("<< /Filter /FlateDecode >>", "garbage")})).rfind(
                  "page 1: content cannot be decoded strictly: FlateDecode: corrupt data: ", 0),
              0u);
    EXPECT_EQ(refusal(page("4 0 R", {testing::stream("<< /Filter /Nonsense >>", "x")})),
              "page 1: content cannot be decoded strictly: unsupported filter: Nonsense");
    cos::Document no_catalog = testing::pages_document({text});
    no_catalog.trailer_mut().remove("Root");
    EXPECT_EQ(refusal(no_catalog), "the PDF has no document catalog");
}

TEST(Autotag, Limits) {
    // 1000 pages are accepted, 1001 refused before any page is read.
    const std::vector<std::string> thousand(1000, "BT (x) Tj ET");
    cos::Document doc = testing::pages_document(thousand);
    ASSERT_TRUE(autotag_document(doc).has_value());
    std::vector<std::string> more = thousand;
    more.push_back("0 0 1 1 re f");
    EXPECT_EQ(refusal(testing::pages_document(more)),
              "the document has too many pages to auto-tag in one edit (maximum 1000)");

    // 4096 text objects are tagged with MCIDs 0 to 4095; 4097 are refused.
    std::string many;
    for (int i = 0; i < 4096; ++i) many += "BT (x) Tj ET\n";
    cos::Document full = testing::pages_document({many});
    const auto outcome = autotag_document(full);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->paragraphs, 4096u);
    EXPECT_EQ(refusal(testing::pages_document({many + "BT (x) Tj ET"})), "page 1: too many text objects (maximum 4096)");

    // Decoded content up to 16 MiB counting a newline after each stream.
    const auto two_streams = [](std::size_t first, std::size_t second) {
        std::string a = "BT (x) Tj ET" + std::string(first - 12, ' ');
        return testing::document_of({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                     {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                     {"<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>"},
                                     testing::stream("<< >>", a),
                                     testing::flate("<< >>", std::string(second, ' '))});
    };
    const std::size_t half = 8 * 1024 * 1024;
    cos::Document at_limit = two_streams(half, 16'777'214 - half);
    EXPECT_TRUE(autotag_document(at_limit).has_value());
    EXPECT_EQ(refusal(two_streams(half, 16'777'215 - half)).rfind("page 1: content cannot be decoded strictly: decoded output exceeds the limit of ", 0), 0u);
    EXPECT_EQ(refusal(two_streams(16'777'215, 1)), "page 1: decoded content exceeds 16 MiB");

    // More than 100,000 operations.
    std::string ops;
    for (int i = 0; i < 50'001; ++i) ops += "q Q ";
    EXPECT_EQ(refusal(testing::pages_document({"BT (x) Tj ET " + ops})),
              "page 1: content has malformed or too many operators");
}

TEST(Autotag, WritesTheStructureInItsNumbering) {
    // Pages 1 and 3 with text, page 2 with none; a MarkInfo with another entry.
    cos::Document doc = testing::pages_document(
        {"q BT /F1 12 Tf 1 0 0 rg (One) Tj ET Q BT (Two) ' ET", "BT /F1 1 Tf ET", "BT [(Three)] TJ ET"},
        "/MarkInfo << /Suspects false /Marked false >>", {"/Annots []", "", ""});
    const std::uint64_t first = doc.next_object_number();
    ASSERT_EQ(first, 9u);
    const auto outcome = autotag_document(doc);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, (AutotagOutcome{2, 3}));
    // 9 root, 10 Document, 11 12 page 1's P elements, 13 its content, 14 page 3's P,
    // 15 its content, 16 the parent tree. The content keeps its bytes around the marks.
    EXPECT_EQ(text_of(doc, 9), "<</Type /StructTreeRoot/K 10 0 R/ParentTree 16 0 R/ParentTreeNextKey 2>>");
    EXPECT_EQ(text_of(doc, 10), "<</Type /StructElem/S /Document/P 9 0 R/K [11 0 R 12 0 R 14 0 R]>>");
    EXPECT_EQ(text_of(doc, 11), "<</Type /StructElem/S /P/P 10 0 R/Pg 3 0 R/K 0>>");
    EXPECT_EQ(text_of(doc, 12), "<</Type /StructElem/S /P/P 10 0 R/Pg 3 0 R/K 1>>");
    EXPECT_EQ(text_of(doc, 14), "<</Type /StructElem/S /P/P 10 0 R/Pg 5 0 R/K 0>>");
    EXPECT_EQ(text_of(doc, 16), "<</Nums [0 [11 0 R 12 0 R] 1 [14 0 R]]>>");
    EXPECT_EQ(testing::decoded(doc, 13),
              "q /P <</MCID 0>> BDC\nBT /F1 12 Tf 1 0 0 rg (One) Tj ET\nEMC Q /P <</MCID 1>> BDC\nBT (Two) ' ET\nEMC\n");
    EXPECT_NE(text_of(doc, 3).find("/Contents 13 0 R/Annots []/StructParents 0>>"), std::string::npos);
    EXPECT_EQ(text_of(doc, 4).find("StructParents"), std::string::npos);
    EXPECT_NE(text_of(doc, 5).find("/Contents 15 0 R/StructParents 1>>"), std::string::npos);
    // The existing MarkInfo keeps its place and its entries, Marked true in place.
    EXPECT_EQ(text_of(doc, 1), "<</Type /Catalog/Pages 2 0 R/MarkInfo <</Suspects false/Marked true>>/StructTreeRoot 9 0 R>>");
    EXPECT_EQ(doc.next_object_number(), 17u);

    // The new tree reads back; a second run is refused.
    const auto tags = list_tags(doc);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[3].page_index, 2u);
    EXPECT_EQ(refusal(doc), "the document already has a structure tree; review its existing tags instead");
}

TEST(Autotag, PagesPastTheKeptContentAreReadAgain) {
    // Five pages of 13 MiB: the first four stay decoded between the passes, the fifth
    // is decoded again. Each gets its own marks over its own text.
    const std::string padding(13u << 20, ' ');
    std::vector<testing::Obj> objects = {{"<< /Type /Catalog /Pages 2 0 R >>"},
                                         {"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>"}};
    for (int page = 0; page < 5; ++page)
        objects.push_back({"<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(8 + page) + " 0 R >>"});
    for (int page = 0; page < 5; ++page)
        objects.push_back(testing::flate("<< >>", "BT (page " + std::to_string(page + 1) + ") Tj ET" + padding));
    cos::Document doc = testing::document_of(objects);
    const auto outcome = autotag_document(doc);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, (AutotagOutcome{5, 5}));
    // 13 root, 14 Document, then a P and the content for each page.
    for (std::uint32_t page = 0; page < 5; ++page) {
        const std::string content = testing::decoded(doc, 16 + 2 * page);
        EXPECT_EQ(content.substr(0, 41), "/P <</MCID 0>> BDC\nBT (page " + std::to_string(page + 1) + ") Tj ET\nEMC ");
        EXPECT_EQ(content.size(), 40 + padding.size() + 1);
    }
}

TEST(Autotag, PagesWithoutContentsAndOddMarkInfo) {
    // A page without Contents is accepted and left untagged.
    cos::Document doc = testing::document_of({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                              {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                                              {"<< /Type /Page /Parent 2 0 R >>"},
                                              {"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                                              testing::stream("<< >>", "BT (x) Tj ET")});
    ASSERT_TRUE(autotag_document(doc).has_value());
    EXPECT_EQ(text_of(doc, 3), "<</Type /Page/Parent 2 0 R>>");

    // A MarkInfo that is no dictionary is replaced by one holding only Marked.
    cos::Document odd = testing::pages_document({"BT (x) Tj ET"}, "/MarkInfo 12");
    ASSERT_TRUE(autotag_document(odd).has_value());
    EXPECT_NE(text_of(odd, 1).find("/MarkInfo <</Marked true>>"), std::string::npos);
}

}  // namespace
}  // namespace zantorel::a11y

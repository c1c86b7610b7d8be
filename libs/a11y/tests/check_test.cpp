// The document and page rules of the checker, and the run as a whole.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/checker.hpp"
#include "zantorel/a11y/content.hpp"

namespace zantorel::a11y {
namespace {

using R = AccessibilityCheck;

std::vector<std::string> messages_of(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings) out.push_back(f.message);
    return out;
}

CheckResult result(const cos::Document& doc, R rule, std::optional<std::vector<std::uint64_t>> pages = std::nullopt) {
    CheckOptions options;
    options.rules = {rule};
    options.pages = std::move(pages);
    return *check_accessibility(doc, options).result_for(rule);
}

std::vector<std::string> messages(const cos::Document& doc, R rule) { return messages_of(result(doc, rule).findings); }

using Strings = std::vector<std::string>;

TEST(DocumentRules, TaggingLanguageTitleAndBookmarks) {
    const auto doc = [](std::string catalog, std::string info = {}) {
        auto d = testing::pages_document({""}, catalog, {}, {{info.empty() ? "null" : info}});
        if (!info.empty()) d.trailer_mut().set("Info", cos::Object::reference(5, 0));
        return d;
    };
    EXPECT_EQ(messages(doc(""), R::TaggedPdf),
              (Strings{"The document has no tags (structure tree)", "The document isn't marked as tagged (MarkInfo Marked)"}));
    EXPECT_EQ(messages(doc("/StructTreeRoot null /MarkInfo << /Marked false >>"), R::TaggedPdf),
              (Strings{"The document isn't marked as tagged (MarkInfo Marked)"}));
    EXPECT_EQ(messages(doc("/StructTreeRoot 9 0 R /MarkInfo << /Marked 5 0 R >>"), R::TaggedPdf),
              (Strings{"The document isn't marked as tagged (MarkInfo Marked)"}));
    EXPECT_TRUE(messages(doc("/StructTreeRoot 9 0 R /MarkInfo << /Marked true >>"), R::TaggedPdf).empty());

    EXPECT_EQ(messages(doc("/Lang (   )"), R::PrimaryLanguage), (Strings{"No document language is set"}));
    EXPECT_TRUE(messages(doc("/Lang (de-CH)"), R::PrimaryLanguage).empty());

    EXPECT_EQ(messages(doc("/ViewerPreferences << /DisplayDocTitle true >>", "<< /Title (  ) >>"), R::Title),
              (Strings{"The document has no title"}));
    EXPECT_EQ(messages(doc("", "<< /Title (Report) >>"), R::Title),
              (Strings{"The window shows the file name, not the title (Initial View > Show)"}));
    EXPECT_EQ(messages(doc(""), R::Title).size(), 2u);

    const auto pages = [](std::size_t n, std::string catalog) {
        return testing::pages_document(std::vector<std::string>(n, ""), catalog);
    };
    EXPECT_TRUE(messages(pages(20, ""), R::Bookmarks).empty());
    EXPECT_EQ(messages(pages(21, ""), R::Bookmarks), (Strings{"21 pages and no bookmarks"}));
    EXPECT_EQ(messages(pages(21, "/Outlines << /Count 0 >>"), R::Bookmarks), (Strings{"21 pages and no bookmarks"}));
    EXPECT_TRUE(messages(pages(21, "/Outlines << /First 1 0 R >>"), R::Bookmarks).empty());
    // Every page counts, not only the selected ones.
    EXPECT_EQ(messages_of(result(pages(21, ""), R::Bookmarks, std::vector<std::uint64_t>{0}).findings).size(), 1u);
}

TEST(DocumentRules, ImageOnlyPagesInTheRange) {
    const cos::Document doc = testing::pages_document(
        {"BT (text) Tj ET", "/Im Do"}, "", {"", "/Resources << /XObject << /Im 7 0 R >> >>"},
        {testing::stream("<< /Subtype /Image >>", "x")});
    EXPECT_EQ(messages_of(result(doc, R::ImageOnly, std::vector<std::uint64_t>{1}).findings),
              (Strings{"No page has text: the document appears to be images of pages"}));
    EXPECT_TRUE(result(doc, R::ImageOnly).findings.empty());
    EXPECT_EQ(result(doc, R::PermissionFlag).status, CheckStatus::Passed);
}

TEST(PageRules, UntaggedContent) {
    const cos::Document untagged = testing::pages_document({"BT (a) Tj ET", "0 0 1 1 re f"});
    EXPECT_EQ(messages(untagged, R::TaggedContent), (Strings{"The document isn't tagged, so none of its content is"}));
    const CheckResult whole = result(untagged, R::TaggedContent);
    EXPECT_FALSE(whole.findings[0].page);
    const cos::Document tagged = testing::pages_document(
        {"BT (a) Tj ET", "/P << /MCID 0 >> BDC 0 0 1 1 re f EMC", "0 0 1 1 re f 0 0 1 1 re S"}, "/StructTreeRoot 9 0 R",
        {}, {{"<< /Type /StructTreeRoot >>"}});
    const CheckResult per_page = result(tagged, R::TaggedContent);
    EXPECT_EQ(messages_of(per_page.findings), (Strings{"Page 1: 1 untagged content item", "Page 3: 2 untagged content items"}));
    EXPECT_EQ(per_page.findings[1].page, 2u);
    EXPECT_EQ(per_page.findings[0].template_text, "Page {p}: {n} untagged content item");
}

TEST(PageRules, AnnotationsTabOrderAndFields) {
    // Page 1: a link without StructParent, a tagged link, a popup, a printer mark,
    // a movie, an annotation without subtype (Rect with equal x), a widget of field b
    // under a; page 2: a second widget of the same field and a field with a blank TU.
    const cos::Document doc = testing::pages_document(
        {"", "", ""}, "/StructTreeRoot 20 0 R",
        {"/Annots [9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]", "/Annots [16 0 R 17 0 R] /Tabs /S", ""},
        {{"<< /Subtype /Link /Rect [10 20 30 5] >>"},
         {"<< /Subtype /Link /Rect [0 0 1 1] /StructParent 0 >>"},
         {"<< /Subtype /Popup /Rect [0 0 1 1] >>"},
         {"<< /Subtype /PrinterMark >>"},
         {"<< /Subtype /Movie >>"},
         {"<< /Rect [5 0 5 9] >>"},
         {"<< /Subtype /Widget /Parent 18 0 R /Rect [0 0 10 10] >>"},
         {"<< /Subtype /Widget /Parent 18 0 R >>"},
         {"<< /Subtype /Widget /T (c) /TU (  ) >>"},
         {"<< /T (b) /Parent 19 0 R >>"},
         {"<< /T (a) >>"},
         {"<< /Type /StructTreeRoot >>"}});
    const CheckResult links = result(doc, R::TaggedAnnotations);
    EXPECT_EQ(messages_of(links.findings),
              (Strings{"Link annotation on page 1 isn't tagged", "Unknown annotation on page 1 isn't tagged"}));
    EXPECT_EQ(links.findings[0].bounds, (geom::Rect{10, 5, 30, 20}));
    EXPECT_FALSE(links.findings[1].bounds);
    EXPECT_EQ(links.findings[0].args, (FindingArgs{{"{p}", "1"}, {"{}", "Link"}}));
    EXPECT_EQ(messages(doc, R::TaggedMultimedia), (Strings{"Movie annotation on page 1 isn't tagged"}));
    EXPECT_EQ(messages(doc, R::TaggedFormFields),
              (Strings{"Form field on page 1 isn't tagged", "Form field on page 2 isn't tagged",
                       "Form field on page 2 isn't tagged"}));
    EXPECT_EQ(messages(doc, R::TabOrder), (Strings{"Page 1 doesn't tab in structure order"}));
    const CheckResult fields = result(doc, R::FieldDescriptions);
    EXPECT_EQ(messages_of(fields.findings), (Strings{"Field \"a.b\" on page 1 has no description (tooltip)",
                                                     "Field \"c\" on page 2 has no description (tooltip)"}));
    EXPECT_EQ(fields.findings[0].bounds, (geom::Rect{0, 0, 10, 10}));

    // Without a structure tree every considered annotation is a finding.
    const cos::Document untagged = testing::pages_document(
        {""}, "", {"/Annots [5 0 R]"}, {{"<< /Subtype /Link /Rect [0 0 1 1] /StructParent 0 >>"}});
    EXPECT_EQ(messages(untagged, R::TaggedAnnotations), (Strings{"Link annotation on page 1 isn't tagged"}));
}

TEST(PageRules, CharacterEncodingOfFonts) {
    const std::vector<std::string> fonts{
        "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /Wing /FontDescriptor << /Flags 4 >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /FontDescriptor << /Flags 4 >> >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /CJK /Encoding /Identity-H /DescendantFonts [<< /CIDSystemInfo << /Ordering (Japan1) >> >>] >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /CJK2 /Encoding /UniJIS-UCS2-H /DescendantFonts [<< /CIDSystemInfo << /Ordering (Japan1) >> >>] >>",
        "<< /Type /Font /Subtype /Type0 /Encoding /UniJIS-UCS2-H /DescendantFonts [<< /CIDSystemInfo << /Ordering (Identity) >> >>] >>",
        "<< /Type /Font /Subtype /Type3 /Encoding << >> >>",
        "<< /Type /Font /Subtype /Type3 >>",
        "<< /Type /Font /Subtype /Type0 /Encoding /Identity-H /ToUnicode 30 0 R >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /Plain >>",
    };
    std::string resources = "/Resources << /Font << ";
    std::string show;
    std::vector<testing::Obj> more;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        resources += "/F" + std::to_string(i) + " " + std::to_string(13 + i) + " 0 R ";
        show += "/F" + std::to_string(i) + " 1 Tf ";
        more.push_back({fonts[i]});
    }
    resources += ">> >>";
    // Pages 2 and 5 use the fonts: each is judged once, for page 2.
    const cos::Document doc = testing::pages_document({"", "BT " + show + "ET", "", "", "BT " + show + "ET"}, "",
                                                      {"", resources, "", "", resources}, more);
    EXPECT_EQ(messages(doc, R::CharacterEncoding),
              (Strings{"Font Wing on page 2 doesn't map its characters to Unicode",
                       "Font CJK on page 2 doesn't map its characters to Unicode",
                       "Font (unnamed) on page 2 doesn't map its characters to Unicode",
                       "Font (unnamed) on page 2 doesn't map its characters to Unicode"}));
    EXPECT_EQ(result(doc, R::CharacterEncoding).findings[0].page, 1u);
}

TEST(CheckRun, FindingsPastTwoHundredAndFigureBounds) {
    // 250 figures without alternate text, the first one drawn on the page.
    std::vector<testing::El> top;
    for (int i = 0; i < 250; ++i) top.push_back({"Figure", "/Pg 3 0 R", {}, {std::to_string(i)}});
    const auto doc = testing::tagged(top, {}, {}, "/Figure << /MCID 0 >> BDC 10 10 20 20 re f EMC");
    const CheckResult figures = result(doc.doc, R::FiguresAltText);
    ASSERT_EQ(figures.findings.size(), 201u);
    EXPECT_EQ(figures.status, CheckStatus::Failed);
    EXPECT_EQ(figures.findings[0].bounds, (geom::Rect{10, 10, 30, 30}));
    EXPECT_FALSE(figures.findings[1].bounds);
    EXPECT_EQ(figures.findings[200].message, "\u2026 and 50 more");
    EXPECT_EQ(figures.findings[200].args, (FindingArgs{{"{n}", "50"}}));

    // Exactly 200 findings are listed without the count of the rest.
    std::vector<testing::El> two_hundred(top.begin(), top.begin() + 200);
    EXPECT_EQ(result(testing::tagged(two_hundred).doc, R::FiguresAltText).findings.size(), 200u);

    // A rule with 201 findings of its own.
    const cos::Document fonts = [] {
        std::string resources = "/Resources << /Font << ";
        std::string show = "BT ";
        std::vector<testing::Obj> more;
        for (int i = 0; i < 201; ++i) {
            resources += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
            show += "/F" + std::to_string(i) + " 1 Tf ";
            more.push_back({"<< /Type /Font /Subtype /Type3 >>"});
        }
        return testing::pages_document({show + "ET"}, "", {resources + ">> >>"}, more);
    }();
    const CheckResult encodings = result(fonts, R::CharacterEncoding);
    ASSERT_EQ(encodings.findings.size(), 201u);
    EXPECT_EQ(encodings.findings.back().message, "\u2026 and 1 more");
}

}  // namespace
}  // namespace zantorel::a11y

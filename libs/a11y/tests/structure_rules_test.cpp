// Rules 19 to 31 over the tag tree: tables with spans, lists, headings, alternate text,
// the walk's depth and loops, and the bounded finding lists.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/structure_rules.hpp"

namespace zantorel::a11y {
namespace {

using R = AccessibilityCheck;
using testing::El;

std::vector<RuleFindings> run(const cos::Document& doc, std::set<R> rules = {}) {
    CheckOptions options = CheckOptions::defaults();
    if (!rules.empty()) options.rules = std::move(rules);
    return run_structure_rules(doc, content::list_pages(doc), options);
}

RuleFindings of(const std::vector<RuleFindings>& all, R rule) {
    for (const RuleFindings& r : all)
        if (r.rule == rule) return r;
    return {};
}

std::vector<std::string> messages(const RuleFindings& r) {
    std::vector<std::string> out;
    for (const Finding& f : r.findings) out.push_back(f.message);
    return out;
}

El cell(std::string attributes = {}) { return {"TD", attributes.empty() ? "" : "/A << " + attributes + " >>", {}, {"0"}}; }
El row(std::vector<El> cells) { return {"TR", "", std::move(cells), {}}; }
El table(std::vector<El> rows, std::string extra = "/A << /Summary (s) >>") { return {"Table", std::move(extra), std::move(rows), {}}; }
El th() { return {"TH", "", {}, {"0"}}; }

TEST(TableRules, ColumnCountsWithSpans) {
    const struct {
        std::string_view name;
        std::vector<El> rows;
        std::optional<std::pair<int, int>> mismatch;
    } cases[] = {
        {"rows of 2 and 3", {row({th(), cell()}), row({cell(), cell(), cell()})}, std::pair{2, 3}},
        {"a row span fills the next row", {row({th(), cell("/RowSpan 2")}), row({cell()})}, std::nullopt},
        {"a column span of 3.0 counts 3", {row({th(), cell(), cell()}), row({cell("/ColSpan 3.0")})}, std::nullopt},
        {"a column span of 0 counts 1", {row({th(), cell()}), row({cell("/ColSpan 0")})}, std::pair{1, 2}},
        {"a negative span counts 1", {row({th(), cell()}), row({cell("/ColSpan -3")})}, std::pair{1, 2}},
        {"a span of 2.5 counts 1", {row({th(), cell()}), row({cell("/ColSpan 2.5")})}, std::pair{1, 2}},
        {"a string span counts 1", {row({th(), cell()}), row({cell("/ColSpan (2)")})}, std::pair{1, 2}},
        {"a huge span is cut to 10000", {row({th()}), row({cell("/ColSpan 50000")})}, std::pair{1, 10000}},
        {"a span down three rows", {row({cell("/RowSpan 3"), th()}), row({cell()}), row({cell()})}, std::nullopt},
        {"a span ends", {row({cell("/RowSpan 2"), th()}), row({cell()}), row({cell()})}, std::pair{1, 2}},
    };
    for (const auto& c : cases) {
        const auto doc = testing::tagged({table(c.rows)});
        const RuleFindings& r27 = of(run(doc.doc), R::Regularity);
        if (!c.mismatch) {
            EXPECT_EQ(r27.total, 0u) << c.name;
            continue;
        }
        ASSERT_EQ(r27.findings.size(), 1u) << c.name;
        EXPECT_EQ(r27.findings[0].message, "Table element: rows have between " + std::to_string(c.mismatch->first) +
                                                " and " + std::to_string(c.mismatch->second) + " columns")
            << c.name;
        EXPECT_EQ(r27.findings[0].object, doc.ids[0]);
    }
}

TEST(TableRules, PlacementHeadersAndSummary) {
    // An outer table whose only TH is in a nested table; a TR under a Sect; a TD
    // directly under a table that has no summary either.
    const El nested = table({row({th()})});
    const auto doc = testing::tagged({
        {"Table", "/A [<< /O /Layout >> << /Summary 12 >>]", {{"TBody", "", {row({{"TD", "", {nested}, {}}})}, {}}}, {}},
        {"Sect", "", {row({cell()})}, {}},
        table({cell()}, ""),
    });
    const auto all = run(doc.doc);
    EXPECT_EQ(messages(of(all, R::Headers)),
              (std::vector<std::string>{"Table element: no header cells (TH)", "Table element: no header cells (TH)"}));
    EXPECT_EQ(of(all, R::Headers).findings[0].object, doc.ids[0]);
    EXPECT_EQ(messages(of(all, R::Rows)), (std::vector<std::string>{"TR element: not in a Table, THead, TBody or TFoot"}));
    EXPECT_EQ(messages(of(all, R::HeadersAndCells)), (std::vector<std::string>{"TD element: not in a TR"}));
    EXPECT_EQ(messages(of(all, R::Summary)), (std::vector<std::string>{"Table element: no summary"}));
}

TEST(ListRules, ItemsAndTheirParts) {
    const auto doc = testing::tagged({
        {"L", "", {{"LI", "", {{"Lbl", "", {}, {"0"}}, {"LBody", "", {}, {"1"}}}, {}}}, {}},
        {"TOC", "", {{"TOCI", "", {{"Lbl", "", {}, {"2"}}}, {}}}, {}},
        {"Div", "", {{"LBody", "", {}, {"3"}}, {"LI", "", {}, {"4"}}}, {}},
    });
    const auto all = run(doc.doc);
    EXPECT_EQ(messages(of(all, R::LabelsAndBodies)), (std::vector<std::string>{"LBody element: not in an LI (list item)"}));
    EXPECT_EQ(messages(of(all, R::ListItems)), (std::vector<std::string>{"LI element: not in an L (list)"}));
}

TEST(HeadingRules, SkippedLevels) {
    const auto headings = [](std::vector<std::string> types) {
        std::vector<El> top;
        for (const std::string& t : types) top.push_back({t, "/Pg 3 0 R", {}, {"0"}});
        return messages(of(run(testing::tagged(top).doc), R::AppropriateNesting));
    };
    EXPECT_EQ(headings({"H1", "H2", "H4"}),
              (std::vector<std::string>{"H4 element on page 1: H4 follows an H2; headings should not skip levels"}));
    EXPECT_EQ(headings({"H1", "H4", "H1", "H3"}),
              (std::vector<std::string>{"H4 element on page 1: H4 follows an H1; headings should not skip levels",
                                        "H3 element on page 1: H3 follows an H1; headings should not skip levels"}));
    EXPECT_EQ(headings({"H2"}),
              (std::vector<std::string>{"H2 element on page 1: the first heading is an H2; headings should not skip levels"}));
    EXPECT_TRUE(headings({"H1", "H2", "H3", "H1", "H2"}).empty());
}

TEST(AltTextRules, FiguresFormulasNestingContentAndAnnotations) {
    const std::vector<testing::Obj> more{{"<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>"},
                                         {"<< /Type /Annot /Subtype /Link >>"}};
    // Elements are 6 to 15; the annotations 16 (with a Rect) and 17 (without).
    const auto doc = testing::tagged(
        {
            {"Figure", "/Alt (   )", {}, {"0"}},                                   // 6: blank Alt
            {"Figure", "/Alt (   ) /ActualText (pic)", {}, {"1"}},                 // 7: ActualText counts
            {"Figure", "/Alt (outer)", {{"Span", "/Alt (inner)", {}, {"2"}}}, {}},  // 8, 9: nested
            {"Formula", "", {}, {"3"}},                                            // 10
            {"Figure", "/Alt (no content)", {}, {}},                               // 11
            {"Link", "/Alt (hides)", {}, {"<< /Type /OBJR /Obj 16 0 R >>"}},        // 12
            {"Link", "/Alt (no annotation)", {}, {"<< /Type /OBJR /Obj 17 0 R >>"}},  // 13
            {"Div", "/Alt (below)", {{"P", "", {}, {"<< /Type /OBJR /Obj 16 0 R >>"}}}, {}},  // 14, 15
        },
        {}, more);
    const auto all = run(doc.doc);
    EXPECT_EQ(of(all, R::FiguresAltText).findings.size(), 1u);
    EXPECT_EQ(of(all, R::FiguresAltText).findings[0].object, doc.ids[0]);
    EXPECT_EQ(messages(of(all, R::NestedAltText)),
              (std::vector<std::string>{"Span element: its alternate text is inside another element's and will never be read"}));
    EXPECT_EQ(messages(of(all, R::OtherElementsAltText)), (std::vector<std::string>{"Formula element: no alternate text"}));
    EXPECT_EQ(messages(of(all, R::AssociatedWithContent)),
              (std::vector<std::string>{"Figure element: alternate text on an element with no page content"}));
    ASSERT_EQ(of(all, R::HidesAnnotation).findings.size(), 2u);
    EXPECT_EQ(of(all, R::HidesAnnotation).findings[0].object, doc.ids[6]);
    EXPECT_EQ(of(all, R::HidesAnnotation).findings[1].object, doc.ids[8]);
}

TEST(StructureWalk, DepthLoopsAndSharedKids) {
    // A chain of 200 elements, each under the one before in a one-element K array:
    // the walk reaches the 128th.
    std::vector<testing::Obj> objects{{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>"},
                                      {"<< /Type /Pages /Kids [] /Count 0 >>"},
                                      {"<< >>"},
                                      {"<< /Type /StructTreeRoot /K [5 0 R] >>"}};
    for (int i = 0; i < 200; ++i)
        objects.push_back({"<< /S /Figure /K [" + (i + 1 < 200 ? std::to_string(6 + i) + " 0 R" : std::string()) + "] >>"});
    const RuleFindings& chain = of(run(testing::document_of(objects), {R::FiguresAltText}), R::FiguresAltText);
    EXPECT_EQ(chain.total, 128u);

    // Direct dictionaries in K cost one level each: 257 levels are visited.
    // (Built in memory: the parser takes no such depth.)
    cos::Dictionary nested = testing::dict("<< /S /Figure >>");
    for (int i = 0; i < 299; ++i) {
        cos::Dictionary outer = testing::dict("<< /S /Figure >>");
        outer.set("K", cos::Object::from_dictionary(std::move(nested)));
        nested = std::move(outer);
    }
    cos::Document direct = testing::document_of({{"<< /Type /Catalog /StructTreeRoot 2 0 R >>"}, {"<< >>"}});
    cos::Dictionary root = testing::dict("<< /Type /StructTreeRoot >>");
    root.set("K", cos::Object::from_dictionary(std::move(nested)));
    direct.set_object(2, 0, cos::Object::from_dictionary(std::move(root)));
    EXPECT_EQ(of(run(direct, {R::FiguresAltText}), R::FiguresAltText).total, 257u);

    // A loop back to the root element and a kid shared by two parents: each once.
    const cos::Document loop = testing::document_of({{"<< /Type /Catalog /StructTreeRoot 2 0 R >>"},
                                                     {"<< /Type /StructTreeRoot /K [3 0 R 4 0 R] >>"},
                                                     {"<< /S /Figure /K [5 0 R 3 0 R] >>"},
                                                     {"<< /S /Figure /K [5 0 R] >>"},
                                                     {"<< /S /Figure /K [3 0 R] >>"}});
    const RuleFindings& looped = of(run(loop, {R::FiguresAltText}), R::FiguresAltText);
    EXPECT_EQ(looped.total, 3u);
    ASSERT_EQ(looped.findings.size(), 3u);
    EXPECT_EQ(looped.findings[1].object, testing::id(5));

    // A marked-content id with no element open, an MCR and a dictionary without S.
    const cos::Document odd = testing::document_of(
        {{"<< /Type /Catalog /StructTreeRoot 2 0 R >>"},
         {"<< /Type /StructTreeRoot /K [0 << /Type /MCR /MCID 1 >> << /K [3 0 R] >> 4 0 R] >>"},
         {"<< /S /Figure >>"},
         {"<< /S /Figure /Alt (x) >>"}});
    const auto odd_all = run(odd);
    EXPECT_EQ(of(odd_all, R::FiguresAltText).total, 0u);
    EXPECT_EQ(of(odd_all, R::AssociatedWithContent).total, 1u);
}

TEST(StructureWalk, FirstTwoHundredInDocumentOrder) {
    std::vector<El> top;
    for (int i = 0; i < 250; ++i) top.push_back({"Figure", "/Pg 3 0 R", {}, {std::to_string(i)}});
    const auto doc = testing::tagged(top);
    const auto all = run(doc.doc, {R::FiguresAltText, R::Summary});
    ASSERT_EQ(all.size(), 2u);
    const RuleFindings& figures = of(all, R::FiguresAltText);
    EXPECT_EQ(figures.total, 250u);
    ASSERT_EQ(figures.findings.size(), 200u);
    for (std::size_t i = 0; i < 200; ++i) EXPECT_EQ(figures.findings[i].object, doc.ids[i]);
    EXPECT_EQ(figures.findings[0].message, "Figure element on page 1: no alternate text");

    // A rule that is not enabled is neither kept nor counted; none enabled: no walk.
    EXPECT_TRUE(of(all, R::NestedAltText).findings.empty());
    EXPECT_TRUE(run(doc.doc, {R::Title}).empty());
}

TEST(StructureWalk, PagesOfElements) {
    // Pg inherited from the enclosing element; a Pg that is no page inherits too.
    const auto doc = testing::tagged({{"Sect", "/Pg 3 0 R", {{"Figure", "/Pg 1 0 R", {}, {"0"}}}, {}},
                                      {"Figure", "", {}, {"1"}}});
    const RuleFindings& figures = of(run(doc.doc), R::FiguresAltText);
    ASSERT_EQ(figures.findings.size(), 2u);
    EXPECT_EQ(figures.findings[0].page, 0u);
    EXPECT_EQ(figures.findings[0].message, "Figure element on page 1: no alternate text");
    EXPECT_EQ(figures.findings[1].message, "Figure element: no alternate text");
    EXPECT_EQ(figures.findings[1].template_text, "{ty} element: {what}");
}

}  // namespace
}  // namespace zantorel::a11y

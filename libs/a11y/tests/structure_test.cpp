// Reading the tag tree: elements in pre-order, roles, marked-content ids, classes and figures.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/tags.hpp"

namespace zantorel::a11y {
namespace {

using testing::id;
using testing::Obj;

std::vector<std::uint32_t> numbers_of(const std::vector<StructElement>& elements) {
    std::vector<std::uint32_t> out;
    for (const StructElement& e : elements) out.push_back(e.id.number);
    return out;
}

// Catalog 1, pages 2, page 3, root 4, elements from 5 on.
cos::Document tree(const std::string& root_extra, std::vector<Obj> elements) {
    std::vector<Obj> objects{{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>"},
                             {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                             {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
                             {"<< /Type /StructTreeRoot " + root_extra + " >>"}};
    for (Obj& e : elements) objects.push_back(std::move(e));
    return testing::document_of(objects);
}

TEST(CollectElements, PreOrderEachElementOnce) {
    // 5 lists 6 twice and 7; 7 lists its ancestor 5; 8 is an OBJR-like dictionary without S.
    const cos::Document doc = tree("/K [5 0 R]", {{"<< /S /Sect /K [6 0 R 7 0 R 6 0 R] >>"},
                                                  {"<< /S /P /Pg 3 0 R /K 0 >>"},
                                                  {"<< /S /Div /K [5 0 R 8 0 R 9 0 R] >>"},
                                                  {"<< /Type /OBJR /Obj 9 0 R /K 10 0 R >>"},
                                                  {"<< /S /Span >>"},
                                                  {"<< /S /P >>"}});
    const auto elements = collect_struct_elements(doc);
    EXPECT_EQ(numbers_of(elements), (std::vector<std::uint32_t>{5, 6, 7, 9}));
    EXPECT_EQ(elements[0].depth, 0u);
    EXPECT_EQ(elements[1].depth, 1u);
    EXPECT_EQ(elements[1].parent, id(5));
    EXPECT_EQ(elements[1].page, id(3));
    EXPECT_EQ(elements[3].parent, id(7));
    EXPECT_EQ(elements[3].depth, 2u);
    EXPECT_FALSE(elements[0].parent);
}

TEST(CollectElements, DirectElementsPassTheirPageDown) {
    // A direct element inside 5's K: its kid 6 gets its Pg, with 5 as parent at depth 1.
    const cos::Document doc = tree("/K 5 0 R", {{"<< /S /Sect /K [<< /S /Div /Pg 3 0 R /K [6 0 R] >>] >>"},
                                                {"<< /S /P /K 1 >>"}});
    const auto elements = collect_struct_elements(doc);
    ASSERT_EQ(numbers_of(elements), (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(elements[1].page, id(3));
    EXPECT_EQ(elements[1].parent, id(5));
    EXPECT_EQ(elements[1].depth, 1u);
    EXPECT_TRUE(collect_struct_elements(tree("", {})).empty());
    EXPECT_TRUE(collect_struct_elements(testing::pages_document({""})).empty());
}

TEST(RoleMap, ChainsStopAtStandardTypesLoopsAndTwelveSteps) {
    const cos::Document doc = tree("", {});
    const cos::Dictionary map = testing::dict(
        "<< /Heading1 /H1 /A /B /B /A /X /X /P /Span /Deep1 /Deep2 /Deep2 /Deep3 /Deep3 /Figure /Odd 12 >>");
    const struct {
        std::string_view type, resolved;
    } cases[] = {{"Heading1", "H1"}, {"A", "A"},      {"X", "X"},         {"P", "P"},   {"Deep1", "Figure"},
                 {"Odd", "Odd"},     {"Unknown", "Unknown"}, {"Figure", "Figure"}};
    for (const auto& c : cases) EXPECT_EQ(resolve_role(doc, map, c.type), c.resolved) << c.type;
}

TEST(ElementMcids, IntegersAndDirectMarkedContentReferences) {
    EXPECT_EQ(element_mcids(testing::dict("<< /K 5 >>")), (std::vector<std::int64_t>{5}));
    EXPECT_EQ(element_mcids(testing::dict("<< /K [3 << /Type /MCR /MCID 4 >> 7 0 R] >>")),
              (std::vector<std::int64_t>{3, 4}));
    EXPECT_EQ(element_mcids(testing::dict("<< /K << /Type /MCR /MCID 4.0 >> >>")), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(element_mcids(testing::dict("<< /K [5 << /Type /MCR /MCID 7 >> 3 0 R << /MCID 9 >>] >>")),
              (std::vector<std::int64_t>{5, 7}));
    EXPECT_TRUE(element_mcids(testing::dict("<< /S /P >>")).empty());
}

TEST(ClassifyType, TableOfKinds) {
    using K = ElementKind;
    const struct {
        std::string_view name;
        K kind;
        std::uint8_t level;
    } cases[] = {{"TBody", K::RowGroup, 0}, {"H", K::Other, 0},        {"H7", K::Other, 0}, {"FENote", K::NoteLike, 0},
                 {"H3", K::Heading, 3},     {"TOCI", K::NoteLike, 0},  {"TR", K::Row, 0},   {"figure", K::Other, 0},
                 {"LBody", K::ListBody, 0}, {"BibEntry", K::NoteLike, 0}, {"", K::Other, 0}};
    for (const auto& c : cases) {
        const TypeClass t = classify_type(c.name);
        EXPECT_EQ(t.kind, c.kind) << c.name;
        if (c.kind == K::Heading) {
            EXPECT_EQ(t.level, c.level);
        }
    }
    EXPECT_TRUE(is_standard_type("DocumentFragment"));
    EXPECT_FALSE(is_standard_type("Heading1"));
}

TEST(ListFigures, PagesBoundsAndAlternateText) {
    // Figure 6 on page 3 with MCID 0 around an image drawn at 20 30 100 x 50; figure 7
    // names an object that is no page; 8 is a role-mapped figure.
    std::vector<Obj> objects{
        {"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 10 0 R /Resources << /XObject << /Im1 11 0 R >> >> >>"},
        {"<< /Type /StructTreeRoot /K [5 0 R] /RoleMap << /Picture /Figure >> >>"},
        {"<< /S /Document /K [6 0 R 7 0 R 8 0 R] >>"},
        {"<< /S /Figure /Pg 3 0 R /K 0 /Alt (A chart) >>"},
        {"<< /S /Figure /Pg 9 0 R /K 0 >>"},
        {"<< /S /Picture /Pg 3 0 R /K [1] >>"},
        {"<< /Type /Catalog >>"},
        testing::stream("<< >>", "/Figure << /MCID 0 >> BDC q 100 0 0 50 20 30 cm /Im1 Do Q EMC "
                                 "/Figure << /MCID 1 >> BDC BT (text) Tj ET EMC"),
        testing::stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 >>", "x"),
    };
    const cos::Document doc = testing::document_of(objects);
    const std::vector<FigureInfo> figures = list_figures(doc);
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0].id, id(6));
    EXPECT_EQ(figures[0].page_index, 0u);
    EXPECT_EQ(figures[0].alt, "A chart");
    EXPECT_EQ(figures[0].bounds, (geom::Rect{20, 30, 120, 80}));
    EXPECT_FALSE(figures[1].page_index);
    EXPECT_FALSE(figures[1].bounds);
    EXPECT_EQ(figures[2].id, id(8));
    EXPECT_FALSE(figures[2].bounds);  // text only
    const auto map = figure_bounds_map(figures);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(map.contains(id(6)));
}

TEST(TagList, RowsOfNamedElements) {
    const cos::Document doc = tree("/K [5 0 R]", {{"<< /S /Sect /Pg 3 0 R /T (Intro) /Lang (en) /K [6 0 R 7 0 R] >>"},
                                                  {"<< /S 12 /K 0 >>"},
                                                  {"<< /S /#FFA /Alt <FEFF00E9> /ActualText (  ) /Pg 8 0 R >>"},
                                                  {"<< /Type /Pages >>"}});
    const std::vector<TagRow> rows = list_tags(doc);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, "Sect");
    EXPECT_EQ(rows[0].title, "Intro");
    EXPECT_EQ(rows[0].lang, "en");
    EXPECT_EQ(rows[0].page_index, 0u);
    EXPECT_EQ(rows[1].id, id(7));
    EXPECT_EQ(rows[1].type, "\uFFFDA");
    EXPECT_EQ(rows[1].alt, "\u00E9");
    EXPECT_EQ(rows[1].actual_text, "  ");
    EXPECT_FALSE(rows[1].page_index);  // its Pg is no page of the document
    EXPECT_EQ(rows[1].parent, id(5));
    EXPECT_EQ(rows[1].depth, 1u);
}

}  // namespace
}  // namespace zantorel::a11y

// SOM paths over the template and the data paths they lead to.
#include <gtest/gtest.h>

#include "zantorel/xfa/paths.hpp"

using namespace zantorel::xfa;

namespace {

XfaTemplate parsed(std::string_view text) { return parse_template(text).value(); }

// The SOM path of every node below the root, in tree order.
void collect(const std::vector<TemplateNode>& nodes, const std::string& parent, std::vector<std::string>& paths) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string path = child_som_path(parent, som_step_name(nodes[i]), sibling_occurrence_index(nodes, i));
        paths.push_back(path);
        if (const SubformNode* s = nodes[i].as_subform()) collect(s->children, path, paths);
        if (const AreaNode* a = nodes[i].as_area()) collect(a->children, path, paths);
    }
}

}  // namespace

TEST(SomPaths, NameEveryNodeByItsContainers) {
    const XfaTemplate t = parsed(
        "<template><subform name=\"form1\"><field/><field/><field name=\"Name\"/><field name=\"Name\"/>"
        "<subform><field name=\"Street\"/></subform><exclGroup/><draw/><area name=\"box\"><draw name=\"d\"/></area>"
        "<subform name=\"row\"/><draw name=\"row\"/><subform name=\"row\"/></subform></template>");
    std::vector<std::string> paths;
    collect(t.root.children, child_som_path("", t.root.common.name, 0), paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"form1[0].field[0]", "form1[0].field[0]", "form1[0].Name[0]",
                                               "form1[0].Name[1]", "form1[0]", "form1[0].Street[0]",
                                               "form1[0].group[0]", "form1[0]", "form1[0].box[0]",
                                               "form1[0].box[0].d[0]", "form1[0].row[0]", "form1[0].row[1]",
                                               "form1[0].row[2]"}));
    EXPECT_EQ(sibling_occurrence_index(t.root.children, 10), 2u);
    EXPECT_EQ(sibling_occurrence_index(t.root.children, 1), 0u);
    EXPECT_EQ(child_som_path("", std::nullopt, 3), "");
    EXPECT_EQ(child_som_path("a[0]", "x.y[", 1), "a[0].x.y[[1]");  // nothing is escaped

    const XfaTemplate pages = parsed(
        "<template><subform><pageSet><pageArea name=\"Page1\"/><pageArea name=\"Page1\"/><pageArea/></pageSet>"
        "</subform></template>");
    const auto& areas = *pages.root.page_areas;
    EXPECT_EQ(page_area_som_path(areas[0], 0), "Page1[0]");
    EXPECT_EQ(page_area_som_path(areas[1], 1), "Page1[0]");
    EXPECT_EQ(page_area_som_path(areas[2], 2), "#pageArea[2]");
}

TEST(FindNamedChild, LooksThroughUnnamedContainers) {
    const XfaTemplate t = parsed(
        "<template><subform name=\"form1\"><subform><area><field name=\"inner\"/></area></subform>"
        "<subform name=\"named\"><field name=\"hidden\"/></subform><draw name=\"inner\"/></subform></template>");
    const TemplateNode* direct = find_named_child(t.root.children, "inner");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->kind(), TemplateNodeKind::Draw);  // the list's own node comes first
    EXPECT_TRUE(find_named_child(t.root.children, "named"));
    EXPECT_FALSE(find_named_child(t.root.children, "hidden"));  // named containers are not looked into

    std::string deep = "<template><subform name=\"r\">";
    for (int i = 0; i < 70; ++i) deep += "<subform>";
    deep += "<field name=\"far\"/>";
    for (int i = 0; i < 70; ++i) deep += "</subform>";
    const XfaTemplate far = parsed(deep + "</subform></template>");
    EXPECT_FALSE(find_named_child(far.root.children, "far"));
}

TEST(NodeAtPath, LeavesOutTheStepsOfAreas) {
    const XfaTemplate t = parsed(
        "<template><subform name=\"form1\"><subform name=\"page1\"><area name=\"box\"><field name=\"Name\"/>"
        "<subform><field name=\"Deep\"/></subform></area></subform></subform></template>");
    const struct {
        const char* som;
        DataPath data;
    } cases[] = {
        {"form1[0].page1[0].box[0].Name[0]", {{"form1", 0}, {"page1", 0}, {"Name", 0}}},
        {"form1[0].page1[0].box[0].Deep[0]", {{"form1", 0}, {"page1", 0}, {"Deep", 0}}},
        {"form1[0].#subform[2].Name[3]", {{"form1", 0}, {"Name", 3}}},
        {"other[0].box[0].Name[0]", {{"other", 0}, {"box", 0}, {"Name", 0}}},
        {"form1[0].page1[0].Name[0].box[1]", {{"form1", 0}, {"page1", 0}, {"Name", 0}, {"box", 1}}},
        {"form1[0].missing[4].box[0]", {{"form1", 0}, {"missing", 4}, {"box", 0}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(XfaForm::node_at_path(t, c.som), c.data) << c.som;
    const XfaForm form{t, std::nullopt};
    EXPECT_EQ(form.node_at_path("form1[0].page1[0].box[0].Name[0]").size(), 3u);
}

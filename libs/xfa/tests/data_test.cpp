// The data tree: paths, values and texts, edits and their limits, data paths as text,
// and the on test of buttons.
#include <gtest/gtest.h>

#include "zantorel/xfa/data.hpp"

using namespace zantorel::xfa;

namespace {

DataNode leaf(std::string name, std::string value = "") { return DataNode{std::move(name), std::move(value), {}}; }

DataNode parent(std::string name, std::vector<DataNode> children) {
    return DataNode{std::move(name), {}, std::move(children)};
}

std::vector<std::string> names(const DataNode& node) {
    std::vector<std::string> list;
    for (const DataNode& child : node.children) list.push_back(child.name + "=" + child.value);
    return list;
}

}  // namespace

TEST(DataNode, ReachesByNameAndOccurrence) {
    const DataNode root = parent("data", {leaf("a", "1"), leaf("b"), leaf("a", "2"), leaf("a", "3")});
    EXPECT_EQ(root.value_at({{"a", 2}}), "3");
    EXPECT_EQ(root.value_at({{"a", 3}}), std::nullopt);
    EXPECT_EQ(root.count_at({}, "a"), 3u);
    EXPECT_EQ(root.count_at({{"missing", 0}}, "a"), 0u);
    EXPECT_EQ(root.value_at({{"A", 0}}), std::nullopt);  // names compare exactly
    const DataNode group = parent("data", {parent("g", {leaf("x", "v")})});
    EXPECT_EQ(group.value_at({{"g", 0}}), "");  // a node with children gives its empty value
    EXPECT_EQ(group.value_at({}), "");
}

TEST(DataNode, TextJoinsValueChildren) {
    const DataNode list = parent("f", {leaf("value", " x "), leaf("value", "  "), leaf("value", "y")});
    EXPECT_EQ(list.text_at({}), "x\ny");
    DataNode many = leaf("f");
    for (int i = 0; i < 1500; ++i) many.children.push_back(leaf("value", std::to_string(i)));
    const std::string joined = *many.text_at({});
    EXPECT_EQ(std::count(joined.begin(), joined.end(), '\n'), 999);
    EXPECT_TRUE(joined.ends_with("\n999"));
    const DataNode mixed = parent("f", {leaf("value", "x"), leaf("other", "y")});
    EXPECT_EQ(mixed.text_at({}), "");
    EXPECT_EQ(leaf("f", "  own  ").text_at({}), "  own  ");
    EXPECT_EQ(parent("f", {leaf("value", " ")}).text_at({}), "");
    EXPECT_EQ(list.text_at({{"nothing", 0}}), std::nullopt);
}

TEST(DataNode, EditsChangeTheTreeInPlace) {
    DataNode root = parent("data", {leaf("order")});
    root.apply_edit({DataEdit::SetValue{{{"order", 3}}, "last"}});
    EXPECT_EQ(names(root), (std::vector<std::string>{"order=", "order=", "order=", "order=last"}));

    DataNode group = parent("data", {parent("g", {leaf("x")})});
    group.apply_edit({DataEdit::SetValue{{{"g", 0}}, "no"}});
    EXPECT_EQ(group.children[0].value, "");

    DataNode far = leaf("data");
    far.apply_edit({DataEdit::SetValue{{{"a", 0}, {"b", 10'000}}, "x"}});
    ASSERT_EQ(far.children.size(), 1u);  // the node made for the first step stays
    EXPECT_TRUE(far.children[0].children.empty());

    DataNode items = parent("data", {leaf("item")});
    items.apply_edit({DataEdit::SetInstances{{}, "item", 3}});
    EXPECT_EQ(items.count_at({}, "item"), 3u);
    items.apply_edit({DataEdit::SetInstances{{}, "item", 1}});
    items.apply_edit({DataEdit::SetInstances{{}, "item", 0}});
    EXPECT_EQ(items.count_at({}, "item"), 3u);
    items.apply_edit({DataEdit::SetInstances{{}, "item", 50'000}});
    EXPECT_EQ(items.count_at({}, "item"), 10'000u);

    DataNode removal = parent("data", {leaf("item", "1"), leaf("other"), leaf("item", "2"), leaf("item", "3")});
    removal.apply_edit({DataEdit::Remove{{{"item", 1}}}});
    EXPECT_EQ(names(removal), (std::vector<std::string>{"item=1", "other=", "item=3"}));
    removal.apply_edit({DataEdit::Remove{{{"item", 7}}}});
    removal.apply_edit({DataEdit::Remove{{}}});
    removal.apply_edit({DataEdit::Remove{{{"none", 0}, {"item", 0}}}});
    EXPECT_EQ(removal.children.size(), 3u);
}

TEST(DataNode, CreationStopsAtItsLimits) {
    // Two steps of 10,000 nodes each fit the budget of one edit; a third does not, and
    // what the first two made stays.
    DataNode root = leaf("data");
    EXPECT_TRUE(root.ensure_path({{"a", 9'999}, {"b", 9'999}}));
    DataNode again = leaf("data");
    EXPECT_EQ(again.ensure_path({{"a", 9'999}, {"b", 9'999}, {"c", 1}}), nullptr);
    EXPECT_EQ(again.count_at({}, "a"), 10'000u);
    EXPECT_EQ(again.count_at({{"a", 9'999}}, "b"), 10'000u);
    EXPECT_EQ(again.count_at({{"a", 9'999}, {"b", 9'999}}, "c"), 0u);

    // A script path of 65 steps creates nothing; 64 steps reach depth 64.
    DataPath long_path(65, DataStep{"n", 0});
    DataNode deep = leaf("data");
    EXPECT_EQ(deep.ensure_path(long_path), nullptr);
    EXPECT_TRUE(deep.children.empty());
    long_path.pop_back();
    EXPECT_NE(deep.ensure_path(long_path), nullptr);
    EXPECT_EQ(deep.ensure_path({}), &deep);
}

TEST(SomPathSteps, ReadsDottedPaths) {
    const struct {
        const char* text;
        DataPath steps;
    } cases[] = {
        {"form1.order[2].qty", {{"form1", 0}, {"order", 2}, {"qty", 0}}},
        {" a .[3].b[x]", {{"a", 0}, {"", 3}, {"b", 0}}},
        {"a[999999]", {{"a", 100'000}}},
        {"$record.a[*]", {{"a", 0}}},
        {"form1[0].#subform[2].Name[3]", {{"form1", 0}, {"Name", 3}}},
        {"a[+4].b[-1].c[+].d[99999999999999999999].e[5", {{"a", 4}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 5}}},
        {"..", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(som_path_steps(c.text), c.steps) << c.text;
}

TEST(IsCheckedValue, FollowsTheOnValue) {
    const struct {
        const char* value;
        const char* on;
        bool checked;
    } cases[] = {
        {" Yes ", "Yes", true}, {"yes", "Yes", false}, {"0", "1", false},     {"2", "1", false},
        {"ON", "", true},       {"Off", "", false},    {"0", "", false},      {"", "", true},
        {"1", " 1", false},     {"FALSE", "", false},  {"\xC3\x96N", "", true}, {"no", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_checked_value(c.value, c.on), c.checked) << c.value << " / " << c.on;
}

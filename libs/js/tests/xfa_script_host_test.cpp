// The program's XFA script host: the node table built from a form tree (and shared
// between hosts of one tree), the script's node, SOM resolution, values and instances,
// and the effects with their merging, barrier, limits and notes.
#include <gtest/gtest.h>

#include "zantorel/js/testing/fake_host.hpp"
#include "zantorel/js/xfa/script_host.hpp"

using namespace zantorel::js;
using zantorel::js::testing::field;
using zantorel::js::testing::subform;

namespace {

XfaInputNode repeatable(XfaInputNode node, std::optional<std::uint64_t> max = std::nullopt, std::uint64_t min = 0) {
    node.repeatable = true;
    node.max_occurrence = max;
    node.min_occurrence = min;
    return node;
}

XfaFormTree shared(XfaInputNode tree) {
    zantorel::js::testing::number_soms(tree);
    return std::make_shared<const XfaInputNode>(std::move(tree));
}

// form1 { page1 { row[0..2] { amount }, total, a { b }, sub { deep { total } } }, total }
XfaFormTree rows_form(std::optional<std::uint64_t> max = std::nullopt, std::uint64_t min = 0) {
    const auto row = [&](std::string amount) {
        return repeatable(subform("row", {field("amount", std::move(amount), true)}), max, min);
    };
    return shared(subform("form1", {subform("page1", {row("1"), row("2"), row("3"), field("total", "6"),
                                                      subform("a", {field("b")}),
                                                      subform("sub", {subform("deep", {field("total", "x")})})}),
                                    field("total", "outer")}));
}

XfaNodeIndex at(const XfaScriptHost& host, std::string_view som) {
    for (XfaNodeIndex i = 0; i < host.size(); ++i)
        if (host.node(i)->som == som) return i;
    ADD_FAILURE() << "no node " << som;
    return 0;
}

std::vector<std::string> soms(const XfaScriptHost& host, const std::vector<XfaNodeIndex>& nodes) {
    std::vector<std::string> out;
    for (const XfaNodeIndex n : nodes) out.push_back(host.node(n)->som);
    return out;
}

std::vector<std::string> resolved(const XfaScriptHost& host, std::string_view start, std::string_view expression) {
    return soms(host, *host.resolve_som(start.empty() ? 0 : at(host, start), expression));
}

XfaInputNode nested(int levels) {
    XfaInputNode node = subform("level" + std::to_string(levels));
    for (int i = levels - 1; i >= 1; --i) node = subform("level" + std::to_string(i), {std::move(node)});
    return node;
}

}  // namespace

TEST(XfaScriptHost, TheTableHasTheFormRootAboveTheTree) {
    XfaInputNode plain = subform("form1", {field("f")});
    plain.children.push_back(XfaInputNode{});  // no kind, no presence, no access
    plain.children.back().name = "kindless";
    plain.children.push_back(field("hidden"));
    plain.children.back().presence = "hidden";
    plain.children.back().access = "readOnly";
    const XfaScriptHost host(shared(plain), "form1[0].hidden[0]", {"T", 1, 4});
    ASSERT_EQ(host.size(), 5u);
    EXPECT_EQ(host.node(0)->name, "form");
    EXPECT_EQ(host.node(0)->kind, XfaNodeKind::Form);
    EXPECT_FALSE(host.node(0)->parent);
    EXPECT_EQ(host.node(0)->children, (std::vector<XfaNodeIndex>{1}));
    EXPECT_EQ(host.node(1)->som, "form1[0]");
    EXPECT_EQ(host.node(3)->kind, XfaNodeKind::Subform);
    EXPECT_EQ(xfa_class_name(host.node(3)->kind), "subform");
    EXPECT_EQ(host.node(3)->presence, "visible");
    EXPECT_EQ(host.node(3)->access, "open");
    EXPECT_EQ(host.node(4)->presence, "hidden");
    EXPECT_EQ(host.node(4)->access, "readOnly");
    EXPECT_EQ(*host.current_node(), 4u);
    EXPECT_EQ(*host.document_info(), (XfaDocumentInfo{"T", 1, 4}));
    EXPECT_EQ(host.node(5), nullptr);
    EXPECT_EQ(*host.live_node(99), nullptr);
}

TEST(XfaScriptHost, TheScriptsNode) {
    const XfaFormTree tree = rows_form();
    // A SOM that matches nothing, and the empty one, which only the form root has.
    EXPECT_EQ(*XfaScriptHost(tree, "form1[0].nothing[0]", {}).current_node(), 1u);
    EXPECT_EQ(*XfaScriptHost(tree, "", {}).current_node(), 1u);
    const XfaScriptHost host(tree, "form1[0].page1[0].row[1]", {});
    EXPECT_EQ(host.node(*host.current_node())->som, "form1[0].page1[0].row[1]");
    // No tree at all: an unnamed subform is node 1.
    const XfaScriptHost empty(nullptr, "", {});
    EXPECT_EQ(empty.size(), 2u);
    EXPECT_EQ(*empty.current_node(), 1u);
}

TEST(XfaScriptHost, DeepAndLargeTreesAreCutSilently) {
    const XfaScriptHost deep(shared(nested(70)), "", {});
    // The form root and the levels at depths 1 to 64.
    ASSERT_EQ(deep.size(), 65u);
    EXPECT_EQ(deep.node(64)->name, "level64");
    EXPECT_TRUE(deep.node(64)->children.empty());

    XfaInputNode wide = subform("form1");
    wide.children.assign(250'000, field("f"));
    const XfaScriptHost large(std::make_shared<const XfaInputNode>(std::move(wide)), "", {});
    EXPECT_EQ(large.size(), XfaScriptHost::kMaxNodes);
    EXPECT_EQ(large.node(1)->children.size(), XfaScriptHost::kMaxNodes - 2);
}

TEST(XfaScriptHost, HostsOfOneTreeShareItsTableButNotTheirChanges) {
    const XfaFormTree tree = rows_form();
    XfaScriptHost first(tree, "", {});
    const XfaNodeIndex total = at(first, "form1[0].page1[0].total[0]");
    const XfaNodeIndex page = at(first, "form1[0].page1[0]");
    ASSERT_TRUE(*first.set_value(total, "7"));
    ASSERT_TRUE(*first.add_instance(page, "row"));
    ASSERT_TRUE(first.set_presence(page, "hidden"));

    const XfaScriptHost second(tree, "", {});
    EXPECT_EQ(second.node(total)->value, "6");
    EXPECT_EQ(second.node(page)->presence, "visible");
    EXPECT_EQ(second.size() + 2, first.size());
    EXPECT_EQ((*second.children_named(page, "row")).size(), 3u);
    EXPECT_TRUE(second.effects().empty());
    EXPECT_EQ(first.node(total)->value, "7");
    EXPECT_EQ(tree->children[0].children[3].value, "6");
}

TEST(XfaScriptHost, SomExpressions) {
    const XfaScriptHost host(rows_form(), "", {});
    const std::string page = "form1[0].page1[0]";
    const std::string row0 = page + ".row[0]", row1 = page + ".row[1]", row2 = page + ".row[2]";
    struct Case {
        std::string start;
        std::string expression;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {page, "", {page}},
        {page, " \t\u3000", {page}},
        {page, "$form", {""}},
        {page, "$form.form1", {"form1[0]"}},
        {page, "xfa.form.form1.page1", {page}},
        {page, "$record.form1.page1", {page}},
        {page, "xfa.datasets.data.form1", {"form1[0]"}},
        {page, "xfa.record.form1", {"form1[0]"}},
        {page, "$", {page}},
        {page, "this", {page}},
        {page, "this.parent", {"form1[0]"}},
        {page, "$.parent.parent", {""}},
        {page, "$this", {}},
        {page, "$formx", {}},
        {page, "row", {row0}},
        {page, "row[1]", {row1}},
        {page, "row[*]", {row0, row1, row2}},
        {page, "row[3]", {}},
        {page, "row[-1]", {}},
        {page, "row[+1]", {row1}},
        {page, "row[ 1 ]", {row1}},
        {page, "row[]", {}},
        {page, "row[+]", {}},
        {page, "row[a]", {}},
        {page, "row[18446744073709551616]", {}},
        {page, "row[1", {row1}},
        {page, "row[*].amount", {row0 + ".amount[0]", row1 + ".amount[0]", row2 + ".amount[0]"}},
        {page, " row [ 2 ].amount ", {row2 + ".amount[0]"}},
        // A dot must follow the bracket directly: " . amount" is an empty name.
        {page, "row[2] . amount", {}},
        // The scoped search climbs for the first name only, nearest ancestor first.
        {row1, "total", {page + ".total[0]"}},
        {row1 + ".amount[0]", "total", {page + ".total[0]"}},
        {page + ".a[0].b[0]", "total", {page + ".total[0]"}},
        {row1, "a.b", {page + ".a[0].b[0]"}},
        {row1, "page1.total", {page + ".total[0]"}},
        {page + ".a[0]", "b.total", {}},
        {row1, "nothing", {}},
        // The descendant step finds the nearest of each branch, and its index selects
        // among them as any other step's does.
        {"form1[0]", "..total", {page + ".total[0]"}},
        {"form1[0]", "..total[*]", {page + ".total[0]", page + ".sub[0].deep[0].total[0]", "form1[0].total[0]"}},
        {"form1[0]", "...total[2]", {"form1[0].total[0]"}},
        {"form1[0]", "page1..amount", {row0 + ".amount[0]"}},
        {"form1[0]", "page1..amount[*]", {row0 + ".amount[0]", row1 + ".amount[0]", row2 + ".amount[0]"}},
        {"", "$form..row", {row0}},
        {"", "$form..row[*]", {row0, row1, row2}},
        {page, "a.", {}},
        {page, "a.[0]", {}},
        {page, "#subform", {}},
        {page, "row[*].parent", {page}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolved(host, c.start, c.expression), c.found) << c.start << " : " << c.expression;
}

TEST(XfaScriptHost, SomStopsAfterSixtyFourSegments) {
    const XfaScriptHost host(shared(nested(70)), "", {});
    std::string expression = "$form";
    for (int i = 1; i <= 64; ++i) expression += ".level" + std::to_string(i);
    // Sixty-four segments after the prefix reach level 64; the six steps up after them
    // are not read.
    EXPECT_EQ(*host.resolve_som(0, expression + ".parent.parent.parent.parent.parent.parent"),
              (std::vector<XfaNodeIndex>{64}));
    EXPECT_EQ(*host.resolve_som(64, "parent.parent.parent.parent.parent.parent"), (std::vector<XfaNodeIndex>{58}));
    // The descendant search stops 64 levels down.
    EXPECT_EQ(*host.find_named_descendants(0, "level64"), (std::vector<XfaNodeIndex>{64}));
    EXPECT_TRUE(host.find_named_descendants(99, "level1")->empty());
}

TEST(XfaScriptHost, AddedInstancesComeAfterTheLastLiveOne) {
    XfaScriptHost host(rows_form(), "", {});
    const XfaNodeIndex page = at(host, "form1[0].page1[0]");
    const auto added = *host.add_instance(page, "row");
    ASSERT_TRUE(added);
    const XfaNodeRecord& copy = *host.node(*added);
    EXPECT_EQ(copy.som, "form1[0].page1[0].row[3]");
    EXPECT_EQ(copy.instance_index, 3u);
    ASSERT_EQ(copy.children.size(), 1u);
    EXPECT_EQ(host.node(copy.children[0])->som, "form1[0].page1[0].row[3].amount[0]");
    EXPECT_EQ(host.node(copy.children[0])->value, "");
    EXPECT_TRUE(host.node(copy.children[0])->numeric);
    const std::vector<XfaNodeIndex>& siblings = host.node(page)->children;
    EXPECT_EQ(host.node(siblings[3])->som, "form1[0].page1[0].row[3]");
    EXPECT_EQ(host.node(siblings[4])->name, "total");
    EXPECT_EQ(host.effects(), (std::vector<XfaEffect>{XfaEffect::instance_added("form1[0].page1[0].row[3]")}));

    // Not repeatable, no such child, a parent outside the table.
    EXPECT_FALSE(*host.add_instance(page, "total"));
    EXPECT_FALSE(*host.add_instance(page, "nothing"));
    EXPECT_FALSE(*host.add_instance(1'000'000, "row"));

    XfaScriptHost limited(rows_form(3), "", {});
    EXPECT_FALSE(*limited.add_instance(page, "row"));
    EXPECT_TRUE(limited.effects().empty());
}

TEST(XfaScriptHost, ACopyTakesTheFirstInstanceOfRepeatedChildren) {
    const auto line = [](std::uint64_t index) {
        XfaInputNode l = repeatable(field("line", "v"));
        l.instance_index = index;
        return l;
    };
    XfaInputNode block = repeatable(subform("block", {line(0), line(1), line(2), field("note", "n")}));
    XfaScriptHost host(shared(subform("form1", {block})), "", {});
    const XfaNodeIndex copy = **host.add_instance(1, "block");
    EXPECT_EQ(soms(host, host.node(copy)->children),
              (std::vector<std::string>{"form1[0].block[1].line[0]", "form1[0].block[1].note[0]"}));
    // Deeper than 64 levels below the pattern is not copied.
    EXPECT_FALSE(host.copy_instance_subtree(2, 1, XfaScriptHost::kMaxDepth + 1));
}

TEST(XfaScriptHost, TheThousandAndFirstAdditionIsRefused) {
    XfaScriptHost host(rows_form(), "", {});
    const XfaNodeIndex page = at(host, "form1[0].page1[0]");
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(*host.add_instance(page, "row")) << i;
    EXPECT_FALSE(*host.add_instance(page, "row"));
    EXPECT_EQ(host.children_named(page, "row")->size(), 1003u);
}

TEST(XfaScriptHost, RemovingRenumbersTheLaterInstances) {
    XfaScriptHost host(rows_form(std::nullopt, 1), "", {});
    const XfaNodeIndex page = at(host, "form1[0].page1[0]");
    const XfaNodeIndex first = at(host, "form1[0].page1[0].row[0]");
    ASSERT_TRUE(host.remove_instance(page, "row", 0));
    EXPECT_TRUE(host.node(first)->removed);
    EXPECT_EQ(*host.live_node(first), nullptr);
    EXPECT_EQ(soms(host, *host.children_named(page, "row")),
              (std::vector<std::string>{"form1[0].page1[0].row[0]", "form1[0].page1[0].row[1]"}));
    EXPECT_EQ(resolved(host, "form1[0].page1[0]", "row[1].amount"),
              (std::vector<std::string>{"form1[0].page1[0].row[1].amount[0]"}));
    EXPECT_EQ(host.effects(), (std::vector<XfaEffect>{XfaEffect::instance_removed("form1[0].page1[0].row[0]")}));
    // The removed instance's field still carries the SOM expression the next instance's
    // field now has: it is gone with its instance and takes no value.
    const XfaNodeIndex old_amount = host.node(first)->children.front();
    EXPECT_EQ(*host.live_node(old_amount), nullptr);
    EXPECT_FALSE(*host.set_value(old_amount, "9"));
    EXPECT_EQ(host.effects().size(), 1u);
    // A position past the end, and the last instance the minimum keeps.
    ASSERT_TRUE(host.remove_instance(page, "row", 2));
    ASSERT_TRUE(host.remove_instance(page, "row", 1));
    ASSERT_TRUE(host.remove_instance(page, "row", 0));
    EXPECT_EQ(host.children_named(page, "row")->size(), 1u);
    EXPECT_EQ(host.effects().size(), 2u);
}

TEST(XfaScriptHost, SetInstancesWithinTheOccurrenceLimits) {
    struct Case {
        std::optional<std::uint64_t> max;
        std::uint64_t min;
        std::uint64_t target;
        std::size_t live;
    };
    const Case cases[] = {
        {std::nullopt, 0, 5, 5}, {std::nullopt, 0, 1, 1}, {std::nullopt, 0, 0, 1}, {std::nullopt, 2, 0, 2},
        {4, 0, 10, 4},           {std::nullopt, 0, 5000, 1000}, {std::nullopt, 0, UINT64_MAX, 1000},
    };
    for (const Case& c : cases) {
        XfaScriptHost host(rows_form(c.max, c.min), "", {});
        const XfaNodeIndex page = at(host, "form1[0].page1[0]");
        ASSERT_TRUE(host.set_instances(page, "row", c.target));
        const std::vector<XfaNodeIndex> rows = *host.children_named(page, "row");
        EXPECT_EQ(rows.size(), c.live) << c.target;
        EXPECT_EQ(host.node(rows.back())->instance_index, rows.size() - 1) << c.target;
    }
}

TEST(XfaScriptHost, ChangesOfOneNodeMergeWithinABarrier) {
    XfaScriptHost host(rows_form(), "", {});
    const XfaNodeIndex page = at(host, "form1[0].page1[0]");
    const XfaNodeIndex total = at(host, "form1[0].page1[0].total[0]");
    const std::string som = "form1[0].page1[0].total[0]";
    ASSERT_TRUE(*host.set_value(total, "1"));
    ASSERT_TRUE(host.record_effect(XfaEffect::presence_change(som, "hidden")));
    ASSERT_TRUE(*host.set_value(total, "2"));
    ASSERT_TRUE(host.record_effect(XfaEffect::presence_change(som, "visible")));
    ASSERT_TRUE(host.record_effect(XfaEffect::plain(XfaEffectKind::Beep)));
    EXPECT_EQ(host.effects(),
              (std::vector<XfaEffect>{XfaEffect::value_change(som, "2"), XfaEffect::presence_change(som, "visible"),
                                      XfaEffect::plain(XfaEffectKind::Beep)}));
    // A structural change ends the merging: the next change of the node comes after it.
    ASSERT_TRUE(*host.add_instance(page, "row"));
    ASSERT_TRUE(*host.set_value(total, "3"));
    ASSERT_TRUE(*host.set_value(total, "4"));
    ASSERT_TRUE(host.record_effect(XfaEffect::reset_data({})));
    ASSERT_TRUE(*host.set_value(total, "5"));
    const std::vector<XfaEffect>& effects = host.effects();
    ASSERT_EQ(effects.size(), 7u);
    EXPECT_EQ(effects[3].kind, XfaEffectKind::InstanceAdded);
    EXPECT_EQ(effects[4], XfaEffect::value_change(som, "4"));
    EXPECT_EQ(effects[5], XfaEffect::reset_data({}));
    EXPECT_EQ(effects[6], XfaEffect::value_change(som, "5"));
    EXPECT_EQ(host.node(total)->value, "5");

    // Values only of fields and exclGroups that are live.
    EXPECT_FALSE(*host.set_value(page, "x"));
    EXPECT_FALSE(*host.set_value(0, "x"));
    EXPECT_FALSE(*host.set_value(999'999, "x"));
}

TEST(XfaScriptHost, LimitsAreCountedAndNoted) {
    XfaScriptHost host(rows_form(), "", {});
    const XfaNodeIndex total = at(host, "form1[0].page1[0].total[0]");
    ASSERT_TRUE(*host.set_value(total, std::string(70'000, 'v')));
    EXPECT_EQ(host.node(total)->value.size(), 65'536u);
    EXPECT_EQ(host.effects().back().text.size(), 65'536u);
    // Characters, not bytes: a 65,537-character value of two-byte letters.
    std::string umlauts;
    for (int i = 0; i < 65'537; ++i) umlauts += "\u00e4";
    ASSERT_TRUE(host.record_effect(XfaEffect::value_change("elsewhere", umlauts)));
    EXPECT_EQ(host.effects().back().text.size(), 2u * 65'536u);

    for (int i = 0; i < 101; ++i) ASSERT_TRUE(host.record_effect(XfaEffect::message(std::string(5000, 'm'))));
    EXPECT_EQ(count_characters(host.effects().back().text), 4097u);
    for (int i = 0; i < 1001; ++i) ASSERT_TRUE(host.append_console_line("line"));
    EXPECT_EQ(host.console_lines().size(), 1000u);
    for (int i = 0; i < 10'000; ++i) ASSERT_TRUE(host.record_effect(XfaEffect::plain(XfaEffectKind::Beep)));
    EXPECT_EQ(host.effects().size(), 10'000u);
    EXPECT_EQ(*host.limit_notes(), (std::vector<std::string>{
                                       "the script made more than 10000 changes; 102 more were left out",
                                       "the script showed more than 100 messages; 1 more were left out",
                                       "the script printed more than 1000 console lines; 1 more were left out",
                                       "the script set 2 value(s) longer than 65536 characters; they were cut",
                                   }));
    EXPECT_TRUE(XfaScriptHost(rows_form(), "", {}).limit_notes()->empty());
}

// FormCalc and the XFA form: object names, node properties and assignments, the host,
// layout, event and instance manager objects, index and descendant selection, and the
// effects runs leave behind.
#include <gtest/gtest.h>

#include "formcalc_support.hpp"

using namespace zantorel::js;
namespace fake = zantorel::js::testing;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using zantorel::js::test::RunCase;
using zantorel::js::test::expect_outcomes;
using zantorel::js::testing::field;
using zantorel::js::testing::subform;

namespace {

test::RunSetup seen_from(std::string node_path) {
    test::RunSetup setup;
    setup.node_path = std::move(node_path);
    return setup;
}

// form1 { S { F × count } }
XfaInputNode wide_form(std::size_t count) {
    std::vector<XfaInputNode> fields(count, field("F", "v"));
    XfaInputNode form = subform("form1", {subform("S", std::move(fields))});
    form.som = "form1[0]";
    return form;
}

std::string effects_text(const XfaReply& reply) {
    std::string out;
    for (const XfaEffect& e : reply.effects) {
        if (!out.empty()) out += "; ";
        out += std::string(xfa_effect_kind_name(e.kind));
        if (!e.target.empty()) out += " " + e.target;
        if (!e.text.empty()) out += " '" + e.text + "'";
        for (const std::string& t : e.targets) out += " [" + t + "]";
    }
    return out;
}

}  // namespace

TEST(FormCalcObjects, NamesAndProperties) {
    const RunCase cases[] = {
        {"Total", "= 10"},
        {"Total + 1", "= 11"},
        {"Name", "= abc"},
        {"$.name", "= form1"},
        {"This.name", "= form1"},
        {"$this", "! unknown name $this"},
        {"Nowhere", "! unknown name Nowhere"},
        {"$form.name", "= form"},
        {"$data.form1.Total", "= 10"},
        {"xfa.datasets.name", "= form"},
        {"$record.name", "= form1"},
        {"xfa.record.name", "= form1"},
        {"var $form = 3 $form", "= 3"},
        {"$host.AppType", "= Exchange-Pro"},
        {"xfa.host.appType", "= Exchange-Pro"},
        {"$HOST.apptype", "= Exchange-Pro"},
        {"$host.name $host.version", "= 11"},
        {"$host.title", "= Doc"},
        {"$host.currentPage + $host.numPages * 10", "= 52"},
        {"$host.validationsEnabled", "= 1"},
        {"$host.unknown", "= "},
        {"Total.RAWVALUE", "= "},
        {"Empty.value", "= "},
        {"Code.value", "= 7"},
        {"Text.value", "= 007"},
        {"Code.formattedValue", "= 7"},
        {"Total.somExpression", "= form1[0].Total[0]"},
        {"Total.className", "= field"},
        {"Table.className", "= subform"},
        {"$form.className", "= form"},
        {"Table.Row[2].index", "= 2"},
        {"Total.presence", "= visible"},
        {"Total.access", "= open"},
        {"Empty.isNull + Total.isNull * 10", "= 1"},
        {"Total.mandatory", "= disabled"},
        {"Total.border", "= "},
        {"Total.x + 0", "= 0"},
        {"Total.parent.name", "= form1"},
        {"$form.parent", "= "},
        {"count(Table.nodes)", "= 3"},
        {"Table.Row.instanceManager.count", "= 3"},
        {"Table.Row.all.name", "= Row"},
        {"count(Table.Row.all)", "= 3"},
        {"Table._Row.count", "= 3"},
        {"Table._Nope", "= "},
        {"Table._Row.className", "= instanceManager"},
        {"Table._Row.min", "= 0"},
        {"Table._Row.max", "= -1"},
        {"Table._Row.other", "= "},
        {"Table.Row.Amount", "= 1"},
        {"null.x", "! no object to take x from"},
        {"var v = 5 v.x", "! 5 has no property x"},
        {"$event.change", "= "},
        {"$event.target.name", "= form1"},
        {"$event.selStart", "= 0"},
        {"xfa.layout.page()", "= 3"},
        {"xfa.layout.absPage(Total)", "= 2"},
        {"$layout.pageCount()", "= 5"},
        {"xfa.layout.foo()", "= 0"},
        {"$layout.anything", "= "},
        {"$form.resolveNode(\"form1.Total\")", "= 10"},
        {"count(xfa.resolveNodes(\"Table.Row[*]\"))", "= 3"},
        {"Table.resolveNode(\"Nope\")", "= "},
        {"Table.Row.unknownMethod()", "= "},
        {"$event.anything()", "= "},
        {"$host.beep() + 1", "= 1"},
    };
    expect_outcomes(cases);

    test::RunSetup event = seen_from("form1[0].Total[0]");
    event.event = {"change", "", "new", "old"};
    const RunCase event_cases[] = {
        {"$event.name", "= change"},
        {"$event.newText", "= new"},
        {"$event.fullText", "= new"},
        {"$event.prevText", "= old"},
        {"$.name", "= Total"},
        {"$event.target.name", "= Total"},
        {"Name", "= abc"},  // looked up the ancestors
    };
    expect_outcomes(event_cases, event);
}

TEST(FormCalcObjects, InstanceManagerNames) {
    const RunCase cases[] = {
        {"_Row.count", "= 3"},
        {"_Nothing", "! unknown instance manager _Nothing"},
    };
    expect_outcomes(cases, seen_from("form1[0].Table[0]"));
    EXPECT_EQ(outcome_text(run_formcalc("_Row.count")), "! unknown instance manager _Row");
}

TEST(FormCalcObjects, Assignments) {
    const RunCase cases[] = {
        {"Total = 5 Total", "= 5"},
        {"var Total = 1 Total = 5 Total", "= 5"},
        {"Total.rawValue = 2 + 2 Total", "= 4"},
        {"Sub.value = 5", "! form1[0].Sub[0] is not a field"},
        {"$form.value = 5", "! the form is not a field"},
        {"Sub.Nope = 1", "! form1[0].Sub[0] has no Nope to assign to"},
        {"Sub.Inner = 1 Sub.Inner", "= 1"},
        {"Total.presence = \"Hidden\" Total.presence", "= visible"},
        {"Total.presence = \"invisible\" Total.presence", "= invisible"},
        {"Total.access = \"readOnly\" Total.access", "= readOnly"},
        {"Total.access = \"locked\" Total.access", "= open"},
        {"$host.currentPage = 3", "= 3"},
        {"$event.change = 1", "= 1"},
        {"xfa.form = 1", "= 1"},
        {"var v = 5 v.x = 1", "= 1"},
        {"Table.Row[*].Amount = 7 sum(Table.Row[*].Amount)", "= 21"},
        {"form1..Inner = \"y\" Sub.Inner", "= y"},
    };
    expect_outcomes(cases);

    const XfaReply changed = run_formcalc("Total = 5 Total.presence = \"hidden\" Total.access = \"protected\"");
    EXPECT_EQ(effects_text(changed),
              "ValueChange form1[0].Total[0] '5'; PresenceChange form1[0].Total[0] 'hidden'; "
              "AccessChange form1[0].Total[0] 'protected'");

    // Assigning to a subform's children sets every one of them, in child order.
    XfaInputNode items = subform("form1", {subform("Box", {field("Item"), field("Item"), field("Item")})});
    fake::number_soms(items);
    test::RunSetup setup;
    setup.form = items;
    EXPECT_EQ(effects_text(run_formcalc("Box.Item = 3", setup)),
              "ValueChange form1[0].Box[0].Item[0] '3'; ValueChange form1[0].Box[0].Item[1] '3'; "
              "ValueChange form1[0].Box[0].Item[2] '3'");
}

TEST(FormCalcObjects, InstanceManagers) {
    test::RunSetup setup = seen_from("form1[0].Table[0]");
    const RunCase cases[] = {
        {"Table._Row = 4 _Row.count", "= 4"},
        {"Table._Row.count = 2 _Row.count", "= 2"},
        {"_Row.count = -1 _Row.count", "= 3"},
        {"_Row.count = nan _Row.count", "= 3"},
        {"_Row.count = infinity _Row.count", "= 3"},
        {"_Row.count = \"abc\" _Row.count", "= 1"},
        {"_Row.addInstance().index", "= 3"},
        {"_Row.insertInstance(0).index", "= 3"},
        {"_Row.removeInstance() Row.Amount", "= 2"},
        {"_Row.removeInstance(-1) _Row.count", "= 3"},
        {"_Row.setInstances() _Row.count", "= 1"},
        {"_Row.setInstances(5) _Row.count", "= 5"},
        {"_Row.moveInstance(0, 1)", "= "},
    };
    expect_outcomes(cases, setup);
    EXPECT_EQ(effects_text(run_formcalc("_Row.addInstance() _Row.removeInstance(0)", setup)),
              "InstanceAdded form1[0].Table[0].Row[3]; InstanceRemoved form1[0].Table[0].Row[0]");
}

TEST(FormCalcObjects, HostMethodsRecordEffects) {
    struct EffectCase {
        std::string script;
        std::string outcome;
        std::string effects;
    };
    const EffectCase cases[] = {
        {"$host.messageBox(\"hi\", f(), g())", "= 1", "Message 'hi'"},
        {"$host.setFocus(Total)", "= ", "Focus 'form1[0].Total[0]'"},
        {"$host.setFocus(\"Name\")", "= ", "Focus 'form1[0].Name[0]'"},
        {"$host.setFocus(\"nowhere\")", "= ", "Focus 'nowhere'"},
        {"$host.setFocus()", "= ", "Focus"},
        {"$host.resetData(\" a , ,b \")", "= ", "ResetData [a] [b]"},
        {"$host.resetData()", "= ", "ResetData"},
        {"$host.gotoURL()", "= ", "OpenUrl"},
        {"xfa.host.gotoURL(\"https://example.org\")", "= ", "OpenUrl 'https://example.org'"},
        {"$host.beep() $host.print()", "= ", "Beep; Print"},
        {"Total.recalculate() xfa.remerge() $layout.relayout()", "= ", "Recalculate; Relayout; Relayout"},
        {"Total = 1 Name = 2 Nowhere = 3", "! unknown name Nowhere",
         "ValueChange form1[0].Total[0] '1'; ValueChange form1[0].Name[0] '2'"},
    };
    for (const EffectCase& c : cases) {
        const XfaReply reply = run_formcalc(c.script);
        EXPECT_EQ(outcome_text(reply), c.outcome) << c.script;
        EXPECT_EQ(effects_text(reply), c.effects) << c.script;
    }
}

TEST(FormCalcObjects, IndexAndDescendantSelection) {
    const RunCase cases[] = {
        {"count(Table.Row[*])", "= 3"},
        {"Table.Row[0].Amount", "= 1"},
        {"Table.Row[2].Amount", "= "},
        {"Table.Row[3]", "= "},
        {"Table.Row[1.9].Amount", "= 2"},
        {"Table.Row[0 - 1]", "= "},
        {"Table.Row[-0].Amount", "= 1"},
        {"Table.Row[nan]", "= "},
        {"Table.Row[infinity]", "= "},
        {"Table.Row[+1].Amount", "= 2"},
        {"Missing[0]", "= "},
        {"count(Missing[*])", "= 0"},
        {"count(Table.nodes[*])", "= 3"},
        {"form1..Amount", "= 1"},
        {"count(form1..Amount)", "= 2"},  // the empty third Amount does not count
        {"$form..Inner", "= x"},
        {"$form..Nope", "= "},
        {"count($form..Row..Amount)", "= 2"},
        {"Table.Row[2]..Amount.name", "= Amount"},
        {"exists(Table.Row[2])", "= 1"},
        {"Total[0]", "= 10"},
        {"var t = Table t.Row[1].Amount", "! no object to take Row from"},  // variables hold values, not nodes
    };
    expect_outcomes(cases);

    const RunCase in_first_row[] = {
        {"Row[+1].Amount", "= 2"},
        {"Row[-1]", "= "},
        {"Row[0].Amount", "= 1"},
        {"count(Row[*])", "= 3"},
    };
    expect_outcomes(in_first_row, seen_from("form1[0].Table[0].Row[0].Amount[0]"));
    const RunCase in_third_row[] = {{"Row[-1].Amount", "= 2"}, {"Row[+1]", "= "}};
    expect_outcomes(in_third_row, seen_from("form1[0].Table[0].Row[2]"));

    // A node named Amount below another Amount is not found through the outer one.
    XfaInputNode nested = subform("form1", {field("Amount", "outer"), subform("Box", {field("Amount", "inner")})});
    nested.children[0].children.push_back(field("Amount", "hidden"));
    fake::number_soms(nested);
    test::RunSetup setup;
    setup.form = nested;
    EXPECT_EQ(outcome_text(run_formcalc("count($form..Amount)", setup)), "= 2");
}

TEST(FormCalcObjects, ListsAtTheirLimit) {
    test::RunSetup exact;
    exact.form = wide_form(100'000);
    EXPECT_EQ(outcome_text(run_formcalc("count(S.F[*])", exact)), "= 100000");
    test::RunSetup over;
    over.form = wide_form(100'001);
    EXPECT_EQ(outcome_text(run_formcalc("count(S.F[*])", over)), "! a list is too long");
    EXPECT_EQ(outcome_text(run_formcalc("S.nodes.name", over)), "! a list is too long");
    // Repeats of one node collapse: every child's parent is S.
    EXPECT_EQ(outcome_text(run_formcalc("S.nodes.parent.name", over)), "= S");
    // One more value than a list may hold, from a second argument.
    EXPECT_EQ(outcome_text(run_formcalc("sum(S.F[*], 1)", exact)), "! a list is too long");
}

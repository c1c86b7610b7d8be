// XFA JavaScript runs on the program's host: the completion value, the objects and
// globals of the model, bare node names, node proxies and stubs, instance managers,
// resolvers and node lists, the natives that record effects, and the engine's limits.
#include <gtest/gtest.h>

#include "duk/heap.hpp"
#include "formcalc_support.hpp"
#include "zantorel/js/xfa/javascript.hpp"

using namespace zantorel::js;
using zantorel::js::testing::field;
using zantorel::js::testing::subform;

namespace {

XfaInputNode rows(std::vector<std::string> amounts) {
    XfaInputNode page = subform("page1", {field("total", "inner")});
    for (std::string& amount : amounts) {
        XfaInputNode row = subform("row", {field("amount", std::move(amount), true)});
        row.repeatable = true;
        row.max_occurrence = 5;
        row.min_occurrence = 1;
        page.children.push_back(std::move(row));
    }
    return page;
}

// form1[0] { total 10 (numeric), Name abc, Empty, Code 007 (numeric), Spaced " 42 "
// (numeric), event, Math, if, "has space", name, 😀, page1 { total inner, row[0..2]
// { amount 1, 2, 3 } (at most 5, at least 1) } }
XfaInputNode model_form() {
    XfaInputNode form = subform("form1", {field("total", "10", true), field("Name", "abc"), field("Empty"),
                                          field("Code", "007", true), field("Spaced", " 42 ", true),
                                          field("event", "e"), field("Math", "m"), field("if", "i"),
                                          field("has space", "s"), field("name", "hidden by the property"),
                                          field("\U0001F600", "\U0001F600"), rows({"1", "2", "3"})});
    zantorel::js::testing::number_soms(form);
    return form;
}

struct JsSetup {
    XfaInputNode form = model_form();
    std::string node_path = "form1[0].page1[0]";
    ScriptLimits limits{1'000'000, 256};
    XfaDocumentInfo info{"Doc", 0, 3};
    ScriptTimeLimit time_limit{600, 0};
};

XfaReply run_js(std::string script, JsSetup setup = {}) {
    XfaRequest request;
    request.form_tree = std::make_shared<const XfaInputNode>(std::move(setup.form));
    request.script = std::move(script);
    request.event_name = "click";
    request.node_path = setup.node_path;
    request.new_text = "new";
    request.previous_text = "old";
    request.time_limit = setup.time_limit;
    request.limits = setup.limits;
    XfaReply reply;
    test::on_big_stack([&] { reply = run_xfa_javascript(request, setup.info, [] {}); });
    return reply;
}

// "= result", "! error" or "<none>".
std::string outcome(const XfaReply& reply) {
    if (reply.error) return "! " + *reply.error;
    return reply.result ? "= " + *reply.result : "<none>";
}

struct Case {
    std::string script;
    std::string outcome;
};

void expect_outcomes(std::span<const Case> cases, const JsSetup& setup = {}) {
    for (const Case& c : cases) EXPECT_EQ(outcome(run_js(c.script, setup)), c.outcome) << c.script;
}

constexpr const char* kGlobal = "var G = (function () { return this; })(); ";

}  // namespace

TEST(XfaJavaScript, TheCompletionValueAndItsFlag) {
    struct FlagCase {
        std::string script;
        std::optional<std::string> result;
        std::optional<bool> flag;
    };
    const FlagCase cases[] = {
        {"1 + 1", "2", std::nullopt},
        {"undefined", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"var unused = 3;", std::nullopt, std::nullopt},
        {"null", "", std::nullopt},
        {"true", "true", true},
        {"1 > 2", "false", false},
        {"'text'", "text", std::nullopt},
        {"({ toString: function () { throw new Error('no'); } })", "", std::nullopt},
        {"[1, [2, 3]]", "1,2,3", std::nullopt},
    };
    for (const FlagCase& c : cases) {
        const XfaReply reply = run_js(c.script);
        EXPECT_FALSE(reply.error) << c.script << ": " << *reply.error;
        EXPECT_EQ(reply.result, c.result) << c.script;
        EXPECT_EQ(reply.result_flag, c.flag) << c.script;
        EXPECT_FALSE(reply.stopped);
    }
    const XfaReply cut = run_js("'x'.repeat(70000)");
    EXPECT_EQ(cut.result->size(), 65536u);
    EXPECT_EQ(cut.notes, (std::vector<std::string>{"the script's result was longer than 65536 characters; it was cut"}));
}

TEST(XfaJavaScript, AThrowKeepsWhatWasRecordedBefore) {
    const XfaReply reply = run_js("xfa.host.beep(); total.rawValue = 5; throw new Error('boom')");
    EXPECT_EQ(reply.error, "Error: boom");
    EXPECT_FALSE(reply.result);
    EXPECT_FALSE(reply.result_flag);
    EXPECT_EQ(reply.effects, (std::vector<XfaEffect>{XfaEffect::plain(XfaEffectKind::Beep),
                                                     XfaEffect::value_change("form1[0].page1[0].total[0]", "5")}));
    const Case cases[] = {
        {"null.x", "! TypeError: cannot read property 'x' of null"},
        {"syntax error here", "! SyntaxError: unterminated statement (line 1)"},
        {"function f(n) { return n ? f(n - 1) : 0; } f(7)", "= 0"},
        {"function f(n) { return n ? f(n - 1) : 0; } f(8)", "! RangeError: callstack limit"},
        {"for (;;) {}", "! RangeError: the script looped too many times"},
    };
    JsSetup limited;
    limited.limits = {1000, 8};
    expect_outcomes(cases, limited);
}

TEST(XfaJavaScript, ACallInTailPositionCountsAgainstTheDepth) {
    // A call a function returns takes a level like any other call, however it is made,
    // so a script that recurses through its returns stops at the depth instead of
    // running on to its deadline.
    const Case cases[] = {
        {"function f(n, s) { if (n == 0) return s; return f(n - 1, s + n); } f(7, 0)", "= 28"},
        {"function f(n, s) { if (n == 0) return s; return f(n - 1, s + n); } f(8, 0)", "! RangeError: callstack limit"},
        {"function f(n) { return f(n + 1); } f(0)", "! RangeError: callstack limit"},
        {"function a(n) { return b(n + 1); } function b(n) { return a(n + 1); } a(0)", "! RangeError: callstack limit"},
        {"function f(n) { return f.call(null, n + 1); } f(0)", "! RangeError: callstack limit"},
        {"function f(n) { return f.apply(null, [n + 1]); } f(0)", "! RangeError: callstack limit"},
        {"var g = function (n) { return g(n + 1); }.bind(null); g(0)", "! RangeError: callstack limit"},
        {"function f(n) { return n, f(n + 1); } f(0)", "! RangeError: callstack limit"},
    };
    JsSetup limited;
    limited.limits = {1000, 8};
    limited.time_limit = {2, 0};
    expect_outcomes(cases, limited);
}

TEST(XfaJavaScript, TheScriptRunsAsAFunctionOfItsNode) {
    const Case cases[] = {
        {"this.somExpression", "= form1[0].page1[0]"},
        {"this === __xfa_this", "= true"},
        {"var local = 1; typeof (function () { return this; })().local", "= undefined"},
        {"function f() { return 2; } f()", "= 2"},
        {"typeof __xfa_src", "= string"},
        {"event.name + ' ' + event.newText + ' ' + event.prevText + ' ' + event.fullText", "= click new old new"},
        {"event.change === '' && event.selStart === 0 && event.commitKey === 0 && event.shift === false", "= true"},
        {"event.target.somExpression", "= form1[0].page1[0]"},
        {"event.target = 1; event.target", "= 1"},
        {"xfa.event === event", "= true"},
        {"xfa = 1; typeof xfa", "= object"},
        {"typeof event.emit() + typeof event.reset()", "= undefinedundefined"},
    };
    expect_outcomes(cases);
}

TEST(XfaJavaScript, TheHostAppAndLayoutSayWhatTheyAre) {
    const Case cases[] = {
        {"xfa.host.name", "= Acrobat"},
        {"xfa.host.appType + ' ' + xfa.host.version + ' ' + xfa.host.variation", "= Exchange-Pro 11 Full"},
        {"xfa.host.language + ' ' + xfa.host.platform + ' ' + xfa.host.title", "= en WIN Doc"},
        {"xfa.host.currentPage + ' ' + xfa.host.numPages", "= 1 3"},
        {"xfa.host.calculationsEnabled && xfa.host.validationsEnabled", "= true"},
        {"xfa.host.response('q') === null && app.response('q') === null", "= true"},
        {"app.viewerType + ' ' + app.viewerVariation + ' ' + app.platform", "= Exchange-Pro Full WIN"},
        {"typeof app.viewerVersion + ' ' + app.viewerVersion + ' ' + app.language", "= number 24 ENU"},
        {"xfa.layout.page() + ' ' + xfa.layout.absPage() + ' ' + xfa.layout.pageCount()", "= 2 1 3"},
        {"xfa.layout.absPageCount() + xfa.layout.h(this) + xfa.layout.pageSpan(this)", "= 3"},
        {"xfa.layout.ready", "= true"},
        {"xfa.host.messageBox.length + ' ' + xfa.host.print.length + ' ' + xfa.host.response.length", "= 4 8 4"},
        {"app.alert.length + ' ' + app.execMenuItem.length + ' ' + app.setTimeOut.length", "= 4 1 2"},
        {"xfa.layout.h.length + ' ' + xfa.layout.page.length + ' ' + util.printd.length", "= 2 1 2"},
        {"var d = function (k) { return JSON.stringify(Object.getOwnPropertyDescriptor(app.alert, k)); };"
         "Object.getOwnPropertyNames(app.alert) + ' ' + d('length') + ' ' + d('name') + ' ' + app.alert.name",
         "= length,name {\"value\":4,\"writable\":false,\"enumerable\":false,\"configurable\":true} "
         "{\"value\":\"alert\",\"writable\":false,\"enumerable\":false,\"configurable\":true} alert"},
        {"delete app.alert.name; app.alert.name = 'x'; typeof app.alert.name + ' ' + (app.alert.name === '')", "= string true"},
        {"util.printf('%.2f', 3.14159)", "= 3.14"},
        {"typeof console.show() + typeof app.setInterval() + typeof xfa.host.pageUp()", "= undefinedundefinedundefined"},
        {"xfa.host.name = 'x'; xfa.host.name", "= Acrobat"},
        {"Object.getOwnPropertyDescriptor(xfa.host, 'name').configurable", "= false"},
        {"Object.getOwnPropertyDescriptor(xfa.host, 'title').configurable", "= true"},
        {"xfa.form.name + ' ' + xfa.record.name + ' ' + xfa.datasets.data.name", "= form form form"},
        {"xfa.template.anything.at.all.value", "= "},
    };
    JsSetup second_page;
    second_page.info = {"Doc", 1, 3};
    expect_outcomes(cases, second_page);
}

TEST(XfaJavaScript, GlobalsAreReadOnlyAndNodeNamesTakeTheNearest) {
    const Case cases[] = {
        // The script's own child first, then its ancestors' children.
        {"total.rawValue", "= inner"},
        {"Name.rawValue", "= abc"},
        {"row.index + ' ' + _row.count + ' ' + _row.className", "= 0 3 instanceManager"},
        // Reserved names, keywords and names that are no identifier get no global.
        {"event.name", "= click"},
        {"typeof Math.max", "= function"},
        {std::string(kGlobal) + "['if', 'has space', 'page1', 'row', '_row', 'Spaced'].map(function (n) { "
                                "return n in G; }).join()",
         "= false,false,true,true,true,true"},
        {"xfa.resolveNode('$form.form1.if').rawValue + xfa.resolveNode('$form.form1.has space').rawValue", "= is"},
        {std::string(kGlobal) + "var d = Object.getOwnPropertyDescriptor(G, 'total'); "
                                "[d.writable, d.enumerable, d.configurable].join()",
         "= false,false,true"},
        {std::string(kGlobal) + "var d = Object.getOwnPropertyDescriptor(G, 'xfa'); [d.writable, d.enumerable].join()",
         "= false,false"},
        {"total = 1; total.rawValue", "= inner"},
    };
    expect_outcomes(cases);

    JsSetup from_form;
    from_form.node_path = "form1[0]";
    EXPECT_EQ(outcome(run_js("total.rawValue + 1", from_form)), "= 11");
    // A node below form1 whose SOM matches nothing runs as form1 itself.
    from_form.node_path = "nowhere";
    EXPECT_EQ(outcome(run_js("this.name", from_form)), "= form1");
}

TEST(XfaJavaScript, NodeProperties) {
    const Case cases[] = {
        {"var f = xfa.resolveNode('$form.form1.total'); typeof f.rawValue + ' ' + f.rawValue", "= number 10"},
        {"xfa.resolveNode('$form.form1.Code').rawValue", "= 007"},
        {"xfa.resolveNode('$form.form1.Spaced').rawValue + 1", "= 43"},
        {"xfa.resolveNode('$form.form1.Empty').rawValue === null", "= true"},
        {"xfa.resolveNode('$form.form1.Empty').isNull + ' ' + total.isNull", "= true false"},
        {"xfa.resolveNode('$form.form1.Spaced').formattedValue", "=  42 "},
        {"total.value + ' ' + total.name + ' ' + total.className + ' ' + this.className", "= inner total field subform"},
        {"row.instanceIndex + xfa.resolveNode('row[2]').index", "= 2"},
        {"total.presence + ' ' + total.access + ' ' + total.mandatory", "= visible open disabled"},
        {"typeof total.length + ' ' + typeof total.then + ' ' + typeof total[0]", "= undefined undefined undefined"},
        {"'anything' in total && 0 in total", "= true"},
        {"total === total", "= true"},
        {"xfa.resolveNode('total') === xfa.resolveNode('total')", "= false"},
        {"xfa.resolveNode('total').__xfaNode === total.__xfaNode", "= true"},
        {"total + '!'", "= inner!"},
        {"total == 'inner'", "= true"},
        {"xfa.resolveNode('$form.form1.Code') > 6", "= true"},
        {"JSON.stringify({t: total})", "= {\"t\":\"inner\"}"},
        {"typeof total.toString + ' ' + (total.toString === total.toString)", "= function false"},
        {"total[Symbol.iterator] === undefined", "= true"},
        {"total.border.fill.color.value + '|' + typeof total.font.toString", "= |string"},
        {"String(total.font)", "! TypeError: coercion to primitive failed"},
        {"total.font.toString()", "! TypeError: '' not callable (property 'toString' of [object Object])"},
        {"total.font.size = 3; total.ui.x.y = 1; typeof total.font.size", "= object"},
        {"this.parent.parent.parent === null", "= true"},
        {"xfa.form.instanceManager === undefined && xfa.form.all.length === 1", "= true"},
        {"xfa.form.nodes.length + ' ' + xfa.form.nodes.item(0).name", "= 1 form1"},
        {"this.all.length + ' ' + row.all.length + ' ' + row.all.item(2).somExpression", "= 1 3 form1[0].page1[0].row[2]"},
        {"this.nodes.length + ' ' + this.nodes.item(3).somExpression", "= 4 form1[0].page1[0].row[2]"},
        {"typeof this._row.addInstance + ' ' + this._total.className + ' ' + this._nothing",
         "= function instanceManager undefined"},
        {"xfa.form.form1['\U0001F600'].rawValue.length", "= 2"},
        {"xfa.form.form1.name", "= form1"},
        {"xfa.resolveNode('$form.form1.name').rawValue", "= hidden by the property"},
        {"total.toString.call({__xfaNode: 2.9})", "= 10"},
        {"total.toString.call({__xfaNode: -1})", "! TypeError: not an XFA node"},
        {"total.toString.call({})", "! TypeError: not an XFA node"},
        {"total.toString.call('text')", "! TypeError: not an XFA node"},
        {"total.toString.call({get __xfaNode() { throw new RangeError('mine'); }})", "! RangeError: mine"},
        {"total.toString.call({__xfaNode: 1e9})", "= "},
        {"typeof total.getAttribute('x') + typeof total.execEvent('click') + typeof total.clone()",
         "= undefinedundefinedundefined"},
    };
    expect_outcomes(cases);
}

TEST(XfaJavaScript, WritesStoreTheTextOfTheValue) {
    const std::string som = "form1[0].page1[0].total[0]";
    const XfaReply values = run_js(
        "total.rawValue = null; var a = total.rawValue; total.rawValue = 3.5; var b = total.rawValue;"
        "xfa.resolveNode('$form.form1.Name').value = true; xfa.resolveNode('$form.form1.Code').formattedValue = 1e21;"
        "xfa.resolveNode('$form.form1.Empty').rawValue = -0; this.rawValue = 'dropped'; row.rawValue = 1;"
        "a + ' ' + b + ' ' + this.rawValue");
    EXPECT_EQ(outcome(values), "= null 3.5 null");
    EXPECT_EQ(values.effects, (std::vector<XfaEffect>{XfaEffect::value_change(som, "3.5"),
                                                      XfaEffect::value_change("form1[0].Name[0]", "true"),
                                                      XfaEffect::value_change("form1[0].Code[0]", "1e+21"),
                                                      XfaEffect::value_change("form1[0].Empty[0]", "0")}));

    const XfaReply states = run_js(
        "total.presence = 'Hidden'; total.presence = 'hidden'; total.presence = 'hidden';"
        "this.access = 'readOnly'; total.access = 'locked'; total.colour = 'red'; total[Symbol('s')] = 1;"
        "total.presence + ' ' + this.access + ' ' + total.access");
    EXPECT_EQ(outcome(states), "= hidden readOnly open");
    EXPECT_EQ(states.effects, (std::vector<XfaEffect>{XfaEffect::presence_change(som, "hidden"),
                                                      XfaEffect::access_change("form1[0].page1[0]", "readOnly")}));
    const XfaReply emoji = run_js("xfa.form.form1['\U0001F600'].rawValue = '\U0001F601'; 1");
    EXPECT_EQ(emoji.effects, (std::vector<XfaEffect>{XfaEffect::value_change("form1[0].\U0001F600[0]", "\U0001F601")}));
}

TEST(XfaJavaScript, InstanceManagers) {
    const Case cases[] = {
        {"var r = _row.addInstance(); r.index + ' ' + r.somExpression + ' ' + _row.count",
         "= 3 form1[0].page1[0].row[3] 4"},
        {"_row.addInstance(); _row.addInstance(); _row.addInstance() === null && _row.count === 5", "= true"},
        {"_row.insertInstance(0).index", "= 3"},
        {"[_row.min, _row.max, _row.className].join()", "= 1,5,instanceManager"},
        {"row.instanceManager.count + xfa.resolveNode('row[1]').instanceManager.count", "= 6"},
        {"_row.setInstances(2.9); _row.count", "= 2"},
        {"_row.setInstances(4.9); _row.count", "= 4"},
        {"[_row.setInstances(-1), _row.setInstances(NaN), _row.setInstances(Infinity), _row.count].join()", "= ,,,3"},
        {"_row.setInstances(5000); _row.count", "= 5"},
        {"_row.count = 2; _row.count", "= 2"},
        {"_row.removeInstance(-0); xfa.resolveNode('row').amount.rawValue + ' ' + typeof row.amount", "= 2 undefined"},
        {"_row.removeInstance('x'); _row.removeInstance(7); _row.count", "= 3"},
        {"_row.moveInstance(0, 2); row.amount.rawValue", "= 1"},
        {"_row.setInstances(0); _row.count + ' ' + row.index", "= 1 0"},
        {"var m = _row; m.min = 9; m.className = 'x'; m.min + m.className", "= 1instanceManager"},
        {"xfa.resolveNode('$form.form1')._page1.max", "= -1"},
    };
    expect_outcomes(cases);

    // A subform that may occur no times keeps its last instance all the same.
    JsSetup optional;
    for (XfaInputNode& child : optional.form.children.back().children) child.min_occurrence = 0;
    EXPECT_EQ(outcome(run_js("_row.setInstances(0); _row.min + ' ' + _row.count", optional)), "= 0 1");

    const XfaReply removed = run_js("_row.removeInstance(0); _row.count");
    EXPECT_EQ(removed.result, "2");
    EXPECT_EQ(removed.effects, (std::vector<XfaEffect>{XfaEffect::instance_removed("form1[0].page1[0].row[0]")}));

    // Wrappers kept from before a removal still name the removed instance and its
    // field, whose SOM expressions the renumbered next instance now carries: writes
    // through them must not reach that instance, and their reads find nothing.
    const XfaReply stale = run_js(
        "var r = row, a = row.amount; _row.removeInstance(0); r.presence = 'hidden'; r.access = 'readOnly';"
        "a.rawValue = 9; [typeof r.name, r.presence, a.rawValue, xfa.resolveNode('row').somExpression].join()");
    EXPECT_EQ(outcome(stale), "= undefined,,,form1[0].page1[0].row[0]");
    EXPECT_EQ(stale.effects, (std::vector<XfaEffect>{XfaEffect::instance_removed("form1[0].page1[0].row[0]")}));
}

TEST(XfaJavaScript, ResolversAndNodeLists) {
    const Case cases[] = {
        {"xfa.resolveNode('row[1]').amount.rawValue", "= 2"},
        {"xfa.resolveNode('nothing') === null", "= true"},
        {"xfa.resolveNode() === null", "= true"},
        {"var l = xfa.resolveNodes('nothing'); l.length + ' ' + l.item(0)", "= 0 null"},
        {"var l = xfa.resolveNodes('row[*]'); l.length + ' ' + l.item(1.7).index + ' ' + l.item(-1) + ' ' + l.item(3)",
         "= 3 1 null null"},
        {"var l = xfa.resolveNodes('row[*]'); l.length = 9; l.item = 5; l.length + ' ' + l.item", "= 3 5"},
        {"xfa.resolveNodes('row[*]').item(NaN) + ' ' + xfa.resolveNodes('row[*]').item(Infinity)", "= null null"},
        {"xfa.resolveNodes.length + ' ' + xfa.resolveNodes.name + '|' + xfa.resolveNodes('x').item.length", "= 0 |0"},
        {"row.resolveNode('amount').rawValue + this.resolveNodes('row[*].amount').length", "= 4"},
        {"xfa.resolveNode('$form.form1.row') === null", "= true"},
        {"xfa.resolveNode('..amount[*]').rawValue", "= 1"},
        // $this is no prefix but a name, which no node here bears; $ is the node itself.
        {"this.resolveNode('$this.total') === null && this.resolveNode('$.total').rawValue", "= inner"},
    };
    expect_outcomes(cases);
}

TEST(XfaJavaScript, NativesRecordEffects) {
    const XfaReply reply = run_js(
        "xfa.host.messageBox('hi', 't', 1, 2); app.alert(); xfa.host.resetData(' a , , b '); xfa.host.resetData();"
        "xfa.host.print(); xfa.host.beep(3); app.beep(); xfa.host.gotoURL('https://example.org/a', true);"
        "app.launchURL('mailto:x'); app.execMenuItem('SaveAs'); app.execMenuItem('saveAs'); app.execMenuItem('Save');"
        "app.execMenuItem('Print'); xfa.host.setFocus(total); xfa.host.setFocus('row[1]');"
        "xfa.host.setFocus('nothing'); xfa.host.setFocus(); xfa.host.setFocus({__xfaNode: 2});"
        "xfa.layout.relayout(); xfa.layout.relayoutPageArea(); xfa.remerge(); total.remerge();"
        "xfa.recalculate(true); total.recalculate(); xfa.host.messageBox('x') + app.alert('y')");
    EXPECT_EQ(outcome(reply), "= 2");
    using K = XfaEffectKind;
    const std::vector<XfaEffect> expected = {
        XfaEffect::message("hi"),
        XfaEffect::message(""),
        XfaEffect::reset_data({"a", "b"}),
        XfaEffect::reset_data({}),
        XfaEffect::plain(K::Print),
        XfaEffect::plain(K::Beep),
        XfaEffect::plain(K::Beep),
        XfaEffect::open_url("https://example.org/a"),
        XfaEffect::open_url("mailto:x"),
        XfaEffect::plain(K::Save),
        XfaEffect::plain(K::Save),
        XfaEffect::plain(K::Print),
        XfaEffect::focus("form1[0].page1[0].total[0]"),
        XfaEffect::focus("form1[0].page1[0].row[1]"),
        XfaEffect::focus("nothing"),
        XfaEffect::focus("form1[0].page1[0]"),
        XfaEffect::focus("form1[0].total[0]"),
        XfaEffect::plain(K::Relayout),
        XfaEffect::plain(K::Relayout),
        XfaEffect::plain(K::Relayout),
        XfaEffect::plain(K::Relayout),
        XfaEffect::plain(K::Recalculate),
        XfaEffect::plain(K::Recalculate),
        XfaEffect::message("x"),
        XfaEffect::message("y"),
    };
    EXPECT_EQ(reply.effects, expected);
    EXPECT_TRUE(reply.notes.empty());
}

TEST(XfaJavaScript, TheLimitsOfOutputAreNoted) {
    const XfaReply reply = run_js(
        "for (var i = 0; i < 101; i++) xfa.host.messageBox('m' + i);"
        "for (var i = 0; i < 1001; i++) console.println(i);"
        "console.println('x'.repeat(5000)); total.rawValue = 'v'.repeat(70000); 'done'");
    EXPECT_EQ(reply.result, "done");
    EXPECT_EQ(reply.effects.size(), 101u);
    EXPECT_EQ(reply.effects[99], XfaEffect::message("m99"));
    ASSERT_EQ(reply.console_lines.size(), 1000u);
    EXPECT_EQ(reply.console_lines[999], "999");
    EXPECT_EQ(reply.effects.back().text.size(), 65536u);
    EXPECT_EQ(reply.notes, (std::vector<std::string>{
                               "the script showed more than 100 messages; 1 more were left out",
                               "the script printed more than 1000 console lines; 2 more were left out",
                               "the script set 1 value(s) longer than 65536 characters; they were cut",
                           }));
    const XfaReply lines = run_js("console.println('x'.repeat(5000)); console.println('y'.repeat(4096)); console.println()");
    ASSERT_EQ(lines.console_lines.size(), 3u);
    EXPECT_EQ(lines.console_lines[0], std::string(4096, 'x') + "\u2026");
    EXPECT_EQ(lines.console_lines[1], std::string(4096, 'y'));
    EXPECT_EQ(lines.console_lines[2], "");
}

TEST(XfaJavaScript, TheSessionIsToldOnceJustBeforeTheScript) {
    XfaRequest request;
    request.form_tree = std::make_shared<const XfaInputNode>(model_form());
    request.script = "1";
    request.time_limit = {3, 0};
    int told = 0;
    XfaReply reply;
    test::on_big_stack([&] { reply = run_xfa_javascript(request, {}, [&told] { ++told; }); });
    EXPECT_EQ(reply.result, "1");
    EXPECT_EQ(told, 1);
}

// The scripts run one after the other on one thread, as the session runs its requests.
std::vector<XfaReply> run_in_turn(const std::vector<std::string>& scripts, ScriptLimits limits = {1'000'000, 256}) {
    std::vector<XfaReply> replies;
    test::on_big_stack([&] {
        for (const std::string& script : scripts) {
            XfaRequest request;
            request.form_tree = std::make_shared<const XfaInputNode>(model_form());
            request.script = script;
            request.event_name = "click";
            request.node_path = "form1[0].page1[0]";
            request.time_limit = {600, 0};
            request.limits = limits;
            replies.push_back(run_xfa_javascript(request, {"Doc", 0, 3}, [] {}));
        }
    });
    return replies;
}

// Runs the cases' scripts one after the other and expects each one's outcome.
void expect_outcomes_in_turn(const std::vector<Case>& cases) {
    std::vector<std::string> scripts;
    for (const Case& c : cases) scripts.push_back(c.script);
    const std::vector<XfaReply> replies = run_in_turn(scripts);
    ASSERT_EQ(replies.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(outcome(replies[i]), cases[i].outcome) << cases[i].script;
}

// Changes of the built-ins and of the host's shared objects, each seen by the script that
// makes it, then looked for by the next run.
std::vector<Case> plain_changes() {
    return {
        {"Array.prototype.leak = 1; [].leak", "= 1"},
        {"typeof [].leak", "= undefined"},
        {"Math.max = function () { return 7; }; Math.max(1, 2)", "= 7"},
        {"Math.max(1, 2)", "= 2"},
        {"globalThis.leak = 3; (0, eval)('var leak2 = 4'); new Function('leak3 = 5')(); leak + leak2 + leak3", "= 12"},
        {"typeof leak + typeof leak2 + typeof leak3", "= undefinedundefinedundefined"},
        {"delete JSON.stringify; typeof JSON.stringify", "= undefined"},
        {"typeof JSON.stringify", "= function"},
        {"Object.freeze(Object.prototype); Object.isFrozen(Object.prototype)", "= true"},
        {"Object.isFrozen(Object.prototype)", "= false"},
        {"Array.prototype.push(5); Array.prototype.length", "= 1"},
        {"Array.prototype.length", "= 0"},
        {"Object.setPrototypeOf(Array.prototype, null); [] instanceof Object", "= false"},
        {"[] instanceof Object", "= true"},
        {"Function.prototype.call = null; 'changed'", "= changed"},
        {"1 + 1", "= 2"},
        {"Object.defineProperty(String.prototype, 'trim', {value: function () { return 'x'; }}); ' a '.trim()", "= x"},
        {"' a '.trim()", "= a"},
        {"xfa.host.leak = 1; app.alert.leak = 2; util.leak = 3; event.leak = 4; 'set'", "= set"},
        {"typeof xfa.host.leak + typeof app.alert.leak + typeof util.leak + typeof event.leak",
         "= undefinedundefinedundefinedundefined"},
        // The natives of the host objects are shared by the runs of a heap; each run has
        // its own copies of the objects that hold them.
        {"xfa.host.messageBox.leak = 1; console.println.leak = 2; xfa.layout.page.leak = 3; event.emit.leak = 4;"
         " xfa.recalculate.leak = 5; util.printf.leak = 6; 'set'",
         "= set"},
        {"[xfa.host.messageBox, console.println, xfa.layout.page, event.emit, xfa.recalculate, util.printf]"
         ".map(function (f) { return typeof f.leak; }).join()",
         "= undefined,undefined,undefined,undefined,undefined,undefined"},
        {"delete xfa.host.messageBox; delete app.alert; xfa.layout.extra = 1; event.commitKey = 3;"
         " typeof xfa.host.messageBox + typeof app.alert",
         "= undefinedundefined"},
        {"typeof xfa.host.messageBox + typeof app.alert + typeof xfa.layout.extra + event.commitKey",
         "= functionfunctionundefined0"},
        {"Object.setPrototypeOf(app.alert, null); Object.defineProperty(console.println, 'name', {value: 'x'});"
         " (Object.getPrototypeOf(app.alert) === Object.getPrototypeOf(app.beep)) + console.println.name",
         "= falsex"},
        {"(Object.getPrototypeOf(app.alert) === Object.getPrototypeOf(app.beep)) + console.println.name", "= trueprintln"},
        {"Error.prototype.name = 'Leak'; String(new Error('e'))", "= Leak: e"},
        {"String(new Error('e'))", "= Error: e"},
        // The function the script is evaluated in is made anew for each run.
        {"arguments.callee.leak = 1; arguments.callee.prototype.leak = 2; typeof arguments.callee.leak", "= number"},
        {"typeof arguments.callee.leak + typeof arguments.callee.prototype.leak", "= undefinedundefined"},
    };
}

// Changes that reach a built-in other than by a plain assignment or definition: through a
// proxy, a with block, the natives that write into their target, array indices, symbols,
// the setter of an inherited accessor, getters, attributes alone and a built-in's inner
// value; and changes the engine refuses.
std::vector<Case> changes_by_other_routes() {
    return {
        {"var p = new Proxy(Object.prototype, {}); p.leak = 1; ({}).leak", "= 1"},
        {"typeof ({}).leak", "= undefined"},
        {"with (JSON) { stringify = 5; } JSON.stringify", "= 5"},
        {"typeof JSON.stringify", "= function"},
        {"Object.assign(Math, {leak: 1}); Reflect.set(Math, 'leak2', 2); Reflect.deleteProperty(Math, 'max');"
         " Math.leak + Math.leak2 + typeof Math.max",
         "= 3undefined"},
        {"typeof Math.leak + typeof Math.leak2 + typeof Math.max", "= undefinedundefinedfunction"},
        {"Object.preventExtensions(Math); Reflect.setPrototypeOf(JSON, null); Object.isExtensible(Math) + typeof JSON.toString",
         "= falseundefined"},
        {"Object.isExtensible(Math) + typeof JSON.toString", "= truefunction"},
        {"Array.prototype[0] = 'x'; Object.prototype[7] = 'y'; [][0] + ({})[7]", "= xy"},
        {"typeof [][0] + typeof ({})[7]", "= undefinedundefined"},
        {"Array.prototype.length = 2; Array.prototype.unshift(1); Array.prototype.length", "= 3"},
        {"Array.prototype.length + typeof Array.prototype[0]", "= 0undefined"},
        {"Object.prototype[Symbol.for('leak')] = 1; Object.defineProperties(Date.prototype, {leak: {value: 2}});"
         " ({})[Symbol.for('leak')] + new Date(0).leak",
         "= 3"},
        {"typeof ({})[Symbol.for('leak')] + typeof new Date(0).leak", "= undefinedundefined"},
        {"Error.prototype.stack = 'leak'; Object.getOwnPropertyDescriptor(Error.prototype, 'stack').value", "= leak"},
        {"typeof Object.getOwnPropertyDescriptor(Error.prototype, 'stack').get", "= function"},
        // A built-in reached through a getter or a descriptor, not by its name.
        {"Object.getOwnPropertyDescriptor(function () { 'use strict'; }, 'caller').get.leak = 1;"
         " Object(Symbol()).__proto__.leak = 2; ''.__proto__[0] = 'x';"
         " Object.getOwnPropertyDescriptor(function () { 'use strict'; }, 'arguments').get.leak + Symbol.prototype.leak +"
         " String.prototype[0]",
         "= 3x"},
        {"typeof Object.getOwnPropertyDescriptor(function () { 'use strict'; }, 'caller').get.leak +"
         " typeof Symbol.prototype.leak + typeof String.prototype[0]",
         "= undefinedundefinedundefined"},
        // The natives of Array on a built-in array and on a built-in array-like, and a
        // length made smaller.
        {"Array.prototype.push(3, 1, 2); Array.prototype.sort(); Array.prototype.reverse(); Array.prototype.splice(0, 1);"
         " Array.prototype.push.call(Math, 'b', 'a'); Array.prototype.sort.call(Math); Array.prototype.shift.call(Math);"
         " Array.prototype.join() + Math[0] + Math.length",
         "= 2,1b1"},
        {"Array.prototype.length + typeof Array.prototype[0] + typeof Math[0] + typeof Math.length", "= 0undefinedundefinedundefined"},
        {"Array.prototype.push(1, 2, 3); Array.prototype.length = 1; Array.prototype.pop(); Array.prototype.length", "= 0"},
        {"Array.prototype.push(7); Array.prototype.length + ',' + Array.prototype[0]", "= 1,7"},
        // Attributes alone: an enumerable built-in, a length made read-only, a sealed one.
        {"Object.defineProperty(Math, 'max', {enumerable: true}); Object.defineProperty(Array.prototype, 'length', {writable: false});"
         " Object.seal(Date.prototype); Object.keys(Math).join() + Object.isSealed(Date.prototype)",
         "= maxtrue"},
        {"Object.keys(Math).length + typeof Object.getOwnPropertyDescriptor(Array.prototype, 'length').writable +"
         " Object.getOwnPropertyDescriptor(Array.prototype, 'length').writable + Object.isSealed(Date.prototype)",
         "= 0booleantruefalse"},
        // An accessor where a value was, an index accessor on the built-in array, the value
        // a built-in keeps inside, the __proto__ setter and a delete in a with block.
        {"Object.defineProperty(Object.prototype, 'toString', {get: function () { return function () { return 'g'; }; }});"
         " Object.defineProperty(Array.prototype, 3, {get: function () { return 'i'; }}); Date.prototype.setTime(0);"
         " Math.__proto__ = null; with (JSON) { delete parse; }"
         " String({}) + [][3] + Date.prototype.getTime() + typeof Math.hasOwnProperty + typeof JSON.parse",
         "= gi0undefinedundefined"},
        {"String({}) + typeof [][3] + Date.prototype.getTime() + typeof Math.hasOwnProperty + typeof JSON.parse",
         "= [object Object]undefinedNaNfunctionfunction"},
        // A delete through a proxy over a built-in reaches its target.
        {"delete new Proxy(Math, {}).min; typeof Math.min", "= undefined"},
        {"typeof Math.min", "= function"},
        // What the engine refuses changes nothing, and the next run still finds it so.
        {"var r = ''; try { (function () { 'use strict'; delete Math.PI; })(); } catch (e) { r += e.name; }"
         " try { Object.defineProperty(Math, 'PI', {value: 3}); } catch (e) { r += e.name; } r + (delete Math.E)",
         "= TypeErrorTypeErrorfalse"},
        {"Math.PI > 3.14 && Math.E > 2.71", "= true"},
    };
}

TEST(XfaJavaScript, ARunSeesNothingOfTheRunsBefore) { expect_outcomes_in_turn(plain_changes()); }

TEST(XfaJavaScript, ABuiltInChangedByAnyRouteIsAsNewForTheNextRun) { expect_outcomes_in_turn(changes_by_other_routes()); }

TEST(XfaJavaScript, TheEnginesMarkSeesEveryChangeOfTheBuiltIns) {
    // With the built-ins also compared one by one after each run, no run leaves a change
    // that the engine did not mark.
    duk::compare_kept_heap_builtins(true);
    const duk::KeptHeapTally before = duk::kept_heap_tally();
    std::vector<Case> cases = plain_changes();
    for (Case& c : changes_by_other_routes()) cases.push_back(std::move(c));
    expect_outcomes_in_turn(cases);
    const duk::KeptHeapTally after = duk::kept_heap_tally();
    duk::compare_kept_heap_builtins(false);
    EXPECT_EQ(after.missed, before.missed);
    EXPECT_GT(after.changed, before.changed);
}

TEST(XfaJavaScript, RunsThatOnlyUseTheBuiltInsKeepTheirHeap) {
    // Scripts that read, call, enumerate and describe the built-ins, and change only what
    // they made themselves (arrays, objects, errors, regular expressions, proxies over their
    // own objects, their globals), leave no mark: the heap serves every run.
    const std::vector<Case> cases = {
        {"Math.max(1, 2) + Math.floor(2.5) + Number('3') + parseInt('4', 10)", "= 11"},
        {"var a = [3, 1, 2]; a.push(4); a.sort(); a.reverse(); a.splice(0, 1); a.unshift(9); a.pop(); a.join()", "= 9,3,2"},
        {"var o = {b: 1}; Object.defineProperty(o, 'c', {value: 2}); Object.freeze(o); Object.keys(o).join() + JSON.stringify(o)",
         "= b{\"b\":1}"},
        {"JSON.stringify(JSON.parse('{\"x\": [1, {\"y\": 2}]}', function (k, v) { return v; }))", "= {\"x\":[1,{\"y\":2}]}"},
        {"var r = /(a)(b)?/g; var m = r.exec('xab'); 'aXa'.replace(/a/g, 'b') + m.index + r.lastIndex + 'a,b'.split(',').length",
         "= bXb132"},
        {"var n = 0; for (var k in Math) n++; Object.getOwnPropertyNames(Array.prototype).length > 10 && n === 0", "= true"},
        {"var d = Object.getOwnPropertyDescriptor(Object.prototype, 'toString'); typeof d.value + d.writable + d.enumerable",
         "= functiontruefalse"},
        {"try { null.x; } catch (e) { e.name + (e instanceof TypeError) + (typeof e.stack); }", "= TypeErrortruestring"},
        {"var e = new Error('m'); e.leak = 1; e.message + String(new RangeError('r'))", "= mRangeError: r"},
        {"var p = new Proxy({a: 1}, {get: function (t, k) { return k in t ? t[k] : 'none'; }}); p.a + p.b", "= 1none"},
        {"globalThis.g = 1; var v = 2; (0, eval)('var w = 3'); g + v + w + new Function('return 4')()", "= 10"},
        {"var s = Symbol.for('k'); var o = {}; o[s] = 1; o[s] + String(Symbol('d').description || '')", "= 1"},
        {"[1, 2, 3].map(function (x) { return x * 2; }).filter(function (x) { return x > 2; }).reduce(function (a, b) {"
         " return a + b; })",
         "= 10"},
        {"new Date(0).toISOString() + Array.isArray(Array.prototype) + ('abc').toUpperCase() + [].concat([1], 2).length",
         "= 1970-01-01T00:00:00.000ZtrueABC2"},
        {"var f = function () { return this; }.bind(Math); (f() === Math) + typeof Function.prototype.call.apply", "= truefunction"},
        {"with ({x: 1}) { x = 2; } Object.setPrototypeOf({}, Array.prototype) instanceof Array", "= true"},
        {"var o = Object.create(Array.prototype); o.push(1); Array.prototype.push.call(o, 2); o.length", "= 2"},
    };
    const duk::KeptHeapTally before = duk::kept_heap_tally();
    expect_outcomes_in_turn(cases);
    const duk::KeptHeapTally after = duk::kept_heap_tally();
    // Every run but the last, whose end waits for the next run, was judged.
    EXPECT_EQ(after.runs - before.runs, cases.size() - 1);
    EXPECT_EQ(after.changed, before.changed);
}

TEST(XfaJavaScript, TheSameScriptRunAgainSeesNothingOfItsEarlierRuns) {
    // A script run again is compiled only once on its heap; each run still makes its own
    // functions, prototypes, regular expressions, objects and variables, keeps its limits,
    // and a script that does not compile fails each time.
    const std::vector<Case> cases = {
        {"function g() {} var r = typeof g.mark + typeof g.prototype.mark; g.mark = 1; g.prototype.mark = 2; r",
         "= undefinedundefined"},
        {"var re = /a/g; var r = re.lastIndex + typeof re.leak; re.exec('aaa'); re.leak = 1; r", "= 0undefined"},
        {"var o = {a: 1}; var r = o.a + typeof o.b; o.b = 2; o.a = 5; r", "= 1undefined"},
        {"var s = typeof kept; var kept = 1; globalThis.kept2 = typeof kept2; s + kept2", "= undefinedundefined"},
        {"typeof arguments.callee.mark + (arguments.callee.mark = 1)", "= undefined1"},
        {"for (;;) {}", "! RangeError: the script looped too many times"},
        {"var = ;", "! SyntaxError: invalid variable declaration (line 1)"},
        // Texts that are names of what plain objects inherit find no kept compilation of
        // anything else.
        {"constructor === Object", "= true"},
        {"typeof toString", "= function"},
    };
    std::vector<std::string> scripts;
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) scripts.push_back(c.script);
    const std::vector<XfaReply> replies = run_in_turn(scripts, {1000, 256});
    ASSERT_EQ(replies.size(), scripts.size());
    for (std::size_t i = 0; i < replies.size(); ++i)
        EXPECT_EQ(outcome(replies[i]), cases[i % cases.size()].outcome) << scripts[i] << " (round " << i / cases.size() << ")";
}

TEST(XfaJavaScript, EachRunHasItsOwnLimits) {
    // A run that spends its loop budget, one that goes too deep and one that throws leave
    // the next runs their whole budgets.
    const std::vector<XfaReply> replies = run_in_turn(
        {"for (;;) {}", "var n = 0; for (var i = 0; i < 900; i++) n++; n", "(function f() { return 1 + f(); })()",
         "var d = 0; (function f(k) { d = k; if (k < 200) f(k + 1); })(0); d", "throw new TypeError('t')",
         "var n = 0; for (var i = 0; i < 900; i++) n++; n"},
        {1000, 256});
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(outcome(replies[0]), "! RangeError: the script looped too many times");
    EXPECT_EQ(outcome(replies[1]), "= 900");
    ASSERT_TRUE(replies[2].error);
    EXPECT_NE(replies[2].error->find("RangeError"), std::string::npos) << *replies[2].error;
    EXPECT_EQ(outcome(replies[3]), "= 200");
    EXPECT_EQ(outcome(replies[4]), "! TypeError: t");
    EXPECT_EQ(outcome(replies[5]), "= 900");
}

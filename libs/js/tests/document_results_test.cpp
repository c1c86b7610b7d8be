// What a run hands back: the changed fields in field order, alerts, console lines and
// requests in call order, from the natives of `app`, `console` and the document, and
// the bounds on what is kept with the notes that report the rest.
#include <gtest/gtest.h>

#include <string>

#include "document_support.hpp"

using namespace zantorel::js;
using namespace zantorel::js::test;

namespace {

using Requests = std::vector<HostAction>;
using Texts = std::vector<std::string>;

Runner two_fields() {
    Runner run;
    run.fields = {text_field("first", {"1"}), text_field("second", {"2"}), text_field("third")};
    return run;
}

}  // namespace

TEST(DocumentResults, ChangedFieldsComeBackOnceEachInFieldOrder) {
    const Runner run = two_fields();
    ScriptOutcome outcome = run("var f = getField('second'); f.value = 'a'; f.value = 'b'; getField('second').value = 'c';"
                                "getField('first').readonly = true;");
    ASSERT_EQ(outcome.changed_fields.size(), 2u);
    EXPECT_EQ(outcome.changed_fields[0].name, "first");
    EXPECT_TRUE(outcome.changed_fields[0].readonly);
    EXPECT_EQ(outcome.changed_fields[1].name, "second");
    EXPECT_EQ(outcome.changed_fields[1].values, Texts{"c"});

    // Set back to what it was: still changed. Only read: nothing changed.
    outcome = run("getField('first').value = '1';");
    ASSERT_EQ(outcome.changed_fields.size(), 1u);
    EXPECT_EQ(outcome.changed_fields[0], run.fields[0]);
    EXPECT_TRUE(run("getField('first').value + getField('second').valueAsString").changed_fields.empty());
}

TEST(DocumentResults, AlertsAndConsoleLines) {
    struct Case {
        const char* script;
        Texts alerts;
        Texts console_lines;
        const char* result;
    };
    const Case cases[] = {
        {"app.alert('Hello')", {"Hello"}, {}, "1"},
        {"app.alert({cMsg: 'Hello'})", {"Hello"}, {}, "1"},
        {"app.alert()", {""}, {}, "1"},
        {"app.alert(['x'])", {"x"}, {}, "1"},  // an array is converted whole
        {"app.alert({})", {""}, {}, "1"},      // an object without cMsg
        {"app.alert(null); app.alert(3.5)", {"", "3.5"}, {}, "1"},
        {"console.println(null); console.println('a\\nb')", {}, {"", "a\nb"}, "<undefined>"},
        {"console.println('a'); console.clear(); console.println('b')", {}, {"b"}, "<undefined>"},
        {"console.println(1); console.println(2); console.println(3); console.clear(); console.println(4)", {}, {"4"},
         "<undefined>"},
        {"console.show(); console.hide(); String(app.response('question?'))", {}, {}, "null"},
    };
    for (const Case& c : cases) {
        const ScriptOutcome outcome = Runner{}(c.script);
        EXPECT_EQ(outcome.alerts, c.alerts) << c.script;
        EXPECT_EQ(outcome.console_lines, c.console_lines) << c.script;
        EXPECT_EQ(result_of(outcome), c.result) << c.script;
    }
}

TEST(DocumentResults, RequestsInCallOrder) {
    struct Case {
        const char* script;
        Requests requests;
    };
    const Case cases[] = {
        {"app.beep(); this.print(); print()", {BeepAction{}, PrintAction{}, PrintAction{}}},
        {"app.launchURL('https://example.org/', true)", {LaunchUrlAction{"https://example.org/"}}},
        {"app.launchURL({cURL: 'u'})", {LaunchUrlAction{"u"}}},
        {"this.submitForm('mailto:a@b'); submitForm({cURL: 'https://s/'})",
         {SubmitFormAction{"mailto:a@b"}, SubmitFormAction{"https://s/"}}},
        {"var f = function () {}; f.cURL = 'from the property'; this.submitForm(f)",
         {SubmitFormAction{"from the property"}}},
        {"this.resetForm(); resetForm('a'); resetForm(['a', 7, null, , 'b'])",
         {ResetFormAction{{}}, ResetFormAction{{"a"}}, ResetFormAction{{"a", "7", "", "", "b"}}}},
        {"this.mailDoc(); calculateNow(); syncAnnotScan(); dirty(); app.clearTimeOut(1); app.clearInterval(2)", {}},
    };
    for (const Case& c : cases) {
        const ScriptOutcome outcome = Runner{}(c.script);
        EXPECT_FALSE(outcome.error) << c.script << ": " << *outcome.error;
        EXPECT_EQ(outcome.requests, c.requests) << c.script;
    }
    // A function given to launchURL is converted as a whole, with the engine's text of it.
    const ScriptOutcome outcome = Runner{}("var f = function () {}; f.cURL = 'x'; app.launchURL(f); String(f)");
    ASSERT_EQ(outcome.requests.size(), 1u);
    EXPECT_EQ(outcome.requests[0], HostAction(LaunchUrlAction{*outcome.result}));
}

TEST(DocumentResults, TimersAnswerObjectsAndNeverRun) {
    const ScriptOutcome outcome = Runner{}("var t = app.setTimeOut('x = 1', 10); var i = app.setInterval('x = 2', 10); "
                                        "[typeof t, typeof i, t === i, Object.keys(t).length, typeof x].join()");
    EXPECT_EQ(outcome.result, "object,object,false,0,undefined");
}

TEST(DocumentResults, PageNumIsLimitedToTheDocumentAndRecordsEveryAssignment) {
    Runner ten;
    ten.document.page_count = 10;
    ScriptOutcome outcome = ten("this.pageNum = 42; var a = pageNum; this.pageNum = -1; this.pageNum = '3'; "
                                "this.pageNum = 2.7; pageNum = 2; pageNum = NaN; a + ',' + pageNum");
    EXPECT_EQ(outcome.requests, (Requests{GoToPageAction{9}, GoToPageAction{0}, GoToPageAction{3}, GoToPageAction{2},
                                          GoToPageAction{2}, GoToPageAction{0}}));
    EXPECT_EQ(outcome.result, "9,0");

    Runner three;
    outcome = three("pageNum = 1000; pageNum = -5");
    EXPECT_EQ(outcome.requests, (Requests{GoToPageAction{2}, GoToPageAction{0}}));
    Runner none;
    none.document.page_count = 0;
    EXPECT_EQ(none("pageNum = 7").requests, Requests{GoToPageAction{0}});
    // A conversion that throws changes nothing.
    outcome = three("try { pageNum = {valueOf: function () { throw 1; }}; } catch (e) {} pageNum");
    EXPECT_TRUE(outcome.requests.empty());
    EXPECT_EQ(outcome.result, "0");
}

TEST(DocumentResults, FieldNamesByPosition) {
    const Runner run = two_fields();
    EXPECT_EQ(run_result("[this.getNthFieldName(-3), getNthFieldName(1.9), getNthFieldName('2'), "
                         "String(getNthFieldName(3)), String(getNthFieldName(1e30)), getNthFieldName(NaN)].join()",
                         run),
              "first,second,third,null,null,first");
    EXPECT_EQ(run_result("String(getNthFieldName(0)) + numFields"), "null0");
}

TEST(DocumentResults, ArraysOfNamesAreBounded) {
    EXPECT_EQ(Runner{}("resetForm(new Array(1048576)); 'ok'").requests.at(0),
              HostAction(ResetFormAction{Texts(1048576, "")}));
    EXPECT_EQ(run_result("resetForm(new Array(1048577))"), "error: TypeError: array length exceeds 1048576");
    Runner run = two_fields();
    const ScriptOutcome outcome = run("var a = []; a.length = 1048577; var f = getField('first');"
                                      "try { f.value = a; } catch (e) { app.alert(e.message); } f.value");
    EXPECT_EQ(outcome.alerts, Texts{"array length exceeds 1048576"});
    EXPECT_EQ(outcome.result, "1");
    EXPECT_TRUE(outcome.changed_fields.empty());
}

TEST(DocumentResults, WhatPassesItsBoundIsCountedAndNoted) {
    // 150 alerts, 1,200 console lines, 10,005 requests, one alert of 5,000 characters.
    const ScriptOutcome outcome = Runner{}(
        "app.alert('\\u00e9'.repeat(5000)); for (var i = 1; i < 150; i++) app.alert('a' + i);"
        "for (var i = 0; i < 1200; i++) console.println('line ' + i);"
        "for (var i = 0; i < 10005; i++) app.beep();");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    ASSERT_EQ(outcome.alerts.size(), 100u);
    std::string cut;
    for (int i = 0; i < 4096; ++i) cut += "\u00e9";
    EXPECT_EQ(outcome.alerts[0], cut + "\u2026");
    EXPECT_EQ(outcome.alerts[99], "a99");
    EXPECT_EQ(outcome.requests.size(), 10000u);
    ASSERT_EQ(outcome.console_lines.size(), 1003u);
    EXPECT_EQ(outcome.console_lines[999], "line 999");
    EXPECT_EQ(Texts(outcome.console_lines.begin() + 1000, outcome.console_lines.end()),
              (Texts{"the script made more than 10000 changes; 5 more were left out",
                     "the script showed more than 100 messages; 50 more were left out",
                     "the script printed more than 1000 console lines; 200 more were left out"}));
}

TEST(DocumentResults, TheTextsKeptAreBoundedInAll) {
    // Three requests of 30,000,000 bytes each: the third passes 64 MiB.
    const ScriptOutcome outcome = Runner{}(
        "var names = []; for (var i = 0; i < 1000; i++) names.push('n'.repeat(30000));"
        "resetForm(names); resetForm(names); resetForm(names); app.launchURL('small'); console.println('end')");
    ASSERT_FALSE(outcome.error) << *outcome.error;
    ASSERT_EQ(outcome.requests.size(), 3u);
    EXPECT_EQ(outcome.requests[2], HostAction(LaunchUrlAction{"small"}));
    EXPECT_EQ(outcome.console_lines,
              (Texts{"end", "the script recorded more than 67108864 bytes of text; 1 more were left out"}));
}

// What a document script finds in its global scope: the globals in their order with
// their attributes, what `app` and `event` hold, and how getField finds a field.
#include <gtest/gtest.h>

#include <string>

#include "document_support.hpp"

using namespace zantorel::js;
using namespace zantorel::js::test;

namespace {

// Describes each named property of an object: "w", "e", "c" for its attributes, "g"
// and "s" for an accessor's getter and setter, then its type.
const char* kDescribe = R"(
function describe(o, names) {
  return names.map(function (n) {
    var d = Object.getOwnPropertyDescriptor(o, n);
    if (!d) return n + ':missing';
    var a = (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : '') +
            (d.get ? 'g' : '') + (d.set ? 's' : '');
    var t = 'get' in d ? 'accessor' : typeof d.value;
    if (typeof d.value === 'function') t += '/' + d.value.length;
    return n + ':' + a + ':' + t;
  }).join(' ');
}
)";

std::string describe(const std::string& object, const std::string& names, const Runner& run = {}) {
    return run_result(std::string(kDescribe) + "describe(" + object + ", " + names + ")", run);
}

}  // namespace

TEST(DocumentObjectModel, TheTwentyGlobalsInTheirOrderWithTheirAttributes) {
    const std::string ours =
        "['getField', 'getNthFieldName', 'resetForm', 'print', 'submitForm', 'mailDoc', 'calculateNow', "
        "'syncAnnotScan', 'dirty', 'numFields', 'pageNum', 'numPages', 'documentFileName', 'info', 'app', 'util', "
        "'console', 'display', 'color', 'event']";
    // Installed in this order, after the language's own globals.
    EXPECT_EQ(run_result("var ours = " + ours + "; Object.getOwnPropertyNames(this).filter(function (n) "
                         "{ return ours.indexOf(n) >= 0; }).join() === ours.join()"),
              "true");
    EXPECT_EQ(describe("this", ours),
              "getField:wc:function/1 getNthFieldName:wc:function/1 resetForm:wc:function/1 print:wc:function/1 "
              "submitForm:wc:function/1 mailDoc:wc:function/1 calculateNow:wc:function/0 syncAnnotScan:wc:function/0 "
              "dirty:wc:function/0 numFields:g:accessor pageNum:gs:accessor numPages:c:number "
              "documentFileName:c:string info:c:object app:c:object util:c:object console:c:object "
              "display:c:object color:c:object event:wec:object");
    EXPECT_EQ(run_result("typeof doc"), "undefined");
    EXPECT_EQ(run_result("[getField.name, this.getField === getField, this.numFields === numFields].join()"),
              "getField,true,true");
}

TEST(DocumentObjectModel, ReadOnlyBindingsIgnoreWritesExceptInStrictCode) {
    Runner run;
    run.document = {"invoice.pdf", {{"Title", "Invoice"}, {"Author", "Ann"}, {"Title", "Second"}}, 3, 1};
    EXPECT_EQ(run_result("numPages = 5; app = null; [numPages, typeof app, documentFileName].join()", run),
              "3,object,invoice.pdf");
    EXPECT_EQ(run_result("'use strict'; numPages = 5", run),
              "error: TypeError: not writable");
    // A later Info entry with the same key replaces the earlier value, where it stood.
    EXPECT_EQ(run_result("Object.keys(info).map(function (k) { return k + '=' + info[k]; }).join()", run),
              "Title=Second,Author=Ann");
    EXPECT_EQ(describe("info", "['Title']", run), "Title:wec:string");
    // `dirty` is a function a script may replace.
    EXPECT_EQ(run_result("var was = typeof this.dirty(); dirty = false; was + ' ' + dirty", run), "undefined false");
}

TEST(DocumentObjectModel, AppReportsTheHostWordForWord) {
    EXPECT_EQ(describe("app", "['alert', 'beep', 'response', 'launchURL', 'setTimeOut', 'setInterval', "
                              "'clearTimeOut', 'clearInterval', 'viewerType', 'viewerVariation', 'viewerVersion', "
                              "'formsVersion', 'platform', 'language']"),
              "alert:wc:function/1 beep:wc:function/0 response:wc:function/1 launchURL:wc:function/2 "
              "setTimeOut:wc:function/2 setInterval:wc:function/2 clearTimeOut:wc:function/1 "
              "clearInterval:wc:function/1 viewerType::string viewerVariation::string viewerVersion::number "
              "formsVersion::number platform::string language::string");
    EXPECT_EQ(run_result("Object.getOwnPropertyNames(app).length"), "14");
    EXPECT_EQ(run_result("[app.viewerType, app.viewerVariation, app.viewerVersion, app.formsVersion, app.platform, "
                         "app.language, typeof app.viewerVersion].join()"),
              "Exchange-Pro,Full,24,24,WIN,ENU,number");
    EXPECT_EQ(describe("util", "['printf', 'printd', 'printx']"),
              "printf:wc:function/1 printd:wc:function/2 printx:wc:function/2");
    EXPECT_EQ(describe("console", "['println', 'show', 'hide', 'clear']"),
              "println:wc:function/1 show:wc:function/0 hide:wc:function/0 clear:wc:function/0");
}

TEST(DocumentObjectModel, TheEventObjectHoldsItsFourteenMembers) {
    Runner run;
    run.fields = {text_field("Amount", {"12"})};
    run.event = ScriptEvent::field("Keystroke", "Amount", "12");
    run.event.change = "3";
    const std::string members =
        "['name', 'type', 'value', 'change', 'changeEx', 'willCommit', 'rc', 'target', 'targetName', 'selStart', "
        "'selEnd', 'commitKey', 'modifier', 'shift']";
    EXPECT_EQ(run_result("Object.keys(event).join() === " + members + ".join()", run), "true");
    EXPECT_EQ(run_result(members + ".map(function (k) { var v = event[k]; return k == 'target' ? v.name : "
                                   "typeof v + ':' + v; }).join(' ')",
                         run),
              "string:Keystroke string:Field string:12 string:3 string:3 boolean:true boolean:true Amount "
              "string:Amount number:0 number:0 number:0 boolean:false boolean:false");
    EXPECT_EQ(describe("event", "['rc', 'target']", run), "rc:wec:boolean target:wec:object");
    EXPECT_EQ(run_result("[event.target, event.targetName, event.type, event.willCommit, event.changeEx === "
                         "event.change].join()"),
              ",,Doc,false,true");
}

TEST(DocumentObjectModel, GetFieldFindsANameOrTheFirstFieldOfAGroup) {
    Runner grouped;
    grouped.fields = {text_field("x"), text_field("a.c"), text_field("a.b"), text_field("ab"), text_field("B.z")};
    Runner named = grouped;
    named.fields.push_back(text_field("a"));
    Runner dotted;
    dotted.fields = {text_field(".hidden"), text_field("plain")};
    struct Case {
        const char* script;
        const Runner& run;
        const char* expected;
    };
    const Case cases[] = {
        {"getField('a').name", grouped, "a.c"},  // the first of the group in field order
        {"this.getField('a.b').name", grouped, "a.b"},
        {"getField('a').name", named, "a"},
        {"String(getField('A'))", grouped, "null"},  // case counts
        {"getField('B').name", grouped, "B.z"},
        {"String(getField('a.'))", grouped, "null"},
        {"String(getField())", grouped, "null"},
        {"getField().name", dotted, ".hidden"},  // the empty name is the group of ".hidden"
        {"getField(null).name", dotted, ".hidden"},
        {"String(getField('missing'))", grouped, "null"},
        {"getField({toString: function () { return 'x'; }}).name", grouped, "x"},
        {"getField({toString: function () { throw new Error('no name'); }})", grouped, "error: Error: no name"},
        {"getField('x') === getField('x')", grouped, "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_result(c.script, c.run), c.expected) << c.script;
}

TEST(DocumentObjectModel, GetFieldInALoopOverManyFieldsFindsEachOne) {
    Runner run;
    for (int i = 0; i < 2000; ++i) run.fields.push_back(text_field("row" + std::to_string(i) + ".cell", {std::to_string(i)}));
    EXPECT_EQ(run_result("var sum = 0; for (var i = 0; i < 2000; i++) sum += getField('row' + i).value; sum", run),
              "1999000");
    EXPECT_EQ(run_result("[numFields, getNthFieldName(1999), String(getNthFieldName(2000))].join()", run),
              "2000,row1999.cell,null");
}

// The run frame of document scripts: the text check before any thread exists, the
// outcome on every path (refused, not started, script errors, limits, read-back), the
// limits at their edges, and nothing surviving a run.
#include <gtest/gtest.h>

#include <string>

#include "document_support.hpp"

using namespace zantorel::js;
using namespace zantorel::js::test;
using namespace std::chrono_literals;

namespace {

std::string repeated(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

constexpr std::string_view kTooDeep = "the script is nested too deeply to run safely";

}  // namespace

TEST(DocumentScriptCheck, RefusesTextsTooLongOrNestedTooDeeply) {
    struct Case {
        std::string text;
        std::optional<std::string> refusal;
        const char* what;
    };
    const std::string deep(kTooDeep);
    const Case cases[] = {
        {std::string(262144, 'a'), std::nullopt, "262,144 bytes"},
        {std::string(262145, 'a'), "the script is too long (256 KiB; the limit is 256 KiB)", "one byte more"},
        {std::string(300 * 1024, ' '), "the script is too long (300 KiB; the limit is 256 KiB)", "300 KiB"},
        {repeated("(", 64), std::nullopt, "64 brackets"},
        {repeated("([{", 21) + "(" + repeated(")]}", 21), std::nullopt, "64 mixed brackets"},
        {repeated("(", 65), deep, "65 brackets"},
        {repeated(")", 10) + repeated("(", 64), std::nullopt, "surplus closing brackets stay at 0"},
        {"'" + repeated("(", 100) + "'" + repeated("[", 64), std::nullopt, "brackets in a single-quoted string"},
        {"\"" + repeated("{", 100) + "\"", std::nullopt, "brackets in a double-quoted string"},
        {"'\\'" + repeated("(", 100) + "'", std::nullopt, "an escaped quote does not end the string"},
        {"'abc\n" + repeated("(", 65), deep, "a string ends at the line feed"},
        {"/*" + repeated("(", 100) + "*/" + repeated("(", 64), std::nullopt, "brackets in a block comment"},
        {"//" + repeated("(", 100) + "\n" + repeated("(", 64), std::nullopt, "brackets in a line comment"},
        {"//" + repeated("(", 100) + "\n" + repeated("(", 65), deep, "the line comment ends at the line feed"},
        {"`" + repeated("(", 65) + "`", deep, "a backquote opens no string"},
        {"x = " + repeated("-", 64) + "1", std::nullopt, "64 unary operators"},
        {"x = " + repeated("!", 65) + "1", deep, "65 unary operators"},
        {"x = " + repeated("+ \n\t\r\f", 65) + "1", deep, "white space does not end a run"},
        {"x = " + repeated("~/* c */", 65) + "1", deep, "a comment does not end a run"},
        {"x = " + repeated("-", 40) + "a" + repeated("-", 40) + "1", std::nullopt, "a character starts a new run"},
        {"x = " + repeated("-", 40) + "/" + repeated("-", 40) + "1", std::nullopt, "a plain slash ends a run"},
        {repeated("a ? b : c;", 4096), std::nullopt, "4,096 question marks"},
        {repeated("a ? b : c;", 4096) + "?", deep, "4,097 question marks over the whole text"},
        {"'" + repeated("?", 5000) + "'", std::nullopt, "question marks in a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(check_script_text(c.text), c.refusal) << c.what;
}

TEST(DocumentScriptRun, ARefusedTextStartsNothing) {
    Runner run;
    run.event = ScriptEvent::field("Keystroke", "name", "old");
    run.event.change = "x";
    run.document_scripts = {"app.alert('document')", repeated("[", 65)};
    const ScriptOutcome refused = run("app.alert('script'); 1");
    EXPECT_EQ(refused.error, std::string(kTooDeep));
    EXPECT_EQ(refused.value, "old");
    EXPECT_EQ(refused.change, "x");
    EXPECT_TRUE(refused.alerts.empty());
    EXPECT_FALSE(refused.result);
    EXPECT_TRUE(refused.rc);

    const ScriptOutcome too_long = Runner{}(std::string(262145, ' '));
    EXPECT_EQ(too_long.error, "the script is too long (256 KiB; the limit is 256 KiB)");
}

TEST(DocumentScriptRun, ResultsValuesAndErrors) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"1 + 2", "3"},
        {"null", ""},
        {"var x = 1;", "<undefined>"},
        {"function f() {}", "<undefined>"},
        {"'a' + [1, 2]", "a1,2"},
        {"({})", "[object Object]"},
        {"'use strict'; this === (function () { return this; })() ? 'same' : typeof this", "object"},
        {"throw new TypeError('mine')", "error: TypeError: mine"},
        {"throw 42", "error: 42"},
        {"undefinedName", "error: ReferenceError: identifier 'undefinedName' undefined"},
        {"x = ", "error: SyntaxError: parse error (line 1, end of input)"},
        {"({toString: function () { return 'mine'; }})", "mine"},
        {"({toString: function () { throw new Error('no text'); }})", "error: Error: no text"},
    };
    for (const Case& c : cases) EXPECT_EQ(run_result(c.script), c.expected) << c.script;
}

TEST(DocumentScriptRun, TheEventIsReadBackFromTheObjectInstalledForIt) {
    Runner run;
    run.event = ScriptEvent::field("Keystroke", "name", "before");
    run.event.change = "c";
    ScriptOutcome outcome = run("event.rc = 0; event.value = 5; event.change = null;");
    EXPECT_FALSE(outcome.rc);
    EXPECT_EQ(outcome.value, "5");
    EXPECT_EQ(outcome.change, "");
    EXPECT_FALSE(outcome.error);

    // A new global `event` changes nothing that is reported.
    outcome = run("event.rc = false; event.value = 'kept'; event = {rc: true, value: 'other'};");
    EXPECT_FALSE(outcome.rc);
    EXPECT_EQ(outcome.value, "kept");

    // A failing read stops the read-back: rc was read, value and change keep the event's.
    outcome = run("event.rc = false; event.value = {toString: function () { throw new Error('unreadable'); }}; "
                  "event.change = 'never'; 7");
    EXPECT_EQ(outcome.result, "7");
    EXPECT_FALSE(outcome.rc);
    EXPECT_EQ(outcome.value, "before");
    EXPECT_EQ(outcome.change, "c");
    EXPECT_EQ(outcome.error, "Error: unreadable");

    // A script error skips the read-back: rc stays true.
    outcome = run("event.rc = false; event.value = 'x'; null.f()");
    EXPECT_TRUE(outcome.rc);
    EXPECT_EQ(outcome.value, "before");
    EXPECT_TRUE(outcome.error);
}

TEST(DocumentScriptRun, DocumentScriptsRunFirstAndTheirFirstErrorStopsTheRun) {
    Runner run;
    run.document_scripts = {"var shared = 40; console.println('one');",
                            "function helper() { return shared + 2; } app.alert('two');"};
    ScriptOutcome outcome = run("helper()");
    EXPECT_EQ(outcome.result, "42");
    EXPECT_EQ(outcome.console_lines, std::vector<std::string>{"one"});
    EXPECT_EQ(outcome.alerts, std::vector<std::string>{"two"});

    run.document_scripts = {"console.println('before'); app.alert('shown'); missing();", "app.alert('never')"};
    outcome = run("app.alert('script'); 1");
    EXPECT_EQ(outcome.error, "ReferenceError: identifier 'missing' undefined");
    EXPECT_EQ(outcome.alerts, std::vector<std::string>{"shown"});
    EXPECT_EQ(outcome.console_lines, std::vector<std::string>{"before"});
    EXPECT_FALSE(outcome.result);

    // An alert followed by a thrown error: both come back.
    outcome = Runner{}("app.alert('first'); throw new Error('then this')");
    EXPECT_EQ(outcome.alerts, std::vector<std::string>{"first"});
    EXPECT_EQ(outcome.error, "Error: then this");
}

TEST(DocumentScriptRun, NothingSurvivesARun) {
    Runner run;
    EXPECT_EQ(run_result("var left = 1; function behind() {} Object.prototype.polluted = 1; 'set'", run), "set");
    EXPECT_EQ(run_result("typeof left + ' ' + typeof behind + ' ' + typeof ({}).polluted", run),
              "undefined undefined undefined");
}

TEST(DocumentScriptRun, LoopsEndAtTheirBudgetWhateverTheirForm) {
    const std::string looped = "error: RangeError: the script looped too many times";
    struct Case {
        const char* what;
        std::string exact;  // takes 1,000,000 iterations
        std::string over;   // takes 1,000,001
    };
    const Case cases[] = {
        {"for", "for (var i = 0; i < 1000000; i++) {}", "for (var i = 0; i < 1000001; i++) {}"},
        {"while", "var i = 0; while (i < 1000000) i++;", "var i = 0; while (i < 1000001) i++;"},
        {"do", "var i = 0; do { i++; } while (i < 1000000);", "var i = 0; do { i++; } while (i < 1000001);"},
        {"for-in", "for (var k in 'x'.repeat(1000000)) {}", "for (var k in 'x'.repeat(1000001)) {}"},
        {"nested", "for (var a = 0; a < 1000; a++) for (var b = 0; b < 999; b++) {}",
         "for (var a = 0; a < 1000; a++) for (var b = 0; b < 999; b++) {} for (;;) break;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_result(c.exact + " 'done'"), "done") << c.what;
        EXPECT_EQ(run_result(c.over), looped) << c.what;
    }
    // What was recorded before the limit comes back with its error.
    const ScriptOutcome outcome = Runner{}("app.alert('before'); while (true) {}");
    EXPECT_EQ(outcome.alerts, std::vector<std::string>{"before"});
    EXPECT_EQ(outcome.error, "RangeError: the script looped too many times");
}

TEST(DocumentScriptRun, RecursionEndsAtItsDepth) {
    const char* f = "function f(n) { return n ? 1 + f(n - 1) : 1; } ";
    EXPECT_EQ(run_result(std::string(f) + "f(255)"), "256");
    EXPECT_EQ(run_result(std::string(f) + "f(256)"), "error: RangeError: callstack limit");
    Runner shallow;
    shallow.limits.max_recursion_depth = 64;
    EXPECT_EQ(run_result(std::string(f) + "f(63)", shallow), "64");
    EXPECT_EQ(run_result(std::string(f) + "f(64)", shallow), "error: RangeError: callstack limit");
}

TEST(DocumentScriptRun, RunawaysEndByTheRegexpLimitTheMemoryCapAndTheDeadline) {
    // Exponential backtracking: the step limit of one match.
    EXPECT_EQ(run_result("/(a+)+$/.test('" + std::string(30, 'a') + "!')"), "error: RangeError: regexp step limit");

    // A hoard: the allocator's cap, with what was recorded before it.
    Runner small;
    small.options.memory_limit = std::size_t{32} << 20;
    ScriptOutcome outcome = small("app.alert('kept'); var hoard = []; for (;;) hoard.push('x'.repeat(4096) + hoard.length);");
    EXPECT_EQ(outcome.error, "RangeError: alloc failed");
    EXPECT_EQ(outcome.alerts, std::vector<std::string>{"kept"});
    EXPECT_EQ(DocumentRunOptions{}.memory_limit, std::size_t{256} << 20);

    // A loop within its counters: the deadline, injected short.
    Runner hurried;
    hurried.limits.max_loop_iterations = std::uint64_t{1} << 60;
    hurried.options.time_limit = 100ms;
    outcome = hurried("console.println('started'); for (;;) {}");
    EXPECT_EQ(outcome.error, "RangeError: execution timeout");
    EXPECT_EQ(outcome.console_lines, std::vector<std::string>{"started"});
    EXPECT_EQ(DocumentRunOptions{}.time_limit, std::chrono::seconds(10));
}

TEST(DocumentScriptRun, AThreadThatCannotStartGivesTheSystemsReason) {
    Runner run;
    run.event = ScriptEvent::field("Mouse Up", "button", "v");
    bool ran = false;
    run.options.starter = [&ran](const std::function<void()>&) -> std::optional<std::string> {
        ran = true;
        return std::string("Resource temporarily unavailable");
    };
    const ScriptOutcome outcome = run("app.alert('never')");
    EXPECT_TRUE(ran);
    EXPECT_EQ(outcome.error, "the script engine could not start: Resource temporarily unavailable");
    EXPECT_EQ(outcome.value, "v");
    EXPECT_TRUE(outcome.alerts.empty());
    EXPECT_TRUE(outcome.rc);
}

TEST(DocumentScriptRun, TheDefaultLimitsAreThoseOfDocumentScripts) {
    EXPECT_EQ(default_script_limits(), (ScriptLimits{1'000'000, 256}));
    const ScriptEvent console = ScriptEvent::document("Console");
    EXPECT_EQ(console, (ScriptEvent{"Console", "Doc", "", "", std::nullopt, false}));
    const ScriptEvent click = ScriptEvent::field("Mouse Up", "Go", "Off");
    EXPECT_EQ(click, (ScriptEvent{"Mouse Up", "Field", "Off", "", std::string("Go"), true}));
}

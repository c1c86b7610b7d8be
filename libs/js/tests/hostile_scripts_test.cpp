// Scripts that try to take more than their run allows: the copies the host's natives
// make count against the run's memory cap (the process's peak, read from /proc, stays
// within the cap and a fifth), a copy the host keeps is given back when replaced, and
// the texts an XFA run's effects hold have a limit of their own.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "document_support.hpp"
#include "formcalc_support.hpp"
#include "zantorel/js/xfa/javascript.hpp"

using namespace zantorel::js;
using namespace zantorel::js::test;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kCap = 128 * kMiB;
// Under the address sanitizer freed blocks stay resident in its quarantine (256 MiB
// unless told otherwise) before they are used again; tools/ztjs/check_ztjs.py measures
// ztjs with the quarantine off against the cap alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kQuarantine = 256 * kMiB;
#else
constexpr std::size_t kQuarantine = 0;
#endif

// A line "Key:   1234 kB" of /proc/self/status, in bytes.
std::size_t status_bytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::stoull(line.substr(key.size() + 1)) * 1024;
    ADD_FAILURE() << "no " << key << " in /proc/self/status";
    return 0;
}

// How far the process's resident memory rose above where it stood while `work` ran.
std::size_t peak_rise(const std::function<void()>& work) {
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";  // the peak starts again at the resident memory of now
        clear.flush();
        EXPECT_TRUE(clear.good()) << "the peak of resident memory could not be reset";
    }
    const std::size_t before = status_bytes("VmRSS");
    work();
    const std::size_t peak = status_bytes("VmHWM");
    return peak > before ? peak - before : 0;
}

Runner capped_runner() {
    Runner run;
    run.options.memory_limit = kCap;
    run.fields = {text_field("a", {"old"}), text_field("b")};
    return run;
}

XfaReply run_xfa(std::string script, std::size_t cap = kCap, std::size_t fields = 0) {
    std::vector<XfaInputNode> children{zantorel::js::testing::field("total", "1")};
    for (std::size_t i = 0; i < fields; ++i) children.push_back(zantorel::js::testing::field("f" + std::to_string(i), ""));
    XfaRequest request;
    request.form_tree = std::make_shared<const XfaInputNode>(zantorel::js::testing::subform("form1", std::move(children)));
    request.script = std::move(script);
    request.event_name = "click";
    request.node_path = "form1[0]";
    request.time_limit = {600, 0};
    request.limits = {1'000'000, 256};
    XfaJavaScriptOptions options;
    options.memory_limit = cap;
    XfaReply reply;
    test::on_big_stack([&] { reply = run_xfa_javascript(request, XfaDocumentInfo{"Doc", 0, 1}, [] {}, options); });
    return reply;
}

}  // namespace

TEST(HostileScripts, CopiesOfAnArrayArgumentCountAgainstTheMemoryCap) {
    // A thousand references to one string of 1 MiB: the natives would copy 1 GiB.
    const std::string refs = "var s = 'x'.repeat(1 << 20), refs = []; for (var i = 0; i < 1000; i++) refs.push(s); ";
    const char* uses[] = {"resetForm(refs);", "getField('a').value = refs;", "getField('a').fillColor = refs;",
                          "getField('a').textColor = refs;"};
    const Runner run = capped_runner();
    for (const char* use : uses) {
        ScriptOutcome outcome;
        const std::size_t rise = peak_rise([&] { outcome = run(refs + use); });
        EXPECT_EQ(outcome.error, "RangeError: alloc failed") << use;
        EXPECT_TRUE(outcome.requests.empty() && outcome.changed_fields.empty()) << use;
        EXPECT_LE(rise, kCap + kCap / 5) << use << ": the process rose " << rise / kMiB << " MiB";
    }
    // Within the cap the same natives do their work.
    const ScriptOutcome fine = run("resetForm(['a', 'b']); getField('b').value = ['x'];");
    EXPECT_FALSE(fine.error) << *fine.error;
    ASSERT_EQ(fine.requests.size(), 1u);
    EXPECT_EQ(std::get<ResetFormAction>(fine.requests.front()).field_names, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(fine.changed_fields.size(), 1u);
    EXPECT_EQ(fine.changed_fields.front().values, std::vector<std::string>{"x"});
}

// What a run leaves for the host counts against its cap: the requests, field changes,
// messages and lines it recorded stay counted for the rest of the run.
struct HoardCase {
    const char* what;
    std::string script;
    std::size_t cap;
    bool ends_at_cap;  // else it runs to the end, within the host's own bounds
};

TEST(HostileScripts, WhatARunLeavesForTheHostCountsAgainstTheCap) {
    const HoardCase cases[] = {
        {"40 resets of a million names", "var names = 'name,'.repeat(999999).split(','); "
                                         "for (var r = 0; r < 40; r++) this.resetForm(names);",
         64 * kMiB, true},
        {"70 resets of a million empty names", "for (var r = 0; r < 70; r++) this.resetForm(new Array(1000000));",
         256 * kMiB, true},
        {"values of 10 MiB in a hundred fields",
         "var s = 'v'.repeat(10 << 20); for (var i = 0; i < 100; i++) getField('f' + i).value = s + i;", 256 * kMiB,
         true},
        {"a thousand console lines of 1 MiB",
         "var line = 'c'.repeat(1 << 20); for (var i = 0; i < 1000; i++) console.println(line);", 256 * kMiB, false},
        {"100,000 alerts", "for (var i = 0; i < 100000; i++) app.alert('alert ' + i);", 256 * kMiB, false},
    };
    Runner run;
    for (int i = 0; i < 100; ++i) run.fields.push_back(text_field("f" + std::to_string(i)));
    for (const HoardCase& c : cases) {
        run.options.memory_limit = c.cap;
        ScriptOutcome outcome;
        const std::size_t rise = peak_rise([&] { outcome = run(c.script + " 'the end'"); });
        EXPECT_LE(rise, c.cap + c.cap / 5 + kQuarantine) << c.what << ": the process rose " << rise / kMiB << " MiB";
        if (c.ends_at_cap) {
            EXPECT_EQ(outcome.error, "RangeError: alloc failed") << c.what;
            EXPECT_FALSE(outcome.result) << c.what << ": it ended there";
            EXPECT_TRUE(outcome.requests.empty() && outcome.changed_fields.empty()) << c.what << ": nothing is asked";
        } else {
            EXPECT_FALSE(outcome.error) << c.what << ": " << *outcome.error;
            EXPECT_EQ(outcome.result, "the end") << c.what;
        }
    }
    // The host's own bounds cut the texts: a thousand lines of 4,096 characters and an
    // ellipsis, the first hundred alerts and a note on the rest.
    run.options.memory_limit = 256 * kMiB;
    const ScriptOutcome lines = run(cases[3].script);
    ASSERT_EQ(lines.console_lines.size(), 1000u);
    EXPECT_EQ(lines.console_lines.front(), std::string(4096, 'c') + "\u2026");
    const ScriptOutcome alerts = run(cases[4].script);
    ASSERT_EQ(alerts.alerts.size(), 100u);
    EXPECT_EQ(alerts.alerts.back(), "alert 99");
    EXPECT_EQ(alerts.console_lines, std::vector<std::string>{"the script showed more than 100 messages; 99900 more "
                                                             "were left out"});
}

TEST(HostileScripts, UnderTheCapARunGoesToItsEndAndPastItNothingMoreIsRecorded) {
    Runner run;
    run.options.memory_limit = 64 * kMiB;
    run.fields = {text_field("a"), text_field("b")};
    const std::string names = "var names = 'name,'.repeat(99999).split(','); ";
    // Five resets of 100,000 names and a change: 18 MiB of records in a cap of 64.
    const ScriptOutcome fine = run(names + "for (var r = 0; r < 5; r++) this.resetForm(names); "
                                           "getField('a').value = 'x'; console.println('done');");
    EXPECT_FALSE(fine.error) << *fine.error;
    EXPECT_EQ(fine.requests.size(), 5u);
    ASSERT_EQ(fine.changed_fields.size(), 1u);
    EXPECT_EQ(fine.console_lines, std::vector<std::string>{"done"});

    // A script that catches the cap's error still ends with it; nothing it did after
    // is recorded, and what it asked before is dropped. Its messages stay.
    const ScriptOutcome caught = run(names + "app.alert('before'); getField('a').value = 'x'; "
                                             "try { for (;;) this.resetForm(names); } catch (e) { console.println(String(e)); } "
                                             "getField('b').value = 'y'; app.alert('after'); 'the end'");
    EXPECT_EQ(caught.error, "RangeError: alloc failed");
    EXPECT_FALSE(caught.result);
    EXPECT_TRUE(caught.requests.empty() && caught.changed_fields.empty());
    EXPECT_EQ(caught.alerts, std::vector<std::string>{"before"});
    EXPECT_TRUE(caught.console_lines.empty()) << "not even the line that tells of the error";

    // Each run has the whole cap again.
    EXPECT_FALSE(run(names + "this.resetForm(names);").error);
}

TEST(HostileScripts, AFieldValueReplacedGivesItsCopyBack) {
    // A hundred values of 10 MiB, each replacing the last, never hold more than one.
    const ScriptOutcome outcome =
        capped_runner()("var s = 'v'.repeat(10 << 20), f = getField('a'); for (var i = 0; i < 100; i++) f.value = s + i;");
    EXPECT_FALSE(outcome.error) << *outcome.error;
    ASSERT_EQ(outcome.changed_fields.size(), 1u);
    EXPECT_EQ(outcome.changed_fields.front().values.front().size(), (10u << 20) + 2);
}

TEST(HostileScripts, AnXfaDataResetOfALongTextIsBoundByTheMemoryCap) {
    // Eight million targets of one letter: the list alone would take half a gigabyte.
    XfaReply reply;
    const std::size_t rise = peak_rise([&] { reply = run_xfa("xfa.host.resetData('a,'.repeat(8 << 20));"); });
    EXPECT_EQ(reply.error, "RangeError: alloc failed");
    EXPECT_TRUE(reply.effects.empty());
    EXPECT_LE(rise, kCap + kCap / 5) << "the process rose " << rise / kMiB << " MiB";

    reply = run_xfa("xfa.host.resetData(' form1.total , ,x');");
    EXPECT_FALSE(reply.error) << *reply.error;
    ASSERT_EQ(reply.effects.size(), 1u);
    EXPECT_EQ(reply.effects.front().targets, (std::vector<std::string>{"form1.total", "x"}));
}

TEST(HostileScripts, WhatAnXfaRunLeavesCountsAgainstTheCap) {
    // Resets of 4 KiB each and values of 60,000 characters in a thousand fields, in a
    // cap of 8 MiB: the records pass it long before the effects' own bound of 16 MiB.
    const char* scripts[] = {
        "for (var i = 0; i < 3000; i++) xfa.host.resetData('x'.repeat(4096) + i);",
        "var v = 'v'.repeat(60000); for (var i = 0; i < 1000; i++) xfa.resolveNode('form1.f' + i).rawValue = v + i;",
    };
    for (const char* script : scripts) {
        const XfaReply reply = run_xfa(std::string("xfa.host.messageBox('before'); try { ") + script +
                                           " } catch (e) { console.println(String(e)); } xfa.host.beep();",
                                       8 * kMiB, 1000);
        EXPECT_EQ(reply.error, "RangeError: alloc failed") << script;
        ASSERT_EQ(reply.effects.size(), 1u) << script << ": only the message stays";
        EXPECT_EQ(reply.effects.front().text, "before");
        EXPECT_TRUE(reply.console_lines.empty()) << script << ": nothing more is recorded";
    }
    // A tenth of that goes to its end.
    const XfaReply fine = run_xfa("for (var i = 0; i < 300; i++) xfa.host.resetData('x'.repeat(4096) + i);", 8 * kMiB);
    EXPECT_FALSE(fine.error) << *fine.error;
    EXPECT_EQ(fine.effects.size(), 300u);
}

TEST(HostileScripts, TheTextsOfAnXfaRunsEffectsHaveALimit) {
    // 5,000 resets of 4 KiB each: 20 MiB of effects, past the 16 MiB they may hold.
    const XfaReply reply = run_xfa("for (var i = 0; i < 5000; i++) xfa.host.resetData('x'.repeat(4096) + i);");
    EXPECT_EQ(reply.error, "TypeError: the script's changes hold more than 16777216 bytes of text");
    EXPECT_GT(reply.effects.size(), 3000u) << "what was recorded before stays";
    EXPECT_LT(reply.effects.size(), 5000u);
}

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

XfaReply run_xfa(std::string script) {
    XfaRequest request;
    request.form_tree = std::make_shared<const XfaInputNode>(
        zantorel::js::testing::subform("form1", {zantorel::js::testing::field("total", "1")}));
    request.script = std::move(script);
    request.event_name = "click";
    request.node_path = "form1[0]";
    request.time_limit = {600, 0};
    request.limits = {1'000'000, 256};
    XfaJavaScriptOptions options;
    options.memory_limit = kCap;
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

TEST(HostileScripts, TheTextsOfAnXfaRunsEffectsHaveALimit) {
    // 5,000 resets of 4 KiB each: 20 MiB of effects, past the 16 MiB they may hold.
    const XfaReply reply = run_xfa("for (var i = 0; i < 5000; i++) xfa.host.resetData('x'.repeat(4096) + i);");
    EXPECT_EQ(reply.error, "TypeError: the script's changes hold more than 16777216 bytes of text");
    EXPECT_GT(reply.effects.size(), 3000u) << "what was recorded before stays";
    EXPECT_LT(reply.effects.size(), 5000u);
}

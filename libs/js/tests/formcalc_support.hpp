// What the FormCalc tests share: runs on a thread with the script threads' large
// stack, a small form on the program's host and on the fake host, and short texts of
// replies.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/js/formcalc/run.hpp"
#include "zantorel/js/testing/fake_host.hpp"

namespace zantorel::js {

// Replies as text in test failures.
inline void PrintTo(const XfaReply& reply, std::ostream* out) {
    *out << "{effects:";
    for (const XfaEffect& e : reply.effects) *out << " " << xfa_effect_kind_name(e.kind) << "(" << e.target << "|" << e.text << ")";
    *out << "; console:";
    for (const std::string& line : reply.console_lines) *out << " [" << line << "]";
    *out << "; notes:";
    for (const std::string& note : reply.notes) *out << " [" << note << "]";
    *out << "; error: " << reply.error.value_or("<none>") << "; result: " << reply.result.value_or("<none>")
         << "; flag: " << (reply.result_flag ? (*reply.result_flag ? "true" : "false") : "<none>")
         << (reply.stopped ? "; stopped" : "") << "}";
}

}  // namespace zantorel::js

namespace zantorel::js::test {

namespace fake = zantorel::js::testing;

// Runs `work` on a detached thread with a 1 GiB stack and waits for it.
inline void on_big_stack(const std::function<void()>& work) {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    auto started = base::start_detached_thread("formcalc-test", std::size_t{1} << 30, [&work, done] {
        work();
        done->set_value();
    });
    ASSERT_TRUE(started) << started.error();
    finished.wait();
}

// form1[0] with fields and a table of three Row instances:
//   Total (numeric "10"), Name ("abc"), Empty (""), Code (numeric "007"), Text ("007"),
//   Table { Row[0] { Amount "1" }, Row[1] { Amount "2" }, Row[2] { Amount "" } },
//   Sub { Inner "x" }
inline XfaInputNode small_form() {
    using testing::field;
    using testing::subform;
    auto row = [](std::string amount) {
        XfaInputNode r = subform("Row", {field("Amount", std::move(amount), true)});
        r.repeatable = true;
        return r;
    };
    XfaInputNode form = subform("form1", {field("Total", "10", true), field("Name", "abc"), field("Empty"),
                                          field("Code", "007", true), field("Text", "007"),
                                          subform("Table", {row("1"), row("2"), row("")}),
                                          subform("Sub", {field("Inner", "x")})});
    testing::number_soms(form);
    return form;
}

struct RunSetup {
    XfaInputNode form = small_form();
    std::string node_path = "form1[0]";
    ScriptLimits limits{};
    std::optional<ScriptTimeLimit> time_limit;
    FormCalcRunOptions options{};
    FormCalcEventTexts event{};
    // Runs whose replies differ from run to run (random numbers, the clock) are not
    // compared between the two hosts.
    bool same_on_both_hosts = true;
};

// Runs a script on a big stack. Without a host of its own, the run goes on the
// program's host and on the fake host, and both replies must be the same.
inline XfaReply run_formcalc(const std::string& script, RunSetup setup = {}) {
    setup.event.node_path = setup.node_path;
    const auto form = std::make_shared<const XfaInputNode>(std::move(setup.form));
    const auto run = [&](const FormCalcRunOptions& options) {
        XfaReply reply;
        on_big_stack([&] {
            reply = formcalc_run(script, form, setup.event, XfaDocumentInfo{"Doc", 2, 5}, setup.limits,
                                 setup.time_limit, options);
        });
        return reply;
    };
    if (setup.options.host_factory || !setup.same_on_both_hosts) return run(setup.options);
    XfaReply program = run(setup.options);
    FormCalcRunOptions on_fake = setup.options;
    on_fake.host_factory = testing::make_fake_xfa_host;
    EXPECT_EQ(program, run(on_fake)) << "the program's host and the fake host differ on: " << script;
    return program;
}

// "= TEXT" for a result, "! MESSAGE" for an error: one text to compare in tables.
inline std::string outcome_text(const XfaReply& reply) {
    if (reply.error) return "! " + *reply.error;
    return "= " + reply.result.value_or("<none>");
}

// One script of a table and its outcome text.
struct RunCase {
    std::string script;
    std::string outcome;
};

inline void expect_outcomes(std::span<const RunCase> cases, const RunSetup& setup = {}) {
    for (const RunCase& c : cases) EXPECT_EQ(outcome_text(run_formcalc(c.script, setup)), c.outcome) << c.script;
}

}  // namespace zantorel::js::test

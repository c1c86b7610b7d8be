// The FormCalc run entry: the size test, syntax errors, the reply's result and flag,
// what a failing run still hands over, the deadline on an injected clock, long
// results, and the program's host without a factory.
#include <gtest/gtest.h>

#include "formcalc/context.hpp"
#include "formcalc/lexer.hpp"
#include "formcalc_support.hpp"

using namespace zantorel::js;
namespace fake = zantorel::js::testing;
using namespace std::chrono_literals;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using Clock = std::chrono::steady_clock;

TEST(FormCalcRun, ScriptsUpTo256KiB) {
    const std::string comment = "; " + std::string(kMaxFormCalcScriptBytes - 4, 'x') + "\n1";
    ASSERT_EQ(comment.size(), kMaxFormCalcScriptBytes);
    EXPECT_EQ(outcome_text(run_formcalc(comment)), "= 1");
    const XfaReply refused = run_formcalc(comment + " ");
    EXPECT_EQ(outcome_text(refused), "! the script is too long (256 KiB; the limit is 256 KiB)");
    EXPECT_FALSE(refused.result_flag);
}

TEST(FormCalcRun, SyntaxErrorsBuildNoHost) {
    test::RunSetup setup;
    int hosts = 0;
    setup.options.host_factory = [&hosts](XfaFormTree tree, std::string_view som, XfaDocumentInfo info) {
        ++hosts;
        return fake::make_fake_xfa_host(std::move(tree), som, std::move(info));
    };
    const XfaReply reply = run_formcalc("Total = 1\nif", setup);
    EXPECT_EQ(outcome_text(reply), "! line 2: unexpected end of line");
    EXPECT_TRUE(reply.effects.empty() && reply.console_lines.empty() && reply.notes.empty());
    EXPECT_EQ(hosts, 0);
    run_formcalc("1", setup);
    EXPECT_EQ(hosts, 1);
}

TEST(FormCalcRun, ResultAndFlag) {
    struct FlagCase {
        std::string script;
        std::optional<std::string> result;
        std::optional<bool> flag;
    };
    const FlagCase cases[] = {
        {"null", "", std::nullopt},
        {"Empty", "", std::nullopt},
        {"\"0\"", "0", false},
        {"Name", "abc", false},
        {"Total", "10", true},
        {"Table.Row[*].Amount", "1", true},
        {"Missing[*]", "", false},
        {"$host", "host", true},
        {"nan", "NaN", false},
    };
    for (const FlagCase& c : cases) {
        const XfaReply reply = run_formcalc(c.script);
        EXPECT_FALSE(reply.error) << c.script;
        EXPECT_EQ(reply.result, c.result) << c.script;
        EXPECT_EQ(reply.result_flag, c.flag) << c.script;
        EXPECT_FALSE(reply.stopped);
    }
}

TEST(FormCalcRun, AFailingRunHandsOverWhatItRecorded) {
    test::RunSetup setup;
    setup.options.host_factory = [](XfaFormTree tree, std::string_view som, XfaDocumentInfo info) {
        auto host = std::make_unique<fake::FakeXfaHost>(*tree, som, std::move(info));
        host->console_lines = {"line"};
        host->notes = {"host note"};
        return host;
    };
    const XfaReply reply = run_formcalc("Total = 1 Name = 2 1 / 0", setup);
    EXPECT_EQ(reply.error, "division by zero");
    EXPECT_FALSE(reply.result);
    EXPECT_FALSE(reply.result_flag);
    ASSERT_EQ(reply.effects.size(), 2u);
    EXPECT_EQ(reply.effects[0], XfaEffect::value_change("form1[0].Total[0]", "1"));
    EXPECT_EQ(reply.effects[1], XfaEffect::value_change("form1[0].Name[0]", "2"));
    EXPECT_EQ(reply.console_lines, std::vector<std::string>{"line"});
    EXPECT_EQ(reply.notes, std::vector<std::string>{"host note"});
}

TEST(FormCalcRun, LongResultsAreCutAfterTheHostsNotes) {
    for (const std::size_t length : {kMaxResultCharacters, kMaxResultCharacters + 1}) {
        test::RunSetup setup;
        setup.form.children.push_back(fake::field("Big", std::string(length, 'y')));
        setup.options.host_factory = [](XfaFormTree tree, std::string_view som, XfaDocumentInfo info) {
            auto host = std::make_unique<fake::FakeXfaHost>(*tree, som, std::move(info));
            host->notes = {"host note"};
            return host;
        };
        const XfaReply reply = run_formcalc("Big", setup);
        ASSERT_TRUE(reply.result);
        EXPECT_EQ(reply.result->size(), kMaxResultCharacters);
        std::vector<std::string> notes{"host note"};
        if (length > kMaxResultCharacters)
            notes.push_back("the script's result was longer than 65536 characters; it was cut");
        EXPECT_EQ(reply.notes, notes);
    }
}

TEST(FormCalcRun, TextsFromBuiltinsUpTo1MiB) {
    for (const std::size_t length : {kMaxFormCalcStringBytes, kMaxFormCalcStringBytes + 1}) {
        test::RunSetup setup;
        setup.form.children.push_back(fake::field("Big", std::string(length, 'y')));
        const XfaReply reply = run_formcalc("choose(1, Big)", setup);
        if (length > kMaxFormCalcStringBytes) {
            EXPECT_EQ(reply.error, "a string is too long");
        } else {
            EXPECT_FALSE(reply.error) << *reply.error;
        }
    }
}

TEST(FormCalcRun, DeadlineOnAnInjectedClock) {
    const std::string endless = "var i = 0 while 1 do i = i + 1 endwhile";
    test::RunSetup setup;
    setup.same_on_both_hosts = false;  // the clock counts its readings
    setup.limits.max_loop_iterations = 100'000;
    setup.time_limit = ScriptTimeLimit{1, 0};
    const Clock::time_point t0 = Clock::time_point() + 1000h;

    // A clock that never moves: the loop budget ends the run, not the deadline.
    setup.options.clock = [t0] { return t0; };
    EXPECT_EQ(outcome_text(run_formcalc(endless, setup)), "! the script looped too many times");

    // A clock that has moved past the limit at its second reading.
    auto readings = std::make_shared<int>(0);
    setup.options.clock = [t0, readings] { return (*readings)++ == 0 ? t0 : t0 + 1001ms; };
    EXPECT_EQ(outcome_text(run_formcalc(endless, setup)), "! the script ran too long");
    EXPECT_EQ(*readings, 2);  // set-up, then the first pass of 256 steps

    // The deadline counts from the instant the caller gives, not from the parse.
    setup.options.clock = [t0] { return t0; };
    setup.options.started = t0 - 2s;
    EXPECT_EQ(outcome_text(run_formcalc(endless, setup)), "! the script ran too long");
    setup.options.started = t0 - 500ms;
    EXPECT_EQ(outcome_text(run_formcalc(endless, setup)), "! the script looped too many times");
}

TEST(FormCalcRun, WithoutAFactoryTheRunIsOnTheProgramsHost) {
    const FormCalcEventTexts event{"click", "form1[0].Total[0]", "", ""};
    const auto form = std::make_shared<const XfaInputNode>(test::small_form());
    const auto run = [&](std::string_view script, XfaFormTree tree) {
        XfaReply reply;
        test::on_big_stack([&] { reply = formcalc_run(script, tree, event, {"Doc", 0, 1}, {}, ScriptTimeLimit{3, 0}); });
        return reply;
    };
    const XfaReply set = run("$ = 5 $.parent.Name", form);
    EXPECT_EQ(set.result, "abc");
    EXPECT_EQ(set.effects, (std::vector<XfaEffect>{XfaEffect::value_change("form1[0].Total[0]", "5")}));
    EXPECT_EQ(run("$host.title", form).result, "Doc");
    // No tree: one unnamed subform below the form root.
    EXPECT_EQ(run("$.className", nullptr).result, "subform");
    EXPECT_EQ(run("$.parent.name", nullptr).result, "form");
}

TEST(FormCalcContextLimits, StepsDepthAndLoops) {
    fake::FakeXfaHost host(test::small_form(), "", {});
    FormCalcContext ctx(host, {}, ScriptLimits{3, 64}, std::nullopt, {});
    EXPECT_TRUE(ctx.charge_steps(kMaxFormCalcSteps));
    EXPECT_EQ(ctx.charge_steps(1).error().message(), "the script ran too long");
    EXPECT_EQ(ctx.steps, kMaxFormCalcSteps + 1);

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ctx.take_loop_iteration());
    EXPECT_EQ(ctx.take_loop_iteration().error().message(), "the script looped too many times");

    EXPECT_EQ(formcalc_depth_limit(3), 8u);
    EXPECT_EQ(formcalc_depth_limit(0), 8u);
    EXPECT_EQ(formcalc_depth_limit(64), 64u);
    EXPECT_EQ(formcalc_depth_limit(256), 128u);
    {
        std::vector<FormCalcContext::Level> levels;
        for (int i = 0; i < 64; ++i) {
            auto level = ctx.enter_level();
            ASSERT_TRUE(level);
            levels.push_back(std::move(*level));
        }
        EXPECT_EQ(ctx.enter_level().error().message(), "the script is nested too deeply");
        EXPECT_EQ(ctx.depth, 64u);
    }
    EXPECT_EQ(ctx.depth, 0u);

    // A charge of 256 steps or more reads the clock every time.
    int readings = 0;
    FormCalcContext timed(host, {}, {}, Clock::time_point::max(), [&readings] {
        ++readings;
        return Clock::time_point();
    });
    ASSERT_TRUE(timed.charge_steps(300));
    ASSERT_TRUE(timed.charge_steps(300));
    ASSERT_TRUE(timed.charge_steps(1));
    EXPECT_EQ(readings, 2);
}

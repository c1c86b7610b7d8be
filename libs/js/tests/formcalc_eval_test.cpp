// The FormCalc evaluator through whole runs: operators and conversions, statements,
// variables, user functions and calls, each case a script and the reply it gives.
#include <gtest/gtest.h>

#include "formcalc_support.hpp"

using namespace zantorel::js;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using zantorel::js::test::RunCase;
using zantorel::js::test::expect_outcomes;

TEST(FormCalcEval, OperatorsAndConversions) {
    const RunCase cases[] = {
        {"1 + 2", "= 3"},
        {"null + null", "= "},
        {"null + 1", "= 1"},
        {"\"\" + 1", "= 1"},
        {"\"3abc\" * 2", "= 6"},
        {"\" 42 \" + 0", "= 42"},
        {"\"1e999\" + 0", "= 0"},
        {"1 / 0", "! division by zero"},
        {"1 / null", "! division by zero"},
        {"0 / 0.0", "! division by zero"},
        {"1 / nan", "= NaN"},
        {"null == null", "= 1"},
        {"null == 0", "= 0"},
        {"null <> 0", "= 1"},
        {"null < 1", "= 0"},
        {"1 > null", "= 0"},
        {"\"10\" < \"9\"", "= 0"},
        {"\"10a\" < \"9a\"", "= 1"},
        {"\"abc\" > 5", "= 1"},
        {"5 < \"abc\"", "= 1"},
        {"\" 5 \" == 5", "= 1"},
        {"\"ab\" < \"abc\"", "= 1"},
        {"nan == nan", "= 0"},
        {"nan <> nan", "= 1"},
        {"0 | x", "! unknown name x"},
        {"1 | x", "= 1"},
        {"0 & x", "= 0"},
        {"2 & 3", "= 1"},
        {"0 or \"0.1\"", "= 1"},
        {"-null", "= "},
        {"-\"abc\"", "= 0"},
        {"not \"0\"", "= 1"},
        {"not $host", "= 0"},
        {"0.1 + 0.2", "= 0.3"},
        {"1 / 3", "= 0.333333333333"},
        {"2.5", "= 2.5"},
        {"1e-13", "= 0"},
        {"1e15", "= 1000000000000000"},
        {"1e16", "= 10000000000000000"},
        {"-0", "= 0"},
        {"123456789012345.5", "= 123456789012345.5"},
        {"nan", "= NaN"},
        {"infinity", "= Infinity"},
        {"-infinity", "= -Infinity"},
        {"1e308 * 10", "= Infinity"},
        {"2 - 3 - 4", "= -5"},
        {"2 * 3 + 4 * 5", "= 26"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcEval, Statements) {
    const RunCase cases[] = {
        {"1 2 if 0 then 3 endif", "= 2"},
        {"1 var x", "= "},
        {"if 0 then 1 elseif 2 then 3 else 4 endif", "= 3"},
        {"if 0 then 1 else 4 endif", "= 4"},
        {"do 5 end", "= 5"},
        {"for i = 1 upto 3 do endfor i", "= 3"},
        {"for i = 5 upto 1 do endfor i", "= 5"},
        {"var n = 0 for i = 1 upto 3 step -1 do n = n + 1 endfor n", "= 3"},
        {"var n = 0 for i = 1 upto 2 step 0.5 do n = n + 1 endfor n", "= 3"},
        {"for i = 1 upto 3 step 0 do endfor", "! bad for loop bounds"},
        {"for i = 1 upto infinity do endfor", "! bad for loop bounds"},
        {"for i = nan downto 1 do endfor", "! bad for loop bounds"},
        {"for i = 1 upto 3 step nan do endfor", "! bad for loop bounds"},
        {"var n = 0 for i = 3 downto 1 do i = 100 n = n + 1 endfor n", "= 3"},
        {"var n = 0 for i = 1 upto 9 do if i == 3 then break endif n = i endfor n", "= 2"},
        {"var n = 0 for i = 1 upto 5 do if i < 4 then continue endif n = n + i endfor n", "= 9"},
        {"var i = 0 while i < 5 do i = i + 1 endwhile i", "= 5"},
        {"var n = 0 foreach v in (1, null, 2) do n = n + 1 endfor n", "= 2"},
        {"var s = 0 foreach v in (Total, 5) do s = s + v endfor s", "= 15"},
        {"var a = 1 var A = 2 a + A * 10", "= 21"},
        {"for j = 1 upto 2 do var inner = j endfor inner", "= 2"},
        {"x = 5", "! unknown name x"},
        {"var x = 1 x = 5", "= 5"},
        {"1 + 1 = 2", "! cannot assign to that"},
        {"\"a\" = 2", "! cannot assign to that"},
        {"Table.Row[5] = 1", "= 1"},
        {"throw 42", "! 42"},
        {"throw null", "! "},
        {"throw Name", "! abc"},
        {"1 break 2", "= 1"},
    };
    expect_outcomes(cases);

    const XfaReply thrown = run_formcalc("throw \"" + std::string(5000, 'x') + "\"");
    ASSERT_TRUE(thrown.error);
    EXPECT_EQ(*thrown.error, std::string(4096, 'x') + "\u2026");
}

TEST(FormCalcEval, FunctionsAndCalls) {
    const RunCase cases[] = {
        {"func F() do 1 endfunc f()", "= 1"},
        {"func f(a, b) do b endfunc f(1)", "= "},
        {"var n = 0 func g() do n = n + 1 endfunc func f(a) do a endfunc f(1, g()) n", "= 1"},
        {"func f(a, a) do a endfunc f(1, 2)", "= 2"},
        {"func f(n) do if n > 0 then f(n - 1) endif endfunc f(1000)", "! the script is nested too deeply"},
        {"func sum(a) do 42 endfunc sum(1, 2)", "= 42"},
        {"func f() do return 7 8 endfunc f()", "= 7"},
        {"func f() do return\nendfunc f()", "= "},
        {"func f() do return endfunc f()", "! line 1: expected endfunc"},
        {"func f() do 3 break 4 endfunc f()", "= 3"},
        {"func f() do x endfunc var x = 9 f()", "= 9"},
        {"func outer() do var local = 4 inner() endfunc func inner() do local endfunc outer()", "= 4"},
        {"func f(p) do p = 99 endfunc f(Total) Total", "= 10"},
        {"f()", "! unknown function f"},
        {"var x = 1 x(1)", "! unknown function x"},
        {"(1 + 2)(3)", "! not a function"},
        {"a[0](1)", "! not a function"},
        {"null.beep()", "! no object to call beep on"},
        {"var v = 5 v.beep()", "! 5 has no method beep"},
        {"\"t\".Go()", "! t has no method Go"},
        {"f() func f() do 1 endfunc", "! unknown function f"},
        {"var x = 0 var y = 0\nfunc f() do exit endfunc\nx = f() + 1\ny = 5", "= 1"},
        {"func f() do exit endfunc var y = 0 for i = 1 upto 3 do f() y = i endfor y", "= 0"},
        {"return 5", "= "},
    };
    expect_outcomes(cases);
}

TEST(FormCalcEval, LoopBudgetIsSharedByTheWholeRun) {
    test::RunSetup setup;
    setup.limits.max_loop_iterations = 3;
    const RunCase cases[] = {
        {"for i = 1 upto 3 do endfor", "= "},
        {"for i = 1 upto 4 do endfor", "! the script looped too many times"},
        {"for i = 1 upto 2 do endfor for j = 1 upto 2 do endfor", "! the script looped too many times"},
        {"func f() do for i = 1 upto 2 do endfor endfunc f() f()", "! the script looped too many times"},
        {"var i = 0 while 1 do i = i + 1 endwhile", "! the script looped too many times"},
        {"foreach v in (1, 2, 3, 4) do endfor", "! the script looped too many times"},
    };
    expect_outcomes(cases, setup);
}

TEST(FormCalcEval, DepthLimitFollowsTheRequest) {
    // Eight nested negations open ten levels; a recursion of 30 calls about 90.
    const std::string negations = "-(-(-(-(-(-(-(-1)))))))";
    const std::string recursion = "func f(n) do if n > 0 then f(n - 1) else 7 endif endfunc f(30)";
    struct DepthCase {
        std::uint64_t requested;
        std::string negations;
        std::string recursion;
    };
    const DepthCase cases[] = {
        {3, "! the script is nested too deeply", "! the script is nested too deeply"},
        {64, "= 1", "! the script is nested too deeply"},
        {256, "= 1", "= 7"},
    };
    for (const DepthCase& c : cases) {
        test::RunSetup setup;
        setup.limits.max_recursion_depth = c.requested;
        EXPECT_EQ(outcome_text(run_formcalc(negations, setup)), c.negations) << c.requested;
        EXPECT_EQ(outcome_text(run_formcalc(recursion, setup)), c.recursion) << c.requested;
    }
}

TEST(FormCalcEval, MemoryLimitCountsWhatTheVariablesHold) {
    // A limit of 8 MiB: four texts of a megabyte fit, eight do not, in the global scope,
    // in variables Eval makes, or in the frames of a recursion.
    const auto texts = [](int n) {
        std::string script;
        for (int i = 0; i < n; ++i) script += "var t" + std::to_string(i) + " = Space(1000000) ";
        return script + "Len(t0)";
    };
    const auto made = [](int n) {
        return "var i = 0 while i < " + std::to_string(n) +
               " do i = i + 1 Eval(Concat(\"var v\", i, \" = Space(1000)\")) endwhile i";
    };
    const auto frames = [](int n) {
        return "func f(n) do var t = Space(1000000) if n > 1 then f(n - 1) else Len(t) endif endfunc f(" +
               std::to_string(n) + ")";
    };
    const std::string refused = "! the script holds more memory than its limit";
    const RunCase cases[] = {
        {texts(4), "= 1000000"}, {texts(8), refused},     {made(4000), "= 4000"},
        {made(8000), refused},    {frames(4), "= 1000000"}, {frames(8), refused},
    };
    test::RunSetup setup;
    setup.options.memory_limit = std::size_t{8} << 20;
    expect_outcomes(cases, setup);
}

TEST(FormCalcEval, StepBudgetAtItsEdge) {
    // Each statement costs a step and each expression node one more: the while loop
    // 9 an iteration and 4 for its last test, the statement itself 1; the two
    // declarations 3 and the three numbers 6: 14 + 9 × 555554 = 5,000,000 steps.
    const std::string exact = "var y var i = 0 1 1 1 while i < 555554 do i = i + 1 endwhile";
    test::RunSetup setup;
    setup.limits.max_loop_iterations = 1'000'000;
    EXPECT_EQ(outcome_text(run_formcalc(exact, setup)), "= 1");
    EXPECT_EQ(outcome_text(run_formcalc("var z " + exact, setup)), "! the script ran too long");
}

// unittype, unitvalue, ref, eval and the refused network functions.
#include <gtest/gtest.h>

#include "formcalc/context.hpp"
#include "formcalc/eval.hpp"
#include "formcalc_support.hpp"

using namespace zantorel::js;
using zantorel::js::test::expect_outcomes;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using zantorel::js::test::RunCase;
using zantorel::js::test::RunSetup;
namespace fake = zantorel::js::testing;

TEST(FormCalcUnits, TypesAndValues) {
    const RunCase cases[] = {
        {"unittype(\"12.5 Centimeters\")", "= cm"},
        {"unittype(\"3 picas\")", "= in"},
        {"unittype(\"3 pica\")", "= pc"},
        {"unittype(\"\")", "= in"},
        {"unittype(\"72pt\")", "= pt"},
        {"unittype(\"cm\")", "= cm"},
        {"unittype(\" 1 MM \")", "= mm"},
        {"unittype(\"1 points\")", "= pt"},
        {"unittype(\"-3e2pt\")", "= in"},  // the unit part is "e2pt"
        {"unittype(\"2 inches\")", "= in"},
        {"unitvalue(\"1in\", \"cm\")", "= 2.54"},
        {"unitvalue(\"72pt\", \"in\")", "= 1"},
        {"unitvalue(\"10 mm\")", "= 10"},
        {"unitvalue(\"2.54cm\", \"  \")", "= 2.54"},
        {"unitvalue(\"10 millimeters\", \"in\")", "= 10"},
        {"unitvalue(\"abc\", \"cm\")", "= 0"},
        {"unitvalue(\"1in\", \" PT \")", "= 72"},
        {"unitvalue(\"6pc\", \"mm\")", "= 25.4"},
        {"unitvalue(\"-2.5 cm\", \"mm\")", "= -25"},
        {"unitvalue()", "= 0"},
        {"unitvalue(\"1in\", \"cm\", f())", "= 2.54"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcReferences, RefKeepsTheNode) {
    const RunCase cases[] = {
        {"ref()", "= "},
        {"ref(Total)", "= 10"},
        {"ref(5)", "= 5"},
        // The node itself: its properties and its presence, where a value argument
        // would give the value.
        {"ref(Total).name", "= Total"},
        {"count(ref(Empty))", "= 0"},
        {"count(ref(Table.Row[*]))", "= 3"},
        {"ref(NoSuchField)", "! " + outcome_text(run_formcalc("NoSuchField")).substr(2)},
    };
    expect_outcomes(cases);
}

TEST(FormCalcReferences, EvalRunsInTheCallersContext) {
    const RunCase cases[] = {
        {"eval(\"1 + 2\")", "= 3"},
        {"var x = 21 eval(\"x * 2\")", "= 42"},
        {"eval(\"var y = 5\") y", "= 5"},
        {"eval(\"func twice(a) do a * 2 endfunc\") twice(4)", "= 8"},
        {"eval(\"Total\")", "= 10"},
        {"eval(\"1 +\")", "! line 1: unexpected end of line"},
        {"eval(\"1\n2 +\")", "! line 2: unexpected end of line"},
        {"eval(\"\")", "= "},
        {"eval()", "= "},
        {"eval(\"f()\")", "! unknown function f"},
        {"var s = \"eval(s)\" eval(s)", "! the script is nested too deeply"},
        {"eval(\"1\", f())", "= 1"},
    };
    expect_outcomes(cases);
    // The parser's message for a script line: the same text as a whole run's.
    EXPECT_EQ(outcome_text(run_formcalc("eval(\"1 +\")")), outcome_text(run_formcalc("1 +")));
}

TEST(FormCalcReferences, EvalChargesItsTextBeforeParsing) {
    // The steps a script spends on a context of its own, on a big stack.
    auto steps_of = [](const std::string& script) {
        std::uint64_t steps = 0;
        test::on_big_stack([&] {
            fake::FakeXfaHost host(test::small_form(), "", {});
            FormCalcContext ctx(host, {}, ScriptLimits{1000, 64}, std::nullopt, {});
            auto program = formcalc_parse(script);
            ASSERT_TRUE(program) << program.error().message();
            ASSERT_TRUE(formcalc_eval(ctx, program->block)) << script;
            steps = ctx.steps;
        });
        return steps;
    };
    // What eval spends beyond reading its text, as len reads the same text: for 1,600
    // bytes 100 steps more than for a text of one byte that runs the same statement.
    auto eval_extra = [&](const std::string& text) {
        const std::string literal = "\"" + text + "\"";
        return steps_of("eval(" + literal + ")") - steps_of("len(" + literal + ")");
    };
    EXPECT_EQ(eval_extra("1" + std::string(1599, ' ')) - eval_extra("1"), 100u);
    EXPECT_EQ(eval_extra("1" + std::string(15, ' ')) - eval_extra("1"), 1u);
}

TEST(FormCalcNetwork, AlwaysRefusedArgumentsUnevaluated) {
    const RunCase cases[] = {
        {"GET(\"x\")", "! GET: network access is not available to form scripts"},
        {"Get()", "! Get: network access is not available to form scripts"},
        {"put(1, 2, 3)", "! put: network access is not available to form scripts"},
        {"Post(url, data)", "! Post: network access is not available to form scripts"},
        {"post(f())", "! post: network access is not available to form scripts"},
    };
    expect_outcomes(cases);
}

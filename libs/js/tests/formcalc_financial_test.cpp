// The financial built-ins: closed forms, messages, the amortisation walk and apr.
#include <gtest/gtest.h>

#include "formcalc_support.hpp"

using namespace zantorel::js;
using zantorel::js::test::expect_outcomes;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using zantorel::js::test::RunCase;
using zantorel::js::test::RunSetup;

TEST(FormCalcFinancial, ClosedForms) {
    const RunCase cases[] = {
        {"fv(100, 0, 12)", "= 1200"},
        {"fv(100, 0.1, 2)", "= 210"},
        {"fv(-100, 0.1, 2)", "= -210"},
        {"fv(100, -0, 3)", "= 300"},
        {"fv(100, nan, 2)", "= NaN"},
        {"fv()", "= 0"},
        {"pv(100, 0, 12)", "= 1200"},
        {"pv(121, 0.1, 2)", "= 210"},
        {"pmt(1000, 0, 4)", "= 250"},
        {"pmt(1000, 0.1, 0)", "! Pmt needs a positive number of periods"},
        {"pmt(1000, 0.1, nan)", "! Pmt needs a positive number of periods"},
        {"pmt(1000, 0.1, 1)", "= 1100"},
        {"pmt(-1000, 0.1, 1)", "= -1100"},
        {"term(100, 0, 1000)", "! Term needs positive arguments"},
        {"term(100, 0.1, 210)", "= 2"},
        {"cterm(0.1, 0, 100)", "! CTerm needs positive arguments"},
        {"cterm(0.1, 121, 100)", "= 2"},
        {"rate(121, 100, 2)", "= 0.1"},
        {"rate(121, 100, 0)", "! Rate needs positive arguments"},
        {"rate(121, -100, 2)", "! Rate needs positive arguments"},
        {"npv(0.1, 110, 121)", "= 200"},
        {"npv(0.1)", "= 0"},
        {"npv(0.1, null, 110)", "= 100"},
        {"npv(0, Table.Row[*].Amount)", "= 3"},
        {"apr(1000, 1100, 1)", "= 1.2"},
        {"apr(1000, 0, 1)", "! Apr needs positive arguments"},
        {"apr(1000, 3000, 1)", "= 12"},
        {"apr(1000, 1000, 1) < 1e-6", "= 1"},  // bisection precision near 0
        // The messages come after every argument was read.
        {"pmt(1000, 0.1, 0, f())", "! Pmt needs a positive number of periods"},
        {"pmt(1000, f(), 0)", "! unknown function f"},
    };
    expect_outcomes(cases);
    const XfaReply negative_zero = run_formcalc("npv(0.1)");
    EXPECT_EQ(negative_zero.result_flag, false);
}

TEST(FormCalcFinancial, AmortisationWalk) {
    const RunCase cases[] = {
        {"ipmt(1000, 0.1, 600, 1, 5)", "= 150"},
        {"ppmt(1000, 0.1, 600, 1, 5)", "= 1000"},
        {"ipmt(1000, 0.1, 600, 3, 5)", "= 0"},
        {"ppmt(1000, 0.1, 600, 3, 5)", "= 0"},
        {"ipmt(1000, 0.1, 600, 2, 1)", "= 50"},
        {"ppmt(1000, 0.1, 600, 2, 1)", "= 500"},
        {"ipmt(1000, 0.1, 600, nan, nan)", "= 100"},
        {"ipmt(1000, 0.1, 600, -5, 0)", "= 100"},
        {"ipmt(1000, 0.1, 600, 20000, 1)", "= 0"},
        {"ipmt(1000, nan, 600, 1, 3)", "= NaN"},
        {"ppmt(1000, nan, 600, 1, 1)", "= 1000"},  // the balance when the interest is not a number
        {"ipmt()", "= 0"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcFinancial, TheWalkStopsAfterTenThousandPeriodsAtAStepEach) {
    // The payment is below the interest: the balance grows and never reaches 0.
    const XfaReply grows = run_formcalc("ipmt(1000, 0.1, 50, 1, 100000) > 1e300");
    EXPECT_EQ(outcome_text(grows), "= 1");
    // Each period costs one step: 10,000 periods leave too few of 5,000,000 steps for
    // a loop of 500 such calls, but enough for 400.
    const char* loop = "var i = 0 while i < %d do ipmt(1000, 0.1, 50, 1, 100000) i = i + 1 endwhile i";
    auto run = [&](int calls) {
        char script[200];
        std::snprintf(script, sizeof script, loop, calls);
        return outcome_text(run_formcalc(script));
    };
    EXPECT_EQ(run(400), "= 400");
    EXPECT_EQ(run(500), "! the script ran too long");
}

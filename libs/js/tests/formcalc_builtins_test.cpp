// The built-in library: dispatch by name, the arithmetic and logical functions.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "formcalc/builtins.hpp"
#include "zantorel/base/text.hpp"
#include "formcalc_support.hpp"

using namespace zantorel::js;
using zantorel::js::test::outcome_text;
using zantorel::js::test::run_formcalc;
using zantorel::js::test::RunCase;
using zantorel::js::test::expect_outcomes;

TEST(FormCalcBuiltins, Dispatch) {
    const RunCase cases[] = {
        {"Sum(1, 2)", "= 3"},
        {"SUM(1, 2)", "= 3"},
        {"sum(1, 2)", "= 3"},
        {"sumx(1)", "! unknown function sumx"},
        {"Foo()", "! unknown function Foo"},
        {"null()", "! not a function"},
        {"ſum(1)", "! unknown function ſum"},  // only ASCII letters ignore case
    };
    expect_outcomes(cases);

    std::set<std::string_view> names;
    for (const FormCalcBuiltinEntry& entry : formcalc_builtins()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_EQ(entry.name, zantorel::base::ascii_lower(entry.name));
    }
    EXPECT_EQ(names.size(), 65u);
}

TEST(FormCalcBuiltins, Arithmetic) {
    const RunCase cases[] = {
        {"abs()", "= 0"},
        {"abs(-3.5)", "= 3.5"},
        {"abs(-0)", "= 0"},
        {"abs(nan)", "= NaN"},
        {"ceil(1.2) ceil(-1.2)", "= -1"},
        {"floor(-1.2)", "= -2"},
        {"round(3.14159, 2)", "= 3.14"},
        {"round(2.5)", "= 3"},
        {"round(-2.5)", "= -3"},
        {"round(1.005, 2)", "= 1"},
        {"round(1234.5678, 20)", "= 1234.5678"},
        {"round(7.5, -1)", "= 8"},
        {"round(7.5, nan)", "= 8"},
        {"round(7.45, 1.9)", "= 7.5"},
        {"mod(7, 0)", "! division by zero"},
        {"mod(-7, 3)", "= -1"},
        {"mod(7, -3)", "= 1"},
        {"mod(7.5, 2)", "= 1.5"},
        {"sum()", "= 0"},
        {"sum(\"2\", \"x\", 3)", "= 5"},
        {"avg()", "= "},
        {"max()", "= "},
        {"min()", "= "},
        {"avg(2, null, 4)", "= 3"},
        {"avg(\"x\", 4)", "= 2"},
        {"avg(\"abc\", 4)", "= 2"},
        {"max(1, nan, 3)", "= 3"},
        {"max(nan, 2)", "= 2"},
        {"min(nan)", "= NaN"},
        {"min(4, \"-1\", 2)", "= -1"},
        {"count(null, \"\", 0)", "= 2"},
        {"count(Table.Row[*].Amount)", "= 2"},
        {"count(Table.Row[*])", "= 3"},
        {"count(Empty, Total)", "= 1"},
        {"sum(Table.Row[*].Amount)", "= 3"},
        {"avg(Table.Row[0].Amount, Table.Row[2].Amount)", "= 1"},
        {"avg(Table.Row[*].Amount)", "= 1"},
        {"sum(1, f())", "! unknown function f"},
    };
    expect_outcomes(cases);
    const XfaReply negative_zero = run_formcalc("sum()");
    EXPECT_EQ(negative_zero.result_flag, false);
}

TEST(FormCalcBuiltins, Logical) {
    const RunCase cases[] = {
        {"choose(2, \"a\", \"b\", \"c\")", "= b"},
        {"choose(2.9, \"a\", \"b\")", "= b"},
        {"choose(0, \"a\")", "= "},
        {"choose(4, \"a\")", "= "},
        {"choose(infinity, \"a\")", "= "},
        {"choose(1, \"a\", f())", "= a"},
        {"choose(2, f(), \"b\")", "= b"},
        {"exists(NoSuchField)", "= 0"},
        {"exists()", "= 0"},
        {"exists(5)", "= 0"},
        {"exists(Total)", "= 1"},
        {"exists(Table.Row[*])", "= 1"},
        {"exists(Table.Row[7])", "= 0"},
        {"exists(null.x)", "= 0"},
        {"hasvalue(\"  \")", "= 0"},
        {"hasvalue(0)", "= 1"},
        {"hasvalue(\"\")", "= 0"},
        {"hasvalue()", "= 0"},
        {"hasvalue(Empty)", "= 0"},
        {"hasvalue(Total)", "= 1"},
        {"oneof(3, 1, 2, 3)", "= 1"},
        {"oneof(4, 1, 2, 3)", "= 0"},
        {"oneof(1)", "= 0"},
        {"oneof(1, null)", "= 0"},
        {"oneof(\"b\", \"a\", \"b\")", "= 1"},
        {"oneof(Total, 5, 10)", "= 1"},
        {"within(5, 10, 1)", "= 0"},
        {"within(5, 5, 5)", "= 1"},
        {"within(\"b\", \"a\", \"c\")", "= 1"},
        {"within(5, 1, 10)", "= 1"},
        {"within(null, 1, 10)", "= 0"},
    };
    expect_outcomes(cases);

    // Run limits still end a run from inside exists.
    test::RunSetup setup;
    setup.limits.max_loop_iterations = 1;
    EXPECT_EQ(outcome_text(run_formcalc(
                  "func f() do for i = 1 upto 2 do endfor endfunc exists(f())", setup)),
              "! the script looped too many times");
}

TEST(FormCalcBuiltins, EveryNameReachesItsFunction) {
    // Written in capitals, without arguments: each name finds its function, which
    // answers with a value or a message of its own (the clock's and random ones too).
    test::RunSetup setup;
    setup.same_on_both_hosts = false;
    for (const FormCalcBuiltinEntry& entry : formcalc_builtins()) {
        std::string name(entry.name);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string outcome = outcome_text(run_formcalc(name + "()", setup));
        EXPECT_EQ(outcome.find("unknown function"), std::string::npos) << outcome;
        EXPECT_EQ(outcome.find("not available yet"), std::string::npos) << outcome;
    }
}

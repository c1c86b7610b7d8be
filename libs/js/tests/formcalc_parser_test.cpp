// The FormCalc parser: trees of statements and expressions, the messages of scripts
// that do not parse, and the nesting and operator limits at their edges.
#include <gtest/gtest.h>

#include "zantorel/js/formcalc/syntax.hpp"

using namespace zantorel::js;

namespace {

std::string tree_of(std::string_view script) {
    auto program = formcalc_parse(script);
    if (!program) return "! " + program.error().message();
    return formcalc_tree_text(program->block);
}

struct ParseCase {
    std::string script;
    std::string tree;
};

std::string repeated(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace

TEST(FormCalcParser, Trees) {
    const ParseCase cases[] = {
        {"", ""},
        {"; only a comment\n// and another", ""},
        {"IF a THEN b ENDIF", "(if (branch (name a) (block (name b))))"},
        {"if a then b endif", "(if (branch (name a) (block (name b))))"},
        {"if a then\nb\nendif", "(if (branch (name a) (block (name b))))"},
        {"if a then 1 elseif b then 2 else 3 endif",
         "(if (branch (name a) (block (number 1))) (branch (name b) (block (number 2))) (else (block (number 3))))"},
        {"x = 1 y = 2", "(assign (name x) (number 1)) (assign (name y) (number 2))"},
        {"then = 5", "(assign (name then) (number 5))"},
        {"endif", "(name endif)"},
        {"not !a", "(not (name a))"},
        {"!!a", "(not (not (name a)))"},
        {"a < b == c", "(== (< (name a) (name b)) (name c))"},
        {"a == b < c", "(< (== (name a) (name b)) (name c))"},
        {"1 - 2 - 3", "(- (- (number 1) (number 2)) (number 3))"},
        {"-2 * 3", "(* (neg (number 2)) (number 3))"},
        {"+a", "(name a)"},
        {"not a & b", "(& (not (name a)) (name b))"},
        {"a or b and c", "(| (name a) (& (name b) (name c)))"},
        {"a eq b ne c lt d gt e le f ge g",
         "(>= (<= (> (< (<> (== (name a) (name b)) (name c)) (name d)) (name e)) (name f)) (name g))"},
        {"1 + 2 * 3", "(+ (number 1) (* (number 2) (number 3)))"},
        {"(1 + 2) * 3", "(* (+ (number 1) (number 2)) (number 3))"},
        {"x[-1]", "(index (name x) (relative -1))"},
        {"x[+2]", "(index (name x) (relative 2))"},
        {"x[+2.7]", "(index (name x) (relative 2))"},
        {"x[2]", "(index (name x) (at (number 2)))"},
        {"x[*]", "(index (name x) *)"},
        {"x[-1000000]", "(index (name x) (at (neg (number 1000000))))"},
        {"x[-y]", "(index (name x) (at (neg (name y))))"},
        {"a.b..c[0](1, 2).d",
         "(member (call (index (descendant (member (name a) b) c) (at (number 0))) (number 1) (number 2)) d)"},
        {"f()", "(call (name f))"},
        {"f(1,\n2)", "(call (name f) (number 1) (number 2))"},
        {"x.m(1)", "(call (member (name x) m) (number 1))"},
        {"a = 1\n+ b", "(assign (name a) (number 1)) (name b)"},
        {"return", "(return)"},
        {"return\n", "(return)"},
        {"return 5", "(return (number 5))"},
        {"do x = 1 end", "(if (branch (number 1) (block (assign (name x) (number 1)))))"},
        {"for i = 1 upto 3 step 1 do endfor", "(for i (number 1) upto (number 3) step (number 1) (block))"},
        {"for i = 3 downto 1 do endfor", "(for i (number 3) downto (number 1) (block))"},
        {"foreach v in () do endfor", "(foreach v (items) (block))"},
        {"foreach v in (1, a) do b endfor", "(foreach v (items (number 1) (name a)) (block (name b)))"},
        {"func f() do endfunc", "(func f (params) (block))"},
        {"func f(a, b) do return a endfunc", "(func f (params a b) (block (return (name a))))"},
        {"while a do break continue exit endwhile", "(while (name a) (block (break) (continue) (exit)))"},
        {"var x", "(var x)"},
        {"var x = 1", "(var x (number 1))"},
        {"throw \"no\"", "(throw (string \"no\"))"},
        {"true false null", "(number 1) (number 0) null"},
        {"nan infinity", "(number NaN) (number inf)"},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(tree_of(c.script), c.tree) << c.script;
}

TEST(FormCalcParser, Messages) {
    const ParseCase cases[] = {
        {"a != b", "! line 1: unexpected \"=\""},
        {"if a\nthen b endif", "! line 2: expected then"},
        {"x[*2]", "! line 1: expected ]"},
        {"f(a,)", "! line 1: unexpected \")\""},
        {"a = 1 +\nb", "! line 2: unexpected end of line"},
        {"a = ", "! line 1: unexpected end of line"},
        {"(", "! line 1: unexpected end of script"},
        {"if x then return endif", "! line 1: expected endif"},
        {"for i = 1 to 3 do endfor", "! line 1: expected upto or downto"},
        {"var 5", "! line 1: expected a name after var"},
        {"for 5 = 1 upto 2 do endfor", "! line 1: expected a variable after for"},
        {"foreach 5 in (1) do endfor", "! line 1: expected a variable after foreach"},
        {"func 5() do endfunc", "! line 1: expected a name after func"},
        {"func f(1) do endfunc", "! line 1: expected a parameter name"},
        {"a.+", "! line 1: expected a name after ."},
        {"a..\"b\"", "! line 1: expected a name after .."},
        {"if a then\nb\n", "! line 3: expected endif"},
        {"while a do", "! line 1: expected endwhile"},
        {"do 1", "! line 1: expected end"},
        {"f(1", "! line 1: expected )"},
        {"1.2.3", "! line 1: bad number 1.2.3"},
        {"\"a", "! line 1: unterminated string"},
        {"x = 1 2 +", "! line 1: unexpected end of line"},
        {"\"x\" * ", "! line 1: unexpected end of line"},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(tree_of(c.script), c.tree) << c.script;
}

TEST(FormCalcParser, OperatorLimitPerStatement) {
    const std::string thousand = "1" + repeated(" + 1", 1000);
    EXPECT_FALSE(tree_of(thousand).starts_with("!"));
    EXPECT_EQ(tree_of("x = 1" + repeated(" + 1", 1001)), "! line 1: an expression is too long");
    // Each statement starts counting again.
    const std::string six_hundred = "1" + repeated(" + 1", 600);
    EXPECT_FALSE(tree_of(six_hundred + "\n" + six_hundred).starts_with("!"));
    // Postfix operators count too, on the line of the operator.
    EXPECT_EQ(tree_of("\na" + repeated(".b", 1001)), "! line 2: an expression is too long");
}

TEST(FormCalcParser, NestingLimit) {
    EXPECT_FALSE(tree_of(repeated("(", 30) + "1" + repeated(")", 30)).starts_with("!"));
    EXPECT_EQ(tree_of(repeated("(", 31) + "1" + repeated(")", 31)), "! the script is nested too deeply");
    // Hostile depth ends in the message, not in the stack.
    EXPECT_EQ(tree_of(repeated("-", 100000) + "1"), "! the script is nested too deeply");
    EXPECT_EQ(tree_of(repeated("if 1 then ", 70) + repeated(" endif", 70)), "! the script is nested too deeply");
}

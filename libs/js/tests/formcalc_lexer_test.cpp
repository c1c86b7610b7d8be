// The FormCalc lexer: tokens with their lines, numbers, strings, comments, operators
// and the messages for texts that are no tokens.
#include <gtest/gtest.h>

#include <cmath>

#include "formcalc/lexer.hpp"
#include "formcalc/numbers.hpp"

using namespace zantorel::js;

namespace {

// Tokens as "kind:payload@line" separated by spaces.
std::string tokens_text(std::string_view script) {
    auto tokens = formcalc_lex(script);
    if (!tokens) return "! " + tokens.error().message();
    std::string out;
    for (const FormCalcToken& t : *tokens) {
        if (!out.empty()) out += " ";
        switch (t.kind) {
            case FormCalcTokenKind::Number: out += "N:" + shortest_number_text(t.number); break;
            case FormCalcTokenKind::Str: out += "S:" + t.text; break;
            case FormCalcTokenKind::Name: out += "I:" + t.text; break;
            case FormCalcTokenKind::Punct: out += "P:" + t.text; break;
            case FormCalcTokenKind::EndOfLine: out += "EOL"; break;
            case FormCalcTokenKind::EndOfScript: out += "EOS"; break;
        }
        out += "@" + std::to_string(t.line);
    }
    return out;
}

struct LexCase {
    std::string script;
    std::string tokens;
};

}  // namespace

TEST(FormCalcLexer, TokensAndLines) {
    const LexCase cases[] = {
        {"", "EOL@1 EOS@1"},
        {"a\nb", "I:a@1 EOL@2 I:b@2 EOL@2 EOS@2"},
        {"f(a,\nb)", "I:f@1 P:(@1 I:a@1 P:,@1 I:b@2 P:)@2 EOL@2 EOS@2"},
        {"(\na\n", "P:(@1 I:a@2 EOL@3 EOS@3"},  // an unclosed bracket keeps every later line end back
        {")\na", "P:)@1 EOL@2 I:a@2 EOL@2 EOS@2"},
        {"a\r\nb", "I:a@1 EOL@2 I:b@2 EOL@2 EOS@2"},
        {"a\rb\r", "I:a@1 I:b@1 EOL@1 EOS@1"},
        {"a.5", "I:a@1 N:0.5@1 EOL@1 EOS@1"},
        {"1..3", "N:1@1 P:..@1 N:3@1 EOL@1 EOS@1"},
        {".5 5.", "N:0.5@1 N:5@1 EOL@1 EOS@1"},
        {"12abc", "N:12@1 I:abc@1 EOL@1 EOS@1"},
        {"1e5 1E+5 2e-1", "N:100000@1 N:100000@1 N:0.2@1 EOL@1 EOS@1"},
        {"1e", "N:1@1 I:e@1 EOL@1 EOS@1"},
        {"1e+x", "N:1@1 I:e@1 P:+@1 I:x@1 EOL@1 EOS@1"},
        {"0x1F", "N:0@1 I:x1F@1 EOL@1 EOS@1"},
        {"-1", "P:-@1 N:1@1 EOL@1 EOS@1"},
        {"1e400", "N:inf@1 EOL@1 EOS@1"},
        {"\"a\"\"b\"", "S:a\"b@1 EOL@1 EOS@1"},
        {"\"\"\"\"", "S:\"@1 EOL@1 EOS@1"},
        {"\"a\nb\" c", "S:a\nb@2 I:c@2 EOL@2 EOS@2"},
        {"\"a\\n\"", "S:a\\n@1 EOL@1 EOS@1"},  // no backslash escapes
        {"a != b", "I:a@1 I:!@1 P:=@1 I:b@1 EOL@1 EOS@1"},
        {"a && b || c", "I:a@1 P:&@1 P:&@1 I:b@1 P:|@1 P:|@1 I:c@1 EOL@1 EOS@1"},
        {"<= >= == <> < > = + - * / & | ( ) [ ] . , ..",
         "P:<=@1 P:>=@1 P:==@1 P:<>@1 P:<@1 P:>@1 P:=@1 P:+@1 P:-@1 P:*@1 P:/@1 P:&@1 P:|@1 P:(@1 P:)@1 "
         "P:[@1 P:]@1 P:.@1 P:,@1 P:..@1 EOL@1 EOS@1"},
        {"$record _x x$1 größe", "I:$record@1 I:_x@1 I:x$1@1 I:größe@1 EOL@1 EOS@1"},
        {"x\u0663 \u2167", "I:x\u0663@1 I:\u2167@1 EOL@1 EOS@1"},  // Arabic-Indic three continues; Roman eight starts
        {"; note\na", "EOL@2 I:a@2 EOL@2 EOS@2"},
        {"// note\n", "EOL@2 EOL@2 EOS@2"},
        {"a ; b", "I:a@1 EOL@1 EOS@1"},
        {"a / b", "I:a@1 P:/@1 I:b@1 EOL@1 EOS@1"},
    };
    for (const LexCase& c : cases) EXPECT_EQ(tokens_text(c.script), c.tokens) << c.script;
}

TEST(FormCalcLexer, TextsThatAreNoTokens) {
    const LexCase cases[] = {
        {"1.2.3", "! line 1: bad number 1.2.3"},
        {"#", "! line 1: unexpected character '#'"},
        {"a\n{", "! line 2: unexpected character '{'"},
        {"?", "! line 1: unexpected character '?'"},
        {"\v", "! line 1: unexpected character '\\u{b}'"},
        {"\f", "! line 1: unexpected character '\\u{c}'"},
        {"\u00a0", "! line 1: unexpected character '\\u{a0}'"},
        {std::string("a\0", 2), "! line 1: unexpected character '\\0'"},
        {"\u0301", "! line 1: unexpected character '\\u{301}'"},
        {"'", "! line 1: unexpected character '\\''"},
        {"\\", "! line 1: unexpected character '\\\\'"},
        {"\"abc", "! line 1: unterminated string"},
        {"\"a\nb\nc", "! line 3: unterminated string"},
    };
    for (const LexCase& c : cases) EXPECT_EQ(tokens_text(c.script), c.tokens) << c.script;
}

TEST(FormCalcLexer, StringsUpTo1MiB) {
    const std::string limit(kMaxFormCalcStringBytes, 'x');
    auto fits = formcalc_lex("\"" + limit + "\"");
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->front().text.size(), kMaxFormCalcStringBytes);
    EXPECT_EQ(tokens_text("\n\"" + limit + "y\""), "! line 2: a string is too long");
}

TEST(FormCalcLexer, TokenDescriptions) {
    const std::pair<FormCalcToken, std::string> cases[] = {
        {{FormCalcTokenKind::Number, 3, {}, 1}, "number 3"},
        {{FormCalcTokenKind::Number, 0.5, {}, 1}, "number 0.5"},
        {{FormCalcTokenKind::Number, 1e21, {}, 1}, "number 1000000000000000000000"},
        {{FormCalcTokenKind::Number, HUGE_VAL, {}, 1}, "number inf"},
        {{FormCalcTokenKind::Str, 0, "a\"b\\c\n\t\r", 1}, "string \"a\\\"b\\\\c\\n\\t\\r\""},
        {{FormCalcTokenKind::Str, 0, "it's \x01", 1}, "string \"it's \\u{1}\""},
        {{FormCalcTokenKind::Name, 0, "endif", 1}, "endif"},
        {{FormCalcTokenKind::Punct, 0, ")", 1}, "\")\""},
        {{FormCalcTokenKind::EndOfLine, 0, {}, 1}, "end of line"},
        {{FormCalcTokenKind::EndOfScript, 0, {}, 1}, "end of script"},
    };
    for (const auto& [token, text] : cases) EXPECT_EQ(describe_token(token), text);
}

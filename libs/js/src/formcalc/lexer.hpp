// The FormCalc lexer: the whole text of a script becomes a list of tokens, each with
// the line it was read on, before parsing starts. Keywords are not told apart here:
// every word leaves the lexer as a Name and the parser decides what it means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/js/script_error.hpp"

namespace zantorel::js {

enum class FormCalcTokenKind : std::uint8_t { Number, Str, Name, Punct, EndOfLine, EndOfScript };

struct FormCalcToken {
    FormCalcTokenKind kind = FormCalcTokenKind::EndOfScript;
    double number = 0;  // Number
    std::string text;   // Str (quotes removed), Name (as written) or Punct (the operator)
    std::uint64_t line = 0;
    friend bool operator==(const FormCalcToken&, const FormCalcToken&) = default;
};

// A string literal may hold at most this many bytes.
inline constexpr std::size_t kMaxFormCalcStringBytes = std::size_t{1} << 20;

// The tokens of a script, always ending with one EndOfLine and one EndOfScript, or
// the message of the first thing that is no token ("line 1: unexpected character '#'").
ScriptResult<std::vector<FormCalcToken>> formcalc_lex(std::string_view script);

// The words that name a token in the parser's messages: "number 0.5", "string \"a\"",
// a name as written, an operator in double quotes, "end of line", "end of script".
std::string describe_token(const FormCalcToken& token);

}  // namespace zantorel::js

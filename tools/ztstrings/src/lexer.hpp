// A small C++ tokenizer: enough to find calls and their string-literal arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::ztstrings {

struct Token {
    enum class Kind { Identifier, String, Number, Punct };
    Kind kind;
    std::string text;  // the identifier, the punctuator, or the literal's decoded value
    std::size_t line;
    std::size_t offset;  // byte offset of the token in the source
    std::size_t end;     // byte offset after the token

    bool is(std::string_view punct_or_identifier) const {
        return kind != Kind::String && text == punct_or_identifier;
    }
};

// The tokens of a source text, without comments and preprocessor lines.
std::vector<Token> tokenize(std::string_view source);

}  // namespace zantorel::ztstrings

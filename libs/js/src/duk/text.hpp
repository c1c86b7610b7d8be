// Text between the program (UTF-8) and the engine, whose strings are CESU-8: a
// character above U+FFFF is a pair of surrogates there, so that "😀".length is 2 as
// the language has it. Text going in has its invalid bytes replaced by U+FFFD (so no
// outside text can become one of the engine's internal symbols); text coming out has
// its surrogate pairs joined and lone surrogates replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "duktape.h"

namespace zantorel::js::duk {

std::string utf8_to_engine(std::string_view utf8);
std::string engine_to_utf8(std::string_view engine);

// Pushes UTF-8 text as a string.
void push_text(duk_context* ctx, std::string_view utf8);

// The string at `index` as UTF-8 (the value must be a string).
std::string string_at(duk_context* ctx, duk_idx_t index);

// The text of any value as the hosts read it: undefined and null give the empty text,
// every other value goes through ToString (which may run a script's toString and
// throw into the caller).
std::string script_text(duk_context* ctx, duk_idx_t index);

}  // namespace zantorel::js::duk

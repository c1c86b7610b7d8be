// Running a source text as a script of its own.
#pragma once

#include <string_view>

#include "duktape.h"

namespace zantorel::js::duk {

// Compiles `source` (UTF-8) as a program named `file_name` and runs it with the global
// object as `this`, also in strict code; pushes its completion value. Errors, the
// syntax errors of the compiler included, are raised into the caller (inside a
// protected step).
void run_program(duk_context* ctx, std::string_view source, std::string_view file_name);

// The same for one of the program's own fixed texts (never a script's): compiled once
// for each heap, and each run gets a new closure of it over its own global environment.
void run_fixed_program(duk_context* ctx, std::string_view source, std::string_view file_name);

// Marks the string at `index` as the text whose compilation by eval the heap keeps, so
// that the next runs of the same script make a closure of it instead of compiling it again.
void keep_eval_compilations_of(duk_context* ctx, duk_idx_t index);

}  // namespace zantorel::js::duk

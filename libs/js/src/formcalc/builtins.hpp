// The built-in function library: one entry through which every built-in call passes,
// and one table that names all 65 functions with the code that computes each.
#pragma once

#include <span>
#include <string_view>

#include "formcalc/eval.hpp"

namespace zantorel::js {

// A built-in receives its argument expressions unevaluated and evaluates only those it
// reads, in its own order, through formcalc_arg and its kin. `name` is the called
// name as written.
using FormCalcBuiltin = ScriptResult<FormCalcValue> (*)(FormCalcContext& ctx, std::string_view name,
                                                        FormCalcArgs args);

struct FormCalcBuiltinEntry {
    std::string_view name;  // lower case
    FormCalcBuiltin function;
};

// Every built-in, by its lower-case name.
std::span<const FormCalcBuiltinEntry> formcalc_builtins();

ScriptResult<FormCalcValue> formcalc_call_builtin(FormCalcContext& ctx, std::string_view name, FormCalcArgs args);

// The families, each in its own file.
ScriptResult<FormCalcValue> builtin_abs(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_avg(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_ceil(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_count(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_floor(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_max(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_min(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_mod(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_round(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_sum(FormCalcContext&, std::string_view, FormCalcArgs);

ScriptResult<FormCalcValue> builtin_choose(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_exists(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_hasvalue(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_oneof(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_within(FormCalcContext&, std::string_view, FormCalcArgs);

// A function of the table whose family is not built yet: "the FormCalc function
// {name} is not available yet", its arguments unevaluated.
ScriptResult<FormCalcValue> builtin_not_available(FormCalcContext&, std::string_view name, FormCalcArgs);

// A number taken as a count: 0 for not-a-number and at most 0, the largest count above
// it, else cut toward zero.
std::uint64_t formcalc_count_of(double n);

}  // namespace zantorel::js

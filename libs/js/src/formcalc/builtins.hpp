// The built-in function library: one entry through which every built-in call passes,
// and one table that names all 65 functions with the code that computes each.
#pragma once

#include <span>
#include <string>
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

ScriptResult<FormCalcValue> builtin_at(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_concat(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_left(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_right(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_len(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_lower(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_upper(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_ltrim(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_rtrim(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_space(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_str(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_substr(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_stuff(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_replace(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_wordnum(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_uuid(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_encode(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_decode(FormCalcContext&, std::string_view, FormCalcArgs);

ScriptResult<FormCalcValue> builtin_format(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_parse(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_date(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_time(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_date2num(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_isodate2num(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_num2date(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_datefmt(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_timefmt(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_num2time(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_time2num(FormCalcContext&, std::string_view, FormCalcArgs);

ScriptResult<FormCalcValue> builtin_fv(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_pv(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_pmt(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_term(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_cterm(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_rate(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_npv(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_ipmt(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_ppmt(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_apr(FormCalcContext&, std::string_view, FormCalcArgs);

ScriptResult<FormCalcValue> builtin_unittype(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_unitvalue(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_ref(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_eval(FormCalcContext&, std::string_view, FormCalcArgs);
ScriptResult<FormCalcValue> builtin_get(FormCalcContext&, std::string_view, FormCalcArgs);

// Number words: below 1,000 ("Nine Hundred Ninety-Nine", 0 "Zero") and below 10^12
// with the group words Billion, Million and Thousand.
std::string formcalc_hundreds_words(std::uint64_t h);
std::string formcalc_word_num(std::uint64_t w);

// The unit part of a measurement text: without white space at both ends and the
// leading run of digits, "+", "-" and "."; and how many of a unit make one inch (mm,
// cm, pt and pc, in any case; every other unit text is inches).
std::string_view formcalc_unit_text(std::string_view measurement);
double formcalc_units_per_inch(std::string_view unit);

// A number taken as a count: 0 for not-a-number and at most 0, the largest count above
// it, else cut toward zero.
std::uint64_t formcalc_count_of(double n);

}  // namespace zantorel::js

// The dispatch of built-in calls: every function of the library has its row in
// kBuiltins. Some names share one function (localdatefmt is datefmt).
#include "formcalc/builtins.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "zantorel/base/text.hpp"

namespace zantorel::js {

namespace {

constexpr std::array<FormCalcBuiltinEntry, 65> kBuiltins = {{
    // Arithmetic.
    {"abs", &builtin_abs},
    {"ceil", &builtin_ceil},
    {"floor", &builtin_floor},
    {"mod", &builtin_mod},
    {"round", &builtin_round},
    {"count", &builtin_count},
    {"sum", &builtin_sum},
    {"avg", &builtin_avg},
    {"max", &builtin_max},
    {"min", &builtin_min},
    // Logical.
    {"choose", &builtin_choose},
    {"exists", &builtin_exists},
    {"hasvalue", &builtin_hasvalue},
    {"oneof", &builtin_oneof},
    {"within", &builtin_within},
    // Text and number words.
    {"at", &builtin_at},
    {"concat", &builtin_concat},
    {"left", &builtin_left},
    {"right", &builtin_right},
    {"len", &builtin_len},
    {"lower", &builtin_lower},
    {"upper", &builtin_upper},
    {"ltrim", &builtin_ltrim},
    {"rtrim", &builtin_rtrim},
    {"space", &builtin_space},
    {"str", &builtin_str},
    {"substr", &builtin_substr},
    {"stuff", &builtin_stuff},
    {"replace", &builtin_replace},
    {"wordnum", &builtin_wordnum},
    {"uuid", &builtin_uuid},
    {"encode", &builtin_encode},
    {"decode", &builtin_decode},
    // Dates, times and pictures.
    {"format", &builtin_format},
    {"parse", &builtin_parse},
    {"date", &builtin_date},
    {"time", &builtin_time},
    {"date2num", &builtin_date2num},
    {"isodate2num", &builtin_isodate2num},
    {"num2date", &builtin_num2date},
    {"datefmt", &builtin_datefmt},
    {"localdatefmt", &builtin_datefmt},
    {"timefmt", &builtin_timefmt},
    {"localtimefmt", &builtin_timefmt},
    {"num2time", &builtin_num2time},
    {"num2gmtime", &builtin_num2time},
    {"time2num", &builtin_time2num},
    {"isotime2num", &builtin_time2num},
    // Financial.
    {"fv", &builtin_fv},
    {"pv", &builtin_pv},
    {"pmt", &builtin_pmt},
    {"term", &builtin_term},
    {"cterm", &builtin_cterm},
    {"rate", &builtin_rate},
    {"npv", &builtin_npv},
    {"ipmt", &builtin_ipmt},
    {"ppmt", &builtin_ppmt},
    {"apr", &builtin_apr},
    // Units, references, evaluation and network.
    {"unittype", &builtin_unittype},
    {"unitvalue", &builtin_unitvalue},
    {"ref", &builtin_ref},
    {"eval", &builtin_eval},
    {"get", &builtin_get},
    {"post", &builtin_get},
    {"put", &builtin_get},
}};

}  // namespace

std::span<const FormCalcBuiltinEntry> formcalc_builtins() { return kBuiltins; }

ScriptResult<FormCalcValue> formcalc_call_builtin(FormCalcContext& ctx, std::string_view name, FormCalcArgs args) {
    const std::string key = base::ascii_lower(name);
    for (const FormCalcBuiltinEntry& entry : kBuiltins) {
        if (entry.name == key) return entry.function(ctx, name, args);
    }
    return script_error("unknown function " + std::string(name));
}

std::uint64_t formcalc_count_of(double n) {
    if (std::isnan(n) || n <= 0) return 0;
    if (n >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n);
}

}  // namespace zantorel::js

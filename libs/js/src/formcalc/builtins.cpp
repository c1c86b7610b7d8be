// The dispatch of built-in calls. Every function of the library has its row in
// kBuiltins; a family that is not built yet points its rows at builtin_not_available,
// which answers without evaluating anything.
#include "formcalc/builtins.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "zantorel/base/text.hpp"

namespace zantorel::js {

namespace {

constexpr auto kNotYet = &builtin_not_available;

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
    {"at", kNotYet},
    {"concat", kNotYet},
    {"left", kNotYet},
    {"right", kNotYet},
    {"len", kNotYet},
    {"lower", kNotYet},
    {"upper", kNotYet},
    {"ltrim", kNotYet},
    {"rtrim", kNotYet},
    {"space", kNotYet},
    {"str", kNotYet},
    {"substr", kNotYet},
    {"stuff", kNotYet},
    {"replace", kNotYet},
    {"wordnum", kNotYet},
    {"uuid", kNotYet},
    {"encode", kNotYet},
    {"decode", kNotYet},
    // Dates, times and pictures.
    {"format", kNotYet},
    {"parse", kNotYet},
    {"date", kNotYet},
    {"time", kNotYet},
    {"date2num", kNotYet},
    {"isodate2num", kNotYet},
    {"num2date", kNotYet},
    {"datefmt", kNotYet},
    {"localdatefmt", kNotYet},
    {"timefmt", kNotYet},
    {"localtimefmt", kNotYet},
    {"num2time", kNotYet},
    {"num2gmtime", kNotYet},
    {"time2num", kNotYet},
    {"isotime2num", kNotYet},
    // Financial.
    {"fv", kNotYet},
    {"pv", kNotYet},
    {"pmt", kNotYet},
    {"term", kNotYet},
    {"cterm", kNotYet},
    {"rate", kNotYet},
    {"npv", kNotYet},
    {"ipmt", kNotYet},
    {"ppmt", kNotYet},
    {"apr", kNotYet},
    // Units, references, evaluation and network.
    {"unittype", kNotYet},
    {"unitvalue", kNotYet},
    {"ref", kNotYet},
    {"eval", kNotYet},
    {"get", kNotYet},
    {"post", kNotYet},
    {"put", kNotYet},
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

ScriptResult<FormCalcValue> builtin_not_available(FormCalcContext&, std::string_view name, FormCalcArgs) {
    return script_error("the FormCalc function " + std::string(name) + " is not available yet");
}

std::uint64_t formcalc_count_of(double n) {
    if (std::isnan(n) || n <= 0) return 0;
    if (n >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(n);
}

}  // namespace zantorel::js

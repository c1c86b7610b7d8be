// ref, eval and the network functions get, post and put, which form scripts may not use.
#include "formcalc/builtins.hpp"
#include "formcalc/try.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

namespace zantorel::js {

namespace {

// Bytes of an evaluated text per step charged before it is parsed.
constexpr std::uint64_t kEvalBytesPerStep = 16;

}  // namespace

ScriptResult<FormCalcValue> builtin_ref(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    if (args.empty()) return FormCalcValue::null();
    return formcalc_eval_expr(ctx, *args[0]);
}

ScriptResult<FormCalcValue> builtin_eval(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(text, formcalc_arg_text(ctx, args, 0));
    FC_CHECK(ctx.charge_steps(text.size() / kEvalBytesPerStep));
    FC_TRY(program, formcalc_parse(text));
    FC_TRY(outcome, formcalc_eval(ctx, program.block));
    return std::move(outcome.last);
}

// Also post and put: nothing is evaluated.
ScriptResult<FormCalcValue> builtin_get(FormCalcContext&, std::string_view name, FormCalcArgs) {
    return script_error(std::string(name) + ": network access is not available to form scripts");
}

}  // namespace zantorel::js

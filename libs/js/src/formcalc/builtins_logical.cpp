// The logical built-ins: choose, exists, hasvalue, oneof, within.
#include <cmath>

#include "formcalc/builtins.hpp"
#include "formcalc/objects.hpp"
#include "formcalc/try.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

namespace {

using K = FormCalcValueKind;
using Op = FormCalcBinaryOp;

// The truth of a comparison; one that fails counts as false.
bool compares(FormCalcContext& ctx, Op op, FormCalcValue left, FormCalcValue right) {
    auto result = formcalc_binary_op(ctx, op, std::move(left), std::move(right));
    return result && formcalc_to_bool(ctx, *result);
}

}  // namespace

ScriptResult<FormCalcValue> builtin_choose(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(i, formcalc_arg_number(ctx, args, 0));
    if (!(i >= 1) || std::isinf(i)) return FormCalcValue::null();
    const std::uint64_t position = formcalc_count_of(i);
    if (position >= args.size()) return FormCalcValue::null();
    return formcalc_arg(ctx, args, static_cast<std::size_t>(position));
}

ScriptResult<FormCalcValue> builtin_exists(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    if (args.empty()) return FormCalcValue::of_number(0);
    auto nodes = formcalc_index_candidates(ctx, *args[0]);
    if (!nodes) {
        if (is_run_limit_message(nodes.error().message())) return std::unexpected(std::move(nodes.error()));
        return FormCalcValue::of_number(0);
    }
    return FormCalcValue::of_bool(!nodes->empty());
}

ScriptResult<FormCalcValue> builtin_hasvalue(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(value, formcalc_arg(ctx, args, 0));
    if (formcalc_is_null(ctx, value)) return FormCalcValue::of_number(0);
    if (value.is(K::String) && base::trim_white_space(value.text).empty()) return FormCalcValue::of_number(0);
    return FormCalcValue::of_number(1);
}

ScriptResult<FormCalcValue> builtin_oneof(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(value, formcalc_arg(ctx, args, 0));
    FC_TRY(candidates, formcalc_collect_values(ctx, args, false, 1));
    for (FormCalcValue& candidate : candidates) {
        const std::uint64_t cost = formcalc_value_cost(ctx, value) + formcalc_value_cost(ctx, candidate) + 1;
        FC_CHECK(ctx.charge_steps(cost));
        if (compares(ctx, Op::Eq, value, std::move(candidate))) return FormCalcValue::of_number(1);
    }
    return FormCalcValue::of_number(0);
}

ScriptResult<FormCalcValue> builtin_within(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(value, formcalc_arg(ctx, args, 0));
    FC_TRY(low, formcalc_arg(ctx, args, 1));
    FC_TRY(high, formcalc_arg(ctx, args, 2));
    if (!compares(ctx, Op::Ge, value, std::move(low))) return FormCalcValue::of_number(0);
    return FormCalcValue::of_bool(compares(ctx, Op::Le, std::move(value), std::move(high)));
}

}  // namespace zantorel::js

// The arithmetic built-ins: abs, ceil, floor, mod, round, count, sum, avg, max, min.
#include <algorithm>
#include <cmath>

#include "formcalc/builtins.hpp"
#include "formcalc/try.hpp"

namespace zantorel::js {

namespace {

using K = FormCalcValueKind;

// The collected values from argument 0, as numbers.
ScriptResult<std::vector<double>> collected_numbers(FormCalcContext& ctx, FormCalcArgs args) {
    FC_TRY(values, formcalc_collect_values(ctx, args, false));
    std::vector<double> numbers;
    numbers.reserve(values.size());
    for (const FormCalcValue& v : values) numbers.push_back(formcalc_to_number(ctx, v));
    return numbers;
}

double sum_of(const std::vector<double>& numbers) {
    double sum = -0.0;
    for (const double n : numbers) sum += n;
    return sum;
}

// The largest (or smallest) number; not-a-number values never win over a number.
ScriptResult<FormCalcValue> extreme(FormCalcContext& ctx, FormCalcArgs args, bool largest) {
    FC_TRY(numbers, collected_numbers(ctx, args));
    if (numbers.empty()) return FormCalcValue::null();
    double best = numbers.front();
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        const double n = numbers[i];
        if (std::isnan(n)) continue;
        if (std::isnan(best) || (largest ? n > best : n < best)) best = n;
    }
    return FormCalcValue::of_number(best);
}

// Whether a raw collected value counts: a present node (a field or exclGroup only with
// a value), a list that is not empty, any other value but Null.
bool counts(const FormCalcContext& ctx, const FormCalcValue& value) {
    switch (value.kind) {
        case K::Null: return false;
        case K::List: return !value.list.empty();
        case K::Node: {
            const XfaNodeRecord* node = ctx.live_node(value.node);
            if (!node) return false;
            const bool takes_values = node->kind == XfaNodeKind::Field || node->kind == XfaNodeKind::ExclGroup;
            return !takes_values || !node->value.empty();
        }
        default: return true;
    }
}

}  // namespace

ScriptResult<FormCalcValue> builtin_abs(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    return FormCalcValue::of_number(std::fabs(n));
}

ScriptResult<FormCalcValue> builtin_ceil(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    return FormCalcValue::of_number(std::ceil(n));
}

ScriptResult<FormCalcValue> builtin_floor(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    return FormCalcValue::of_number(std::floor(n));
}

ScriptResult<FormCalcValue> builtin_mod(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(a, formcalc_arg_number(ctx, args, 0));
    FC_TRY(b, formcalc_arg_number(ctx, args, 1));
    if (b == 0) return script_error("division by zero");
    return FormCalcValue::of_number(a - std::trunc(a / b) * b);
}

ScriptResult<FormCalcValue> builtin_round(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, formcalc_arg_number(ctx, args, 0));
    double places = 0;
    if (args.size() > 1) {
        FC_TRY(p, formcalc_arg_number(ctx, args, 1));
        places = std::isnan(p) ? 0 : std::trunc(std::clamp(p, 0.0, 12.0));
    }
    const double factor = std::pow(10.0, places);
    return FormCalcValue::of_number(std::round(n * factor) / factor);
}

ScriptResult<FormCalcValue> builtin_count(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(values, formcalc_collect_values(ctx, args, true));
    const auto n = std::count_if(values.begin(), values.end(), [&](const FormCalcValue& v) { return counts(ctx, v); });
    return FormCalcValue::of_number(static_cast<double>(n));
}

ScriptResult<FormCalcValue> builtin_sum(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(numbers, collected_numbers(ctx, args));
    return FormCalcValue::of_number(sum_of(numbers));
}

ScriptResult<FormCalcValue> builtin_avg(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(numbers, collected_numbers(ctx, args));
    if (numbers.empty()) return FormCalcValue::null();
    return FormCalcValue::of_number(sum_of(numbers) / static_cast<double>(numbers.size()));
}

ScriptResult<FormCalcValue> builtin_max(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    return extreme(ctx, args, true);
}

ScriptResult<FormCalcValue> builtin_min(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    return extreme(ctx, args, false);
}

}  // namespace zantorel::js

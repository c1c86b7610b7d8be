// The financial built-ins: fv, pv, pmt, term, cterm, rate, npv, ipmt, ppmt, apr. Plain
// double arithmetic with the standard pow and log, no rounding, no checks of the signs
// of payments and principals.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "formcalc/builtins.hpp"
#include "formcalc/try.hpp"

namespace zantorel::js {

namespace {

using Result = ScriptResult<FormCalcValue>;

constexpr double kMaxAmortisationPeriods = 10'000;
constexpr int kAprBisections = 200;

// Number arguments 0 to N-1, read in order.
template <std::size_t N>
ScriptResult<std::array<double, N>> numbers(FormCalcContext& ctx, FormCalcArgs args) {
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        FC_TRY(n, formcalc_arg_number(ctx, args, i));
        out[i] = n;
    }
    return out;
}

bool all_positive(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return v > 0; });
}

// A period number raised to at least 1 (not-a-number gives 1), then clamped to an
// unsigned 32-bit whole number.
double period_at_least_one(double n) { return std::isnan(n) ? 1 : std::max(n, 1.0); }
std::uint64_t period_index(double n) {
    return static_cast<std::uint64_t>(std::trunc(std::clamp(n, 0.0, 4'294'967'295.0)));
}

struct Amortisation {
    double interest = 0;
    double principal = 0;
};

// The interest and the principal repaid in periods f to f + c - 1 of a loan, walked one
// period (one step) at a time, at most 10,000 periods, ending when the loan is repaid.
ScriptResult<Amortisation> amortise(FormCalcContext& ctx, FormCalcArgs args) {
    FC_TRY(n, numbers<5>(ctx, args));
    const auto [balance0, rate, payment, first_raw, count_raw] = n;
    const double first = period_at_least_one(first_raw);
    const double count = period_at_least_one(count_raw);
    const std::uint64_t last = period_index(std::min(first + count - 1, kMaxAmortisationPeriods));
    const std::uint64_t from = period_index(first);
    Amortisation total;
    double balance = balance0;
    for (std::uint64_t m = 1; m <= last; ++m) {
        FC_CHECK(ctx.charge_steps(1));
        const double interest = rate * balance;
        // fmin takes the number when one side is not-a-number.
        const double principal = std::fmin(payment - interest, balance);
        if (m >= from) {
            total.interest += interest;
            total.principal += principal;
        }
        balance -= principal;
        if (balance <= 0) break;
    }
    return total;
}

// The payment that repays `amount` in n periods at the monthly rate x.
double payment_at(double amount, double x, double n) {
    if (x == 0) return amount / n;
    return amount * x / (1 - std::pow(1 + x, -n));
}

}  // namespace

Result builtin_fv(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [payment, rate, periods] = n;
    if (rate == 0) return FormCalcValue::of_number(payment * periods);
    return FormCalcValue::of_number(payment * (std::pow(1 + rate, periods) - 1) / rate);
}

Result builtin_pv(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [payment, rate, periods] = n;
    if (rate == 0) return FormCalcValue::of_number(payment * periods);
    return FormCalcValue::of_number(payment * (1 - std::pow(1 + rate, -periods)) / rate);
}

Result builtin_pmt(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [principal, rate, periods] = n;
    if (!(periods > 0)) return script_error("Pmt needs a positive number of periods");
    if (rate == 0) return FormCalcValue::of_number(principal / periods);
    return FormCalcValue::of_number(principal * rate / (1 - std::pow(1 + rate, -periods)));
}

Result builtin_term(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [payment, rate, future] = n;
    if (!all_positive({payment, rate, future})) return script_error("Term needs positive arguments");
    return FormCalcValue::of_number(std::log(future * rate / payment + 1) / std::log(1 + rate));
}

Result builtin_cterm(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [rate, future, present] = n;
    if (!all_positive({rate, future, present})) return script_error("CTerm needs positive arguments");
    return FormCalcValue::of_number(std::log(future / present) / std::log(1 + rate));
}

Result builtin_rate(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [future, present, periods] = n;
    if (!all_positive({future, present, periods})) return script_error("Rate needs positive arguments");
    return FormCalcValue::of_number(std::pow(future / present, 1 / periods) - 1);
}

Result builtin_npv(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(rate, formcalc_arg_number(ctx, args, 0));
    FC_TRY(values, formcalc_collect_values(ctx, args, false, 1));
    double sum = -0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        sum += formcalc_to_number(ctx, values[i]) / std::pow(1 + rate, static_cast<double>(i + 1));
    return FormCalcValue::of_number(sum);
}

Result builtin_ipmt(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(walk, amortise(ctx, args));
    return FormCalcValue::of_number(walk.interest);
}

Result builtin_ppmt(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(walk, amortise(ctx, args));
    return FormCalcValue::of_number(walk.principal);
}

Result builtin_apr(FormCalcContext& ctx, std::string_view, FormCalcArgs args) {
    FC_TRY(n, numbers<3>(ctx, args));
    const auto [amount, payment, periods] = n;
    if (!all_positive({amount, payment, periods})) return script_error("Apr needs positive arguments");
    double low = 0, high = 1;
    for (int i = 0; i < kAprBisections; ++i) {
        const double mid = (low + high) / 2;
        (payment_at(amount, mid, periods) > payment ? high : low) = mid;
    }
    return FormCalcValue::of_number((low + high) / 2 * 12);
}

}  // namespace zantorel::js

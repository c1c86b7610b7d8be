#include "formcalc/eval.hpp"

#include <cmath>

#include "formcalc/builtins.hpp"
#include "formcalc/lexer.hpp"
#include "formcalc/numbers.hpp"
#include "formcalc/objects.hpp"
#include "formcalc/try.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/js/xfa/records.hpp"

namespace zantorel::js {

namespace {

using Expr = FormCalcExpr;
using Stmt = FormCalcStmt;
using K = FormCalcValueKind;
using Flow = FormCalcFlowKind;
using Op = FormCalcBinaryOp;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// How one statement ended, and the value it gave or the value a Return carries.
struct StmtOutcome {
    Flow flow = Flow::Normal;
    bool gave = false;
    FormCalcValue value;
};
using StmtResult = ScriptResult<StmtOutcome>;

StmtOutcome normal() { return {}; }
StmtOutcome gives(FormCalcValue value) { return {Flow::Normal, true, std::move(value)}; }
StmtOutcome ends(Flow flow, FormCalcValue returned = {}) { return {flow, false, std::move(returned)}; }

// A statement that ran a block ends as the block did: with its last value, or with
// the block's flow.
StmtOutcome ended_as(BlockOutcome& outcome) {
    if (outcome.flow.kind == Flow::Normal) return gives(std::move(outcome.last));
    return ends(outcome.flow.kind, std::move(outcome.flow.returned));
}


// ---- statements

StmtResult exec_assign(FormCalcContext& ctx, const Stmt::Assign& s) {
    FC_TRY(value, formcalc_eval_operand(ctx, *s.value));
    const Expr& target = *s.target;
    if (std::holds_alternative<Expr::Index>(target.node) || std::holds_alternative<Expr::Descendant>(target.node)) {
        FC_TRY(object, formcalc_eval_expr(ctx, target));
        FC_CHECK(formcalc_set_property(ctx, object, "rawValue", value));
    } else if (const auto* name = std::get_if<Expr::Name>(&target.node)) {
        if (!formcalc_assign_var(ctx, name->name, value)) {
            FC_TRY(object, formcalc_lookup_name(ctx, name->name));
            FC_CHECK(formcalc_set_property(ctx, object, "rawValue", value));
        }
    } else if (const auto* member = std::get_if<Expr::Member>(&target.node)) {
        FC_TRY(object, formcalc_eval_expr(ctx, *member->object));
        FC_CHECK(formcalc_set_property(ctx, object, member->name, value));
    } else {
        return script_error("cannot assign to that");
    }
    return gives(std::move(value));
}

StmtResult exec_if(FormCalcContext& ctx, const Stmt::If& s) {
    for (const Stmt::Branch& branch : s.branches) {
        FC_TRY(condition, formcalc_eval_expr(ctx, *branch.condition));
        if (!formcalc_to_bool(ctx, condition)) continue;
        FC_TRY(outcome, formcalc_eval(ctx, branch.block));
        return ended_as(outcome);
    }
    if (!s.else_block) return normal();
    FC_TRY(outcome, formcalc_eval(ctx, *s.else_block));
    return ended_as(outcome);
}

// What a loop does after one run of its block: go on, or end the statement.
std::optional<StmtOutcome> after_iteration(BlockOutcome& outcome) {
    switch (outcome.flow.kind) {
        case Flow::Break: return normal();
        case Flow::Return:
        case Flow::Exit: return ends(outcome.flow.kind, std::move(outcome.flow.returned));
        case Flow::Normal:
        case Flow::Continue: break;
    }
    return std::nullopt;
}

StmtResult exec_while(FormCalcContext& ctx, const Stmt::While& s) {
    for (;;) {
        FC_TRY(condition, formcalc_eval_expr(ctx, *s.condition));
        if (!formcalc_to_bool(ctx, condition)) return normal();
        FC_CHECK(ctx.take_loop_iteration());
        FC_TRY(outcome, formcalc_eval(ctx, s.block));
        if (auto end = after_iteration(outcome)) return std::move(*end);
    }
}

StmtResult exec_for(FormCalcContext& ctx, const Stmt::For& s) {
    FC_TRY(start_value, formcalc_eval_expr(ctx, *s.start));
    const double start = formcalc_to_number(ctx, start_value);
    FC_TRY(end_value, formcalc_eval_expr(ctx, *s.end));
    const double end = formcalc_to_number(ctx, end_value);
    double step = 1;
    if (s.step) {
        FC_TRY(step_value, formcalc_eval_expr(ctx, *s.step));
        step = std::fabs(formcalc_to_number(ctx, step_value));
    }
    if (!std::isfinite(start) || !std::isfinite(end) || !(step > 0)) return script_error("bad for loop bounds");
    formcalc_declare_var(ctx, s.name, FormCalcValue::of_number(start));
    const bool up = s.direction == ForDirection::Upto;
    if (!up) step = -step;
    for (double x = start; up ? x <= end : x >= end; x += step) {
        FC_CHECK(ctx.take_loop_iteration());
        formcalc_assign_var(ctx, s.name, FormCalcValue::of_number(x));
        FC_TRY(outcome, formcalc_eval(ctx, s.block));
        if (auto stop = after_iteration(outcome)) return std::move(*stop);
    }
    return normal();
}

StmtResult exec_foreach(FormCalcContext& ctx, const Stmt::Foreach& s) {
    FC_TRY(items, formcalc_collect_values(ctx, s.items, true));
    formcalc_declare_var(ctx, s.name, FormCalcValue::null());
    for (FormCalcValue& item : items) {
        FC_CHECK(ctx.take_loop_iteration());
        formcalc_assign_var(ctx, s.name, std::move(item));
        FC_TRY(outcome, formcalc_eval(ctx, s.block));
        if (auto stop = after_iteration(outcome)) return std::move(*stop);
    }
    return normal();
}

StmtResult exec_throw(FormCalcContext& ctx, const Stmt::Throw& s) {
    FC_TRY(value, formcalc_eval_expr(ctx, *s.value));
    FC_CHECK(ctx.charge_steps(formcalc_value_cost(ctx, value)));
    return script_error(cut_script_text(formcalc_to_text(ctx, value)));
}

StmtResult exec(FormCalcContext& ctx, const FormCalcStmt& stmt) {
    return std::visit(
        Overloaded{
            [&](const Stmt::Var& s) -> StmtResult {
                FormCalcValue value;
                if (s.value) {
                    FC_TRY(v, formcalc_eval_operand(ctx, *s.value));
                    value = std::move(v);
                }
                formcalc_declare_var(ctx, s.name, value);
                return gives(std::move(value));
            },
            [&](const Stmt::Assign& s) { return exec_assign(ctx, s); },
            [&](const Stmt::ExprStmt& s) -> StmtResult {
                FC_TRY(value, formcalc_eval_operand(ctx, *s.expr));
                return gives(std::move(value));
            },
            [&](const Stmt::If& s) { return exec_if(ctx, s); },
            [&](const Stmt::While& s) { return exec_while(ctx, s); },
            [&](const Stmt::For& s) { return exec_for(ctx, s); },
            [&](const Stmt::Foreach& s) { return exec_foreach(ctx, s); },
            [&](const Stmt::Func& s) -> StmtResult {
                ctx.functions[base::ascii_lower(s.name)] = s.def;
                return normal();
            },
            [&](const Stmt::Return& s) -> StmtResult {
                if (!s.value) return ends(Flow::Return);
                FC_TRY(returned, formcalc_eval_operand(ctx, *s.value));
                return ends(Flow::Return, std::move(returned));
            },
            [&](const Stmt::Break&) -> StmtResult { return ends(Flow::Break); },
            [&](const Stmt::Continue&) -> StmtResult { return ends(Flow::Continue); },
            [&](const Stmt::Exit&) -> StmtResult { return ends(Flow::Exit); },
            [&](const Stmt::Throw& s) { return exec_throw(ctx, s); },
        },
        stmt.node);
}

// ---- operators

// The order of two dereferenced values for the comparisons.
enum class Order : std::uint8_t { Less, Equal, Greater, Unordered };

template <class T>
Order order_of(const T& a, const T& b) {
    if (a < b) return Order::Less;
    if (b < a) return Order::Greater;
    if (a == b) return Order::Equal;
    return Order::Unordered;
}

Order compare(const FormCalcContext& ctx, const FormCalcValue& left, const FormCalcValue& right) {
    if (left.is(K::Null)) return right.is(K::Null) ? Order::Equal : Order::Unordered;
    if (right.is(K::Null)) return Order::Unordered;
    if (left.is(K::String) && right.is(K::String)) {
        if (is_number_text(left.text) && is_number_text(right.text))
            return order_of(*parse_leading_number(left.text), *parse_leading_number(right.text));
        return order_of(std::string_view(left.text), std::string_view(right.text));
    }
    if (left.is(K::String) && right.is(K::Number)) {
        if (is_number_text(left.text)) return order_of(*parse_leading_number(left.text), right.number);
        return order_of(std::string_view(left.text), std::string_view(formcalc_number_text(right.number)));
    }
    if (left.is(K::Number) && right.is(K::String)) {
        if (is_number_text(right.text)) return order_of(left.number, *parse_leading_number(right.text));
        return order_of(std::string_view(formcalc_number_text(left.number)), std::string_view(right.text));
    }
    return order_of(formcalc_to_number(ctx, left), formcalc_to_number(ctx, right));
}

bool holds(Op op, Order order) {
    switch (op) {
        case Op::Eq: return order == Order::Equal;
        case Op::Ne: return order != Order::Equal;
        case Op::Lt: return order == Order::Less;
        case Op::Le: return order == Order::Less || order == Order::Equal;
        case Op::Gt: return order == Order::Greater;
        case Op::Ge: return order == Order::Greater || order == Order::Equal;
        default: return false;
    }
}

// The binary chain: left operands that are Binary nodes are walked, not recursed into,
// so a long chain opens one nesting level.
ScriptResult<FormCalcValue> eval_chain(FormCalcContext& ctx, const FormCalcExpr& expr) {
    const std::size_t base = ctx.chain_scratch.size();
    const FormCalcExpr* leftmost = &expr;
    while (const auto* binary = std::get_if<Expr::Binary>(&leftmost->node)) {
        ctx.chain_scratch.push_back(binary);
        leftmost = binary->left.get();
    }
    struct Unwind {
        FormCalcContext& ctx;
        std::size_t base;
        ~Unwind() { ctx.chain_scratch.resize(base); }
    } unwind{ctx, base};

    FC_TRY(acc, formcalc_eval_expr(ctx, *leftmost));
    for (std::size_t i = ctx.chain_scratch.size(); i > base; --i) {
        const Expr::Binary& binary = *ctx.chain_scratch[i - 1];
        FC_CHECK(ctx.charge_steps(1));
        if (binary.op == Op::Or || binary.op == Op::And) {
            const bool left = formcalc_to_bool(ctx, acc);
            if (binary.op == Op::Or ? left : !left) {
                acc = FormCalcValue::of_bool(left);
                continue;
            }
            FC_TRY(right, formcalc_eval_expr(ctx, *binary.right));
            acc = FormCalcValue::of_bool(formcalc_to_bool(ctx, right));
            continue;
        }
        FC_TRY(right, formcalc_eval_expr(ctx, *binary.right));
        FC_CHECK(ctx.charge_steps(formcalc_value_cost(ctx, acc) + formcalc_value_cost(ctx, right)));
        FC_TRY(next, formcalc_binary_op(ctx, binary.op, std::move(acc), std::move(right)));
        acc = std::move(next);
    }
    return acc;
}

// ---- calls

ScriptResult<FormCalcValue> call_user_function(FormCalcContext& ctx, std::shared_ptr<const FuncDef> def,
                                               FormCalcArgs args) {
    std::vector<FormCalcValue> values;
    values.reserve(args.size());
    for (const FormCalcExprPtr& arg : args) {
        FC_TRY(value, formcalc_eval_operand(ctx, *arg));
        values.push_back(std::move(value));
    }
    if (ctx.scopes.size() > ctx.depth_limit) return script_error(std::string(kFunctionsNestedTooDeeply));
    FormCalcScope scope;
    for (std::size_t i = 0; i < def->params.size(); ++i)
        scope[def->params[i]] = i < values.size() ? std::move(values[i]) : FormCalcValue::null();
    ctx.scopes.push_back(std::move(scope));
    struct Pop {
        FormCalcContext& ctx;
        ~Pop() { ctx.scopes.pop_back(); }
    } pop{ctx};
    FC_TRY(outcome, formcalc_eval(ctx, def->body));
    switch (outcome.flow.kind) {
        case Flow::Return: return std::move(outcome.flow.returned);
        case Flow::Exit: ctx.exit_flag = true; break;
        default: break;
    }
    return std::move(outcome.last);
}

}  // namespace

// ---- blocks and variables

ScriptResult<BlockOutcome> formcalc_eval(FormCalcContext& ctx, const FormCalcBlock& block) {
    FC_TRY(level, ctx.enter_level());
    BlockOutcome outcome;
    for (const FormCalcStmt& stmt : block) {
        FC_CHECK(ctx.charge_steps(1));
        FC_TRY(result, exec(ctx, stmt));
        if (result.flow != Flow::Normal) {
            outcome.flow.kind = result.flow;
            if (result.flow == Flow::Return) outcome.flow.returned = std::move(result.value);
            return outcome;
        }
        if (result.gave) outcome.last = std::move(result.value);
        if (ctx.exit_flag) {
            outcome.flow.kind = Flow::Exit;
            return outcome;
        }
    }
    return outcome;
}

void formcalc_declare_var(FormCalcContext& ctx, const std::string& name, FormCalcValue value) {
    ctx.scopes.back()[name] = std::move(value);
}

bool formcalc_assign_var(FormCalcContext& ctx, const std::string& name, FormCalcValue value) {
    for (auto scope = ctx.scopes.rbegin(); scope != ctx.scopes.rend(); ++scope) {
        if (const auto found = scope->find(name); found != scope->end()) {
            found->second = std::move(value);
            return true;
        }
    }
    return false;
}

const FormCalcValue* formcalc_find_var(const FormCalcContext& ctx, const std::string& name) {
    for (auto scope = ctx.scopes.rbegin(); scope != ctx.scopes.rend(); ++scope) {
        if (const auto found = scope->find(name); found != scope->end()) return &found->second;
    }
    return nullptr;
}

// ---- expressions

ScriptResult<FormCalcValue> formcalc_eval_expr(FormCalcContext& ctx, const FormCalcExpr& expr) {
    FC_CHECK(ctx.charge_steps(1));
    FC_TRY(level, ctx.enter_level());
    return std::visit(
        Overloaded{
            [&](const Expr::Number& e) -> ScriptResult<FormCalcValue> { return FormCalcValue::of_number(e.value); },
            [&](const Expr::Str& e) -> ScriptResult<FormCalcValue> {
                FC_CHECK(ctx.charge_steps(e.text.size() / 256));
                return FormCalcValue::of_text(e.text);
            },
            [&](const Expr::Null&) -> ScriptResult<FormCalcValue> { return FormCalcValue::null(); },
            [&](const Expr::Name& e) -> ScriptResult<FormCalcValue> {
                FC_TRY(value, formcalc_lookup_name(ctx, e.name));
                FC_CHECK(ctx.charge_steps(formcalc_value_cost(ctx, value)));
                return value;
            },
            [&](const Expr::Member& e) -> ScriptResult<FormCalcValue> {
                FC_TRY(object, formcalc_eval_expr(ctx, *e.object));
                return formcalc_get_property(ctx, object, e.name);
            },
            [&](const Expr::Index& e) { return formcalc_eval_index(ctx, *e.object, e.selector); },
            [&](const Expr::Descendant& e) { return formcalc_eval_descendant(ctx, *e.object, e.name); },
            [&](const Expr::Call& e) { return formcalc_call(ctx, *e.callee, e.args); },
            [&](const Expr::Neg& e) -> ScriptResult<FormCalcValue> {
                FC_TRY(value, formcalc_eval_expr(ctx, *e.operand));
                if (formcalc_is_null(ctx, value)) return FormCalcValue::null();
                return FormCalcValue::of_number(-formcalc_to_number(ctx, value));
            },
            [&](const Expr::Not& e) -> ScriptResult<FormCalcValue> {
                FC_TRY(value, formcalc_eval_expr(ctx, *e.operand));
                return FormCalcValue::of_bool(!formcalc_to_bool(ctx, value));
            },
            [&](const Expr::Binary&) { return eval_chain(ctx, expr); },
        },
        expr.node);
}

ScriptResult<FormCalcValue> formcalc_eval_operand(FormCalcContext& ctx, const FormCalcExpr& expr) {
    FC_TRY(value, formcalc_eval_expr(ctx, expr));
    return formcalc_operand(ctx, std::move(value));
}

ScriptResult<FormCalcValue> formcalc_lookup_name(FormCalcContext& ctx, const std::string& name) {
    if (const FormCalcValue* variable = formcalc_find_var(ctx, name)) return *variable;
    return formcalc_object_name(ctx, name);
}

ScriptResult<FormCalcValue> formcalc_binary_op(FormCalcContext& ctx, FormCalcBinaryOp op, FormCalcValue left,
                                               FormCalcValue right) {
    left = formcalc_deref(ctx, std::move(left));
    right = formcalc_deref(ctx, std::move(right));
    switch (op) {
        case Op::Or: return FormCalcValue::of_bool(formcalc_to_bool(ctx, left) || formcalc_to_bool(ctx, right));
        case Op::And: return FormCalcValue::of_bool(formcalc_to_bool(ctx, left) && formcalc_to_bool(ctx, right));
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div: {
            if (formcalc_is_null(ctx, left) && formcalc_is_null(ctx, right)) return FormCalcValue::null();
            const double a = formcalc_to_number(ctx, left);
            const double b = formcalc_to_number(ctx, right);
            if (op == Op::Add) return FormCalcValue::of_number(a + b);
            if (op == Op::Sub) return FormCalcValue::of_number(a - b);
            if (op == Op::Mul) return FormCalcValue::of_number(a * b);
            if (b == 0) return script_error("division by zero");
            return FormCalcValue::of_number(a / b);
        }
        default: return FormCalcValue::of_bool(holds(op, compare(ctx, left, right)));
    }
}

ScriptResult<FormCalcValue> formcalc_call(FormCalcContext& ctx, const FormCalcExpr& callee, FormCalcArgs args) {
    if (const auto* member = std::get_if<Expr::Member>(&callee.node)) {
        FC_TRY(object, formcalc_eval_expr(ctx, *member->object));
        if (object.is(K::Null)) return script_error("no object to call " + member->name + " on");
        if (object.is(K::Number) || object.is(K::String))
            return script_error(formcalc_to_text(ctx, object) + " has no method " + member->name);
        return formcalc_call_method(ctx, object, member->name, args);
    }
    const auto* name = std::get_if<Expr::Name>(&callee.node);
    if (!name) return script_error("not a function");
    if (const auto found = ctx.functions.find(base::ascii_lower(name->name)); found != ctx.functions.end())
        return call_user_function(ctx, found->second, args);
    FC_TRY(result, formcalc_call_builtin(ctx, name->name, args));
    if (result.is(K::String)) {
        if (result.text.size() > kMaxFormCalcStringBytes) return script_error(std::string(kStringTooLong));
        FC_CHECK(ctx.charge_steps(result.text.size() / 256));
    }
    return result;
}

ScriptResult<FormCalcValue> formcalc_arg(FormCalcContext& ctx, FormCalcArgs args, std::size_t i) {
    if (i >= args.size()) return FormCalcValue::null();
    return formcalc_eval_operand(ctx, *args[i]);
}

ScriptResult<double> formcalc_arg_number(FormCalcContext& ctx, FormCalcArgs args, std::size_t i) {
    FC_TRY(value, formcalc_arg(ctx, args, i));
    return formcalc_to_number(ctx, value);
}

ScriptResult<std::string> formcalc_arg_text(FormCalcContext& ctx, FormCalcArgs args, std::size_t i) {
    FC_TRY(value, formcalc_arg(ctx, args, i));
    if (value.is(K::String)) return std::move(value.text);  // no copy of a long text
    return formcalc_to_text(ctx, value);
}

ScriptResult<std::vector<FormCalcValue>> formcalc_collect_values(FormCalcContext& ctx, FormCalcArgs args, bool raw,
                                                                 std::size_t first) {
    std::vector<FormCalcValue> values;
    for (std::size_t i = first; i < args.size(); ++i) {
        FC_TRY(value, formcalc_eval_expr(ctx, *args[i]));
        if (!raw) {
            FC_TRY(operand, formcalc_operand(ctx, std::move(value)));
            value = std::move(operand);
        }
        if (value.is(K::List)) {
            for (FormCalcValue& item : value.list) values.push_back(std::move(item));
        } else if (!value.is(K::Null)) {
            values.push_back(std::move(value));
        }
        if (values.size() > kMaxFormCalcListValues) return script_error(std::string(kListTooLong));
    }
    return values;
}

}  // namespace zantorel::js

// The FormCalc evaluator: it walks the syntax tree directly. Blocks and statements
// here, expressions and calls beside them; every failure is a message that ends the
// whole run and cannot be caught by the script.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "formcalc/context.hpp"
#include "formcalc/value.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

namespace zantorel::js {

enum class FormCalcFlowKind : std::uint8_t { Normal, Break, Continue, Return, Exit };

// How a statement or a block ended; a Return carries the returned value.
struct FormCalcFlow {
    FormCalcFlowKind kind = FormCalcFlowKind::Normal;
    FormCalcValue returned;
};

struct BlockOutcome {
    FormCalcFlow flow;
    FormCalcValue last;  // the value of the last statement that gave one, or Null
};

using FormCalcArgs = std::span<const FormCalcExprPtr>;

ScriptResult<BlockOutcome> formcalc_eval(FormCalcContext& ctx, const FormCalcBlock& block);

// Puts the variable into the innermost scope, replacing one of that name there.
void formcalc_declare_var(FormCalcContext& ctx, const std::string& name, FormCalcValue value);
// Changes the nearest variable of that name; false (the value dropped) when none exists.
bool formcalc_assign_var(FormCalcContext& ctx, const std::string& name, FormCalcValue value);
// The nearest variable of that name, or nullptr.
const FormCalcValue* formcalc_find_var(const FormCalcContext& ctx, const std::string& name);

// The value of an expression; a node stays a Node.
ScriptResult<FormCalcValue> formcalc_eval_expr(FormCalcContext& ctx, const FormCalcExpr& expr);
// An expression evaluated and made an operand (its cost charged, dereferenced).
ScriptResult<FormCalcValue> formcalc_eval_operand(FormCalcContext& ctx, const FormCalcExpr& expr);
// A variable's value, else the XFA object of that name.
ScriptResult<FormCalcValue> formcalc_lookup_name(FormCalcContext& ctx, const std::string& name);
ScriptResult<FormCalcValue> formcalc_binary_op(FormCalcContext& ctx, FormCalcBinaryOp op, FormCalcValue left,
                                               FormCalcValue right);
ScriptResult<FormCalcValue> formcalc_call(FormCalcContext& ctx, const FormCalcExpr& callee, FormCalcArgs args);

// Argument i evaluated as an operand; Null when there is no argument i.
ScriptResult<FormCalcValue> formcalc_arg(FormCalcContext& ctx, FormCalcArgs args, std::size_t i);
// Argument i as a number (0 when missing) or as a text (empty when missing).
ScriptResult<double> formcalc_arg_number(FormCalcContext& ctx, FormCalcArgs args, std::size_t i);
ScriptResult<std::string> formcalc_arg_text(FormCalcContext& ctx, FormCalcArgs args, std::size_t i);
// The arguments from `first` on, in one flat list: Null values dropped, lists spliced
// in; `raw` keeps nodes as Node values. More than 100,000 values fail.
ScriptResult<std::vector<FormCalcValue>> formcalc_collect_values(FormCalcContext& ctx, FormCalcArgs args, bool raw,
                                                                 std::size_t first = 0);

}  // namespace zantorel::js

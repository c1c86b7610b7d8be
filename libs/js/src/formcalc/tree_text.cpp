// The syntax tree written as nested forms, one line per script.
#include "formcalc/numbers.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

namespace zantorel::js {

namespace {

using Expr = FormCalcExpr;
using Stmt = FormCalcStmt;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

void write_block(std::string& out, const FormCalcBlock& block);

void write_expr(std::string& out, const FormCalcExpr& expr) {
    std::visit(Overloaded{
                   [&](const Expr::Number& e) { out += "(number " + shortest_number_text(e.value) + ")"; },
                   [&](const Expr::Str& e) { out += "(string \"" + e.text + "\")"; },
                   [&](const Expr::Null&) { out += "null"; },
                   [&](const Expr::Name& e) { out += "(name " + e.name + ")"; },
                   [&](const Expr::Member& e) {
                       out += "(member ";
                       write_expr(out, *e.object);
                       out += " " + e.name + ")";
                   },
                   [&](const Expr::Index& e) {
                       out += "(index ";
                       write_expr(out, *e.object);
                       std::visit(Overloaded{[&](const IndexSelector::All&) { out += " *"; },
                                             [&](const IndexSelector::At& at) {
                                                 out += " (at ";
                                                 write_expr(out, *at.index);
                                                 out += ")";
                                             },
                                             [&](const IndexSelector::Relative& r) {
                                                 out += " (relative " + std::to_string(r.offset) + ")";
                                             }},
                                  e.selector.selector);
                       out += ")";
                   },
                   [&](const Expr::Descendant& e) {
                       out += "(descendant ";
                       write_expr(out, *e.object);
                       out += " " + e.name + ")";
                   },
                   [&](const Expr::Call& e) {
                       out += "(call ";
                       write_expr(out, *e.callee);
                       for (const auto& arg : e.args) {
                           out += " ";
                           write_expr(out, *arg);
                       }
                       out += ")";
                   },
                   [&](const Expr::Neg& e) {
                       out += "(neg ";
                       write_expr(out, *e.operand);
                       out += ")";
                   },
                   [&](const Expr::Not& e) {
                       out += "(not ";
                       write_expr(out, *e.operand);
                       out += ")";
                   },
                   [&](const Expr::Binary& e) {
                       out += "(";
                       out += formcalc_operator_text(e.op);
                       out += " ";
                       write_expr(out, *e.left);
                       out += " ";
                       write_expr(out, *e.right);
                       out += ")";
                   },
               },
               expr.node);
}

void write_optional(std::string& out, const FormCalcExprPtr& expr) {
    if (!expr) return;
    out += " ";
    write_expr(out, *expr);
}

void write_nested_block(std::string& out, const FormCalcBlock& block) {
    out += " (block";
    if (!block.empty()) out += " ";
    write_block(out, block);
    out += ")";
}

void write_stmt(std::string& out, const FormCalcStmt& stmt) {
    std::visit(Overloaded{
                   [&](const Stmt::Var& s) {
                       out += "(var " + s.name;
                       write_optional(out, s.value);
                       out += ")";
                   },
                   [&](const Stmt::Assign& s) {
                       out += "(assign ";
                       write_expr(out, *s.target);
                       out += " ";
                       write_expr(out, *s.value);
                       out += ")";
                   },
                   [&](const Stmt::ExprStmt& s) { write_expr(out, *s.expr); },
                   [&](const Stmt::If& s) {
                       out += "(if";
                       for (const auto& branch : s.branches) {
                           out += " (branch ";
                           write_expr(out, *branch.condition);
                           write_nested_block(out, branch.block);
                           out += ")";
                       }
                       if (s.else_block) {
                           out += " (else";
                           write_nested_block(out, *s.else_block);
                           out += ")";
                       }
                       out += ")";
                   },
                   [&](const Stmt::While& s) {
                       out += "(while ";
                       write_expr(out, *s.condition);
                       write_nested_block(out, s.block);
                       out += ")";
                   },
                   [&](const Stmt::For& s) {
                       out += "(for " + s.name + " ";
                       write_expr(out, *s.start);
                       out += s.direction == ForDirection::Upto ? " upto " : " downto ";
                       write_expr(out, *s.end);
                       if (s.step) {
                           out += " step ";
                           write_expr(out, *s.step);
                       }
                       write_nested_block(out, s.block);
                       out += ")";
                   },
                   [&](const Stmt::Foreach& s) {
                       out += "(foreach " + s.name + " (items";
                       for (const auto& item : s.items) write_optional(out, item);
                       out += ")";
                       write_nested_block(out, s.block);
                       out += ")";
                   },
                   [&](const Stmt::Func& s) {
                       out += "(func " + s.name + " (params";
                       for (const auto& p : s.def->params) out += " " + p;
                       out += ")";
                       write_nested_block(out, s.def->body);
                       out += ")";
                   },
                   [&](const Stmt::Return& s) {
                       out += "(return";
                       write_optional(out, s.value);
                       out += ")";
                   },
                   [&](const Stmt::Break&) { out += "(break)"; },
                   [&](const Stmt::Continue&) { out += "(continue)"; },
                   [&](const Stmt::Exit&) { out += "(exit)"; },
                   [&](const Stmt::Throw& s) {
                       out += "(throw ";
                       write_expr(out, *s.value);
                       out += ")";
                   },
               },
               stmt.node);
}

void write_block(std::string& out, const FormCalcBlock& block) {
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i > 0) out += " ";
        write_stmt(out, block[i]);
    }
}

}  // namespace

std::string formcalc_tree_text(const FormCalcBlock& block) {
    std::string out;
    write_block(out, block);
    return out;
}

}  // namespace zantorel::js

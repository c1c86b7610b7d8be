// The syntax tree of a FormCalc script and the parser that makes it. Parsing fails
// with one message that names the line; there is no error recovery.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/js/script_error.hpp"

namespace zantorel::js {

struct FormCalcExpr;
struct FormCalcStmt;
using FormCalcExprPtr = std::unique_ptr<FormCalcExpr>;
using FormCalcBlock = std::vector<FormCalcStmt>;

// The binary operators under their canonical texts; the word forms (or, and, eq, ne,
// lt, gt, le, ge) read as these.
enum class FormCalcBinaryOp : std::uint8_t { Or, And, Eq, Ne, Lt, Gt, Le, Ge, Add, Sub, Mul, Div };

// "|", "&", "==", "<>", "<", ">", "<=", ">=", "+", "-", "*", "/".
std::string_view formcalc_operator_text(FormCalcBinaryOp op);

struct IndexSelector {
    struct All {};                        // [*]
    struct At { FormCalcExprPtr index; };  // [expression]
    struct Relative { std::int64_t offset = 0; };  // [+n] or [-n] with a literal n
    std::variant<All, At, Relative> selector;
};

struct FormCalcExpr {
    struct Number { double value = 0; };  // also true, false, nan, infinity
    struct Str { std::string text; };
    struct Null {};
    struct Name { std::string name; };
    struct Member { FormCalcExprPtr object; std::string name; };      // object.name
    struct Index { FormCalcExprPtr object; IndexSelector selector; };  // object[selector]
    struct Descendant { FormCalcExprPtr object; std::string name; };  // object..name
    struct Call { FormCalcExprPtr callee; std::vector<FormCalcExprPtr> args; };
    struct Neg { FormCalcExprPtr operand; };
    struct Not { FormCalcExprPtr operand; };
    struct Binary { FormCalcBinaryOp op; FormCalcExprPtr left, right; };

    std::variant<Number, Str, Null, Name, Member, Index, Descendant, Call, Neg, Not, Binary> node;

    template <class T>
    static FormCalcExprPtr make(T value) {
        return std::make_unique<FormCalcExpr>(FormCalcExpr{std::move(value)});
    }
};

// A user function: its parameters and its body, shared and never changed after parsing.
struct FuncDef {
    std::vector<std::string> params;
    FormCalcBlock body;
};

enum class ForDirection : std::uint8_t { Upto, Downto };

struct FormCalcStmt {
    struct Var { std::string name; FormCalcExprPtr value; };  // value may be null
    struct Assign { FormCalcExprPtr target, value; };
    struct ExprStmt { FormCalcExprPtr expr; };
    struct Branch { FormCalcExprPtr condition; FormCalcBlock block; };
    struct If { std::vector<Branch> branches; std::optional<FormCalcBlock> else_block; };
    struct While { FormCalcExprPtr condition; FormCalcBlock block; };
    struct For {
        std::string name;
        FormCalcExprPtr start, end;
        ForDirection direction = ForDirection::Upto;
        FormCalcExprPtr step;  // may be null
        FormCalcBlock block;
    };
    struct Foreach { std::string name; std::vector<FormCalcExprPtr> items; FormCalcBlock block; };
    struct Func { std::string name; std::shared_ptr<const FuncDef> def; };
    struct Return { FormCalcExprPtr value; };  // may be null
    struct Break {};
    struct Continue {};
    struct Exit {};
    struct Throw { FormCalcExprPtr value; };

    std::variant<Var, Assign, ExprStmt, If, While, For, Foreach, Func, Return, Break, Continue, Exit, Throw> node;
};

struct FormCalcProgram {
    FormCalcBlock block;
};

// Lexes and parses a whole script.
ScriptResult<FormCalcProgram> formcalc_parse(std::string_view script);

// The tree as one line of nested forms, for tests and the developer tool, such as
// "(assign (name x) (+ (number 1) (number 2)))".
std::string formcalc_tree_text(const FormCalcBlock& block);

}  // namespace zantorel::js

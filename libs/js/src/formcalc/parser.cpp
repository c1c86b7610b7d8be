// The recursive-descent parser over the lexer's tokens. It opens at most 64 nesting
// levels (blocks, expressions and unary operands each open one), so no script can
// exhaust the stack, and allows 1,000 binary and postfix operators per expression
// that a statement reads.
#include <cmath>
#include <initializer_list>
#include <optional>

#include "formcalc/lexer.hpp"
#include "zantorel/js/formcalc/syntax.hpp"

namespace zantorel::js {

namespace {

using Kind = FormCalcTokenKind;
using Expr = FormCalcExpr;
using Stmt = FormCalcStmt;
using ExprResult = ScriptResult<FormCalcExprPtr>;

constexpr std::uint64_t kMaxDepth = 64;
constexpr std::uint64_t kMaxOperators = 1000;

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct BinaryLevel {
    struct Entry {
        std::string_view text;
        bool word;
        FormCalcBinaryOp op;
    };
    std::initializer_list<Entry> entries;
};

using Op = FormCalcBinaryOp;
// E1 to E5, from the lowest precedence to the highest.
const BinaryLevel kLevels[] = {
    {{{"|", false, Op::Or}, {"or", true, Op::Or}}},
    {{{"&", false, Op::And}, {"and", true, Op::And}}},
    {{{"==", false, Op::Eq},
      {"<>", false, Op::Ne},
      {"<", false, Op::Lt},
      {">", false, Op::Gt},
      {"<=", false, Op::Le},
      {">=", false, Op::Ge},
      {"eq", true, Op::Eq},
      {"ne", true, Op::Ne},
      {"lt", true, Op::Lt},
      {"gt", true, Op::Gt},
      {"le", true, Op::Le},
      {"ge", true, Op::Ge}}},
    {{{"+", false, Op::Add}, {"-", false, Op::Sub}}},
    {{{"*", false, Op::Mul}, {"/", false, Op::Div}}},
};
constexpr std::size_t kLevelCount = std::size(kLevels);

class Parser {
public:
    explicit Parser(std::vector<FormCalcToken> tokens) : tokens_(std::move(tokens)) {}

    ScriptResult<FormCalcProgram> program() {
        auto block = this->block({});
        if (!block) return std::unexpected(std::move(block.error()));
        if (current().kind != Kind::EndOfScript)
            return fail(current().line, "unexpected " + describe_token(current()));
        return FormCalcProgram{std::move(*block)};
    }

private:
    // Leaves a nesting level when it goes out of scope.
    struct Level {
        Parser* parser;
        ~Level() {
            if (parser->depth_ > 0) --parser->depth_;
        }
    };

    const FormCalcToken& current() const { return peek(0); }
    const FormCalcToken& peek(std::size_t ahead) const {
        static const FormCalcToken kEnd{Kind::EndOfScript, 0, {}, 0};
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : kEnd;
    }
    FormCalcToken take() {
        if (pos_ >= tokens_.size()) {
            ++pos_;
            return peek(0);
        }
        return std::move(tokens_[pos_++]);
    }

    static bool is_word(const FormCalcToken& t, std::string_view word) {
        return t.kind == Kind::Name && ascii_iequals(t.text, word);
    }
    static bool is_punct(const FormCalcToken& t, std::string_view op) { return t.kind == Kind::Punct && t.text == op; }

    bool eat_word(std::string_view word) {
        if (!is_word(current(), word)) return false;
        take();
        return true;
    }

    static std::unexpected<ScriptError> fail(std::uint64_t line, std::string what) {
        return script_error("line " + std::to_string(line) + ": " + what);
    }

    ScriptResult<void> expect_word(std::string_view word) {
        if (eat_word(word)) return {};
        return fail(current().line, "expected " + std::string(word));
    }
    ScriptResult<void> expect_punct(std::string_view op) {
        if (!is_punct(current(), op)) return fail(current().line, "expected " + std::string(op));
        take();
        return {};
    }

    void skip_line_ends() {
        while (current().kind == Kind::EndOfLine) take();
    }

    ScriptResult<void> enter() {
        if (depth_ >= kMaxDepth) return script_error("the script is nested too deeply");
        ++depth_;
        return {};
    }

    ScriptResult<void> count_operator(std::uint64_t line) {
        if (operators_ >= kMaxOperators) return fail(line, "an expression is too long");
        ++operators_;
        return {};
    }
    void reset() { operators_ = 0; }

    // ---- blocks and statements

    ScriptResult<FormCalcBlock> block(std::initializer_list<std::string_view> terminators) {
        if (auto e = enter(); !e) return std::unexpected(std::move(e.error()));
        Level level{this};
        FormCalcBlock statements;
        for (;;) {
            skip_line_ends();
            const FormCalcToken& t = current();
            if (t.kind == Kind::EndOfScript) break;
            bool ends = false;
            for (const std::string_view word : terminators) ends = ends || is_word(t, word);
            if (ends) break;
            auto statement = this->statement();
            if (!statement) return std::unexpected(std::move(statement.error()));
            statements.push_back(std::move(*statement));
        }
        return statements;
    }

    // Takes a token that must be a name.
    ScriptResult<std::string> take_name(std::uint64_t line, std::string_view message) {
        FormCalcToken t = take();
        if (t.kind != Kind::Name) return fail(line, std::string(message));
        return std::move(t.text);
    }

    // A block up to `terminator`, which is then taken.
    ScriptResult<FormCalcBlock> block_until(std::string_view terminator) {
        auto body = block({terminator});
        if (!body) return body;
        if (auto e = expect_word(terminator); !e) return std::unexpected(std::move(e.error()));
        return body;
    }

    ScriptResult<Stmt> statement() {
        const FormCalcToken& first = current();
        const std::uint64_t line = first.line;
        if (is_word(first, "var")) return var_statement(line);
        if (is_word(first, "if")) return if_statement();
        if (is_word(first, "while")) return while_statement();
        if (is_word(first, "for")) return for_statement(line);
        if (is_word(first, "foreach")) return foreach_statement(line);
        if (is_word(first, "func")) return func_statement(line);
        if (is_word(first, "return")) {
            take();
            if (current().kind == Kind::EndOfLine || current().kind == Kind::EndOfScript) return Stmt{Stmt::Return{}};
            reset();
            auto value = expression();
            if (!value) return std::unexpected(std::move(value.error()));
            return Stmt{Stmt::Return{std::move(*value)}};
        }
        if (eat_word("break")) return Stmt{Stmt::Break{}};
        if (eat_word("continue")) return Stmt{Stmt::Continue{}};
        if (eat_word("exit")) return Stmt{Stmt::Exit{}};
        if (eat_word("throw")) {
            reset();
            auto value = expression();
            if (!value) return std::unexpected(std::move(value.error()));
            return Stmt{Stmt::Throw{std::move(*value)}};
        }
        if (eat_word("do")) {
            auto body = block_until("end");
            if (!body) return std::unexpected(std::move(body.error()));
            Stmt::If statement;
            statement.branches.push_back({Expr::make(Expr::Number{1}), std::move(*body)});
            return Stmt{std::move(statement)};
        }
        reset();
        auto target = expression();
        if (!target) return std::unexpected(std::move(target.error()));
        if (!is_punct(current(), "=")) return Stmt{Stmt::ExprStmt{std::move(*target)}};
        take();
        reset();
        auto value = expression();
        if (!value) return std::unexpected(std::move(value.error()));
        return Stmt{Stmt::Assign{std::move(*target), std::move(*value)}};
    }

    ScriptResult<Stmt> var_statement(std::uint64_t line) {
        take();
        auto name = take_name(line, "expected a name after var");
        if (!name) return std::unexpected(std::move(name.error()));
        Stmt::Var statement{std::move(*name), nullptr};
        if (is_punct(current(), "=")) {
            take();
            reset();
            auto value = expression();
            if (!value) return std::unexpected(std::move(value.error()));
            statement.value = std::move(*value);
        }
        return Stmt{std::move(statement)};
    }

    // A condition followed by `then` and a block up to elseif, else or endif.
    ScriptResult<Stmt::Branch> branch() {
        reset();
        auto condition = expression();
        if (!condition) return std::unexpected(std::move(condition.error()));
        if (auto e = expect_word("then"); !e) return std::unexpected(std::move(e.error()));
        auto body = block({"elseif", "else", "endif"});
        if (!body) return std::unexpected(std::move(body.error()));
        return Stmt::Branch{std::move(*condition), std::move(*body)};
    }

    ScriptResult<Stmt> if_statement() {
        take();
        Stmt::If statement;
        for (bool first = true;; first = false) {
            if (!first && !eat_word("elseif")) break;
            auto next = branch();
            if (!next) return std::unexpected(std::move(next.error()));
            statement.branches.push_back(std::move(*next));
        }
        if (eat_word("else")) {
            auto body = block({"endif"});
            if (!body) return std::unexpected(std::move(body.error()));
            statement.else_block = std::move(*body);
        }
        if (auto e = expect_word("endif"); !e) return std::unexpected(std::move(e.error()));
        return Stmt{std::move(statement)};
    }

    ScriptResult<Stmt> while_statement() {
        take();
        reset();
        auto condition = expression();
        if (!condition) return std::unexpected(std::move(condition.error()));
        if (auto e = expect_word("do"); !e) return std::unexpected(std::move(e.error()));
        auto body = block_until("endwhile");
        if (!body) return std::unexpected(std::move(body.error()));
        return Stmt{Stmt::While{std::move(*condition), std::move(*body)}};
    }

    ScriptResult<Stmt> for_statement(std::uint64_t line) {
        take();
        auto name = take_name(line, "expected a variable after for");
        if (!name) return std::unexpected(std::move(name.error()));
        Stmt::For statement;
        statement.name = std::move(*name);
        if (auto e = expect_punct("="); !e) return std::unexpected(std::move(e.error()));
        reset();
        auto start = expression();
        if (!start) return std::unexpected(std::move(start.error()));
        statement.start = std::move(*start);
        if (eat_word("upto")) {
            statement.direction = ForDirection::Upto;
        } else if (eat_word("downto")) {
            statement.direction = ForDirection::Downto;
        } else {
            return fail(line, "expected upto or downto");
        }
        reset();
        auto end = expression();
        if (!end) return std::unexpected(std::move(end.error()));
        statement.end = std::move(*end);
        if (eat_word("step")) {
            reset();
            auto step = expression();
            if (!step) return std::unexpected(std::move(step.error()));
            statement.step = std::move(*step);
        }
        if (auto e = expect_word("do"); !e) return std::unexpected(std::move(e.error()));
        auto body = block_until("endfor");
        if (!body) return std::unexpected(std::move(body.error()));
        statement.block = std::move(*body);
        return Stmt{std::move(statement)};
    }

    ScriptResult<Stmt> foreach_statement(std::uint64_t line) {
        take();
        auto name = take_name(line, "expected a variable after foreach");
        if (!name) return std::unexpected(std::move(name.error()));
        Stmt::Foreach statement;
        statement.name = std::move(*name);
        if (auto e = expect_word("in"); !e) return std::unexpected(std::move(e.error()));
        if (auto e = expect_punct("("); !e) return std::unexpected(std::move(e.error()));
        if (!is_punct(current(), ")")) {
            for (;;) {
                reset();
                auto item = expression();
                if (!item) return std::unexpected(std::move(item.error()));
                statement.items.push_back(std::move(*item));
                if (!is_punct(current(), ",")) break;
                take();
            }
        }
        if (auto e = expect_punct(")"); !e) return std::unexpected(std::move(e.error()));
        if (auto e = expect_word("do"); !e) return std::unexpected(std::move(e.error()));
        auto body = block_until("endfor");
        if (!body) return std::unexpected(std::move(body.error()));
        statement.block = std::move(*body);
        return Stmt{std::move(statement)};
    }

    ScriptResult<Stmt> func_statement(std::uint64_t line) {
        take();
        auto name = take_name(line, "expected a name after func");
        if (!name) return std::unexpected(std::move(name.error()));
        if (auto e = expect_punct("("); !e) return std::unexpected(std::move(e.error()));
        auto def = std::make_shared<FuncDef>();
        if (!is_punct(current(), ")")) {
            for (;;) {
                auto param = take_name(line, "expected a parameter name");
                if (!param) return std::unexpected(std::move(param.error()));
                def->params.push_back(std::move(*param));
                if (!is_punct(current(), ",")) break;
                take();
            }
        }
        if (auto e = expect_punct(")"); !e) return std::unexpected(std::move(e.error()));
        if (auto e = expect_word("do"); !e) return std::unexpected(std::move(e.error()));
        auto body = block_until("endfunc");
        if (!body) return std::unexpected(std::move(body.error()));
        def->body = std::move(*body);
        return Stmt{Stmt::Func{std::move(*name), std::move(def)}};
    }

    // ---- expressions

    ExprResult expression() {
        if (auto e = enter(); !e) return std::unexpected(std::move(e.error()));
        Level level{this};
        return binary(0);
    }

    std::optional<FormCalcBinaryOp> operator_at(std::size_t level) const {
        const FormCalcToken& t = current();
        for (const auto& entry : kLevels[level].entries) {
            if (entry.word ? is_word(t, entry.text) : is_punct(t, entry.text)) return entry.op;
        }
        return std::nullopt;
    }

    ExprResult binary(std::size_t level) {
        if (level == kLevelCount) return unary();
        auto left = binary(level + 1);
        if (!left) return left;
        while (const std::optional<FormCalcBinaryOp> op = operator_at(level)) {
            take();
            if (auto e = count_operator(current().line); !e) return std::unexpected(std::move(e.error()));
            auto right = binary(level + 1);
            if (!right) return right;
            left = Expr::make(Expr::Binary{*op, std::move(*left), std::move(*right)});
        }
        return left;
    }

    ExprResult unary() {
        if (auto e = enter(); !e) return std::unexpected(std::move(e.error()));
        Level level{this};
        const FormCalcToken& t = current();
        if (is_punct(t, "-")) {
            take();
            auto operand = unary();
            if (!operand) return operand;
            return Expr::make(Expr::Neg{std::move(*operand)});
        }
        if (is_punct(t, "+")) {
            take();
            return unary();
        }
        const bool word_not = is_word(t, "not");
        if (word_not || (t.kind == Kind::Name && t.text == "!")) {
            take();
            if (word_not && current().kind == Kind::Name && current().text == "!") take();
            auto operand = unary();
            if (!operand) return operand;
            return Expr::make(Expr::Not{std::move(*operand)});
        }
        return postfix();
    }

    ExprResult postfix() {
        auto object = primary();
        if (!object) return object;
        for (;;) {
            const FormCalcToken& t = current();
            if (is_punct(t, ".") || is_punct(t, "..")) {
                const bool descendant = t.text == "..";
                if (auto e = count_operator(t.line); !e) return std::unexpected(std::move(e.error()));
                take();
                const std::uint64_t line = current().line;
                auto name = take_name(line, descendant ? "expected a name after .." : "expected a name after .");
                if (!name) return std::unexpected(std::move(name.error()));
                object = descendant ? Expr::make(Expr::Descendant{std::move(*object), std::move(*name)})
                                    : Expr::make(Expr::Member{std::move(*object), std::move(*name)});
            } else if (is_punct(t, "[")) {
                if (auto e = count_operator(t.line); !e) return std::unexpected(std::move(e.error()));
                take();
                auto selector = index_selector();
                if (!selector) return std::unexpected(std::move(selector.error()));
                if (auto e = expect_punct("]"); !e) return std::unexpected(std::move(e.error()));
                object = Expr::make(Expr::Index{std::move(*object), std::move(*selector)});
            } else if (is_punct(t, "(")) {
                if (auto e = count_operator(t.line); !e) return std::unexpected(std::move(e.error()));
                take();
                auto args = arguments();
                if (!args) return std::unexpected(std::move(args.error()));
                object = Expr::make(Expr::Call{std::move(*object), std::move(*args)});
            } else {
                return object;
            }
        }
    }

    ScriptResult<IndexSelector> index_selector() {
        const FormCalcToken& sign = current();
        if ((is_punct(sign, "+") || is_punct(sign, "-")) && peek(1).kind == Kind::Number && is_punct(peek(2), "]")) {
            const double n = peek(1).number;
            if (std::isfinite(n) && n >= 0 && n < 1'000'000) {
                const auto whole = static_cast<std::int64_t>(n);
                const bool negative = sign.text == "-";
                pos_ += 2;
                return IndexSelector{IndexSelector::Relative{negative ? -whole : whole}};
            }
        }
        if (is_punct(sign, "*")) {
            take();
            return IndexSelector{IndexSelector::All{}};
        }
        auto index = expression();
        if (!index) return std::unexpected(std::move(index.error()));
        return IndexSelector{IndexSelector::At{std::move(*index)}};
    }

    ScriptResult<std::vector<FormCalcExprPtr>> arguments() {
        std::vector<FormCalcExprPtr> args;
        skip_line_ends();
        if (!is_punct(current(), ")")) {
            for (;;) {
                auto arg = expression();
                if (!arg) return std::unexpected(std::move(arg.error()));
                args.push_back(std::move(*arg));
                skip_line_ends();
                if (!is_punct(current(), ",")) break;
                take();
                skip_line_ends();
            }
        }
        if (auto e = expect_punct(")"); !e) return std::unexpected(std::move(e.error()));
        return args;
    }

    ExprResult primary() {
        const std::uint64_t line = current().line;
        FormCalcToken t = take();
        switch (t.kind) {
            case Kind::Number: return Expr::make(Expr::Number{t.number});
            case Kind::Str: return Expr::make(Expr::Str{std::move(t.text)});
            case Kind::Name:
                if (ascii_iequals(t.text, "null")) return Expr::make(Expr::Null{});
                if (ascii_iequals(t.text, "nan")) return Expr::make(Expr::Number{std::nan("")});
                if (ascii_iequals(t.text, "infinity")) return Expr::make(Expr::Number{HUGE_VAL});
                if (ascii_iequals(t.text, "true")) return Expr::make(Expr::Number{1});
                if (ascii_iequals(t.text, "false")) return Expr::make(Expr::Number{0});
                return Expr::make(Expr::Name{std::move(t.text)});
            case Kind::Punct:
                if (t.text == "(") {
                    skip_line_ends();
                    auto inner = expression();
                    if (!inner) return inner;
                    skip_line_ends();
                    if (auto e = expect_punct(")"); !e) return std::unexpected(std::move(e.error()));
                    return inner;
                }
                break;
            case Kind::EndOfLine:
            case Kind::EndOfScript: break;
        }
        return fail(line, "unexpected " + describe_token(t));
    }

    std::vector<FormCalcToken> tokens_;
    std::size_t pos_ = 0;
    std::uint64_t depth_ = 0;
    std::uint64_t operators_ = 0;
};

}  // namespace

std::string_view formcalc_operator_text(FormCalcBinaryOp op) {
    switch (op) {
        case Op::Or: return "|";
        case Op::And: return "&";
        case Op::Eq: return "==";
        case Op::Ne: return "<>";
        case Op::Lt: return "<";
        case Op::Gt: return ">";
        case Op::Le: return "<=";
        case Op::Ge: return ">=";
        case Op::Add: return "+";
        case Op::Sub: return "-";
        case Op::Mul: return "*";
        case Op::Div: break;
    }
    return "/";
}

ScriptResult<FormCalcProgram> formcalc_parse(std::string_view script) {
    auto tokens = formcalc_lex(script);
    if (!tokens) return std::unexpected(std::move(tokens.error()));
    return Parser(std::move(*tokens)).program();
}

}  // namespace zantorel::js

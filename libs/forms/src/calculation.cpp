// Range validation, simple calculations and the simplified field notation.
#include <cmath>
#include <limits>
#include <variant>

#include "decimal.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/calculation.hpp"
#include "zantorel/forms/formats.hpp"

namespace zantorel::forms {

namespace {

// ---------------------------------------------------------------------------
// Simple calculations

std::optional<std::string> simple_result(const FieldCalculation::Simple& simple, const FieldValueLookup& lookup) {
    std::vector<double> numbers;
    for (const std::string& name : simple.fields)
        for (const std::string& text : lookup(name)) numbers.push_back(parse_number_text(text).value_or(0));
    double result = 0;
    switch (simple.operation) {
        case SimpleCalculation::Sum:
            result = -0.0;
            for (double v : numbers) result += v;
            break;
        case SimpleCalculation::Product:
            result = 1;
            for (double v : numbers) result *= v;
            break;
        case SimpleCalculation::Average:
            for (double v : numbers) result += v;
            result = numbers.empty() ? 0 : result / static_cast<double>(numbers.size());
            break;
        case SimpleCalculation::Minimum:
            result = std::numeric_limits<double>::infinity();
            for (double v : numbers) result = v < result ? v : result;
            break;
        case SimpleCalculation::Maximum:
            result = -std::numeric_limits<double>::infinity();
            for (double v : numbers) result = v > result ? v : result;
            break;
    }
    return std::isfinite(result) ? canonical_number_text(result) : std::string("0");
}

// ---------------------------------------------------------------------------
// The notation: tokens, then a recursive descent over them

using Token = std::variant<double, char>;

bool is_operator(char32_t c) { return c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')'; }

std::optional<std::vector<Token>> tokenize(std::string_view expression, const FieldValueLookup& lookup) {
    const std::u32string chars = base::decode_utf8(expression);
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < chars.size()) {
        const char32_t c = chars[i];
        if (base::is_white_space(c)) {
            ++i;
        } else if (is_operator(c)) {
            tokens.emplace_back(static_cast<char>(c));
            ++i;
        } else if ((c >= '0' && c <= '9') || c == '.') {
            std::string literal;
            while (i < chars.size() && ((chars[i] >= '0' && chars[i] <= '9') || chars[i] == '.'))
                literal += static_cast<char>(chars[i++]);
            const std::optional<double> number = detail::read_decimal(literal);
            if (!number) return std::nullopt;
            tokens.emplace_back(*number);
        } else {
            std::string name;
            while (i < chars.size() && !base::is_white_space(chars[i]) && !is_operator(chars[i])) {
                if (chars[i] == '\\' && i + 1 < chars.size()) ++i;
                base::append_utf8(name, chars[i++]);
            }
            const std::vector<std::string> values = lookup(name);
            tokens.emplace_back(values.empty() ? 0.0 : parse_number_text(values.front()).value_or(0));
        }
    }
    return tokens;
}

class NotationEvaluator {
public:
    explicit NotationEvaluator(const std::vector<Token>& tokens) : tokens_(tokens) {}

    std::optional<double> evaluate() {
        const std::optional<double> value = expression(0);
        if (!value || next_ != tokens_.size()) return std::nullopt;
        return value;
    }

private:
    bool at_operator(char op) const {
        return next_ < tokens_.size() && std::holds_alternative<char>(tokens_[next_]) &&
               std::get<char>(tokens_[next_]) == op;
    }

    std::optional<double> expression(std::size_t depth) {
        std::optional<double> value = term(depth);
        while (value && (at_operator('+') || at_operator('-'))) {
            const bool add = at_operator('+');
            ++next_;
            const std::optional<double> right = term(depth);
            if (!right) return std::nullopt;
            value = add ? *value + *right : *value - *right;
        }
        return value;
    }

    std::optional<double> term(std::size_t depth) {
        std::optional<double> value = factor(depth);
        while (value && (at_operator('*') || at_operator('/'))) {
            const bool multiply = at_operator('*');
            ++next_;
            const std::optional<double> right = factor(depth);
            if (!right) return std::nullopt;
            value = multiply ? *value * *right : *value / *right;
        }
        return value;
    }

    std::optional<double> factor(std::size_t depth) {
        if (depth > kMaxNotationDepth || next_ >= tokens_.size()) return std::nullopt;
        if (const double* number = std::get_if<double>(&tokens_[next_])) {
            ++next_;
            return *number;
        }
        if (at_operator('(')) {
            ++next_;
            const std::optional<double> inner = expression(depth + 1);
            if (!inner || !at_operator(')')) return std::nullopt;
            ++next_;
            return inner;
        }
        if (at_operator('-')) {
            ++next_;
            const std::optional<double> negated = factor(depth + 1);
            if (!negated) return std::nullopt;
            return -*negated;
        }
        return std::nullopt;
    }

    const std::vector<Token>& tokens_;
    std::size_t next_ = 0;
};

std::optional<std::string> notation_result(const FieldCalculation::Notation& notation, const FieldValueLookup& lookup) {
    const std::optional<std::vector<Token>> tokens = tokenize(notation.expression, lookup);
    if (!tokens) return std::nullopt;
    const std::optional<double> value = NotationEvaluator(*tokens).evaluate();
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return canonical_number_text(*value);
}

}  // namespace

std::optional<std::string> validate_range(const std::optional<RangeValidation>& validation, std::string_view text) {
    if (!validation || base::trim_white_space(text).empty()) return std::nullopt;
    const std::optional<double> value = parse_number_text(text);
    if (!value) return std::nullopt;
    const bool below = validation->min && !(*value >= *validation->min);
    const bool above = validation->max && !(*value <= *validation->max);
    if (!below && !above) return std::nullopt;
    if (validation->min && validation->max)
        return "Invalid value: must be greater than or equal to " + canonical_number_text(*validation->min) +
               " and less than or equal to " + canonical_number_text(*validation->max) + ".";
    if (validation->min)
        return "Invalid value: must be greater than or equal to " + canonical_number_text(*validation->min) + ".";
    return "Invalid value: must be less than or equal to " + canonical_number_text(*validation->max) + ".";
}

std::optional<std::string> evaluate_calculation(const FieldCalculation& calculation, const FieldValueLookup& lookup) {
    if (const auto* simple = calculation.get_if<FieldCalculation::Simple>()) return simple_result(*simple, lookup);
    if (const auto* notation = calculation.get_if<FieldCalculation::Notation>()) return notation_result(*notation, lookup);
    return std::nullopt;
}

}  // namespace zantorel::forms

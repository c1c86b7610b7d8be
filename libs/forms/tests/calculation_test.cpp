// Range validation and the two forms of calculation.
#include <gtest/gtest.h>

#include <map>

#include "zantorel/forms/calculation.hpp"

namespace zantorel::forms {
namespace {

const std::string kBoth = "Invalid value: must be greater than or equal to 0 and less than or equal to 100.";

TEST(Calculation, RangeValidation) {
    const RangeValidation percent{0.0, 100.0};
    EXPECT_EQ(validate_range(percent, "150"), kBoth);
    EXPECT_EQ(validate_range(percent, "-1"), kBoth);
    EXPECT_EQ(validate_range(percent, "50"), std::nullopt);
    EXPECT_EQ(validate_range(percent, "100"), std::nullopt);
    EXPECT_EQ(validate_range(percent, " "), std::nullopt);
    EXPECT_EQ(validate_range(percent, "abc"), std::nullopt);
    EXPECT_EQ(validate_range(percent, "(5)"), kBoth);  // parentheses are negative
    EXPECT_EQ(validate_range(RangeValidation{std::nullopt, 999.0}, "$1,000"),
              "Invalid value: must be less than or equal to 999.");
    EXPECT_EQ(validate_range(RangeValidation{2.5, std::nullopt}, "1"),
              "Invalid value: must be greater than or equal to 2.5.");
    EXPECT_EQ(validate_range(RangeValidation{std::nullopt, 10.0}, "11"),
              "Invalid value: must be less than or equal to 10.");
    EXPECT_EQ(validate_range(RangeValidation{}, "5"), std::nullopt);
    EXPECT_EQ(validate_range(std::nullopt, "5"), std::nullopt);
}

FieldValueLookup lookup(std::map<std::string, std::vector<std::string>> values) {
    return [values = std::move(values)](std::string_view name) {
        const auto found = values.find(std::string(name));
        return found == values.end() ? std::vector<std::string>{} : found->second;
    };
}

TEST(Calculation, SimpleCalculations) {
    using Simple = FieldCalculation::Simple;
    const FieldValueLookup values = lookup({{"a", {"2"}}, {"b", {"abc"}}, {"c", {"0.1"}}, {"d", {"0.2"}},
                                            {"group", {"1", "5"}}, {"x", {"-3"}}});
    const struct {
        SimpleCalculation operation;
        std::vector<std::string> fields;
        std::string result;
    } cases[] = {
        {SimpleCalculation::Sum, {"a", "b"}, "2"},
        {SimpleCalculation::Average, {"a", "b"}, "1"},
        {SimpleCalculation::Average, {}, "0"},
        {SimpleCalculation::Minimum, {}, "0"},
        {SimpleCalculation::Maximum, {}, "0"},
        {SimpleCalculation::Product, {}, "1"},
        {SimpleCalculation::Sum, {}, "0"},
        {SimpleCalculation::Sum, {"c", "d"}, "0.30000000000000004"},
        {SimpleCalculation::Average, {"group", "missing"}, "3"},  // a name without values adds nothing
        {SimpleCalculation::Product, {"group", "x"}, "-15"},
        {SimpleCalculation::Minimum, {"group", "x"}, "-3"},
        {SimpleCalculation::Maximum, {"group", "x"}, "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate_calculation(Simple{c.operation, c.fields}, values), c.result)
            << calculation_code(c.operation);
    EXPECT_EQ(evaluate_calculation(FieldCalculation::None{}, values), std::nullopt);
}

TEST(Calculation, Notation) {
    const FieldValueLookup values =
        lookup({{"Price", {"2.50"}}, {"Qty", {"4", "9"}}, {"Unit Price", {"3"}}, {"a+b", {"7"}}, {"bad", {"x"}},
                {"big", {"1e308"}}, {"x\\", {"6"}}});
    const struct {
        std::string expression;
        std::optional<std::string> result;
    } cases[] = {
        {"2*(3+4)", "14"},       {"-3*2", "-6"},           {"2*-3", "-6"},      {"2--3", "5"},
        {"+3", std::nullopt},    {"1/0", std::nullopt},    {"(2", std::nullopt}, {"2 3", std::nullopt},
        {"7/2", "3.5"},          {"10/4*2", "5"},          {"Price * Qty", "10"}, {"Unit\\ Price * 2", "6"},
        {"Missing + 1", "1"},    {"a\\+b", "7"},           {"bad + 1", "1"},    {"1.2.3", std::nullopt},
        {".", std::nullopt},     {"big * 10", std::nullopt}, {"x\\", "6"},       {"", std::nullopt},
        {"- -2", "2"},           {".5 + 1.", "1.5"},       {"2)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(evaluate_calculation(FieldCalculation::Notation{c.expression}, values), c.result) << c.expression;

    const auto nested = [&](std::size_t depth) {
        return evaluate_calculation(
            FieldCalculation::Notation{std::string(depth, '(') + "2" + std::string(depth, ')')}, values);
    };
    EXPECT_EQ(nested(kMaxNotationDepth), "2");
    EXPECT_EQ(nested(kMaxNotationDepth + 1), std::nullopt);
    EXPECT_EQ(evaluate_calculation(FieldCalculation::Notation{std::string(64, '-') + "1"}, values), "1");
    EXPECT_EQ(evaluate_calculation(FieldCalculation::Notation{std::string(65, '-') + "1"}, values), std::nullopt);
}

}  // namespace
}  // namespace zantorel::forms

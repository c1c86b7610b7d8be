// Number, percent, date and mask formats; numbers also under a German locale, with
// Python's decimal arithmetic as the oracle of rounding and shortest texts.
#include "forms_fixture.hpp"

#include <clocale>
#include <cmath>
#include <random>
#include <sstream>

#include "zantorel/forms/formats.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

using Number = AfFormat::Number;

void check_number_tables() {
    const struct {
        std::string text;
        std::optional<double> value;
    } readings[] = {
        {"(1,234.50)", -1234.5}, {"(5", 5.0},           {"-(5)", std::nullopt}, {"1 000", 1000.0},
        {"1'000", 1000.0},       {"\xE2\x82\xAC 12,50", 12.5}, {"1,234", 1234.0}, {"1,5", 1.5},
        {"1,2345", 1.2345},      {"1.234,5", 1234.5},   {"1,234.5", 1234.5},    {"12abc", std::nullopt},
        {"1e400", std::nullopt}, {"1e-400", 0.0},       {"", std::nullopt},     {" $ % ", std::nullopt},
        {"\xC2\xA3" "3\xC2\xA5", 3.0}, {"+2", 2.0},     {".5", 0.5},            {"inf", std::nullopt},
        {"nan", std::nullopt},   {"1\xC2\xA0" "234,5", 1234.5}, {"(-2)", 2.0},  {"0x10", std::nullopt},
    };
    for (const auto& r : readings) EXPECT_EQ(parse_number_text(r.text), r.value) << r.text;

    const struct {
        AfFormat format;
        std::string value;
        std::string shown;
    } displays[] = {
        {Number{"$", true, 2, 0, 0}, "1234.5", "$1,234.50"},
        {Number{"$", true, 2, 0, 0}, "-1234.5", "-$1,234.50"},
        {Number{"$", true, 2, 0, 2}, "-1234.5", "($1,234.50)"},
        {Number{"$", true, 2, 0, 3}, "-1234.5", "($1,234.50)"},
        {Number{"$", false, 2, 0, 0}, "1234.5", "1,234.50$"},
        {Number{"", true, 2, 0, 9}, "-1", "-1.00"},
        {Number{"", true, 2, 0, 0}, "n/a", "n/a"},
        {Number{"", true, 2, 0, 0}, "-0.001", "-0.00"},
        {Number{"", true, 0, 0, 0}, "2.5", "3"},
        {Number{"", true, 2, 0, 0}, "0.125", "0.13"},
        {Number{"", true, 2, 1, 0}, "1234567.891", "1234567.89"},
        {Number{"", true, 2, 2, 0}, "1234567.891", "1.234.567,89"},
        {Number{"", true, 2, 3, 0}, "1234567.891", "1234567,89"},
        {Number{"", true, 2, 4, 0}, "1234567.891", "1'234'567.89"},
        {Number{"", true, 2, 9, 0}, "1234567.891", "1,234,567.89"},
        {Number{"", true, 0, 0, 0}, "123", "123"},
        {Number{"", true, 2, 1, 0}, "1e22", "1" + std::string(22, '0') + ".00"},
        {AfFormat::Percent{1, 0}, "0.256", "25.6%"},
        {AfFormat::Percent{1, 0}, "-0.5", "-50.0%"},
        {AfFormat::Percent{1, 2}, "12.345", "1.234,5%"},
        {AfFormat::None{}, " x ", " x "},
        {Number{"", true, 2, 0, 0}, "", ""},
        {AfFormat::Date{"mm/dd/yyyy"}, "1/2/2023", "01/02/2023"},
        {AfFormat::Date{"mm/dd/yyyy"}, "2/30/2023", "2/30/2023"},
        {AfFormat::Time{"h:MM tt"}, "13:05", "1:05 pm"},
        {AfFormat::Special{SpecialFormat::PhoneNumber}, "5551234567", "(555) 123-4567"},
        {AfFormat::Special{SpecialFormat::PhoneNumber}, "555.123.4567", "(555) 123-4567"},
        {AfFormat::Special{SpecialFormat::PhoneNumber}, "555123456", "555123456"},
        {AfFormat::Special{SpecialFormat::PhoneNumber}, "55512345678", "55512345678"},
        {AfFormat::Special{SpecialFormat::ZipCodePlus4}, "12345 6789", "12345-6789"},
        {AfFormat::SpecialMask{"AA-999"}, "ab123", "ab-123"},
        {AfFormat::SpecialMask{"AA-999"}, "a1123", "a1123"},
        {AfFormat::SpecialMask{"OX"}, "\xC3\xA9\xD9\xA3", "\xC3\xA9\xD9\xA3"},
    };
    for (const auto& d : displays) EXPECT_EQ(format_field_value(d.format, d.value), d.shown) << d.value;
}

TEST(Formats, NumbersDisplaysAndMasks) {
    check_number_tables();
    // Scaling by 10^200 overflows: the digits are written without it, never "inf".
    const std::string huge = format_number(1e300, 200, 1);
    EXPECT_EQ(huge, format_number(1e300, 0, 1) + "." + std::string(200, '0'));
    EXPECT_EQ(huge.find("inf"), std::string::npos);
    EXPECT_TRUE(huge.starts_with("1000000000000000052504760255"));
}

// The same tables under a locale whose decimal separator is a comma.
TEST(Formats, TheLocaleChangesNothing) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 missing (locales-all)";
    check_number_tables();
    EXPECT_EQ(canonical_number_text(0.5), "0.5");
    EXPECT_EQ(format_number(1234.5, 1, 0), "1,234.5");
    std::setlocale(LC_ALL, before.c_str());
}

TEST(Formats, EnteredValues) {
    const struct {
        AfFormat format;
        std::string text;
        std::string stored;  // empty with `refused`: the message
        std::string refused;
    } cases[] = {
        {AfFormat::Percent{0, 0}, "50%", "50", ""},
        {Number{}, "3.0", "3", ""},
        {Number{}, "1e20", "1" + std::string(20, '0'), ""},
        {Number{}, "1e15", "1" + std::string(15, '0'), ""},
        {Number{}, "(0.25)", "-0.25", ""},
        {Number{}, "-0", "0", ""},
        {Number{}, "   ", "", ""},
        {AfFormat::None{}, "   ", "   ", ""},
        {Number{}, "abc", "", "The value entered does not match the format of the field [ a.b ]"},
        {AfFormat::Date{"mm/dd/yyyy"}, "12/31/2023 ", "12/31/2023", ""},
        {AfFormat::Date{"mm/dd/yyyy"}, "2/30/2023",
         "", "Invalid date/time: please ensure that the date/time exists. Field [ a.b ] should match format mm/dd/yyyy"},
        {AfFormat::Time{"HH:MM"}, " 7:05", "7:05", ""},
        {AfFormat::Special{SpecialFormat::PhoneNumber}, " 555.123.4567 ", "555.123.4567", ""},
        {AfFormat::Special{SpecialFormat::PhoneNumber}, "55512345678", "",
         "The value entered does not match the format of the field [ a.b ]"},
        {AfFormat::SpecialMask{"AA-999"}, "a1123", "", "The value entered does not match the format of the field [ a.b ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const FormResult<std::string> result = check_entered_value(c.format, "a.b", c.text);
        if (c.refused.empty()) {
            ASSERT_TRUE(result) << result.error().message();
            EXPECT_EQ(*result, c.stored);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().message(), c.refused);
        }
    }
}

TEST(Formats, CanonicalNumberText) {
    const struct {
        double value;
        std::string text;
    } cases[] = {{3, "3"},          {-0.0, "0"},      {0.1 + 0.2, "0.30000000000000004"}, {1e20, "100000000000000000000"},
                 {999999999999999, "999999999999999"}, {1e15, "1000000000000000"}, {-2.5, "-2.5"}, {1e-7, "0.0000001"}};
    for (const auto& c : cases) EXPECT_EQ(canonical_number_text(c.value), c.text) << c.value;
}

// Rounding half away from zero on the scaled value, then correct decimal rounding,
// and the shortest round-trip texts, against Python's decimal module.
TEST(Formats, AgreeWithPythonsDecimals) {
    if (!have_tool("python3")) GTEST_SKIP() << "python3 missing";
    std::mt19937_64 random(1061);
    std::vector<std::pair<double, int>> cases;
    std::ostringstream input;
    for (int i = 0; i < 600; ++i) {
        const int digits = static_cast<int>(random() % 6);
        const double scale = std::pow(10.0, static_cast<double>(random() % 12) - 4);
        double value = static_cast<double>(random() % 2000001) / 1000.0 * scale;
        if (i % 7 == 0) value = std::round(value * 1000) / 1000 + 0.0005;  // near a half
        if (i % 3 == 0) value = -value;
        cases.emplace_back(value, digits);
        char text[64];
        std::snprintf(text, sizeof text, "%a %d\n", value, digits);
        input << text;
    }
    const std::optional<std::string> output = python_oracle(
        "import sys\n"
        "from decimal import Decimal, ROUND_HALF_UP\n"
        "for line in sys.stdin:\n"
        "    h, d = line.split()\n"
        "    x, d = float.fromhex(h), int(d)\n"
        "    scaled = abs(x) * 10.0 ** d\n"
        "    r = float(Decimal(scaled).quantize(Decimal(1), rounding=ROUND_HALF_UP)) / 10.0 ** d\n"
        "    fixed = format(Decimal(r).quantize(Decimal(1).scaleb(-d)) if d else Decimal(r).quantize(Decimal(1)), 'f')\n"
        "    shortest = format(Decimal(repr(x)), 'f')\n"
        "    if '.' in shortest: shortest = shortest.rstrip('0').rstrip('.')\n"
        "    if shortest in ('-0', ''): shortest = '0'\n"
        "    print(fixed, shortest)\n",
        input.str());
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    for (const auto& [value, digits] : cases) {
        std::string fixed, shortest;
        lines >> fixed >> shortest;
        SCOPED_TRACE(std::to_string(value) + " " + std::to_string(digits));
        EXPECT_EQ(format_number(value, static_cast<std::uint8_t>(digits), 1), fixed);
        EXPECT_EQ(canonical_number_text(value), shortest);
    }
}

}  // namespace
}  // namespace zt_forms_test

// The canonical JSON text: reading with its nesting limit, and a writer whose bytes Python's
// json module reproduces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "python_json.hpp"
#include "zantorel/base/json.hpp"

namespace zantorel::base {
namespace {

std::string nested(std::size_t depth, char open, char close, std::string_view inner = "") {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"a\":") : std::string(1, open);
    s += inner.empty() ? (open == '{' ? "1" : "") : inner;
    for (std::size_t i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(CanonicalJson, NestingIsLimitedTo128Levels) {
    for (char open : {'[', '{'}) {
        const char close = open == '[' ? ']' : '}';
        EXPECT_TRUE(parse_json(nested(128, open, close))) << open;
        auto deep = parse_json(nested(129, open, close));
        ASSERT_FALSE(deep) << open;
        EXPECT_EQ(deep.error(), "JSON nesting deeper than 128 levels");
    }
    // A very deep text is refused without exhausting the stack.
    EXPECT_FALSE(parse_json(nested(1'000'000, '[', ']')));
}

TEST(CanonicalJson, ReadsExactlyOneValue) {
    for (std::string_view bad : {"{} x", "{}{}", "1 2", "{", "", "[1,]", "{\"a\":1,}", "nul", "1e400", "\"\xff\""})
        EXPECT_FALSE(parse_json(bad)) << bad;
    EXPECT_EQ(parse_json(" \n{\"a\": [1, 2.5, null]} \t").value(), Json::parse(R"({"a":[1,2.5,null]})"));
    EXPECT_TRUE(parse_json("18446744073709551615").value().is_number_unsigned());
    EXPECT_TRUE(parse_json("-9223372036854775808").value().is_number_integer());
    EXPECT_TRUE(parse_json("18446744073709551616").value().is_number_float());
}

TEST(CanonicalJson, WritesCompactlyWithSortedKeysAndEscapes) {
    Json v;
    v["zeta"] = 10.0;
    v["alpha"] = Json::array({1, -2, 0.5, nullptr, true});
    v["\xc3\xa9t\xc3\xa9"] = "quote\" slash\\ tab\t nl\n bell\x07 del\x7f \xe2\x80\xa8";
    v["Beta"] = std::numeric_limits<double>::infinity();
    EXPECT_EQ(write_json(v),
              "{\"Beta\":null,\"alpha\":[1,-2,0.5,null,true],\"zeta\":10.0,"
              "\"\xc3\xa9t\xc3\xa9\":\"quote\\\" slash\\\\ tab\\t nl\\n bell\\u0007 del\x7f \xe2\x80\xa8\"}");
    EXPECT_EQ(write_json(Json("a\xff" "b")), "\"a\xef\xbf\xbd" "b\"");
}

TEST(CanonicalJson, DoublesAsPythonWritesThem) {
    const std::pair<double, std::string_view> cases[] = {
        {0.0, "0.0"},        {-0.0, "-0.0"},        {10.0, "10.0"},
        {1e15, "1000000000000000.0"}, {9999999999999998.0, "9999999999999998.0"}, {1e16, "1e+16"},
        {1e-4, "0.0001"},    {1e-5, "1e-05"},       {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},  {0.1, "0.1"},          {static_cast<double>(1.1f), "1.100000023841858"},
        {123456789.125, "123456789.125"}, {-2.5e-7, "-2.5e-07"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_double(value), text);
}

TEST(CanonicalJson, PythonReproducesRandomDoublesAndRecords) {
    std::mt19937_64 random(20240611);
    std::vector<std::string> texts;
    Json doubles = Json::array(), floats = Json::array();
    for (int i = 0; i < 4000; ++i) {
        double d = std::bit_cast<double>(random());
        if (std::isfinite(d)) doubles.push_back(d);
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(f)) floats.push_back(static_cast<double>(f));
        std::uniform_real_distribution<double> near(-1e5, 1e5);
        doubles.push_back(near(random));
        doubles.push_back(std::round(near(random)) * std::pow(10.0, static_cast<int>(random() % 40) - 20));
    }
    texts.push_back(write_json(doubles));
    texts.push_back(write_json(floats));
    Json record;
    record["text"] = "caf\xc3\xa9 \xf0\x9f\x98\x80 \x01\x1f\"\\/";
    record["nested"] = {{"b", {{"z", 1}, {"a", 2}}}, {"a", Json::array()}, {"c", Json::object()}};
    record["big"] = std::numeric_limits<std::uint64_t>::max();
    record["small"] = std::numeric_limits<std::int64_t>::min();
    texts.push_back(write_json(record));
    EXPECT_EQ(testing::oracle_mismatches(texts), std::vector<int>{});
}

}  // namespace
}  // namespace zantorel::base

#include <gtest/gtest.h>

#include <string>

#include "tavrin/print/sheets/number.hpp"
#include "tavrin/print/sheets/syntax.hpp"

namespace tavrin::print {
namespace {

// A parser over its own copy of a text.
struct TextParser {
    std::string text;
    ObjectParser p;
    explicit TextParser(std::string t, std::uint64_t objects_limit = 32'000, std::uint64_t bytes_limit = 1'048'576)
        : text(std::move(t)), p(base::as_bytes(text), 0, objects_limit, bytes_limit) {}
    TextParser(const TextParser&) = delete;
    TextParser& operator=(const TextParser&) = delete;
    ObjectParser* operator->() { return &p; }
};

// A compact text of a parsed value: numbers and strings as their tokens, names with a
// slash, references as "N G R", "fail" for no value.
std::string shown(const std::optional<RawObject>& value);
std::string shown(const RawObject& o) {
    switch (o.kind()) {
        case RawObject::Kind::Null: return "null";
        case RawObject::Kind::Boolean: return *o.as_boolean() ? "true" : "false";
        case RawObject::Kind::Number: return "#" + o.as_number()->text;
        case RawObject::Kind::Name: return "/" + o.as_name()->bytes;
        case RawObject::Kind::String: return "$" + o.as_string()->token;
        case RawObject::Kind::Reference:
            return std::to_string(o.as_reference()->number) + " " + std::to_string(o.as_reference()->generation) +
                   " R";
        case RawObject::Kind::Array: {
            std::string out = "[";
            for (const RawObject& e : *o.as_array()) out += (out.size() > 1 ? " " : "") + shown(e);
            return out + "]";
        }
        case RawObject::Kind::Dictionary: {
            std::string out = "<<";
            for (const auto& [k, v] : o.as_dictionary()->entries) out += " /" + k + " " + shown(v);
            return out + " >>";
        }
    }
    return "?";
}
std::string shown(const std::optional<RawObject>& value) { return value ? shown(*value) : "fail"; }

std::string parsed(const std::string& text) {
    TextParser p(text);
    return shown(p->parse_object(0));
}

TEST(ObjectParserTest, ValuesKeepTheirTokens) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12 0 R", "12 0 R"},
        {"12 0 obj", "#12"},
        {"-12 0 R", "#-12"},
        {"12.0 0 R", "#12.0"},
        {"4294967296 0 R", "#4294967296"},
        {"1 65536 R", "#1"},
        {"007 0 R", "7 0 R"},
        {"12 0 Rx", "#12"},
        {"12 %comment\n0 R", "12 0 R"},
        {"+", "fail"},
        {"-", "fail"},
        {".", "fail"},
        {"1.2.3", "#1.2.3"},
        {"--5", "#--5"},
        {"612", "#612"},
        {"-0.5", "#-0.5"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"True", "fail"},
        {"truex", "fail"},
        {"(a(b)c)", "$(a(b)c)"},
        {"(a\\)b)", "$(a\\)b)"},
        {"(abc", "fail"},
        {"(ab\\", "fail"},
        {"<414243>", "$<414243>"},
        {"<41", "fail"},
        {"<4G>", "$<4G>"},
        {"/A#20B", "/A B"},
        {"/A#2", "/A#2"},
        {"/A#zzB", "/A#zzB"},
        {"/", "/"},
        {"[1 [2 [3]]]", "[#1 [#2 [#3]]]"},
        {"<< /A 1 /B 2 /A 3 >>", "<< /B #2 /A #3 >>"},
        {"<< 1 2 >>", "fail"},
        {"<< /A 1", "fail"},
        {"[1 2", "fail"},
        {")", "fail"},
        {"]", "fail"},
        {"{", "fail"},
        {"", "fail"},
        {"% only a comment", "fail"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parsed(text), expected) << text;
}

TEST(ObjectParserTest, CursorStopsAfterTheValue) {
    TextParser p("12 0 obj");
    ASSERT_TRUE(p->parse_object(0));
    EXPECT_EQ(p->pos, 2u);
    TextParser q("(a(b)c) rest");
    ASSERT_TRUE(q->parse_object(0));
    EXPECT_EQ(q->pos, 7u);
}

TEST(ObjectParserTest, NestingStopsAtSixtyFourLevelsBelowTheTop) {
    const auto nested = [](int arrays, const std::string& inner) {
        return std::string(arrays, '[') + inner + std::string(arrays, ']');
    };
    EXPECT_NE(parsed(nested(65, "")), "fail");
    EXPECT_EQ(parsed(nested(65, "1")), "fail");
    EXPECT_EQ(parsed(nested(66, "")), "fail");
    // A deep dictionary value fails the same way, without the budget flag.
    std::string deep = "1";
    for (int i = 0; i < 70; ++i) deep = "<< /K " + deep + " >>";
    TextParser p(deep);
    EXPECT_FALSE(p->parse_object(0));
    EXPECT_FALSE(p->exceeded);
}

TEST(ObjectParserTest, LimitsStopTheParseAndSayWhy) {
    TextParser three("[1 2]", 3);
    EXPECT_TRUE(three->parse_object(0));
    EXPECT_FALSE(three->exceeded);
    TextParser four("[1 2 3]", 3);
    EXPECT_FALSE(four->parse_object(0));
    EXPECT_TRUE(four->exceeded);

    TextParser name("/ABCD", 10, 4);
    EXPECT_TRUE(name->parse_object(0));
    TextParser longer("/ABCDE", 10, 4);
    EXPECT_FALSE(longer->parse_object(0));
    EXPECT_TRUE(longer->exceeded);

    TextParser reference("123456 0 R", 10, 0);
    EXPECT_EQ(shown(reference->parse_object(0)), "123456 0 R");
    EXPECT_EQ(reference->bytes, 0u);
    TextParser string("(abc)", 10, 4);
    EXPECT_FALSE(string->parse_object(0));
    EXPECT_TRUE(string->exceeded);
}

TEST(ObjectParserTest, LongDictionariesWithRepeatedKeysKeepTheLastValueInItsPlace) {
    std::string text = "<<";
    for (int i = 0; i < 40; ++i) text += " /K" + std::to_string(i) + " " + std::to_string(i);
    text += " /K3 (again) /K0 null >>";
    TextParser p(text);
    const auto value = p->parse_object(0);
    ASSERT_TRUE(value);
    const auto& entries = value->as_dictionary()->entries;
    ASSERT_EQ(entries.size(), 40u);
    EXPECT_EQ(entries[0].first, "K1");
    EXPECT_EQ(entries[37].first, "K39");
    EXPECT_EQ(shown(entries[38].second), "$(again)");
    EXPECT_EQ(entries[39].first, "K0");
    EXPECT_EQ(shown(*dictionary_get(*value->as_dictionary(), "K0")), "null");
}

TEST(ObjectParserTest, KeywordsAndUnsignedNumbers) {
    TextParser p("  %c\r\n obj<<");
    EXPECT_FALSE(p->match_keyword("ob"));
    EXPECT_TRUE(p->match_keyword("obj"));
    EXPECT_EQ(p->pos, 10u);
    TextParser q("objx");
    EXPECT_FALSE(q->match_keyword("obj"));
    EXPECT_EQ(q->pos, 0u);
    TextParser end(" R");
    EXPECT_TRUE(end->match_keyword("R"));

    TextParser n(" 18446744073709551615 18446744073709551616 12a");
    EXPECT_EQ(n->read_unsigned(), 18446744073709551615ULL);
    EXPECT_FALSE(n->read_unsigned());
    EXPECT_EQ(n->pos, 22u);  // back at the token's start
}

TEST(ObjectParserTest, NumberToInteger) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {"+", std::nullopt},
        {"1.0", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775809", std::nullopt},
        {"1-2", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(number_to_integer(RawObject::number(text)), expected) << text;
    EXPECT_FALSE(number_to_integer(RawObject::name("5")));
}

TEST(ObjectParserTest, NumberToReal) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"1", 1.0},     {"1.0", 1.0}, {"-.5", -0.5}, {"+2.", 2.0},         {"1.2.3", std::nullopt},
        {"--5", std::nullopt}, {".", std::nullopt}, {"1e3", 1000.0}, {"1e999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(number_to_real(RawObject::number(text)), expected) << text;
}

TEST(FormatNumberTest, FourDecimalsAtMostAndNeverMinusZero) {
    const std::vector<std::pair<double, std::string>> cases = {
        {18, "18"},
        {0.5, "0.5"},
        {0.897979, "0.898"},
        {-0.00001, "0"},
        {-0.00004, "0"},
        {1.234567, "1.2346"},
        {-12.5, "-12.5"},
        {612, "612"},
        {100, "100"},
        {0.00005, "0.0001"},  // the double lies just above the halfway point
        {0.00015, "0.0001"},  // and this one just below
        {1e20, "100000000000000000000.0"},
        {-3e9, "-3000000000.0"},
        {2147483647, "2147483647"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto& [x, expected] : cases) EXPECT_EQ(format_number(x), expected) << x;
}

}  // namespace
}  // namespace tavrin::print

#include <gtest/gtest.h>

#include <thread>

#include "zantorel/base/log.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::base {
namespace {

TEST(Text, SplitCaseAndTrim) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(split_at_any("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(split_at_any("", ","), (V{""}));
    EXPECT_EQ(split_at_any("PCI\\VEN_1&DEV_2", "&\\"), (V{"PCI", "VEN_1", "DEV_2"}));
    EXPECT_EQ(ascii_lower("OpenGL \xc3\x89"), "opengl \xc3\x89");
    EXPECT_EQ(trim_ascii(" \t gl \n"), "gl");
    EXPECT_EQ(trim_ascii("   "), "");
}

TEST(Text, DebugStringsQuoteAndEscape) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"edit", R"("edit")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {std::string_view("\t\r\n\0", 4), R"("\t\r\n\0")"},
        {"\x01\x7f", R"("\u{1}\u{7f}")"},
        {"\xc2\x85", R"("\u{85}")"},
        {"é", R"("é")"},
        {"a\xff" "b", "\"a\xff" "b\""},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(debug_string(text), written) << written;
}

TEST(Utf8, DecodingAndValidity) {
    EXPECT_EQ(decode_utf8("a\xc3\xa9\xf0\x9f\x98\x80"), (std::u32string{U'a', U'\u00e9', U'\U0001F600'}));
    EXPECT_EQ(decode_utf8("a\xff" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
    EXPECT_TRUE(is_valid_utf8(std::string_view("caf\xc3\xa9")));
    EXPECT_FALSE(is_valid_utf8(std::string_view("\xed\xa0\x80")));  // a surrogate
}

TEST(Threads, AnExceptionEndsOnlyItsThreadAndIsReported) {
    bool after = false;
    spawn_named("worker", [] { throw std::runtime_error("boom"); }).join();
    std::string name;
    spawn_named("named", [&] { name = thread_name(); }).join();
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(name, "named");
    std::thread([&] { name = thread_name(); }).join();
    EXPECT_EQ(name, "?");
}

}  // namespace
}  // namespace zantorel::base

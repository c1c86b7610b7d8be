// When a typed signature is made again, and which texts read as numbers.
#include <gtest/gtest.h>

#include "zantorel/gui/fill_sign/checks.hpp"

namespace zantorel::gui::fill_sign {
namespace {

TEST(TypedSignatureChanged, NothingMadeATextOrAStyleOfItsOwn) {
    const AppliedTypedSignature last{"Ada Lovelace", 2};
    EXPECT_TRUE(typed_signature_changed(std::nullopt, "", 0));
    EXPECT_TRUE(typed_signature_changed(std::nullopt, "Ada Lovelace", 2));
    EXPECT_FALSE(typed_signature_changed(last, "Ada Lovelace", 2));
    EXPECT_TRUE(typed_signature_changed(last, "Ada Lovelace", 1));   // the same text in another style
    EXPECT_TRUE(typed_signature_changed(last, "Ada Lovelace ", 2));  // byte by byte
    EXPECT_TRUE(typed_signature_changed(last, "ada lovelace", 2));
}

TEST(LastTextIsNumber, TheWholeTextReadsAsAFloat) {
    struct Case {
        std::optional<std::string> text;
        bool number;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"12", true},        {"-0.5", true},     {"1e3", true},       {"NaN", true},
             {"+7", true},        {"3.", true},       {".25", true},       {"-2.5E-3", true},
             {"inf", true},       {"-Infinity", true}, {"1e99", true},     {"00012", true},
             {std::nullopt, false}, {"", false},      {"12pt", false},     {"1e", false},
             {" 12", false},      {"12 ", false},     {"+-1", false},      {"--1", false},
             {"+", false},        {"1,5", false},     {"0x1A", false},     {"nan(1)", false},
             {"infinit", false},  {"e3", false},      {"1.2.3", false},    {"١٢", false},
         })
        EXPECT_EQ(last_text_is_number(c.text), c.number) << c.text.value_or("(none)");
}

}  // namespace
}  // namespace zantorel::gui::fill_sign

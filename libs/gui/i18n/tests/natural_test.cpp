#include <gtest/gtest.h>

#include <string>

#include "zantorel/gui/i18n/natural.hpp"

namespace zantorel::gui::i18n {
namespace {

struct Pair {
    std::string a;
    std::string b;
    std::strong_ordering order;
};

TEST(CompareNatural, OrdersByValueAndIgnoresCase) {
    const std::string run29(29, '9');
    const std::string run30 = "1" + std::string(29, '0');
    const Pair cases[] = {
        {"page2.pdf", "page10.pdf", std::strong_ordering::less},
        {"x9", "x10", std::strong_ordering::less},
        {run29, run30, std::strong_ordering::less},
        {"n" + run30 + "1", "n" + run30 + "2", std::strong_ordering::less},
        {"Report.pdf", "report.pdf", std::strong_ordering::equal},
        {"a01.pdf", "a1.pdf", std::strong_ordering::equal},
        {"0", "00", std::strong_ordering::equal},
        {"007b", "7a", std::strong_ordering::greater},
        {"file.pdf", "file1.pdf", std::strong_ordering::less},
        {"file1.pdf", "file1a.pdf", std::strong_ordering::less},
        {"", "a", std::strong_ordering::less},
        {"", "", std::strong_ordering::equal},
        {"a", "", std::strong_ordering::greater},
        {"\u0130x", "ix", std::strong_ordering::greater},  // lower case of U+0130 is i U+0307
        {"\u0130x", "i\u0307x", std::strong_ordering::greater},  // forms compare per character
        {"C:\\F\\a.pdf", "C:\\F\\a\\b.pdf", std::strong_ordering::less},
        {"C:\\F\\a_1.pdf", "C:\\F\\a\\b.pdf", std::strong_ordering::greater},
        {"a 1", "a1", std::strong_ordering::less},   // space before digit
        {"a-", "a1", std::strong_ordering::less},
        {"a1", "aa", std::strong_ordering::less},    // digits before letters
        {"\u0663", "4", std::strong_ordering::greater},  // an Arabic-Indic digit is an ordinary character
        {"\xC3", "a", std::strong_ordering::greater},     // a cut-off sequence reads as U+FFFD
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(compare_natural(c.a, c.b), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(compare_natural(c.b, c.a), 0 <=> c.order) << c.b << " / " << c.a;
    }
}

TEST(CompareNatural, DigitRunsLongerThanAnyMachineInteger) {
    const std::string big(400, '8');
    EXPECT_EQ(compare_natural("v" + big + "9", "v" + big + "8"), std::strong_ordering::greater);
    EXPECT_EQ(compare_natural("v" + big, "v0000" + big), std::strong_ordering::equal);
    EXPECT_EQ(compare_natural(big, "9" + std::string(399, '0')), std::strong_ordering::less);
}

}  // namespace
}  // namespace zantorel::gui::i18n

// The built-in search patterns, the word-list reader and the redaction-code text.
#include <gtest/gtest.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/redact/patterns.hpp"

namespace zantorel::redact {
namespace {

// The matched texts of the pattern in the text.
std::vector<std::string> found(SearchPattern pattern, std::string_view text) {
    const std::u32string chars = base::decode_utf8(text);
    std::vector<std::string> out;
    for (const auto& [start, end] : find_pattern_matches(pattern, chars)) {
        std::string match;
        for (std::size_t i = start; i < end; ++i) base::append_utf8(match, chars[i]);
        out.push_back(match);
    }
    return out;
}

TEST(SearchPatterns, EachPatternFindsItsShapesAndOnlyThose) {
    using P = SearchPattern;
    using Found = std::vector<std::string>;
    struct Case {
        P pattern;
        std::string text;
        Found want;
    };
    const std::vector<Case> cases{
        // Credit cards: Luhn, 13 to 19 digits, no digit before or after.
        {P::CreditCards, "card 4111 1111 1111 1111 ok", {"4111 1111 1111 1111"}},
        {P::CreditCards, "card 4111 1111 1111 1112 ok", {}},
        {P::CreditCards, "411111111111111141111111", {}},
        {P::CreditCards, "54111-1111-1111-1111", {}},
        {P::CreditCards, "x4111-1111-1111-1111.", {"4111-1111-1111-1111"}},
        // Social security numbers: separators may differ; forbidden first groups.
        {P::SocialSecurityNumbers, "ssn 123-45 6789 end", {"123-45 6789"}},
        {P::SocialSecurityNumbers, "000-12-3456 666-12-3456 912-12-3456", {}},
        {P::SocialSecurityNumbers, "123-45-67890", {}},
        // Phone numbers.
        {P::PhoneNumbers, "call (555) 123-4567 now", {"(555) 123-4567"}},
        {P::PhoneNumbers, "call 555.123.4567", {"555.123.4567"}},
        {P::PhoneNumbers, "call 5551234567", {}},
        {P::PhoneNumbers, "dial +49 301 23456", {"+49 301 23456"}},
        {P::PhoneNumbers, "dial 030 12345", {"030 12345"}},
        {P::PhoneNumbers, "on 03-04-2025 at", {}},
        // A letter before the run: the part after the first separator still matches.
        {P::PhoneNumbers, "x0555 030 123456", {"030 123456"}},
        // E-mail addresses.
        {P::EmailAddresses, "mail jo.doe+x@mail.example.org.", {"jo.doe+x@mail.example.org"}},
        {P::EmailAddresses, "a@b.c and a@localhost", {}},
        {P::EmailAddresses, "kim@corp.com\xE9\x9F\x93\xEA\xB5\xAD", {"kim@corp.com"}},
        {P::EmailAddresses, "kim@corp.co\xE9\x9F\x93", {"kim@corp.co"}},
        // Dates.
        {P::Dates, "on September 5, 2024 we", {"September 5, 2024"}},
        {P::Dates, "on Sep. 5 2024 we", {"Sep. 5 2024"}},
        {P::Dates, "am 5. M\xC3\xA4rz 2024", {"5. M\xC3\xA4rz 2024"}},
        {P::Dates, "2024-09-05 and 2024/09/05 but 2024-09/05", {"2024-09-05", "2024/09/05"}},
        {P::Dates, "in March 2024", {}},
        {P::Dates, "5 \xC5\x9E" "UBAT 2024 and 7 KASIM 2024 and 8 NISAN 2024 and 1 \xC4\xB0" "LK 2024",
         {"5 \xC5\x9E" "UBAT 2024", "7 KASIM 2024", "8 NISAN 2024"}},
        {P::Dates, "99/99/9999 and 12345-1-1", {"99/99/9999"}},
        {P::Dates, "1 janvier 2024, 2 ao\xC3\xBBt 2024, 3 maggio 2024, 4 ocak 2024", {"1 janvier 2024",
         "2 ao\xC3\xBBt 2024", "3 maggio 2024", "4 ocak 2024"}},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.pattern, c.text), c.want) << name(c.pattern) << ": " << c.text;
}

// No match reaches over a line break, and the quick test before decoding turns away
// only lines without matches: matching line by line finds what matching the whole text
// finds.
TEST(SearchPatterns, LinesOneAtATimeFindWhatTheWholeTextFinds) {
    const std::string text =
        "call (555) 123-\n4567 or 555.123.4567\nmail jo.doe@\nexample.org or kim@corp.com\n"
        "card 4111 1111\n1111 1111 and 4111 1111 1111 1111\nssn 123-45\n6789, 123-45-6789\n"
        "on September\n5, 2024 or 5 M\xC3\xA4rz 2024; 2024-09-\n05\nno digits here\n\nmarch\n";
    for (SearchPattern pattern : {SearchPattern::PhoneNumbers, SearchPattern::EmailAddresses, SearchPattern::CreditCards,
                                  SearchPattern::SocialSecurityNumbers, SearchPattern::Dates}) {
        std::vector<std::string> by_line;
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            const std::vector<std::string> in_line = found(pattern, line);
            if (!may_hold_matches(pattern, line)) { EXPECT_TRUE(in_line.empty()) << name(pattern) << ": " << line; }
            by_line.insert(by_line.end(), in_line.begin(), in_line.end());
        }
        EXPECT_EQ(by_line, found(pattern, text)) << name(pattern);
        EXPECT_FALSE(found(pattern, text).empty()) << name(pattern);
    }
}

TEST(SearchPatterns, MonthNamesFoldDottedAndDotlessI) {
    const auto length = [](std::string_view text) { return match_month_name(base::decode_utf8(text), 0); };
    EXPECT_EQ(length("MAYIS"), 5u);
    EXPECT_EQ(length("may\xC4\xB1s"), 5u);
    EXPECT_EQ(length("Ekim"), 4u);
    EXPECT_EQ(length("EK\xC4\xB0M"), 4u);
    EXPECT_EQ(length("mayo"), 0u);     // followed by a letter, and no name is "mayo"
    EXPECT_EQ(length("dec."), 4u);     // an abbreviation takes its point
    EXPECT_EQ(length("march1"), 5u);   // a digit may follow
    EXPECT_EQ(name(SearchPattern::SocialSecurityNumbers), "Social Security Numbers");
}

TEST(WordLists, LinesTrimmedDedupedAndBounded) {
    EXPECT_EQ(parse_word_list("  secret \r\n\r\nsecret\n\xE2\x80\x83Top  Secret\xC2\xA0\nlast"),
              (std::vector<std::string>{"secret", "Top  Secret", "last"}));
    std::string many;
    for (int i = 0; i < 1500; ++i) many += "word " + std::to_string(i) + "\r\n\r\nword 0\n";
    const std::vector<std::string> words = parse_word_list(many);
    ASSERT_EQ(words.size(), kMaxWordListEntries);
    EXPECT_EQ(words.front(), "word 0");
    EXPECT_EQ(words.back(), "word 999");
    const std::string long_line(300, 'x');
    EXPECT_EQ(parse_word_list(long_line), (std::vector<std::string>{std::string(256, 'x')}));
}

TEST(RedactionCodes, ChosenCodesInTheSetsOrder) {
    const std::vector<std::string> set{"(b)(1)", "(b)(2)", "(b)(3)"};
    EXPECT_EQ(redaction_code_text(set, std::vector<std::string>{"(b)(3)", "(b)(1)", "(b)(3)"}), "(b)(1), (b)(3)");
    EXPECT_EQ(redaction_code_text(set, std::vector<std::string>{}), "");
    EXPECT_EQ(redaction_code_text(set, std::vector<std::string>{"(b)(1)", "(x)"}), std::nullopt);
}

}  // namespace
}  // namespace zantorel::redact

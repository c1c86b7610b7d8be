#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/links.hpp"

namespace zantorel::engine {

void PrintTo(const LinkProblem& problem, std::ostream* out) { *out << problem.message(); }

namespace {

using P = LinkProblem::Kind;

LinkProblem problem(P kind) { return LinkProblem{kind, 0, {}}; }

std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// "attach=x" with its first letter percent-encoded `levels` times.
std::string encoded_attach(int levels) {
    if (levels == 0) return "attach=x";
    return "%" + repeat("25", static_cast<std::size_t>(levels - 1)) + "61ttach=x";
}

TEST(LinkProblemTest, EveryKindReadsAsItsMessage) {
    EXPECT_EQ(problem(P::Empty).message(), "the address is empty");
    EXPECT_EQ(LinkProblem::too_long(2049).message(), "the address is 2049 characters long");
    EXPECT_EQ(problem(P::HiddenCharacters).message(), "the address contains hidden or invisible characters");
    EXPECT_EQ(problem(P::Incomplete).message(), "the address isn't a complete web or email address");
    EXPECT_EQ(LinkProblem::other_scheme("javascript").message(), "it is a \u201Cjavascript:\u201D address");
    EXPECT_EQ(problem(P::AttachesFile).message(),
              "it asks your email app to attach or insert a file from your computer");
    EXPECT_EQ(problem(P::EncodedText).message(),
              "it contains encoded text that some email apps turn into other instructions");
}

TEST(CheckWebAddressTest, PassedAddressesComeBackTrimmedButOtherwiseAsWritten) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  https://example.com/a?b=c#d  ", "https://example.com/a?b=c#d"},
        {"\u3000http://example.com\u2029", "http://example.com"},
        {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"},
        {"https://user:secret@example.com:8443/x", "https://user:secret@example.com:8443/x"},
        {"https://[::1]:8080/", "https://[::1]:8080/"},
        {"https://xn--80ak6aa92e.com/", "https://xn--80ak6aa92e.com/"},
        {"https://пример.рф/", "https://пример.рф/"},
        {"mailto:someone@example.com?subject=Report&body=see%20attached", "mailto:someone@example.com?subject=Report&body=see%20attached"},
        {"mailto:a@example.com?subject=attach", "mailto:a@example.com?subject=attach"},
        {"mailto:a@example.com?subject==?x", "mailto:a@example.com?subject==?x"},
        {"mailto:a@example.com?body=a\\nb", "mailto:a@example.com?body=a\\nb"},
    };
    for (const auto& [address, expected] : cases) {
        auto checked = check_web_address(address);
        ASSERT_TRUE(checked.has_value()) << address << ": " << checked.error().message();
        EXPECT_EQ(*checked, expected);
    }
}

TEST(CheckWebAddressTest, RefusedAddressesGiveTheFirstProblemFound) {
    const std::vector<std::pair<std::string, LinkProblem>> cases = {
        {"", problem(P::Empty)},
        {"   \t ", problem(P::Empty)},
        {"https://exa\tmple.com", problem(P::HiddenCharacters)},
        {"https://example.com/a\u00A0b", problem(P::HiddenCharacters)},
        {"https://example.com/\u200B", problem(P::HiddenCharacters)},
        {"https://example.com/\u202Etxt.exe", problem(P::HiddenCharacters)},
        {"\uFEFFhttps://example.com/", problem(P::HiddenCharacters)},
        {"javascript:alert(1)", LinkProblem::other_scheme("javascript")},
        {"FILE:///etc/passwd", LinkProblem::other_scheme("file")},
        {"Data:text/html,<b>x</b>", LinkProblem::other_scheme("data")},
        {"http+unix://a", LinkProblem::other_scheme("http+unix")},
        {"https:example.com", problem(P::Incomplete)},
        {"https:/example.com", problem(P::Incomplete)},
        {"https://", problem(P::Incomplete)},
        {"https://exa mple.com/", problem(P::Incomplete)},
        {"https://user name@example.com/", problem(P::Incomplete)},
        {"example.com", problem(P::Incomplete)},
        {"1http://example.com", problem(P::Incomplete)},
        {":example", problem(P::Incomplete)},
        {"mailto:", problem(P::Incomplete)},
        {"https://[::1/", problem(P::Incomplete)},
        {"https://user@:80/", problem(P::Incomplete)},
        {"https://example.com:99999/", problem(P::Incomplete)},
        {"https://ex^ample.com/", problem(P::Incomplete)},
        {"https://xn--a.com/", problem(P::Incomplete)},
        {"mailto:a@example.com?attach=/etc/passwd", problem(P::AttachesFile)},
        {"mailto:a@example.com?Attachment=x", problem(P::AttachesFile)},
        {"mailto:a@example.com?INSERT  +'\"=x", problem(P::AttachesFile)},
        {"mailto:a@example.com?" + encoded_attach(1), problem(P::AttachesFile)},
        {"mailto:a@example.com?" + encoded_attach(2), problem(P::AttachesFile)},
        {"mailto:a@example.com?subject==?utf-8?B?QQ==?=", problem(P::EncodedText)},
        {"mailto:a@example.com?subject=%3D%3Futf-8%3FB%3FQQ%3D%3D%3F%3D", problem(P::EncodedText)},
        {"mailto:a@example.com?body=\\x41", problem(P::EncodedText)},
        {"mailto:a@example.com?body=\\X41", problem(P::EncodedText)},
        {"mailto:a@example.com?body=\\\\7", problem(P::EncodedText)},
    };
    for (const auto& [address, expected] : cases) {
        auto checked = check_web_address(address);
        ASSERT_FALSE(checked.has_value()) << address;
        EXPECT_EQ(checked.error(), expected) << address << ": " << checked.error().message();
    }
}

TEST(CheckWebAddressTest, LengthCountsCharactersNotBytes) {
    const std::string base = "https://example.com/";
    const std::string at_limit = base + std::string(kMaxAddressCharacters - base.size(), 'a');
    EXPECT_TRUE(check_web_address(at_limit).has_value());
    auto over = check_web_address(at_limit + "a");
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error().message(), "the address is 2049 characters long");
    // 2048 characters of which most take three bytes still pass.
    const std::string wide = base + repeat("\u20AC", kMaxAddressCharacters - base.size());
    EXPECT_GT(wide.size(), 3 * (kMaxAddressCharacters - base.size()));
    EXPECT_TRUE(check_web_address(wide).has_value());
    // The limit comes before every other check.
    auto long_hidden = check_web_address(std::string(5000, '\t') + "x" + std::string(3000, '\x01'));
    ASSERT_FALSE(long_hidden.has_value());
    EXPECT_EQ(long_hidden.error(), LinkProblem::too_long(3001));
}

TEST(CheckMailTextTest, EightDecodingsAreFollowedAndTheNinthIsNot) {
    for (int levels = 0; levels <= 8; ++levels)
        EXPECT_EQ(check_mail_text("a@example.com?" + encoded_attach(levels)), problem(P::AttachesFile)) << levels;
    EXPECT_EQ(check_mail_text("a@example.com?" + encoded_attach(9)), std::nullopt);
    EXPECT_EQ(check_web_address("mailto:a@example.com?" + encoded_attach(8)).error(), problem(P::AttachesFile));
    EXPECT_TRUE(check_web_address("mailto:a@example.com?" + encoded_attach(9)).has_value());
}

TEST(CheckMailTextTest, RulesAreCheckedInTheirOrder) {
    // The escape rule is met before the file request in the same text.
    EXPECT_EQ(mail_text_problem("x?attach=a&body=\\1"), problem(P::EncodedText));
    EXPECT_EQ(mail_text_problem("x?attach=a"), problem(P::AttachesFile));
    EXPECT_EQ(mail_text_problem("x?insert\t \"=a"), problem(P::AttachesFile));
    EXPECT_EQ(mail_text_problem("x?subject=?==?"), std::nullopt);  // a "?=" overlapping the "=?" does not count
    EXPECT_EQ(mail_text_problem("x?subject=re-attach&y=1"), std::nullopt);  // the word is re-attach
    EXPECT_EQ(mail_text_problem("x?body=a\\"), std::nullopt);
    EXPECT_EQ(mail_text_problem("x?body=\\q"), std::nullopt);
    // Invalid UTF-8 after decoding reads as U+FFFD and ends the decoding.
    EXPECT_EQ(check_mail_text("a@example.com?x=%FF%FE"), std::nullopt);
}

TEST(HiddenCharactersTest, EachListedRangeCountsAndItsNeighboursDoNot) {
    const std::vector<char32_t> hidden = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x1F, 0x7F, 0x85, 0x9F, 0xA0,
                                          0x1680, 0x2000, 0x200A, 0x200B, 0x200F, 0x2028, 0x2029, 0x202A,
                                          0x202E, 0x202F, 0x205F, 0x2060, 0x2064, 0x2066, 0x2069, 0x3000, 0xFEFF};
    const std::vector<char32_t> visible = {0x20, 0x21, 0x7E, 0xA1, 0xE9, 0x2010, 0x2030, 0x2065, 0x206A, 0xFEFE, 0x1F600};
    const auto text = [](char32_t c) {
        std::string out = "a";
        base::append_utf8(out, c);
        return out + "b";
    };
    for (char32_t c : hidden) EXPECT_TRUE(has_hidden_characters(text(c))) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : visible) EXPECT_FALSE(has_hidden_characters(text(c))) << std::hex << static_cast<unsigned>(c);
}

TEST(SchemeTailTest, OnlyLettersDigitsPlusMinusAndDot) {
    EXPECT_TRUE(is_scheme_tail(""));
    EXPECT_TRUE(is_scheme_tail("ttps+x-y.9"));
    EXPECT_FALSE(is_scheme_tail("a_b"));
    EXPECT_FALSE(is_scheme_tail("a:b"));
    EXPECT_FALSE(is_scheme_tail("\xC3\xA9"));
}

TEST(HelpLinkTest, TheFourIdsGiveTheirEntriesWithTheEditionsAddresses) {
    const EditionAddresses edition{"https://chat.test/support", "https://edition.test/", "https://source.test/tree",
                                   "https://reseller.test/", "https://updates.test/releases"};
    struct Row {
        std::string_view id, icon, address;
    };
    const Row table[] = {{"help.discord", "messages-square", "https://chat.test/support"},
                         {"help.app_page", "globe", "https://edition.test/"},
                         {"help.github", "code-xml", "https://source.test/tree"},
                         {"help.website", "external-link", "https://reseller.test/"}};
    for (const Row& row : table) {
        EXPECT_TRUE(is_help_link_command(row.id)) << row.id;
        auto link = help_link(row.id, edition);
        ASSERT_TRUE(link.has_value()) << row.id;
        EXPECT_EQ(link->command, row.id);
        EXPECT_EQ(link->icon, row.icon);
        EXPECT_EQ(link->address, row.address);
        EXPECT_FALSE(link->title.empty());
        EXPECT_TRUE(check_web_address(link->address).has_value()) << link->address;
        // An edition without that address offers no link.
        EXPECT_FALSE(help_link(row.id, EditionAddresses{}).has_value()) << row.id;
        // The built program's link is the one of its own addresses.
        EXPECT_EQ(help_link(row.id).has_value(), help_link(row.id, edition_addresses()).has_value()) << row.id;
    }
    EXPECT_EQ(help_link("help.website", edition)->title, "Varnell website");
    for (std::string_view id : {"Help.Website", "help.check_updates", ""}) {
        EXPECT_FALSE(is_help_link_command(id)) << id;
        EXPECT_FALSE(help_link(id, edition).has_value()) << id;
    }
}

}  // namespace
}  // namespace zantorel::engine

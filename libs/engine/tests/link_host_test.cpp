#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zantorel/engine/links.hpp"

namespace zantorel::engine {
namespace {

using A = AugmentedScript;
using Kind = AugmentedScript::Kind;

const A kLatn = A::of(A::kLatin);
const A kHani = A::of(A::kHan);
const A kJpan = A::combined(Kind::Jpan);
const A kKore = A::combined(Kind::Kore);
const A kHanb = A::combined(Kind::Hanb);

TEST(LinkHostTest, HostsComeInTheirAsciiFormWithTheirVerdict) {
    struct Case {
        std::string address;
        LinkHost expected;
    };
    const std::vector<Case> cases = {
        {"https://example.com/x", {"example.com", false, false}},
        {"https://EXAMPLE.Com", {"example.com", false, false}},
        {"https://user:pw@Example.com:8080/p?q#f", {"example.com", false, false}},
        {"http://192.168.0.1/", {"192.168.0.1", false, false}},
        {"http://0x7f.1/", {"127.0.0.1", false, false}},
        {"https://[2001:DB8:0:0::1]:443/", {"[2001:db8::1]", false, false}},
        // One script per label, digits and hyphens allowed.
        {"https://пример.рф/", {"xn--e1afmkfd.xn--p1ai", true, false}},
        {"https://xn--e1afmkfd.xn--p1ai/", {"xn--e1afmkfd.xn--p1ai", true, false}},
        {"https://123-45.пример.рф", {"123-45.xn--e1afmkfd.xn--p1ai", true, false}},
        {"https://\u03B5\u03BB\u03BB\u03AC\u03B4\u03B1.gr", {"xn--hxakic4aa.gr", true, false}},
        // Latin with Han and kana, or with Han and Hangul, is allowed at this level.
        {"https://abc\u6F22\u5B57\u3072\u3089\u304C\u306A.jp", {"xn--abc-r73b4fvb9jm026a6htb.jp", true, false}},
        {"https://abc\uD55C\uAD6D\u6F22\u5B57.kr", {"xn--abc-269er78f016fuouc.kr", true, false}},
        // Look-alikes: Latin with one Cyrillic a, Latin with Greek, Latin with Greek and Han.
        {"https://\u0430pple.com/", {"xn--pple-43d.com", true, true}},
        {"https://xn--pple-43d.com/", {"xn--pple-43d.com", true, true}},
        {"https://p\u03B1ypal.com", {"xn--pypal-d9d.com", true, true}},
        {"https://abc\u03B1\u6F22.com", {"xn--abc-qxc9368k.com", true, true}},
        // A mixed label anywhere marks the host.
        {"https://www.\u0430pple.com", {"www.xn--pple-43d.com", true, true}},
    };
    for (const auto& c : cases) {
        auto host = describe_link_host(c.address);
        ASSERT_TRUE(host.has_value()) << c.address;
        EXPECT_EQ(host->host, c.expected.host) << c.address;
        EXPECT_EQ(host->international, c.expected.international) << c.address;
        EXPECT_EQ(host->mixed_scripts, c.expected.mixed_scripts) << c.address;
    }
}

TEST(LinkHostTest, AddressesWithoutAUsableHostGiveNone) {
    for (const char* address : {"https://[::1/", "https://user@:80/", "https://", "https:example.com",
                                "mailto:a@example.com", "ftp://example.com/", "https://exa mple.com/",
                                "https://xn--a.com/", "https://example.com:70000/", " https://example.com"})
        EXPECT_FALSE(describe_link_host(address).has_value()) << address;
}

TEST(LinkHostTest, AnUndecodableInternationalLabelCountsAsMixed) {
    // The parser refuses such hosts before they reach the verdict; the verdict itself
    // still treats a failed conversion as mixing scripts.
    EXPECT_TRUE(host_mixes_scripts("xn--a.com"));
    EXPECT_TRUE(host_mixes_scripts("example.xn--zz"));
    EXPECT_FALSE(host_mixes_scripts("xn--e1afmkfd.xn--p1ai"));
}

TEST(WebAuthorityTest, AuthorityAndRawHostAreTakenAsWritten) {
    EXPECT_EQ(web_authority("HTTPS://user@Host:1/p"), "user@Host:1");
    EXPECT_EQ(web_authority("http://a?b"), "a");
    EXPECT_EQ(web_authority("http://a#b"), "a");
    EXPECT_EQ(web_authority("http://a\\b"), "a");
    EXPECT_EQ(web_authority("http://"), "");
    EXPECT_EQ(web_authority("http:/a"), std::nullopt);
    EXPECT_EQ(web_authority("httpx://a"), std::nullopt);
    EXPECT_EQ(raw_link_host("https://u:p@x@host:80/"), "host");
    EXPECT_EQ(raw_link_host("https://[::1]:80/"), "[::1]");
    EXPECT_EQ(raw_link_host("https://[::1:80/"), std::nullopt);
    EXPECT_EQ(raw_link_host("https://user@:80"), std::nullopt);
    EXPECT_TRUE(authority_has_no_space(std::string_view("a")));
    EXPECT_FALSE(authority_has_no_space(std::string_view("a b")));
    EXPECT_FALSE(authority_has_no_space(std::nullopt));
}

TEST(AugmentedScriptsTest, HanScriptsCarryTheirCombinedSets) {
    EXPECT_EQ(augmented_scripts(U'a'), ScriptSet{kLatn});
    EXPECT_EQ(augmented_scripts(U'\u6F22'), (ScriptSet{kHani, kJpan, kKore, kHanb}));
    EXPECT_EQ(augmented_scripts(U'\u3072'), (ScriptSet{A::of(A::kHiragana), kJpan}));
    EXPECT_EQ(augmented_scripts(U'\u30AB'), (ScriptSet{A::of(A::kKatakana), kJpan}));
    EXPECT_EQ(augmented_scripts(U'\uD55C'), (ScriptSet{A::of(A::kHangul), kKore}));
    EXPECT_EQ(augmented_scripts(U'\u3105'), (ScriptSet{A::of(A::kBopomofo), kHanb}));
    // Common and Inherited characters belong to every script.
    for (char32_t c : {U'1', U'-', U'.', U'\u0301', U'\u3000'}) EXPECT_EQ(augmented_scripts(c), std::nullopt);
    // The prolonged sound mark is both Hiragana and Katakana.
    const auto mark = augmented_scripts(U'\u30FC');
    ASSERT_TRUE(mark.has_value());
    EXPECT_NE(std::find(mark->begin(), mark->end(), A::of(A::kHiragana)), mark->end());
    EXPECT_NE(std::find(mark->begin(), mark->end(), A::of(A::kKatakana)), mark->end());
}

TEST(AugmentedScriptsTest, ResolvedSetsIntersectInTheOrderOfTheFirst) {
    EXPECT_EQ(resolved_scripts("abc"), ScriptSet{kLatn});
    EXPECT_EQ(resolved_scripts("12-3"), std::nullopt);
    EXPECT_EQ(resolved_scripts(""), std::nullopt);
    EXPECT_EQ(resolved_scripts("ab\u0434"), ScriptSet{});
    EXPECT_EQ(resolved_scripts("\u6F22\u3072"), ScriptSet{kJpan});
    EXPECT_EQ(resolved_scripts("\u6F22\uD55C"), ScriptSet{kKore});
    EXPECT_EQ(resolved_scripts_without("ab\u6F22\u3072", kLatn), ScriptSet{kJpan});
    EXPECT_EQ(resolved_scripts_without("ab1", kLatn), std::nullopt);

    const std::u32string text = U"1-a\u0301\u6F22";
    std::size_t pos = 0;
    EXPECT_EQ(next_augmented_scripts(text, pos), ScriptSet{kLatn});
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(next_augmented_scripts(text, pos), (ScriptSet{kHani, kJpan, kKore, kHanb}));
    EXPECT_EQ(next_augmented_scripts(text, pos), std::nullopt);
    EXPECT_EQ(pos, text.size());
}

TEST(AugmentedScriptsTest, LabelsAreJudgedAtTheHighlyRestrictiveLevel) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"apple", true},
        {"\u043F\u0440\u0438\u043C\u0435\u0440", true},
        {"123-45", true},
        {"", true},
        {"caf\u00E9", true},
        {"\u0430pple", false},
        {"p\u03B1ypal", false},
        {"abc\u6F22\u5B57\u3072\u3089\u304C\u306A", true},
        {"abc\u30AB\u30BF\u30AB\u30CA", true},
        {"abc\uD55C\uAD6D\u6F22\u5B57", true},
        {"abc\u3105\u6F22", true},
        {"abc\u03B1\u6F22", false},
        {"\u3072\uD55C", false},
    };
    for (const auto& [label, passes] : cases) EXPECT_EQ(label_is_highly_restrictive(label), passes) << label;
}

}  // namespace
}  // namespace zantorel::engine

// The URL parser against Node's built-in URL, which follows the same standard.
// Node serves only as the reference of this test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "url.hpp"
#include "zantorel/engine/links.hpp"

namespace zantorel::engine {
namespace {

// What describe_link_host must say of an http or https row that parses.
enum class Verdict { NotChecked, Plain, International, Mixed };

struct Row {
    std::string address;
    Verdict verdict = Verdict::NotChecked;
};

const std::vector<Row>& rows() {
    using V = Verdict;
    static const std::vector<Row> table = {
        // Schemes, case and default ports.
        {"https://example.com", V::Plain},
        {"HTTPS://EXAMPLE.COM/A/B?Q=1#F", V::Plain},
        {"http://example.com:80/", V::Plain},
        {"https://example.com:443"},
        {"https://example.com:0443/x"},
        {"http://example.com:8080/a"},
        {"ws://a:80/"},
        {"wss://a:443/b"},
        {"ftp://a:21/x"},
        {"http://a:65535"},
        {"http://a:65536"},
        {"http://a:b"},
        {"http://a:/x"},
        {"http://:80"},
        // User information.
        {"https://user:pa ss@example.com/", V::Plain},
        {"https://us@er:p@ss@example.com/"},
        {"https://@example.com"},
        {"https://:@example.com/"},
        {"https://a:b:c@example.com/"},
        {"https://user@/"},
        {"https://u%zz\"<>{}|^`;=[]@example.com"},
        // Slashes, backslashes, dot segments.
        {"https://a/b/../c/./d"},
        {"https://a/b/%2e%2E/c"},
        {"https://a/b/.%2E"},
        {"https://a/b/.."},
        {"https://a/./"},
        {"https://a/.."},
        {"https:\\\\a\\b\\c"},
        {"https:///example.com/"},
        {"https:example.com"},
        {"https://a?b@c"},
        {"https://a#b@c"},
        // Percent-encoding of path, query and fragment.
        {"http://a/ b<c>\"d`{e}^|?f g'h<>\"`{}#i j`k<>\"{}'"},
        {"foo://a/ b`{}?f g'h#i j`"},
        {"https://a/\u00FC/\u20AC?\u00FC=\u20AC#\u00FC"},
        {"https://a/%zz/%41?%zz#%zz"},
        {"https://a/?x='1'&y=%27"},
        {"https://a/\x01\x7F"},
        // Domains and IDNA.
        {"https://ex%41mple.com/", V::Plain},
        {"https://EXAMPLE.com./", V::Plain},
        {"https://a..b/", V::Plain},
        {"https://a-.com", V::Plain},
        {"https://-a.com", V::Plain},
        {"https://ab--c.com", V::Plain},
        {"https://under_score.example", V::Plain},
        {"https://\uFF25\uFF38\uFF21\uFF2D\uFF30\uFF2C\uFF25.com", V::Plain},
        {"https://example\u3002com", V::Plain},
        {"https://xn--80ak6aa92e.com/", V::International},
        {"https://\u043F\u0440\u0438\u043C\u0435\u0440.\u0440\u0444/", V::International},
        {"https://m\u00FCller.de", V::International},
        {"https://fa\u00DF.de", V::International},
        {"https://\u0430pple.com/", V::Mixed},
        {"https://www.\u0440\u0430ypal.com/", V::Mixed},
        {"https://p\u03B1ypal.com", V::Mixed},
        {"https://g\u03BF\u03BFgle.com", V::Mixed},
        {"https://\u03B5\u03BB\u03BB\u03AC\u03B4\u03B1.gr", V::International},
        {"https://abc\u6F22\u5B57\u3072\u3089\u304C\u306A.jp", V::International},
        {"https://xn--a.com"},
        {"https://xn--zz.com"},
        {"https://xn--ABC.com"},
        {"https://ex ample.com"},
        {"https://ex^a.com"},
        {"https://exa%2Fmple.com"},
        {"https://exa%25mple.com"},
        {"https://%C2%AD/"},
        {"https://a\u200Db.com"},
        // (A left-to-right label holding a Hebrew letter, "a\u05D0", breaks the bidi rule and is
        // refused here; Node's own IDNA code lets it pass, so it is not in this table.)
        {"https://\u05D0a.com"},
        {"https://\u05D01.com", V::International},
        {"https://\u05D0\u05D1.com", V::International},
        {"https://a\uFFFDb.com"},
        // IPv4.
        {"http://0x7f.1/", V::Plain},
        {"http://127.1"},
        {"http://0177.0.0.1"},
        {"http://192.168.0.257"},
        {"http://1.2.3.4.5"},
        {"http://4294967295"},
        {"http://4294967296"},
        {"http://999999999999999999999"},
        {"http://1.2.3.4."},
        {"http://1.2.3.4.."},
        {"http://foo.09"},
        {"http://0x"},
        {"http://foo.0x"},
        {"http://foo.1a"},
        {"http://1.0x100.0.0"},
        // IPv6.
        {"http://[::1]/", V::Plain},
        {"http://[0:0:0:0:0:0:0:1]"},
        {"http://[1:0:0:2::3:0]/"},
        {"http://[1:0:0:0:2:0:0:0]/"},
        {"http://[::ffff:1.2.3.4]:8080/"},
        {"http://[2001:DB8::1]"},
        {"http://[1:2:3:4:5:6:7:8]"},
        {"http://[1:2:3:4:5:6:7:8:9]"},
        {"http://[1::2::3]"},
        {"http://[::1"},
        {"http://[::1]x"},
        {"http://[::127.0.0.01]"},
        {"http://[::1.2.3]"},
        {"http://[1:2:3:4:5:6:1.2.3.4]"},
        {"http://[1:2:3:4:5:6:7:1.2.3.4]"},
        {"http://[0:0::0:0:8]"},
        {"http://[:1]"},
        {"http://[1:]"},
        {"http://[12345::]"},
        {"http://[g::]"},
        // Mail and other schemes.
        {"mailto:someone@example.com"},
        {"mailto:a@b.c?subject=Hello World&body=x#frag"},
        {"mailto:MiXeD@Case.COM"},
        {"mailto:a b@c"},
        {"mailto://evil.example/x"},
        {"mailto:%61ttach"},
        {"mailto:\u00FC@ex.com?\u00FC#\u00FC"},
        {"mailto:a@b?x='1'"},
        {"javascript:alert(1)"},
        {"foo://host:12/p?q#f"},
        {"foo://h%41st/"},
        {"foo://ho^st/"},
        {"foo://"},
        {"foo:///x"},
        {"foo://:1/"},
        {"foo:/a/../b"},
        {"foo:/.//x"},
        {"foo:/"},
        {"foo://[::1]:5/"},
        {"data:text/plain,hi there"},
        {"a+b-c.d:x"},
        // Refused outright, and input clean-up.
        {"1http://a"},
        {"://a"},
        {"http"},
        {"https://"},
        {"  https://a.com/\t\n x  "},
        {"\x01https://a.com/\x02"},
        {"ht\ttp://a.com"},
    };
    return table;
}

std::string search_of(const std::optional<std::string>& part, char lead) {
    return part && !part->empty() ? lead + *part : std::string();
}

TEST(UrlNodeTest, ParsesLikeNodesUrl) {
    ASSERT_TRUE(testing::have_tool("node")) << "node is needed for this test (scripts/install-deps)";
    testing::TempDir dir;
    nlohmann::json addresses = nlohmann::json::array();
    for (const auto& row : rows()) addresses.push_back(row.address);
    std::ofstream(dir.file("in.json")) << addresses.dump();
    const auto ran = testing::run_command("node " + std::string(ZT_TEST_DIR) + "/data/url_oracle.js " +
                                          dir.file("in.json").string() + " " + dir.file("out.json").string());
    ASSERT_EQ(ran.status, 0) << ran.output;
    std::ifstream in(dir.file("out.json"));
    const nlohmann::json node = nlohmann::json::parse(in);
    ASSERT_EQ(node.size(), rows().size());

    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        const nlohmann::json& expected = node[i];
        // Node's answers are compared as the strings they are: a string compared with a JSON value
        // needs the string turned into a JSON value first, which GCC does and clang refuses.
        const auto field = [&](const char* name) { return expected.at(name).get<std::string>(); };
        SCOPED_TRACE(row.address);
        const auto url = parse_url(row.address);
        ASSERT_EQ(url.has_value(), !expected.is_null()) << (url ? url->href() : std::string("refused"));
        if (!url) continue;
        EXPECT_EQ(url->href(), field("href"));
        EXPECT_EQ(url->scheme + ":", field("protocol"));
        EXPECT_EQ(url->username, field("username"));
        EXPECT_EQ(url->password, field("password"));
        EXPECT_EQ(url->host ? url->host->text : std::string(), field("hostname"));
        EXPECT_EQ(url->port ? std::to_string(*url->port) : std::string(), field("port"));
        EXPECT_EQ(url->pathname(), field("pathname"));
        EXPECT_EQ(search_of(url->query, '?'), field("search"));
        EXPECT_EQ(search_of(url->fragment, '#'), field("hash"));
        if (url->host && url->host->kind == UrlHostKind::Domain) {
            const UnicodeDomain unicode = domain_to_unicode(url->host->text);
            EXPECT_EQ(unicode.errors ? std::string() : unicode.text, field("unicode"));
        }
        if (row.verdict == Verdict::NotChecked) continue;
        const auto host = describe_link_host(row.address);
        ASSERT_TRUE(host.has_value());
        EXPECT_EQ(host->host, field("hostname"));
        EXPECT_EQ(host->international, row.verdict == Verdict::International || row.verdict == Verdict::Mixed);
        EXPECT_EQ(host->mixed_scripts, row.verdict == Verdict::Mixed);
    }
}

TEST(UrlNodeTest, TheFileSchemeIsOutsideTheSubset) {
    EXPECT_FALSE(parse_url("file:///etc/passwd").has_value());
    EXPECT_FALSE(parse_url("FILE://host/x").has_value());
}

}  // namespace
}  // namespace zantorel::engine

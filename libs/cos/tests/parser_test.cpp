// Lexer, direct objects and indirect objects, with the lenient forms and every
// syntax error message at its offset.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

using namespace zantorel;
using namespace zantorel::cos;

namespace {

CosResult<Object> parse(std::string_view text, std::uint32_t depth = 0) {
    Lexer lx(text);
    return parse_object(lx, depth);
}

// Compact text of a parsed object (or "ERR <offset> <message>").
std::string describe(std::string_view text, std::size_t* end_pos = nullptr) {
    Lexer lx(text);
    auto r = parse_object(lx, 0);
    if (end_pos) *end_pos = lx.pos();
    if (!r) return "ERR " + std::to_string(r.error().offset) + " " + r.error().detail;
    std::string s = serialize_object_text(*r);
    if (r->kind() == ObjectKind::Real) s = "real:" + s;
    return s;
}

std::string bytes_of(const Object& o) { return o.as_string() ? o.as_string()->bytes : "<not a string>"; }

}  // namespace

TEST(Lexer, CharacterClasses) {
    for (int b = 0; b < 256; ++b) {
        const bool ws = b == 0 || b == 9 || b == 10 || b == 12 || b == 13 || b == 32;
        const bool delim = std::string_view("%()/<>[]{}").find(char(b)) != std::string_view::npos && b != 0;
        EXPECT_EQ(is_pdf_whitespace(b), ws) << b;
        EXPECT_EQ(is_regular_char(b), !ws && !delim) << b;
    }
}

TEST(Lexer, KeywordsTokensAndComments) {
    Lexer lx(std::string_view("  objx"));
    EXPECT_FALSE(lx.eat_keyword("obj"));
    EXPECT_EQ(lx.pos(), 2u);

    Lexer lx2(std::string_view("% note\r\n obj<<"));
    EXPECT_TRUE(lx2.eat_keyword("obj"));
    EXPECT_EQ(lx2.pos(), 12u);

    Lexer lx3(std::string_view("endobj"));
    EXPECT_TRUE(lx3.eat_keyword("endobj"));
    EXPECT_TRUE(lx3.at_end());

    Lexer lx4(std::string_view("abc/def"), 1);
    EXPECT_EQ(lx4.read_token(), "bc");
    EXPECT_EQ(lx4.read_token(), "");
    EXPECT_EQ(lx4.pos(), 3u);

    Lexer far(std::string_view("abc"), 99);
    EXPECT_EQ(far.pos(), 3u);
    auto r = far.read_object();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "syntax error at byte 3: unexpected end of data");
}

TEST(Parser, Numbers) {
    struct Case {
        std::string_view text;
        std::string expected;
    } cases[] = {
        {"12 0 R", "12 0 R"},
        {"12 70000 R", "12 65535 R"},
        {"12 99999999999 R", "12 0 R"},
        {"4294967295 1 R", "4294967295 1 R"},
        {"4294967296 0 R", "4294967296"},
        {"-1 0 R", "-1"},
        {"12 0 RG", "12"},
        {"12 %c\n 0 %c\n R", "12 0 R"},
        {"12 0.5 R", "12"},
        {"12 +0 R", "12"},
        {"1.2.3", "real:1.2"},
        {"--5.0", "real:-5"},
        {".", "real:0"},
        {"-.5", "real:-0.5"},
        {"+.5", "real:0.5"},
        {"1.5e3", "real:1500"},
        {"1.x", "real:1"},
        {"-+1.5", "real:0"},
        {"1.0e", "real:1"},
        {"1.5e400", "real:0"},  // infinity is written as 0
        {"1e5", "real:100000"},
        {"9223372036854775808", "real:9223372036854775808.0"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"+5", "5"},
        {"++5", "5"},
        {"007", "7"},
        {"-0", "0"},
        {"--5", "ERR 0 bad number --5"},
        {"+", "ERR 0 bad number +"},
        {"-", "ERR 0 bad number -"},
        {"5-", "ERR 0 bad number 5-"},
        {"  5x", "ERR 2 bad number 5x"},
        {"5\xff", "ERR 2 bad number"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;

    std::size_t end = 0;
    EXPECT_EQ(describe("12 0 RG", &end), "12");
    EXPECT_EQ(end, 2u);
    EXPECT_EQ(describe("-9223372036854775809").substr(0, 5), "real:");
    auto tiny = parse("0.000000000000000000000000000000001e-400");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->as_f64(), 0.0);
    auto inf = parse("1e999");
    ASSERT_TRUE(inf);
    EXPECT_TRUE(std::isinf(*inf->as_f64()));
    auto nan = parse("-nan.");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan->as_f64()));
}

TEST(Parser, Strings) {
    struct Case {
        std::string_view text;
        std::string bytes;
        bool hex;
    } cases[] = {
        {"(a(b)c)", "a(b)c", false},
        {"(a\\053b)", "a+b", false},
        {"(line1\r\nline2)", "line1\nline2", false},
        {"(a\rb\nc)", "a\nb\nc", false},
        {"(abc\\\ndef)", "abcdef", false},
        {"(abc\\\r\ndef)", "abcdef", false},
        {"(abc\\\rdef)", "abcdef", false},
        {"(\\q)", "q", false},
        {"(\\n\\r\\t\\b\\f\\(\\)\\\\)", "\n\r\t\b\f()\\", false},
        {"(\\400\\0\\1234)", std::string("\x00\x00S4", 4), false},
        {"(\\7x)", "\x07x", false},
        {"()", "", false},
        {"<48 65 6C 6C 6F>", "Hello", true},
        {"<ABC>", "\xab\xc0", true},
        {"<>", "", true},
        {"< 4\n8\t>", "H", true},
    };
    for (const auto& c : cases) {
        auto r = parse(c.text);
        ASSERT_TRUE(r) << c.text << ": " << r.error().message();
        EXPECT_EQ(bytes_of(*r), c.bytes) << c.text;
        EXPECT_EQ(r->as_string()->hex, c.hex) << c.text;
    }
}

TEST(Parser, Names) {
    struct Case {
        std::string_view text;
        std::string bytes;
        std::size_t end;
    } cases[] = {
        {"/A#20B", "A B", 6},
        {"/A#2", "A#2", 4},
        {"/A#2g", "A#2g", 5},
        {"/#41#62", "Ab", 7},
        {"/ ", "", 1},
        {"/", "", 1},
        {"/Type/Page", "Type", 5},
        {"/a\xff" "b", "a\xff" "b", 4},
        {"/A#00B", std::string("A\0B", 3), 6},
    };
    for (const auto& c : cases) {
        std::size_t end = 0;
        Lexer lx(c.text);
        auto r = parse_object(lx, 0);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->as_name(), c.bytes) << c.text;
        EXPECT_EQ(lx.pos(), c.end) << c.text;
        (void)end;
    }
}

TEST(Parser, ContainersAndKeywords) {
    struct Case {
        std::string_view text;
        std::string expected;
    } cases[] = {
        {"<< /A 1 /B >>", "<</A 1/B null>>"},
        {"<< 1 2 /A 3 >>", "<</A 3>>"},
        {"<< /A 1 /A 2 >>", "<</A 2>>"},
        {"<< /A 1 /B 2 /A 3 >>", "<</A 3/B 2>>"},
        {"<< ) ] /A 1 >>", "<</A 1>>"},
        {"<< /A (x) > /B 2 >>", "<</A (x)/B 2>>"},
        {"<</A<</B[1 2.5 true false null]>>>>", "<</A <</B [1 2.5 true false null]>>>>"},
        {"[1 2 R 3 0 R]", "[1 2 R 3 0 R]"},
        {"[/a/b(c)<64>]", "[/a /b (c) <64>]"},
        {"[%comment\n1]", "[1]"},
        {"[]", "[]"},
        {"true", "true"},
        {"nullx", "ERR 0 unexpected keyword nullx"},
        {"  foo", "ERR 2 unexpected keyword foo"},
        {"\xff\xfe", "ERR 0 unexpected keyword \xef\xbf\xbd\xef\xbf\xbd"},
        {" )", "ERR 1 unexpected byte 0x29"},
        {"}", "ERR 0 unexpected byte 0x7d"},
        {"   % only a comment", "ERR 19 unexpected end of data"},
        {"", "ERR 0 unexpected end of data"},
        {"[1 2 (abc]", "ERR 10 unterminated string"},
        {"(abc\\", "ERR 5 unterminated string"},
        {"[1 2", "ERR 4 unterminated array"},
        {"<< /A 1", "ERR 7 unterminated dictionary"},
        {"<< /A", "ERR 5 unexpected end of data"},
        {"<4G>", "ERR 3 invalid hex digit"},
        {"<41", "ERR 3 unterminated hex string"},
        {"[1 foo]", "ERR 3 unexpected keyword foo"},
        {"<< /A foo >>", "ERR 6 unexpected keyword foo"},
        {"[1 )]", "ERR 3 unexpected byte 0x29"},
        // An R whose number and generation are no integers loses only its own value.
        {"<< /Foo 1.5 /x R /B 2 >>", "<</Foo 1.5/x null/B 2>>"},
        {"<< /A (x) 0 R /B 2 >>", "<</A (x)/B 2>>"},
        {"[1.5 0 R 2]", "[1.5 0 null 2]"},
        {"R", "ERR 0 unexpected keyword R"},
        {"[1 Rx]", "ERR 3 unexpected keyword Rx"},
        // A dictionary failing inside another leaves nothing behind for the next parse.
        {"<</A<</B 1 /C foo>> /D 2>>", "ERR 14 unexpected keyword foo"},
        {"<</X<</B 1/C<</D 3/D 4>>/B 2>>/Y 6/X 7>>", "<</X 7/Y 6>>"},
        {"<</X<</B 1/C<</D 3/D 4>>/B 2>>/Y 6>>", "<</X <</B 2/C <</D 4>>>>/Y 6>>"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(c.text), c.expected) << c.text;
}

TEST(Parser, NestingLimit) {
    // At depth 128 elements are refused one level deeper and skipped byte by byte.
    auto at128 = parse("[1 2]", 128);
    ASSERT_TRUE(at128);
    EXPECT_EQ(at128->as_array()->size(), 0u);
    Lexer lx(std::string_view(" [1 2]"));
    auto at129 = parse_object(lx, 129);
    ASSERT_FALSE(at129);
    EXPECT_EQ(at129.error().message(), "syntax error at byte 0: nesting too deep");
    EXPECT_EQ(lx.pos(), 0u);

    // 128 nested arrays keep their innermost element; a 129th array is kept but its
    // elements are refused; a 130th level is dropped byte by byte.
    auto nested = [](int levels) { return std::string(levels, '[') + "7" + std::string(levels, ']'); };
    auto ok = parse(nested(128));
    ASSERT_TRUE(ok);
    EXPECT_EQ(serialize_object_text(*ok), nested(128));
    const std::string empty129 = std::string(129, '[') + std::string(129, ']');
    for (int levels : {129, 130}) {
        auto cut = parse(nested(levels));
        ASSERT_TRUE(cut);
        EXPECT_EQ(serialize_object_text(*cut), empty129) << levels;
    }

    // A dictionary value beyond the limit ends the dictionary with the refusal.
    std::string dicts;
    for (int i = 0; i < 130; ++i) dicts += "<</A ";
    auto deep = parse(dicts);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().detail, "nesting too deep");

    // Hostile depth does not overflow the stack.
    EXPECT_TRUE(parse(std::string(100000, '[')).has_value() == false);
}

TEST(Parser, ManyKeysStayLinear) {
    std::string text = "<<";
    for (int i = 0; i < 200000; ++i) text += "/k" + std::to_string(i % 150000) + " " + std::to_string(i);
    text += ">>";
    auto r = parse(text);
    ASSERT_TRUE(r);
    const Dictionary& d = *r->as_dictionary();
    EXPECT_EQ(d.size(), 150000u);
    EXPECT_EQ(d.begin()->first, "k0");
    EXPECT_EQ(d.get_integer("k0"), 150000);
    EXPECT_EQ(d.get_integer("k149999"), 149999);
}

namespace {

struct IndirectCase {
    std::string text;
    std::string expected;  // id, then the compact object, or "ERR offset message"
};

std::string describe_indirect(const std::string& text, bool shared, const LengthResolver& resolver = {},
                              std::size_t start = 0) {
    base::SharedBytes buf = base::SharedBytes::copy_of(std::string_view(text));
    auto r = parse_indirect_object(buf.view(), start, shared ? &buf : nullptr, resolver);
    if (!r) return "ERR " + std::to_string(r.error().offset) + " " + r.error().detail;
    if (auto* s = r->object.as_stream()) {
        EXPECT_EQ(s->data.same_buffer(buf), shared);
        if (!shared) {
            EXPECT_EQ(s->start, 0u);
        }
    }
    return r->id.to_string() + ": " + serialize_object_text(r->object);
}

}  // namespace

TEST(Parser, IndirectObjects) {
    const IndirectCase cases[] = {
        {"7 0 obj << /Length 5 >> stream\r\nhello\r\nendstream endobj",
         "7 0 R: <</Length 5>>\nstream\nhello\nendstream"},
        {"7 0 obj << /Length 9 >> stream\r\nhello\r\nendstream endobj",
         "7 0 R: <</Length 5>>\nstream\nhello\nendstream"},
        {"7 0 obj << /Length -1 /X 1 >> stream\nhello\nendstream",
         "7 0 R: <</Length 5/X 1>>\nstream\nhello\nendstream"},
        {"7 0 obj << /Length 8 0 R >> stream\nhello\rendstream",
         "7 0 R: <</Length 5>>\nstream\nhello\nendstream"},
        {"7 0 obj <</Type/X>> stream\rab\n\nendstream", "7 0 R: <</Type /X/Length 3>>\nstream\nab\n\nendstream"},
        {"7 0 obj <</Length 2>> stream\nab%c\nendstream", "7 0 R: <</Length 2>>\nstream\nab\nendstream"},
        {"7 0 obj <</Length 2>>stream\nabendstream", "7 0 R: <</Length 2>>\nstream\nab\nendstream"},
        {"7 0 obj <</Length 4>> stream\nab%c\nendstream", "7 0 R: <</Length 4>>\nstream\nab%c\nendstream"},
        {"7 0 obj <</Length 0>> stream\nendstream", "7 0 R: <</Length 0>>\nstream\n\nendstream"},
        {"7 0 obj << /Length 3 >> stream\nabc endstreamx endstream",
         "7 0 R: <</Length 4>>\nstream\nabc \nendstream"},
        {"  % c\n 12 3 obj [1 2] endobj", "12 3 R: [1 2]"},
        {"+12 +3 obj 5", "12 3 R: 5"},
        {"99999999999 99999 obj null", "4294967295 65535 R: null"},
        {"7 0 obj foo endobj", "7 0 R: null"},
        {"7 0 obj << /A >> endobj", "7 0 R: <</A null>>"},
        {"7 0 obj << /A (x) >> streamx", "7 0 R: <</A (x)>>"},
        {"7 0 obj [1] stream\nab endstream", "7 0 R: [1]"},
        {"7 0 obj endobj", "ERR 8 unexpected keyword endobj"},
        {"7 0 obj", "ERR 7 unexpected end of data"},
        {"x 0 obj 1", "ERR 0 expected object header"},
        {"7 -0 obj 1", "ERR 0 expected object header"},
        {"++7 0 obj 1", "ERR 0 expected object header"},
        {"7 0 ob 1", "ERR 4 expected 'obj'"},
        {"7 0  objx 1", "ERR 5 expected 'obj'"},
        {"7 0 obj << >> stream\nno end here", "ERR 21 stream without endstream"},
        {"7 0 obj [1 (x] endobj", "ERR 21 unterminated string"},
    };
    for (const auto& c : cases)
        for (bool shared : {true, false}) EXPECT_EQ(describe_indirect(c.text, shared), c.expected) << c.text;

    // A resolver that answers the length; one that answers a wrong length.
    const std::string text = "7 0 obj << /Length 8 0 R >> stream\nab\nendstream\nendstream";
    LengthResolver right = [](ObjectId id) -> std::optional<std::int64_t> {
        return id == ObjectId{8, 0} ? std::optional<std::int64_t>(12) : std::nullopt;
    };
    LengthResolver wrong = [](ObjectId) -> std::optional<std::int64_t> { return 1; };
    EXPECT_EQ(describe_indirect(text, true, right), "7 0 R: <</Length 12>>\nstream\nab\nendstream\nendstream");
    EXPECT_EQ(describe_indirect(text, true, wrong), "7 0 R: <</Length 2>>\nstream\nab\nendstream");

    // The header is searched from the given start; errors report that start.
    EXPECT_EQ(describe_indirect("junk 5 0 obj true", true, {}, 4), "5 0 R: true");
    EXPECT_EQ(describe_indirect("junk", true, {}, 2), "ERR 2 expected object header");
    EXPECT_EQ(describe_indirect("junk", true, {}, 99), "ERR 99 expected object header");
}

TEST(Parser, StreamWindowsIntoTheSharedBuffer) {
    const std::string text = "1 0 obj <</Length 3>> stream\nabc\nendstream endobj";
    base::SharedBytes buf = base::SharedBytes::copy_of(std::string_view(text));
    auto r = parse_indirect_object(buf, 0);
    ASSERT_TRUE(r);
    const Stream* s = r->object.as_stream();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->data.same_buffer(buf));
    EXPECT_EQ(s->start, text.find("abc"));
    EXPECT_EQ(s->end, s->start + 3);

    // A shared buffer shorter than the parsed bytes cannot hold the window.
    base::SharedBytes short_buf = base::SharedBytes::copy_of(std::string_view(text).substr(0, 30));
    auto bad = parse_indirect_object(buf.view(), 0, &short_buf, {});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "syntax error at byte 29: stream data past the end of the file");
}

TEST(Parser, EndstreamFollows) {
    const std::string_view d = "abc\n % x\nendstream";
    EXPECT_TRUE(endstream_follows(base::as_bytes(d), 0, 3));
    EXPECT_TRUE(endstream_follows(base::as_bytes(d), 0, 4));
    EXPECT_FALSE(endstream_follows(base::as_bytes(d), 0, 2));
    EXPECT_FALSE(endstream_follows(base::as_bytes(d), 0, -1));
    EXPECT_FALSE(endstream_follows(base::as_bytes(d), 0, 1000));
    EXPECT_FALSE(endstream_follows(base::as_bytes(d), 5, std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(endstream_follows(base::as_bytes(std::string_view("abendstreamx")), 0, 2));
}

TEST(Parser, ScanObjectHeaders) {
    struct Case {
        std::string_view text;
        std::vector<std::pair<std::size_t, std::string>> found;  // offset, id
    } cases[] = {
        {"1 0 obj\n<<>>\nendobj\n12  3\tobj[]endobj", {{0, "1 0 R"}, {20, "12 3 R"}}},
        {"%PDF\n7 0 obj", {{5, "7 0 R"}}},
        {"x7 0 obj 7 0 objx 7 0obj 7 obj endobj", {}},
        {"99999999999 70000 obj", {{0, "4294967295 65535 R"}}},
        {"(a)5 0 obj", {{3, "5 0 R"}}},
        {"obj", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::size_t, std::string>> got;
        for (const auto& h : scan_object_headers(base::as_bytes(c.text))) got.emplace_back(h.offset, h.id.to_string());
        EXPECT_EQ(got, c.found) << c.text;
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/cos/writer.hpp"

using namespace zantorel;
using namespace zantorel::content;
using base::ByteVec;
using cos::Object;

namespace {

std::string text(const ByteVec& v) { return std::string(v.begin(), v.end()); }
ByteVec bytes(std::string_view s) { return ByteVec(s.begin(), s.end()); }

// "m:2 l:2 S:0" - operators with their operand counts.
std::string summary(const ParsedContent& pc) {
    std::string s;
    for (const Operation& op : pc.operations) {
        if (!s.empty()) s += ' ';
        s += op.op + ":" + std::to_string(op.operands.size());
    }
    return s;
}

// ---------------------------------------------------------------------------
// Tokenizing

TEST(ParseContent, OperationsAndSkippedInput) {
    struct Case {
        std::string input;
        std::string ops;
        std::size_t skipped;
    };
    const Case cases[] = {
        {"", "", 0},
        {" \n\t % only a comment\r\n", "", 0},
        {"10 20 m 30 40 l S", "m:2 l:2 S:0", 0},
        {"1 0 0 1 72 700", "", 6},  // operands without an operator
        {"q ) Q", "q:0 Q:0", 1},
        {"q } Q", "q:0 Q:0", 1},
        {"q ] > { Q", "q:0 Q:0", 3},
        {"q (never closed Q", "q:0", 15},  // the unterminated string swallows the rest
        {"/F1 12 Tf [(a) -20 (b)] TJ", "Tf:2 TJ:1", 0},
        {"/P << /MCID 3 >> BDC EMC", "BDC:2 EMC:0", 0},
        {"true false null 7 0 R x", "x:4", 0},
        {"0.5 g (a\\)b) ' 1 2 (c) \"", "g:1 ':1 \":3", 0},
        {"% head\nq%tail\nQ", "q:0 Q:0", 0},
        {"1 --5 m", "m:2", 1},  // the first '-' is passed over, -5 reads
        {"q <4 Q", "q:0 Q:1", 1},  // an unterminated hex string: '<' skipped, then 4 and Q
        {"BT /F\xe9 1 Tf ET", "BT:0 Tf:2 ET:0", 0},
    };
    for (const Case& c : cases) {
        const ParsedContent pc = parse_content(c.input);
        EXPECT_EQ(summary(pc), c.ops) << c.input;
        EXPECT_EQ(pc.skipped, c.skipped) << c.input;
        EXPECT_FALSE(pc.limit_message) << c.input;
    }
}

// A TJ array holding an operator reads with its strings and numbers only, the other
// items counted as skipped (so that editors still refuse the page); an array with an
// operator before anything but TJ is passed over byte by byte as before.
TEST(ParseContent, StrayItemsOfATextArrayArePassedOver) {
    const struct Case {
        std::string input;
        std::string ops;
        std::size_t skipped;
        std::size_t kept;  // items of TJ's array
    } cases[] = {
        {"BT [(Alpha) Tc (Beta)] TJ ET", "BT:0 TJ:1 ET:0", 1, 2},
        {"BT [(a) -250 w (b) /N << /A 1 >> true BT (c) ET] TJ ET", "BT:0 TJ:1 ET:0", 6, 4},
        {"BT [(a) % a comment ]\n Tc (b)] TJ ET", "BT:0 TJ:1 ET:0", 1, 2},
        {"[1 Tc 2] d S", "Tc:1 d:1 S:0", 2, 0},
        {"BT [(a) Tc (b) TJ ET", "BT:0 Tc:1 TJ:1 ET:0", 1, 0},
    };
    for (const Case& c : cases) {
        const ParsedContent pc = parse_content(c.input);
        EXPECT_EQ(summary(pc), c.ops) << c.input;
        EXPECT_EQ(pc.skipped, c.skipped) << c.input;
        for (const Operation& op : pc.operations) {
            if (op.op != "TJ" || !c.kept) continue;
            ASSERT_NE(op.operands.at(0).as_array(), nullptr) << c.input;
            EXPECT_EQ(op.operands[0].as_array()->size(), c.kept) << c.input;
        }
    }
}

TEST(ParseContent, OperandValuesAndRanges) {
    const std::string input = "10 20 m\n  30.5 /N [1 (s)] l S";
    const ParsedContent pc = parse_content(input);
    ASSERT_EQ(pc.operations.size(), 3u);
    const Operation& m = pc.operations[0];
    EXPECT_EQ(m.range, (ByteRange{0, 7}));
    EXPECT_EQ(m.operands[0], Object::from_i64(10));
    const Operation& l = pc.operations[1];
    EXPECT_EQ(input.substr(l.range.start, l.range.end - l.range.start), "30.5 /N [1 (s)] l");
    EXPECT_EQ(l.operands[0], Object::real(30.5));
    EXPECT_EQ(l.operands[1], Object::name("N"));
    ASSERT_NE(l.operands[2].as_array(), nullptr);
    EXPECT_EQ(l.operands[2].as_array()->size(), 2u);
    EXPECT_EQ(pc.operations[2].range, (ByteRange{input.size() - 1, input.size()}));
    // The keyword's own start when there are no operands, even after skipped bytes.
    const ParsedContent skipped = parse_content("q ) Q");
    EXPECT_EQ(skipped.operations[1].range, (ByteRange{4, 5}));
}

TEST(ParseContent, InlineImages) {
    struct Case {
        std::string input;
        std::string ops;        // operators with operand counts
        std::string data;       // data of the first inline image
        std::size_t skipped;
    };
    const Case cases[] = {
        {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI", "BI:0", "\x01\x02", 0},
        // EI inside the data without white space before it, or followed by a regular byte.
        {"BI /W 1 ID aEIb EIx c\nEI Q", "BI:0 Q:0", "aEIb EIx c", 0},
        {"BI /W 1 ID abc", "BI:0", "abc", 0},  // no EI: the data runs to the end
        {"q BI /W 1 ID EI Q", "q:0 BI:0 Q:0", "", 0},
        {"BI /W 1 ID \nEI\n", "BI:0", "", 0},
        {"BI /W 1 % note\n ID xy\r\nEI%c\nQ", "BI:0 Q:0", "xy\r", 0},  // one separator before EI only
        {"1 2 BI /W 1 ID x EI", "BI:0", "x", 0},              // pending operands dropped, not counted
    };
    for (const Case& c : cases) {
        const ParsedContent pc = parse_content(c.input);
        EXPECT_EQ(summary(pc), c.ops) << c.input;
        EXPECT_EQ(pc.skipped, c.skipped) << c.input;
        ASSERT_FALSE(pc.operations.empty()) << c.input;
        const Operation* bi = nullptr;
        for (const Operation& op : pc.operations)
            if (op.inline_image) bi = &op;
        ASSERT_NE(bi, nullptr) << c.input;
        EXPECT_TRUE(bi->is("BI"));
        EXPECT_EQ(text(bi->inline_image->data), c.data) << c.input;
    }

    const std::string input = "1 2 BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI Q";
    const ParsedContent pc = parse_content(input);
    const Operation& bi = pc.operations[0];
    EXPECT_EQ(bi.range, (ByteRange{0, input.size() - 2}));
    std::vector<std::string> keys;
    for (const auto& [k, v] : bi.inline_image->dict) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"W", "H", "BPC", "CS"}));
    EXPECT_EQ(*bi.inline_image->dict.get("CS"), Object::name("G"));
}

TEST(ParseContent, DamagedInlineImages) {
    // A key that is not a name: everything from BI through the next EI is passed over.
    {
        const ParsedContent pc = parse_content("q 9 BI 5 /W ID xx EI Q");
        EXPECT_EQ(summary(pc), "q:0 Q:0");
        EXPECT_EQ(pc.skipped, std::string("BI 5 /W ID xx EI").size());
    }
    // ... and through the end of the buffer when there is no EI.
    {
        const ParsedContent pc = parse_content("q BI /W (open ID xx");
        EXPECT_EQ(summary(pc), "q:0");
        EXPECT_EQ(pc.skipped, std::string("BI /W (open ID xx").size());
    }
    // The buffer ends inside the dictionary: the entries read so far are kept.
    {
        const std::string input = "q BI /W 4 /H 2  ";
        const ParsedContent pc = parse_content(input);
        EXPECT_EQ(summary(pc), "q:0 BI:0");
        EXPECT_EQ(pc.skipped, 0u);
        const Operation& bi = pc.operations[1];
        EXPECT_EQ(bi.inline_image->dict.size(), 2u);
        EXPECT_TRUE(bi.inline_image->data.empty());
        EXPECT_EQ(bi.range.end, input.size());
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST(WriteContent, WritesOperandsOperatorsAndInlineImages) {
    std::vector<Operation> ops;
    ops.emplace_back("cm", std::vector<Object>{Object::from_i64(1), Object::from_i64(0), Object::from_i64(0),
                                               Object::from_i64(1), Object::from_i64(72), Object::from_i64(700)});
    ops.emplace_back("Tf", std::vector<Object>{Object::name("F 1"), Object::real(12.5)});
    ops.emplace_back("Tj", std::vector<Object>{literal_string("a(b")});
    ops.emplace_back("Q");
    EXPECT_EQ(text(write_content(ops)), "1 0 0 1 72 700 cm\n/F#201 12.5 Tf\n(a\\(b) Tj\nQ\n");

    const ParsedContent pc = parse_content("BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI");
    EXPECT_EQ(text(write_content(pc.operations)), "BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02\nEI\n");
}

TEST(WriteContent, RoundTripKeepsEveryOperation) {
    const std::string input =
        "q 0.1 0 0 -0.1 0 792 cm /GS0 gs BT /F1 9.96 Tf 72 700 Td [(Hel) -20 (lo\\)) 5.5] TJ ET\n"
        "/Span << /ActualText <FEFF0041> /MCID 2 >> BDC 1 0 0 RG 10 10 100 50 re f EMC\n"
        "BI /W 3 /H 1 /BPC 8 /CS /RGB /F [/AHx] ID 0a0b0c> EI\n"
        "/P0 sh (x) ' 1 2 (y) \" true false null d1 Q";
    const ParsedContent first = parse_content(input);
    ASSERT_EQ(first.skipped, 0u);
    const ByteVec written = write_content(first.operations);
    const ParsedContent second = parse_content(written);
    EXPECT_EQ(second.skipped, 0u);
    ASSERT_EQ(second.operations.size(), first.operations.size());
    for (std::size_t i = 0; i < first.operations.size(); ++i) {
        const Operation& a = first.operations[i];
        const Operation& b = second.operations[i];
        EXPECT_EQ(a.op, b.op);
        EXPECT_EQ(a.operands, b.operands) << a.op;
        EXPECT_EQ(a.inline_image, b.inline_image) << a.op;
    }
    // Writing again is stable.
    EXPECT_EQ(write_content(second.operations), written);
}

// ---------------------------------------------------------------------------
// Operand helpers

TEST(NumberObject, IntegersBelowTheBoundRealsRoundedOtherwise) {
    struct Case {
        double x;
        Object expected;
    };
    const Case cases[] = {
        {3.0, Object::from_i64(3)},
        {-0.0, Object::from_i64(0)},
        {-42.0, Object::from_i64(-42)},
        {999999999999999.0, Object::from_i64(999999999999999)},
        {2.5, Object::real(2.5)},
        {0.123456, Object::real(0.1235)},
        {-0.00005, Object::real(-0.0001)},  // half away from zero
        {1e15, Object::real(1e15)},
        {1e300, Object::real(1e300)},  // too large to scale: kept, not turned into infinity
    };
    for (const Case& c : cases) EXPECT_EQ(number_object(c.x), c.expected) << c.x;
    auto nan = number_object(std::numeric_limits<double>::quiet_NaN()).as_f64();
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(number_object(std::numeric_limits<double>::infinity()).kind(), cos::ObjectKind::Real);
}

TEST(ContentLiteralString, EscapesDelimitersAndLineEnds) {
    EXPECT_EQ(text(content_literal_string("a(b)\n")), "(a\\(b\\)\\n)");
    EXPECT_EQ(text(content_literal_string(std::string_view("\\\r\t\x00\xff", 5))), std::string("(\\\\\\r\t\x00\xff)", 9));
    // What it writes reads back as the same bytes.
    const std::string original("x(y\\z)\r\n((", 10);
    const ParsedContent pc = parse_content(text(content_literal_string(original)) + " Tj");
    ASSERT_EQ(pc.operations.size(), 1u);
    ASSERT_NE(pc.operations[0].operands[0].as_string(), nullptr);
    EXPECT_EQ(pc.operations[0].operands[0].as_string()->bytes, original);
}

TEST(OperandReaders, ReadTrailingNumbers) {
    const ParsedContent pc = parse_content("[(a) 5] 1 2 3 4 5 6 x /N 2 3 y 1 /N 3 z 1 2 0.5 2 k");
    const Operation& x = pc.operations[0];
    EXPECT_EQ(read_point_operands(x), (std::array<double, 2>{5, 6}));
    EXPECT_EQ(read_rect_operands(x), (std::array<double, 4>{3, 4, 5, 6}));
    EXPECT_EQ(read_matrix_operands(x), (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(x.number_operand(1), 1.0);
    EXPECT_FALSE(x.number_operand(0));   // an array
    EXPECT_FALSE(x.number_operand(7));   // out of range
    EXPECT_FALSE(matrix_from_operands(x.operands));  // seven operands
    const Operation& y = pc.operations[1];
    EXPECT_EQ(y.name_operand(0), "N");
    EXPECT_FALSE(y.name_operand(1));
    EXPECT_TRUE(read_point_operands(y));
    EXPECT_FALSE(read_rect_operands(y));  // fewer than four
    const Operation& z = pc.operations[2];
    EXPECT_FALSE(read_point_operands(z));  // a name among the last two
    const Operation& k = pc.operations[3];
    EXPECT_FALSE(matrix_from_operands(k.operands));

    const ParsedContent cm = parse_content("2 0 0 2.5 10 -20 cm");
    auto m = matrix_from_operands(cm.operations[0].operands);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, (geom::Matrix{2, 0, 0, 2.5, 10, -20}));
}

// ---------------------------------------------------------------------------
// Limits

TEST(ParseContent, LimitsEndTheParseWithAMessage) {
    {
        const std::string input = "q Q q 1 2 m Q";
        const ParsedContent pc = parse_content(input, ContentLimits{3, 100});
        EXPECT_EQ(summary(pc), "q:0 Q:0 q:0");
        ASSERT_TRUE(pc.limit_message);
        EXPECT_EQ(*pc.limit_message, "content has more than 3 operations");
        // The rest from the refused operator, and its two pending operands.
        EXPECT_EQ(pc.skipped, std::string("m Q").size() + 2);
    }
    {
        // The seventh operand is refused; the rest and the four pending operands are counted.
        const ParsedContent pc = parse_content("1 2 m 1 2 3 4 5 l", ContentLimits{100, 6});
        EXPECT_EQ(summary(pc), "m:2");
        ASSERT_TRUE(pc.limit_message);
        EXPECT_EQ(*pc.limit_message, "content has more than 6 operands");
        EXPECT_EQ(pc.skipped, std::string("5 l").size() + 4);
    }
    {
        // Nested elements count: [[1] 2] is four operands.
        const ParsedContent pc = parse_content("[[1] 2] 1 x [[1] 2] y", ContentLimits{100, 9});
        EXPECT_EQ(summary(pc), "x:2");
        EXPECT_EQ(pc.limit_message, "content has more than 9 operands");
    }
    {
        // Inline images count as operations too.
        const ParsedContent pc = parse_content("q BI /W 1 ID x EI Q", ContentLimits{1, 100});
        EXPECT_EQ(summary(pc), "q:0");
        EXPECT_TRUE(pc.limit_message);
    }
    {
        // A huge array is refused before it is built, as is one inside an inline image.
        std::string huge = "q [";
        for (int i = 0; i < 100000; ++i) huge += "0 ";
        const ParsedContent pc = parse_content(huge + "] TJ Q", ContentLimits{100, 1000});
        EXPECT_EQ(summary(pc), "q:0");
        EXPECT_EQ(pc.limit_message, "content has more than 1000 operands");
        EXPECT_EQ(pc.skipped, huge.size() + 6 - 2);
        const ParsedContent image = parse_content("q BI /Decode " + huge.substr(2) + "] ID x EI Q", ContentLimits{100, 1000});
        EXPECT_EQ(summary(image), "q:0");
        EXPECT_EQ(image.limit_message, "content has more than 1000 operands");
    }
    {
        // A damaged array that fits the allowance is passed over as usual.
        const ParsedContent pc = parse_content("q [1 2 > Q" + std::string(100, ' '), ContentLimits{100, 20});
        EXPECT_EQ(summary(pc), "q:0 Q:2");
        EXPECT_EQ(pc.skipped, 2u);
        EXPECT_FALSE(pc.limit_message);
    }
    {
        // A long chain of unclosed brackets is not read to its end once per bracket.
        const std::string chain = "q " + std::string(400000, '[');
        const ParsedContent pc = parse_content(chain);
        EXPECT_EQ(summary(pc), "q:0");
        EXPECT_EQ(pc.limit_message, "damaged content needs more than " +
                                        std::to_string(4 * chain.size() + (1 << 20)) + " bytes of re-reading");
        EXPECT_EQ(pc.skipped, chain.size() - 2);
        // A few unclosed brackets are passed over one by one as usual.
        const ParsedContent few = parse_content("[[ 1 2 m");
        EXPECT_EQ(summary(few), "m:2");
        EXPECT_EQ(few.skipped, 2u);
        EXPECT_FALSE(few.limit_message);
    }
    // The default limits are far above ordinary pages and stated in the message.
    const ParsedContent ok = parse_content("q Q");
    EXPECT_FALSE(ok.limit_message);
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "1 2 m ";
    EXPECT_EQ(parse_content(many, ContentLimits{1000, kMaxContentOperands}).limit_message,
              "content has more than 1000 operations");
}

// ---------------------------------------------------------------------------
// PageContent

TEST(PageContent, JoinsStreamsAndMapsOffsets) {
    const std::vector<ByteVec> streams{bytes("abc"), bytes("defg")};
    const PageContent pc = join_lines_with_offsets(streams);
    EXPECT_EQ(text(pc.bytes), "abc\ndefg\n");
    EXPECT_EQ(pc.ends, (std::vector<std::size_t>{4, 9}));
    EXPECT_EQ(pc.stream_count(), 2u);
    EXPECT_EQ(pc.stream_range(0), (ByteRange{0, 3}));
    EXPECT_EQ(pc.stream_range(1), (ByteRange{4, 8}));
    EXPECT_EQ(pc.stream_range(2), (ByteRange{9, 9}));  // past the last stream
    EXPECT_EQ(pc.stream_range(7), (ByteRange{9, 9}));
    struct At {
        std::size_t offset, stream;
    };
    for (At a : {At{0, 0}, At{3, 0}, At{4, 1}, At{8, 1}, At{9, 1}, At{100, 1}})
        EXPECT_EQ(pc.stream_at(a.offset), a.stream) << a.offset;
    EXPECT_EQ(pc.stream_span(ByteRange{2, 6}), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(pc.stream_span(ByteRange{0, 4}), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(pc.stream_span(ByteRange{0, 0}), (std::pair<std::size_t, std::size_t>{0, 0}));

    const PageContent none = join_lines_with_offsets(std::span<const ByteVec>());
    EXPECT_EQ(none.stream_at(5), 0u);
    EXPECT_TRUE(none.apply_edits(std::vector<ContentEdit>{{0, 0, bytes("x")}}).empty());

    // An empty stream still takes its newline.
    const std::vector<ByteVec> with_empty{bytes("q"), bytes(""), bytes("Q")};
    const PageContent e = join_lines_with_offsets(with_empty);
    EXPECT_EQ(e.ends, (std::vector<std::size_t>{2, 3, 5}));
    EXPECT_EQ(e.stream_range(1), (ByteRange{2, 2}));
}

TEST(PageContent, ApplyEditsDistributesBytesToStreams) {
    const std::vector<ByteVec> streams{bytes("abc"), bytes("defg")};
    const PageContent pc = join_lines_with_offsets(streams);
    struct Case {
        std::vector<ContentEdit> edits;
        std::string first, second;
    };
    const std::vector<Case> cases = {
        {{}, "abc", "defg"},
        {{{5, 7, bytes("XY")}}, "abc", "dXYg"},
        {{{1, 2, {}}}, "ac", "defg"},                       // deletion
        {{{2, 6, bytes("_")}}, "ab_", "fg"},                // across the joining newline
        {{{0, 0, bytes(">")}, {9, 9, bytes("<")}}, ">abc", "defg<"},
        {{{3, 3, bytes("!")}}, "abc!", "defg"},            // at the end of the first stream
        {{{1, 3, bytes("1")}, {2, 5, bytes("2")}}, "a12", "efg"},  // overlap: the second is cut short
        {{{6, 100, bytes("Z")}}, "abc", "deZ"},            // end past the buffer
    };
    for (const Case& c : cases) {
        const auto out = pc.apply_edits(c.edits);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(text(out[0]), c.first) << c.edits.size();
        EXPECT_EQ(text(out[1]), c.second) << c.edits.size();
    }
}

TEST(PageContent, RangesOfParsedOperationsMapBackToStreams) {
    // An operation may start in one stream and end in the next.
    const std::vector<ByteVec> streams{bytes("q 1 0 0"), bytes("1 0 0 cm /F 9 Tf"), bytes("Q")};
    const PageContent pc = join_lines_with_offsets(streams);
    const ParsedContent parsed = parse_content_from_vec(pc.bytes);
    ASSERT_EQ(summary(parsed), "q:0 cm:6 Tf:2 Q:0");
    EXPECT_EQ(pc.stream_span(parsed.operations[0]), (std::pair<std::size_t, std::size_t>{0, 0}));
    EXPECT_EQ(pc.stream_span(parsed.operations[1]), (std::pair<std::size_t, std::size_t>{0, 1}));
    EXPECT_EQ(pc.stream_span(parsed.operations[3]), (std::pair<std::size_t, std::size_t>{2, 2}));

    // Replace only the Tf operation's bytes; the others keep theirs exactly.
    const Operation& tf = parsed.operations[2];
    std::vector<Operation> replacement{Operation("Tf", {Object::name("F2"), number_object(10.25)})};
    ByteVec written = write_content(replacement);
    written.pop_back();  // no trailing newline inside a line
    const auto out = pc.apply_edits(std::vector<ContentEdit>{{tf.range.start, tf.range.end, written}});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(text(out[0]), "q 1 0 0");
    EXPECT_EQ(text(out[1]), "1 0 0 cm /F2 10.25 Tf");
    EXPECT_EQ(text(out[2]), "Q");
}

}  // namespace

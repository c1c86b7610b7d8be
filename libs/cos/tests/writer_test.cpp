// Compact PDF text of every kind, and that parse -> write -> parse keeps values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

using namespace zantorel;
using namespace zantorel::cos;

namespace {

std::string text(const Object& o) { return serialize_object_text(o); }
Object str(std::string bytes, bool hex = false) { return Object::string(PdfString(std::move(bytes), hex)); }

}  // namespace

TEST(Writer, Scalars) {
    struct Case {
        Object value;
        std::string expected;
    } cases[] = {
        {Object::null(), "null"},
        {Object::boolean(true), "true"},
        {Object::boolean(false), "false"},
        {Object::from_i64(0), "0"},
        {Object::from_i64(-42), "-42"},
        {Object::from_i64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Object::real(3.0), "3"},
        {Object::real(-2.0), "-2"},
        {Object::real(-0.0), "0"},
        {Object::real(0.5), "0.5"},
        {Object::real(0.1), "0.1"},
        {Object::real(-0.75), "-0.75"},
        {Object::real(1e-7), "0.0000001"},
        {Object::real(2147483647.0), "2147483647"},
        {Object::real(-2147483647.0), "-2147483647"},
        {Object::real(2147483648.0), "2147483648.0"},
        {Object::real(2.5e15), "2500000000000000.0"},
        {Object::real(1e20), "100000000000000000000.0"},
        {Object::real(-1e20), "-100000000000000000000.0"},
        {Object::real(1e300), "340282346638528859811704183484516925440.0"},
        {Object::real(1e-300), "0"},
        {Object::real(-1e-300), "0"},
        {Object::real(123.456), "123.456"},
        {Object::real(INFINITY), "0"},
        {Object::real(-INFINITY), "0"},
        {Object::real(std::nan("")), "0"},
        {Object::reference(ObjectId{12, 0}), "12 0 R"},
        {Object::reference(ObjectId{4294967295u, 65535}), "4294967295 65535 R"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.value), c.expected);
    // The finest fraction kept still reads back as the same double.
    auto small = text(Object::real(1.5e-38));
    EXPECT_EQ(small.substr(0, 4), "0.00");
    Lexer lx(small);
    EXPECT_EQ(parse_object(lx, 0)->as_f64(), 1.5e-38);
}

TEST(Writer, Strings) {
    struct Case {
        Object value;
        std::string expected;
    } cases[] = {
        {str("a(b)c"), "(a\\(b\\)c)"},
        {str(std::string("\x00\x01\x02", 3)), "<000102>"},
        {str(std::string("abc\x00", 4)), "(abc\\000)"},
        {str(std::string("ab\x00", 3)), "<616200>"},
        {str("abcdef\x01\x02"), "(abcdef\\001\\002)"},
        {str("abcde\x01\x02\x03"), "<6162636465010203>"},
        {str("\n\r\t\b\f\\"), "<0A0D09080C5C>"},  // BS and FF count as non-text
        {str("a\n\r\tb\\c"), "(a\\n\\r\\tb\\\\c)"},
        {str("abc\b\x0b\x7f\xff" "defghijklmnop"), "(abc\\b\\013\\177\\377defghijklmnop)"},
        {str("abcdefg\f"), "(abcdefg\\f)"},
        {str(""), "()"},
        {str("", true), "<>"},
        {str("Hello", true), "<48656C6C6F>"},
        // Escapes first, last and side by side, around runs copied whole.
        {str("((x))"), "(\\(\\(x\\)\\))"},
        {str(")" + std::string(5000, 'x') + "\\" + std::string(3000, 'y') + "\xE9"),
         "(\\)" + std::string(5000, 'x') + "\\\\" + std::string(3000, 'y') + "\\351)"},
        {Object::array({str("a)"), str("(b", true), str("\x01\x02")}), "[(a\\)) <2862> <0102>]"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.value), c.expected) << c.expected.substr(0, 80);
}

TEST(Writer, NamesAndContainers) {
    struct Case {
        Object value;
        std::string expected;
    } cases[] = {
        {Object::name("A B"), "/A#20B"},
        {Object::name(""), "/"},
        {Object::name("Type"), "/Type"},
        {Object::name(std::string("#%()/<>[]{}\x7f\xff\x00~!", 16)), "/#23#25#28#29#2F#3C#3E#5B#5D#7B#7D#7F#FF#00~!"},
        {Object::array({}), "[]"},
        {Object::array({Object::from_i64(1), Object::name("a"), Object::array({})}), "[1 /a []]"},
        {Object::from_dictionary({}), "<<>>"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.value), c.expected);

    Dictionary page;
    page.set("Type", Object::name("Page"));
    page.set("Parent", Object::reference(ObjectId{3, 0}));
    page.set("Kids", Object::array({Object::reference(ObjectId{4, 0})}));
    EXPECT_EQ(text(Object::from_dictionary(page)), "<</Type /Page/Parent 3 0 R/Kids [4 0 R]>>");
}

TEST(Writer, StreamsCarryTheirLength) {
    Dictionary d;
    d.set("Length", Object::from_i64(99));
    d.set("Filter", Object::name("X"));
    Object s = Object::stream(Stream::make(d, std::string_view("hello")));
    EXPECT_EQ(text(s), "<</Length 5/Filter /X>>\nstream\nhello\nendstream");
    // The stream itself is unchanged.
    EXPECT_EQ(s.as_dictionary()->get_integer("Length"), 99);

    Object no_len = Object::stream(Stream::make({}, std::string_view("a\nb")));
    EXPECT_EQ(text(no_len), "<</Length 3>>\nstream\na\nb\nendstream");

    Object bad = Object::stream(
        Stream::windowed({}, base::SharedBytes::copy_of(std::string_view("abc")), 2, 9));
    EXPECT_EQ(text(bad), "<</Length 0>>\nstream\n\nendstream");
}

TEST(Writer, EquivalenceAfterWrite) {
    struct Case {
        Object original, reread;
        bool same;
    } cases[] = {
        {Object::real(3.0), Object::from_i64(3), true},
        {Object::real(NAN), Object::from_i64(0), true},
        {Object::real(2.5), Object::real(2.5), true},
        {Object::real(2.5), Object::real(2.25), false},
        {Object::from_i64(3), Object::real(3.0), false},
        {str("\x01\x02", false), str("\x01\x02", true), true},
        {str("a"), str("b"), false},
        {Object::array({Object::null()}), Object::array({}), false},
        {Object::name("a"), Object::string(PdfString::literal("a")), false},
    };
    for (const auto& c : cases) EXPECT_EQ(equivalent_after_write(c.original, c.reread), c.same) << text(c.original);
}

TEST(Writer, ParsedTextWritesBackToTheSameValues) {
    const std::string_view inputs[] = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests [ (a\\)b) 5 0 R ] >> >>",
        "[ 1 -2 +3 4.25 -.5 true false null /N#20x (\\001\\377\\(\\)) <00FF> [] << >> ]",
        "<< /Weird#2FName /#00 /Empty / /Deep [[[[[[[1]]]]]]] >>",
        std::string_view("(\xff\xfe\x00\x01\x02)", 7),
        "[0.000001 123456789.123 -99999999999999999999.5]",
    };
    for (auto in : inputs) {
        Lexer lx(in);
        auto first = parse_object(lx, 0);
        ASSERT_TRUE(first) << in << ": " << first.error().message();
        const std::string once = text(*first);
        Lexer lx2(once);
        auto second = parse_object(lx2, 0);
        ASSERT_TRUE(second) << once;
        EXPECT_TRUE(equivalent_after_write(*first, *second)) << once;
        EXPECT_EQ(text(*second), once);
        EXPECT_EQ(once.find('\r'), std::string::npos);
    }
}

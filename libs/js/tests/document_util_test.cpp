// util.printf, util.printd and util.printx: conversions, flags, separator styles,
// pictures and masks, and the limits on width, precision and output.
#include <gtest/gtest.h>

#include <string>

#include "document_support.hpp"

using namespace zantorel::js;
using namespace zantorel::js::test;

namespace {

struct Case {
    std::string script;
    std::string expected;
};

void expect_results(const std::vector<Case>& cases, const Runner& run = {}) {
    // One run for the whole table: its results joined by a separator no case produces.
    std::string script = "[";
    for (const Case& c : cases) script += "(function () { try { return String(" + c.script + "); } catch (e) "
                                          "{ return 'throws ' + e.name + ': ' + e.message; } })(),";
    script += "].join('\\u0001')";
    const std::string joined = run_result(script, run);
    std::vector<std::string> results;
    for (std::size_t start = 0;;) {
        const std::size_t end = joined.find('\x01', start);
        results.push_back(joined.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(results.size(), cases.size()) << joined;
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(results[i], cases[i].expected) << cases[i].script;
}

}  // namespace

TEST(UtilPrintf, ConversionsFlagsAndStyles) {
    expect_results({
        {"util.printf('%d', -0.4)", "0"},
        {"util.printf('%.2f', -0.001)", "-0.00"},
        {"util.printf('%5.1f', 3.14159)", "  3.1"},
        {"util.printf('%05d', -42)", "-0042"},
        {"util.printf('%+d', 5)", "+5"},
        {"util.printf('% d', 5)", " 5"},
        {"util.printf('%+ d|% +d', 5, 5)", "+5|+5"},
        {"util.printf('%+05d|% 05d', 5, 5)", "+0005| 0005"},
        {"util.printf('%#d|%d', 7.9, -7.9)", "7|-7"},
        {"util.printf('%,0d', 1234567)", "1,234,567"},
        {"util.printf('%,0d|%,0d|%,0d', 123, 1234, -123456)", "123|1,234|-123,456"},
        {"util.printf('%,2.2f', 1234.5)", "1.234,50"},
        {"util.printf('%,3.1f', 2.26)", "2,3"},
        {"util.printf('%,1.2f|%,5.2f|%,9.2f', 1234567.891, 1234567.891, 1234567.891)", "1234567.89|1234567.89|1234567.89"},
        {"util.printf('%,0.2f', 1234567.891)", "1,234,567.89"},
        {"util.printf('%f', 1/3)", "0.333333"},
        {"util.printf('%.0f|%.0f|%.0f', 0.5, 1.5, 2.5)", "0|2|2"},
        {"util.printf('%.1f', 0.25)", "0.2"},
        {"util.printf('%.20f', 0.1)", "0.10000000000000000555"},
        {"util.printf('%d|%f|%d', NaN, Infinity, -Infinity)", "NaN|inf|-inf"},
        {"util.printf('%d', 1e21)", "1000000000000000000000"},
        {"util.printf('%x', 255)", "FF"},
        {"util.printf('%x', -1)", "FFFFFFFFFFFFFFFF"},
        {"util.printf('%x|%x|%x', 0, NaN, 1e30)", "0|0|7FFFFFFFFFFFFFFF"},
        {"util.printf('%x', -1e30)", "8000000000000000"},
        {"util.printf('%08x', 255)", "      FF"},
        {"util.printf('%X', 255)", "255"},
        {"util.printf('%.2s', 'abc')", "ab"},
        {"util.printf('%.2s', '\\u00e9\\u00e8\\u00ea')", "\u00e9\u00e8"},
        {"util.printf('%5s|%05s', 'ab', 'ab')", "   ab|   ab"},
        {"util.printf('%s and %s', 'a')", "a and "},
        {"util.printf('%s %s', null, undefined)", " "},
        {"util.printf('100%%')", "100%"},
        {"util.printf('%-5d', 3)", "35d"},
        {"util.printf('%,d', 7)", "7"},
        {"util.printf('%', 'end')", "end"},
        {"util.printf('%5', 'x')", "    x"},
        {"util.printf('%d', {valueOf: function () { return 12; }})", "12"},
        {"util.printf('%d', {valueOf: function () { throw new Error('no number'); }})", "throws Error: no number"},
        {"util.printf()", ""},
        {"util.printf(12)", "12"},
    });
}

TEST(UtilPrintf, WidthPrecisionAndOutputLimits) {
    const std::string width = "throws TypeError: util.printf width or precision exceeds 4096";
    const std::string output = "throws TypeError: util.printf output exceeds 1048576 bytes";
    expect_results({
        {"util.printf('%4096d', 1).length", "4096"},
        {"util.printf('%4097d', 1)", width},
        {"util.printf('%.4096f', 1).length", "4098"},
        {"util.printf('%.4097s', 'a')", width},
        {"util.printf('%.4097d', 1)", width},  // checked before "d" sets the precision to 0
        {"util.printf('%18446744073709551616d', 1)", width},
        // Exactly 1 MiB of plain text, then one byte more.
        {"util.printf('x'.repeat(1048576)).length", "1048576"},
        {"util.printf('x'.repeat(1048577))", output},
        {"util.printf('x'.repeat(1048575) + '%%').length", "1048576"},
        {"util.printf('x'.repeat(1048576) + '%%')", output},
        // The fill counts before it is made.
        {"util.printf('x'.repeat(1048576 - 4096) + '%4096d', 1).length", "1048576"},
        {"util.printf('x'.repeat(1048576 - 4095) + '%4096d', 1)", output},
        {"util.printf('%s', 'y'.repeat(1048577))", output},
        {"util.printf('\\u00e9'.repeat(524288)).length", "524288"},
        {"util.printf('\\u00e9'.repeat(524288) + 'x')", output},
    });
}

TEST(UtilPrintd, PicturesOfADate) {
    const std::string d = "new Date(2024, 2, 5, 14, 7, 9)";
    expect_results({
        {"util.printd(0, " + d + ")", "D:20240305140709"},
        {"util.printd(1, " + d + ")", "2024.03.05 14:07:09"},
        {"util.printd(2, " + d + ")", "3/5/24 2:07:09 pm"},
        {"util.printd(-7.9, " + d + ")", "3/5/24 2:07:09 pm"},
        {"util.printd(0.9, " + d + ")", "D:20240305140709"},
        {"util.printd('0', " + d + ")", "0"},  // a numeric text is a picture
        {"util.printd('mmm d, yyyy', " + d + ")", "Mar 5, 2024"},
        {"util.printd('mmmm dd', " + d + ")", "March 05"},
        {"util.printd('dddd ddd', " + d + ")", "Tuesday Tue"},
        {"util.printd('HHH', " + d + ")", "14"},
        {"util.printd('yyyyyy yy y', " + d + ")", "2024 24 24"},
        {"util.printd('t tt', " + d + ")", "p pm"},
        {"util.printd('h:MM tt', new Date(2024, 0, 1, 0, 5, 0))", "12:05 am"},
        {"util.printd('hh', new Date(2024, 0, 1, 12, 0, 0))", "12"},
        {"util.printd('\\\\m', " + d + ")", "m"},
        {"util.printd('yyyy\\\\', " + d + ")", "2024\\"},
        {"util.printd('Week: DDD Y w', " + d + ")", "Week: DDD Y w"},
        {"util.printd('Date', " + d + ")", "Dape"},  // t is a picture letter wherever it stands
        {"util.printd('\\u00e9 yy', " + d + ")", "\u00e9 24"},
        {"util.printd('yyyy', (function () { var x = new Date(2024, 0, 1); x.setFullYear(5); return x; })())", "0005"},
        {"util.printd('yyyy', '2024')", "throws TypeError: util.printd needs a Date"},
        {"util.printd('yyyy')", "throws TypeError: util.printd needs a Date"},
        {"util.printd('yyyy', {getFullYear: function () { return 1; }})", "throws TypeError: util.printd needs a Date"},
        {"util.printd('yyyy', new Date(NaN))", "throws TypeError: invalid date"},
        {"util.printd('yyyy mmm ddd', {getFullYear: function () { return 1999; }, getMonth: function () { return 13; },"
         " getDate: function () { return 4; }, getDay: function () { return -1; }, getHours: function () { return 0; },"
         " getMinutes: function () { return 0; }, getSeconds: function () { return 0; }})",
         "1999 Feb Mon"},
        {"util.printd('d', {getFullYear: function () { throw new Error('no year'); }})", "throws Error: no year"},
    });
}

TEST(UtilPrintx, MasksOverASource) {
    expect_results({
        {"util.printx('(999) 999-9999', '555 123 4567')", "(555) 123-4567"},
        {"util.printx('>?<*', 'hELLO')", "Hello"},
        {"util.printx('A?', '12')", ""},
        {"util.printx('AAA-999', 'ab1c23d4')", "abc-234"},
        {"util.printx('XXXX', '-a-1-\\u0663-\\u2167')", "a1\u0663\u2167"},
        {"util.printx('>*', 'stra\\u00dfe')", "STRASSE"},
        {"util.printx('<*', '\\u0130X')", "i\u0307x"},
        {"util.printx('>A=A<A', '\\u00e9\\u00e9\\u00c9')", "\u00c9\u00e9\u00e9"},
        {"util.printx('>\\\\a?', 'b')", "aB"},  // literals are never case-mapped
        {"util.printx('?\\\\', 'b')", "b\\"},
        {"util.printx('99', '\\uD83D\\uDE00 4 5')", "45"},
        {"util.printx('?" "?', '\\uD83D\\uDE00x')", "\U0001F600x"},
        {"util.printx('', 'abc')", ""},
        {"util.printx('**', 'abc')", "abc"},
    });
}

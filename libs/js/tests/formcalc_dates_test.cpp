// The date, time and picture built-ins and the calendar beneath them.
#include <gtest/gtest.h>

#include <chrono>

#include "formcalc/calendar.hpp"
#include "formcalc_support.hpp"

using namespace zantorel::js;
using zantorel::js::test::expect_outcomes;
using zantorel::js::test::RunCase;
using zantorel::js::test::RunSetup;

TEST(FormCalcDates, DayNumbers) {
    const RunCase cases[] = {
        {"date2num(\"1900-01-01\")", "= 1"},
        {"date2num(\"1899-12-31\")", "= 0"},
        {"date2num(\"1970-01-01\")", "= 25568"},
        {"date2num(\"2024-02-29\")", "= 45350"},
        {"date2num(\"20240105\")", "= 45295"},
        {"date2num(\"2023-02-31\")", "= 44987"},  // counts on to 2023-03-03
        {"date2num(\"garbage\")", "= 0"},
        {"date2num(\"\")", "= 0"},
        {"date2num()", "= 0"},
        {"date2num(\"0001-01-01\")", "= -693594"},
        {"date2num(\"9999-12-31\")", "= 2958464"},
        {"date2num(\"  2024-01-05\u00A0\")", "= 45295"},
        {"date2num(\"2024-1-5\")", "= 45295"},
        {"date2num(\"2024-01-00\")", "= 0"},
        {"date2num(\"2024-13-01\")", "= 0"},
        {"date2num(\"2024-01-32\")", "= 0"},
        {"date2num(\"Jan 5, 24\", \"MMM D, YY\")", "= 45295"},
        {"date2num(\"Jan 5, 49\", \"MMM D, YY\")", "= 54427"},
        {"date2num(\"Jan 5, 50\", \"MMM D, YY\")", "= 18267"},
        {"date2num(\"5 may 2024\", \"D MMMM YYYY\")", "= 45416"},
        {"date2num(\"5 MAY 2024\", \"D MMM YYYY\")", "= 45416"},
        {"date2num(\"September 5, 2024\", \"MMM D, YYYY\")", "= 45539"},  // the full name first
        {"date2num(\"Sept 5, 2024\", \"MMM D, YYYY\")", "= 0"},
        {"date2num(\"2024-01-05T10:00\", \"YYYY-MM-DD\")", "= 45295"},
        {"date2num(\"2024-01-123\", \"YYYY-MM-D\")", "= 45302"},  // one D reads at most two digits
        {"date2num(\"2024x01\", \"YYYYXMM\")", "= 0"},            // literals compare exactly
        {"date2num(\"2024X03\", \"YYYYXMM\")", "= 45351"},
        {"date2num(\"05/01\", \"MM/DD\")", "= 0"},                // no year
        {"date2num(\"200000-12-31\", \"YYYYYY-MM-DD\") > 0", "= 1"},
        {"date2num(\"200001-01-01\", \"YYYYYY-MM-DD\")", "= 0"},
        {"date2num(\"99999999999999999999\", \"YYYYYYYYYYYYYYYYYYYY\")", "= 0"},
        // A day beyond 32 bits is out of range, not cut to day 1.
        {"date2num(\"x 000004294967297/01/2024\", \"x DDDDDDDDDDDDDDD/MM/YYYY\")", "= 0"},
        {"date2num(\"x 000000000000001/01/2024\", \"x DDDDDDDDDDDDDDD/MM/YYYY\")", "= 45291"},
        {"date2num(\"01/05/2024\", \"MM/DD/YYYY\", f())", "= 45295"},
        {"isodate2num(\"2024-01-05\")", "= 45295"},
        {"isodate2num(\"20240105\")", "= 45295"},
        {"isodate2num(\"Jan 5, 2024\", \"MMM D, YYYY\")", "= 0"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcDates, LongPicturesReadInLinearTime) {
    // 100,000 month-name runs over a 400 KB text: names compared in place, not by
    // lowering the rest of the text at every run.
    const RunCase cases[] = {
        {"var p = replace(space(100000), \" \", \"MMM-\") var t = replace(space(100000), \" \", \"jan-\")\n"
         "date2num(concat(t, \"2024\"), concat(p, \"YYYY\"))",
         "= 45291"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcDates, DatesWritten) {
    const RunCase cases[] = {
        {"num2date(1)", "= Jan 1, 1900"},
        {"num2date(45295, \"YYYY-MM-DD\")", "= 2024-01-05"},
        {"num2date(45295, datefmt(4))", "= EEEE, January 5, 2024"},
        {"num2date(45295, \"HH:MM:SS\")", "= HH:01:SS"},
        {"num2date(1e8)", "= "},
        {"num2date(-1e8)", "= "},
        {"num2date(nan)", "= "},
        {"num2date(infinity, f())", "! unknown function f"},  // the picture is read first
        {"num2date(0, \"DD/MM/YYYY\")", "= 31/12/1899"},
        {"num2date(45295.9, \"YYYY-MM-DD\")", "= 2024-01-05"},
        {"num2date(-0.5, \"YYYY-MM-DD\")", "= 1899-12-31"},
        {"num2date(45295, \"D DD DDD M MM MMM MMMM MMMMM Y YY YYY YYYY YYYYY\")",
         "= 5 05 05 1 01 Jan January January 24 24 2024 2024 2024"},
        {"num2date(45295, \"Dd/mM/yY\")", "= 05/01/24"},
        {"num2date(-693594, \"YYYY-MM-DD\")", "= 0001-01-01"},
        {"num2date(-693960, \"YYYY-MM-DD YY\")", "= 0000-01-01 00"},
        {"num2date(-693961, \"YYYY-MM-DD YY\")", "= -001-12-31 99"},
        {"num2date(2958465, \"YYYY-MM-DD\")", "= 10000-01-01"},
        {"num2date(45295, \"ä D\")", "= ä 5"},
        {"datefmt()", "= MMM D, YYYY"},
        {"datefmt(0)", "= MMM D, YYYY"},
        {"datefmt(1)", "= M/D/YY"},
        {"datefmt(1.9)", "= M/D/YY"},
        {"datefmt(2)", "= MMM D, YYYY"},
        {"datefmt(3)", "= MMMM D, YYYY"},
        {"datefmt(4)", "= EEEE, MMMM D, YYYY"},
        {"datefmt(5)", "= MMM D, YYYY"},
        {"datefmt(nan)", "= MMM D, YYYY"},
        {"datefmt(4294967297)", "= MMM D, YYYY"},
        {"localdatefmt(1, f())", "= M/D/YY"},
        {"timefmt(f())", "= HH:MM:SS"},
        {"localtimefmt()", "= HH:MM:SS"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcDates, Times) {
    const RunCase cases[] = {
        {"num2time(3723000)", "= 01:02:03"},
        {"num2time(-1)", "= "},
        {"num2time(-0)", "= 00:00:00"},
        {"num2time(0)", "= 00:00:00"},
        {"num2time(999)", "= 00:00:00"},
        {"num2time(90000000)", "= 01:00:00"},
        {"num2time(infinity)", "= "},
        {"num2time(nan)", "= "},
        {"num2time(1e30)", "= 07:00:15"},  // seconds saturate at 2^64 - 1
        {"num2gmtime(3723000, f())", "= 01:02:03"},
        {"time2num(\"01:02:03\")", "= 3723000"},
        {"time2num(\"12:30\")", "= 45000000"},
        {"time2num(\"10:xx:05\")", "= 36300000"},
        {"time2num(\" +1 : 2 \")", "= 3720000"},
        {"time2num(\"1:2:3:4\")", "= 3723000"},
        {"time2num(\"\")", "= 0"},
        {"time2num(\"-1:30\")", "= 108000000"},
        {"time2num(\"1.5\")", "= 0"},
        {"time2num(\"99999999999999999999\")", "= 0"},
        // Too large for 64 bits: the sum saturates.
        {"time2num(\"18446744073709551615\")", "= 18446744073709551616"},
        {"isotime2num(\"00:00:01\")", "= 1000"},
    };
    expect_outcomes(cases);
}

TEST(FormCalcDates, TodayAndNowComeFromTheUtcWallClock) {
    using namespace std::chrono;
    RunSetup setup;
    // 2024-01-05T10:00:01.234Z
    const system_clock::time_point instant = sys_days{2024y / 1 / 5} + 10h + 1s + 234ms;
    setup.options.wall_clock = [instant] { return instant; };
    const RunCase cases[] = {
        {"date()", "= 45295"},
        {"time()", "= 36001234"},
        {"num2date(date(), \"YYYY-MM-DD\")", "= 2024-01-05"},
        {"num2time(time())", "= 10:00:01"},
        {"date(f())", "= 45295"},
    };
    expect_outcomes(cases, setup);

    RunSetup before_1970;
    before_1970.options.wall_clock = [] { return system_clock::time_point(sys_days{1969y / 7 / 20}); };
    const RunCase early[] = {{"date()", "= 25568"}, {"time()", "= 0"}};
    expect_outcomes(early, before_1970);
}

TEST(FormCalcDates, Pictures) {
    const RunCase cases[] = {
        {"format(\"$z,zz9.99\", -1234.5)", "= -$1,234.50"},
        {"format(\"zzz\", 1234.5)", "= 1234"},
        {"format(\"zzz\", 1235.5)", "= 1236"},
        {"format(\"z,zzz,zz9\", 1234567.5)", "= 1,234,568"},
        {"format(\"z,zzz\", 123)", "= 123"},
        {"format(\"z,zzz\", 123456)", "= 123,456"},
        {"format(\"9.99\", 0.125)", "= 0.12"},
        {"format(\"9.9z9Z\", 1)", "= 1.0000"},
        {"format(\"$9.99\", -0)", "= $0.00"},
        {"format(\"zzz\", -0.4)", "= -0"},
        {"format(\"zzz\", nan)", "= NaN"},
        {"format(\"zzz\", \"12abc\")", "= 12"},
        {"format(\"9.\", 2.5)", "= 2"},
        {"format(\"YYYY-MM-DD\", 45295)", "= 2024-01-05"},
        {"format(\"yy\", 45295)", "= 24"},
        {"format(\"DD/MM\", \"45295\")", "= 05/01"},
        {"format(\"YYYY\", \" 45295 \")", "= 2024"},
        {"format(\"YYYY\", 1e8)", "= 100000000"},
        {"format(\"YYYY-MM-DD\", \"45295x\")", "= 45295x"},
        {"format(\"MMMM D, YYYY\", \"2024-01-05\")", "= January 5, 2024"},
        {"format(\"MMMM D\", \"2024-01-05\")", "= 2024"},
        {"format(\"YYYY\", \"next week\")", "= next week"},
        {"format(\"DD.MM.YYYY\", null)", "= "},
        {"parse(\"YYYY-MM-DD\", \"2024-1-5\")", "= 2024-01-05"},
        {"parse(\"MM/DD/YYYY\", \"12/25/2023\")", "= 2023-12-25"},
        {"parse(\"YYYY-MM-DD\", \"2024/01/05\")", "= "},
        {"parse(\"yyyy-mm-dd\", \"2024-01-05\")", "= 2024-01-05"},
        {"parse(\"MMMM D, YYYY\", \"march 3, 2023\")", "= 2023-03-03"},
        {"parse(\"9.99\", \"abc\")", "= "},
        {"parse(\"$9.99\", \"$1,234.50\")", "= 1234.5"},
        {"parse(\"9.99\", \"1.5e3\")", "= 1.53"},
        {"parse(\"9\", \"--5\")", "= "},
        {"parse(\"DD.MM\", \"05.01\")", "= 5.01"},
        {"parse(\"9\", \"-12\")", "= -12"},
        {"parse(\"9\")", "= "},
    };
    expect_outcomes(cases);
}

TEST(FormCalcDates, CalendarRoundTrip) {
    // Every 997th day over a million years either way, and each day of four centuries
    // around 1900: day -> date -> day, and the dates step by one day.
    auto check = [](std::int64_t day) {
        const CivilDate date = formcalc_civil_from_day(day);
        ASSERT_EQ(formcalc_day_from_civil(date), day) << day;
        ASSERT_TRUE(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31) << day;
    };
    for (std::int64_t day = -99'999'999; day < 100'000'000; day += 997) check(day);
    for (std::int64_t day = -73'000; day < 73'000; ++day) check(day);
    EXPECT_EQ(formcalc_civil_from_day(1), (CivilDate{1900, 1, 1}));
    EXPECT_EQ(formcalc_civil_from_day(60), (CivilDate{1900, 3, 1}));  // 1900 is no leap year
    EXPECT_EQ(formcalc_day_from_civil({2000, 2, 30}), formcalc_day_from_civil({2000, 3, 1}));
    EXPECT_EQ(formcalc_format_date({-12345, 3, 4}, "YYYY YY"), "-12345 55");
    EXPECT_EQ(formcalc_parse_date("  5 Jun 2024  ", "D MMM YYYY"), (CivilDate{2024, 6, 5}));
    EXPECT_EQ(formcalc_parse_date("Junk 2024", "MMM YYYY"), std::nullopt);  // "Jun", then "k" is no " "
    EXPECT_EQ(formcalc_parse_date("2024", "YYYY-"), std::nullopt);         // the text ends at a literal
}

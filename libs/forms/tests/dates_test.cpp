// Date and time pictures, with Python's datetime as the oracle of the calendar.
#include "forms_fixture.hpp"

#include <random>
#include <sstream>

#include "zantorel/forms/dates.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

using D = DateTimeValue;

TEST(DatePictures, Reading) {
    const struct {
        std::string picture;
        std::string text;
        std::optional<DateTimeValue> value;
    } cases[] = {
        {"mm/dd/yy", "1/2/23", D{2023, 1, 2}},
        {"mm/dd/yy", "12/31/49", D{2049, 12, 31}},
        {"mm/dd/yy", "12/31/50", D{1950, 12, 31}},
        {"mm/dd/yy", "2/30/24", std::nullopt},
        {"mm/dd/yy", "2/29/24", D{2024, 2, 29}},
        {"mm/dd/yy", "2/29/23", std::nullopt},
        {"mm/dd/yy", "1/2", std::nullopt},
        {"mm/dd/yy", "1/2/3/4", std::nullopt},
        {"mm/dd/yy", "  ", std::nullopt},
        {"mm/dd/yyyy", "12/31/2023 ", D{2023, 12, 31}},
        {"mm/dd/yyyy", "1/1/2147483647", D{2147483647, 1, 1}},
        {"mm/dd/yyyy", "1/1/2147483648", std::nullopt},
        {"mm/dd/yyyy", "1/1/99999999999", std::nullopt},  // too long for 32 bits: no number at all
        {"d-mmm-yy", "5-Sep-21", D{2021, 9, 5}},
        {"d-mmm-yy", "5 sept 21", D{2021, 9, 5}},
        {"d-mmm-yy", "5-9-21", D{2021, 9, 5}},
        {"d-mmm-yy", "5-Ma-21", std::nullopt},  // two letters are no month; the numbers are too few
        {"d-mmm-yy", "5-mar-21", D{2021, 3, 5}},
        {"d-mmm-yy", "5-may-21", D{2021, 5, 5}},
        {"mmmm d, yyyy", "July 4, 1776", D{1776, 7, 4}},
        {"mmmm d, yyyy", "12Jan2020", D{2020, 1, 12}},
        {"h:MM tt", "1:05 pm", D{2000, 1, 1, 13, 5}},
        {"h:MM tt", "12:30 am", D{2000, 1, 1, 0, 30}},
        {"h:MM tt", "12:30 pm", D{2000, 1, 1, 12, 30}},
        {"h:MM tt", "7:15p", D{2000, 1, 1, 19, 15}},
        {"h:MM tt", "25:00", std::nullopt},
        {"h:MM tt", "3pm", D{2000, 1, 1, 15, 0}},
        {"HH:MM", "9", D{2000, 1, 1, 9, 0}},
        {"HH:MM:ss", "23:59:60", std::nullopt},
        {"dddd, mmmm d, yyyy", "Monday, February 29, 2024", D{2024, 2, 29}},
        {"yyyy-mm-dd", "2023-12-31T10:00", std::nullopt},
        {"m/d/yy h:MM tt", "3/4/24", D{2024, 3, 4}},
        {"yy2000mm", "24 2000 3", D{2024, 3, 1}},  // a literal number in the picture is passed over
        {"yy2000mm", "24 3", D{2024, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture + " / " + c.text);
        EXPECT_EQ(parse_date_text(c.text, c.picture), c.value);
    }
}

TEST(DatePictures, Writing) {
    const struct {
        DateTimeValue value;
        std::string picture;
        std::string text;
    } cases[] = {
        {D{2021, 9, 5}, "d-mmm-yy", "5-Sep-21"},
        {D{1776, 7, 4}, "mmmm d, yyyy", "July 4, 1776"},
        {D{2000, 1, 1, 0, 30}, "h:MM tt", "12:30 am"},
        {D{2000, 1, 1, 13, 5, 9}, "hh:MM:ss t HH", "01:05:09 p 13"},
        {D{2024, 2, 29}, "dddd, mmmm d, yyyy", "Thursday, February 29, 2024"},
        {D{2024, 2, 29}, "ddd dd mmmmm", "Thu 29 February"},
        {D{2005, 1, 1}, "yy", "05"},
        {D{99, 1, 1}, "yyyy", "0099"},
        {D{2024, 13, 1}, "mmm m", "13 13"},
        {D{2024, 1, 1, 0, 0}, "tt 'at' H", "am 'aa' 0"},
        {D{2147483647, 12, 31}, "dddd yyyy", "Tuesday 2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_date_value(c.value, c.picture), c.text) << c.picture;
    // Written and read back with the same picture.
    const auto sept = parse_date_text("5-Sept-21", "d-mmm-yy");
    ASSERT_TRUE(sept);
    EXPECT_EQ(format_date_value(*sept, "d-mmm-yy"), "5-Sep-21");
}

// The weekday and the validity of dates across the whole range of years, against
// Python's proleptic Gregorian calendar.
TEST(DatePictures, AgreeWithPythonsCalendar) {
    if (!have_tool("python3")) GTEST_SKIP() << "python3 missing";
    std::mt19937_64 random(61);
    std::ostringstream input;
    std::vector<DateTimeValue> values;
    for (int i = 0; i < 400; ++i) {
        DateTimeValue v;
        v.year = static_cast<std::int32_t>(i < 200 ? 1 + random() % 9999 : 1 + random() % 2147483647);
        v.month = 1 + static_cast<unsigned>(random() % 12);
        v.day = 1 + static_cast<unsigned>(random() % 31);
        values.push_back(v);
        input << v.year << ' ' << v.month << ' ' << v.day << '\n';
    }
    // The Gregorian calendar repeats every 400 years, which brings every year into
    // Python's range.
    const std::optional<std::string> output = python_oracle(
        "import sys, datetime\n"
        "for line in sys.stdin:\n"
        "    y, m, d = map(int, line.split())\n"
        "    try:\n"
        "        print(1, datetime.date(2000 + y % 400, m, d).strftime('%A'))\n"
        "    except ValueError:\n"
        "        print(0, '-')\n",
        input.str());
    ASSERT_TRUE(output);
    std::istringstream lines(*output);
    for (const DateTimeValue& v : values) {
        int valid = 0;
        std::string name;
        lines >> valid >> name;
        SCOPED_TRACE(std::to_string(v.year) + "-" + std::to_string(v.month) + "-" + std::to_string(v.day));
        const std::string text = std::to_string(v.month) + "/" + std::to_string(v.day) + "/" + std::to_string(v.year);
        EXPECT_EQ(parse_date_text(text, "m/d/yyyy").has_value(), valid == 1);
        if (valid) {
            EXPECT_EQ(format_date_value(v, "dddd"), name);
        }
    }
}

}  // namespace
}  // namespace zt_forms_test

// Data dates shown in display patterns and read back, and a field's pattern.
#include <gtest/gtest.h>

#include "xfa_fixture.hpp"
#include "zantorel/xfa/dates.hpp"

using namespace zantorel;
using namespace zantorel::xfa;

TEST(DatePatterns, TokenizeRunsOfYMAndD) {
    EXPECT_EQ(tokenize_date_pattern("MM/dd/Yyyy"), (std::vector<std::string>{"mm", "/", "dd", "/", "yyyy"}));
    EXPECT_EQ(tokenize_date_pattern("mmm d, yyy\xC3\xA9"),
              (std::vector<std::string>{"mmm", " ", "d", ",", " ", "yyy", "\xC3\xA9"}));
    EXPECT_TRUE(tokenize_date_pattern("").empty());
}

TEST(DatePatterns, FormatDataDates) {
    const struct {
        const char* value;
        const char* pattern;
        const char* shown;
    } cases[] = {
        {"2024-03-05", "MM/DD/YYYY", "03/05/2024"},
        {"2024-03-05", "m/d/yy", "3/5/24"},
        {"2024-03-05", "dd.mm.yyyy", "05.03.2024"},
        {"2024-3-5", "mmm d, yyyy", "mmm 5, 2024"},
        {"99-1-2", "yyyy", "0099"},
        {"12345-1-2", "yyyy", "12345"},
        {"2024-13-00", "mm/dd", "13/00"},
        {" 2024-03-05 ", "yyyy", "2024"},
        {"+2024-+3-5", "yyyy m", "2024 3"},
        {"2024/03/05", "yyyy", "2024/03/05"},
        {"2024-03", "yyyy", "2024-03"},
        {"2024-03-05-01", "yyyy", "2024-03-05-01"},
        {"", "yyyy", ""},
        {" 2024-x-05 ", "yyyy", " 2024-x-05 "},
        {"4294967296-1-1", "yyyy", "4294967296-1-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_data_date(c.value, c.pattern), c.shown) << c.value << " " << c.pattern;
}

TEST(DatePatterns, ParseDisplayDates) {
    const struct {
        const char* text;
        const char* pattern;
        std::optional<std::string> date;
    } cases[] = {
        {"03/05/2024", "mm/dd/yyyy", "2024-03-05"},
        {"3/5/2024", "m/d/yyyy", "2024-03-05"},
        {" 12/31/49 ", "mm/dd/yy", "2049-12-31"},
        {"12/31/50", "mm/dd/yy", "1950-12-31"},
        {"02/31/2024", "mm/dd/yyyy", "2024-02-31"},
        {"12/5/0099", "m/d/yyyy", "0099-12-05"},
        {"13/01/2024", "mm/dd/yyyy", std::nullopt},
        {"00/01/2024", "mm/dd/yyyy", std::nullopt},
        {"01/32/2024", "mm/dd/yyyy", std::nullopt},
        {"03/05/2024 and more", "mm/dd/yyyy", std::nullopt},
        {"3-5-2024", "m/d/yyyy", std::nullopt},
        {"03/05", "mm/dd", std::nullopt},
        {"x/5/2024", "m/d/yyyy", std::nullopt},
        {"03/05/24", "mm/dd/yyyy", "0024-03-05"},  // fewer characters are taken when fewer remain
        {"2024-03-05 2025", "yyyy-mm-dd yyyy", "2025-03-05"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_display_date(c.text, c.pattern), c.date) << c.text << " " << c.pattern;
}

TEST(DatePatterns, FieldPatternComesFromTheFormatScript) {
    using namespace xfa_fixture;
    cos::Document document = cos::Document::create();
    const auto field_with = [&](cos::Object js) {
        const cos::ObjectId format = *document.add_dictionary(dictionary({{"S", cos::Object::name("JavaScript")}, {"JS", js}}));
        const cos::ObjectId actions = *document.add_dictionary(dictionary({{"F", cos::Object::reference(format)}}));
        return *document.add_dictionary(dictionary({{"AA", cos::Object::reference(actions)}}));
    };
    EXPECT_EQ(field_date_pattern(document, field_with(text("AFDate_FormatEx(\"mm/dd/yyyy\");"))), "mm/dd/yyyy");
    EXPECT_EQ(field_date_pattern(document, field_with(text("AFDate_FormatEx('mm/dd');x(\"later\")"))), "later");
    EXPECT_EQ(field_date_pattern(document, field_with(text("AFDate_FormatEx('mm/dd');"))), std::nullopt);
    EXPECT_EQ(field_date_pattern(document, field_with(text("AFDate_FormatEx(\"\")"))), "");
    EXPECT_EQ(field_date_pattern(document, field_with(text("AFNumber_Format(2)"))), std::nullopt);
    const cos::ObjectId script = *document.add_object(cos::Object::stream(cos::Stream::make({}, std::string_view("AFDate_FormatEx(\"d\")"))));
    EXPECT_EQ(field_date_pattern(document, field_with(cos::Object::reference(script))), std::nullopt);
    // A script kept as UTF-16 is read decoded.
    const cos::ObjectId utf16 = *document.add_object(cos::Object::string(cos::encode_text_string("AFDate_FormatEx(\"d\xC3\xA9\")")));
    EXPECT_EQ(field_date_pattern(document, field_with(cos::Object::reference(utf16))), "d\xC3\xA9");
    EXPECT_EQ(field_date_pattern(document, *document.add_dictionary({})), std::nullopt);
}

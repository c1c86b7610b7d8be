// The date format language, its messages, the names of the 22 languages (checked
// against ICU's data, which the table was made from) and the WinAnsi check.
#include <gtest/gtest.h>

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

#include "zantorel/engine/dates.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {
namespace {

TEST(DateFormats, ValidationMessagesInTheirOrder) {
    const std::pair<std::string, std::string> refused[] = {
        {"   ", "the date format is empty"},
        {std::string(61, 'x') + "yyyy", "the date format is longer than 64 characters"},
        {"dd/mm/yy hh:mm", "`h` is a time letter (H h M s t); put \\ before it to show it as is"},
        {"yyy-mm-dd", "`yyy` is not a date code; use yy or yyyy"},
        {"mmmmm", "`mmmmm` is not a date code; use m, mm, mmm or mmmm"},
        {"ddddd", "`ddddd` is not a date code; use d, dd, ddd or dddd"},
        {"Today d", "`y` is not a date code; use yy or yyyy"},
        {"---", "the date format shows no year (y), month (m) or day (d)"},
    };
    for (const auto& [format, message] : refused) {
        auto r = validate_date_format(format);
        ASSERT_FALSE(r) << format;
        EXPECT_EQ(r.error(), message) << format;
    }
    EXPECT_EQ(validate_date_format("  d.m.yyyy "), "d.m.yyyy");
    EXPECT_TRUE(validate_date_format("dd/mm/yy \\h"));
    EXPECT_TRUE(validate_date_format("To\\da\\y d"));
}

TEST(DateFormats, TokensAndCodes) {
    EXPECT_EQ(tokenize_date_format("dd\\d\\"),
              (std::vector<DateToken>{{U'd', 2, false}, {U'd', 1, true}, {U'\\', 1, true}}));
    EXPECT_EQ(date_codes("yy\\m-d"), U"yy-d");
}

TEST(DateFormats, FormattingTable) {
    const CalendarDate march5{2025, 3, 5};
    const DateLanguage& en = *find_date_language("en");
    const DateLanguage& pl = *find_date_language(" PL ");
    struct Case {
        std::string format;
        CalendarDate date;
        const DateLanguage* language;
        std::string text;
    };
    const Case cases[] = {
        {"dddd, mmmm d, yyyy", march5, &en, "Wednesday, March 5, 2025"},
        {"ddd dd.mm.yy", march5, &en, "Wed 05.03.25"},
        {"d mmmm yyyy", march5, &pl, "5 marca 2025"},  // genitive after a day number
        {"mmmm yyyy", march5, &pl, "marzec 2025"},
        {"dddd mmmm", march5, &pl, "\xC5\x9Broda marzec"},  // a weekday is no day number
        {"yyyy", {987, 1, 1}, &en, "0987"},
        {"yy", {2005, 1, 1}, &en, "05"},
        {"dd/mm/yy \\h", march5, &en, "05/03/25 h"},
        {"To\\da\\y d", march5, &en, "Today 5"},
        {"mmm dddd", {2025, 13, 40}, &en, "13 40"},  // names fall back to numbers
        {"yyyy.mm.dd.", {2024, 2, 29}, &en, "2024.02.29."},
    };
    for (const Case& c : cases) EXPECT_EQ(format_date(c.format, c.date, *c.language), c.text) << c.format;
    EXPECT_EQ(find_date_language("xx"), nullptr);
    EXPECT_EQ(date_languages().size(), 22u);
}

TEST(DateFormats, TheEngineStoresTheTrimmedFormatAndNoneForTheDefault) {
    Engine engine;
    engine.clock_override = [] { return std::int64_t{1741176000}; };  // 2025-03-05 12:00 UTC
    ASSERT_TRUE(set_date_format(engine, " d.m.yyyy "));
    EXPECT_EQ(engine.date_format, "d.m.yyyy");
    ASSERT_TRUE(set_date_format(engine, "m/d/yyyy"));
    EXPECT_EQ(engine.date_format, std::nullopt);
    EXPECT_EQ(date_format_of(engine), "m/d/yyyy");
    EXPECT_FALSE(set_date_format(engine, ""));
    EXPECT_EQ(date_format_of(engine), "m/d/yyyy") << "a refusal stores nothing";
    ASSERT_TRUE(engine.set_date_language("pl"));
    auto today = format_now(engine, "d mmmm yyyy", std::nullopt);
    ASSERT_TRUE(today);
    EXPECT_TRUE(*today == "5 marca 2025" || *today == "4 marca 2025" || *today == "6 marca 2025") << *today;
    EXPECT_NE(format_now(engine, "mmmm", "xx").value().find("March"), std::string::npos) << "unknown codes write English";
    EXPECT_FALSE(format_now(engine, "hh", std::nullopt));
}

TEST(DateFormats, WinAnsiMissingCharacters) {
    EXPECT_EQ(win_ansi_missing_chars("pa\xC5\xBA" "dziernik"), "\xC5\xBA");
    EXPECT_EQ(win_ansi_missing_chars("M\xC3\xBCnchen?"), "");
    EXPECT_EQ(win_ansi_missing_chars("\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5"), "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST(DateFormats, FillSignDateRefusesWhatTheStandardFontsCantWrite) {
    Engine engine;
    engine.clock_override = [] { return std::int64_t{1741176000}; };  // 2025-03-05 12:00 UTC
    const auto numeric = fill_sign_date(engine, "yyyy", std::nullopt);
    ASSERT_TRUE(numeric);
    EXPECT_EQ(*numeric, "2025");
    const auto german = fill_sign_date(engine, "mmmm yyyy", "de");
    ASSERT_TRUE(german);
    EXPECT_EQ(*german, "M\xC3\xA4rz 2025") << "Latin-1 letters are in WinAnsiEncoding";
    const auto russian = fill_sign_date(engine, "mmmm yyyy", "ru");
    ASSERT_FALSE(russian);
    const std::string march = "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82";
    EXPECT_EQ(russian.error(), "\"" + march + " 2025\" can't be written into the PDF yet: Fill & Sign text is Western "
                               "European only (" + march + "); pick a numeric format such as dd.mm.yyyy");
    EXPECT_EQ(fill_sign_date(engine, "hh", std::nullopt).error(), format_now(engine, "hh", std::nullopt).error());
}

// The table holds what ICU 72's data says; a newer ICU may differ, so only the ICU this
// table was made from is compared.
TEST(DateFormats, TheNamesAreIcusData) {
    if (std::string_view(U_ICU_VERSION).substr(0, 3) != "72.") GTEST_SKIP() << "ICU " << U_ICU_VERSION;
    using S = icu::DateFormatSymbols;
    const char* locales[] = {"en", "ja", "zh_Hans", "zh_Hant", "cs", "pt_BR", "de", "es", "fr", "ru", "kk",
                             "bg", "te", "hu", "uk", "it", "ar", "pl", "sl", "el", "tr", "lt"};
    ASSERT_EQ(std::size(locales), date_languages().size());
    auto utf8 = [](const icu::UnicodeString& s) {
        std::string out;
        s.toUTF8String(out);
        return out;
    };
    for (std::size_t i = 0; i < std::size(locales); ++i) {
        const DateLanguage& row = date_languages()[i];
        UErrorCode status = U_ZERO_ERROR;
        S symbols(icu::Locale(locales[i]), status);
        ASSERT_TRUE(U_SUCCESS(status)) << locales[i];
        int32_t n = 0;
        const icu::UnicodeString* months = symbols.getMonths(n, S::STANDALONE, S::WIDE);
        const icu::UnicodeString* genitive = symbols.getMonths(n, S::FORMAT, S::WIDE);
        const icu::UnicodeString* short_months = symbols.getMonths(n, S::FORMAT, S::ABBREVIATED);
        for (int m = 0; m < 12; ++m) {
            EXPECT_EQ(row.months[m], utf8(months[m])) << row.code;
            EXPECT_EQ(row.short_months[m], utf8(short_months[m])) << row.code;
            if (row.has_genitive()) { EXPECT_EQ(row.genitive_months[m], utf8(genitive[m])) << row.code; }
        }
        const icu::UnicodeString* weekdays = symbols.getWeekdays(n, S::FORMAT, S::WIDE);
        const icu::UnicodeString* short_weekdays = symbols.getWeekdays(n, S::FORMAT, S::ABBREVIATED);
        for (int d = 0; d < 7; ++d) {
            EXPECT_EQ(row.weekdays[d], utf8(weekdays[d + 1])) << row.code;
            EXPECT_EQ(row.short_weekdays[d], utf8(short_weekdays[d + 1])) << row.code;
        }
    }
    int with_genitive = 0;
    for (const DateLanguage& row : date_languages()) with_genitive += row.has_genitive();
    EXPECT_EQ(with_genitive, 7);
}

}  // namespace
}  // namespace zantorel::engine

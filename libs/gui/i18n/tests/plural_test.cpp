// The plural rules against ICU's plural rules for every language over 0..1000,
// with ICU's keywords mapped to our form indices by the names the catalogue headers
// give the forms.
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "zantorel/gui/i18n/language.hpp"

namespace zantorel::gui::i18n {
namespace {

// The form names of the "# Plural forms (rule, n forms): a | b" line of a catalogue file.
std::vector<std::string> header_form_names(std::string_view code, std::string& rule_name) {
    std::ifstream in(std::string(ZT_SOURCE_DIR) + "/libs/gui/i18n/catalogs/" + std::string(code) + ".tsv");
    std::string line;
    constexpr std::string_view kHeader = "# Plural forms (";
    while (std::getline(in, line)) {
        if (!line.starts_with(kHeader)) continue;
        const std::size_t comma = line.find(',', kHeader.size()), colon = line.find("): ");
        if (comma == std::string::npos || colon == std::string::npos) return {};
        rule_name = line.substr(kHeader.size(), comma - kHeader.size());
        std::vector<std::string> names;
        std::stringstream parts(line.substr(colon + 3));
        std::string part;
        while (std::getline(parts, part, '|')) {
            const auto first = part.find_first_not_of(' ');
            part = part.substr(first, part.find_first_of(" (", first) - first);
            names.push_back(part);
        }
        return names;
    }
    return {};
}

std::string icu_locale_of(std::string_view code) {
    if (code == "zh-hans") return "zh_Hans";
    if (code == "zh-hant") return "zh_Hant";
    if (code == "pt-br") return "pt_BR";
    return std::string(code);
}

TEST(PluralRules, AgreeWithIcuForEveryLanguage) {
    for (const Language& language : languages()) {
        if (language.code() == "en") continue;
        SCOPED_TRACE(std::string(language.code()));
        std::string rule_name;
        const std::vector<std::string> names = header_form_names(language.code(), rule_name);
        ASSERT_EQ(rule_name, language.plural_rule().name);
        ASSERT_EQ(names.size(), language.form_count());
        ASSERT_EQ(names.size(), language.plural_rule().form_names.size());

        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> icu_rules(
            icu::PluralRules::forLocale(icu::Locale(icu_locale_of(language.code()).c_str()), status));
        ASSERT_TRUE(U_SUCCESS(status));
        for (std::uint64_t n = 0; n <= 1000; ++n) {
            std::string keyword;
            icu_rules->select(static_cast<int32_t>(n)).toUTF8String(keyword);
            if (language.code() == "tr") {
                // The table gives Turkish a single form although CLDR has one and other.
                EXPECT_EQ(language.plural_rule()(n), 0u);
                EXPECT_EQ(keyword, n == 1 ? "one" : "other");
                continue;
            }
            // French, Portuguese, Spanish and Italian have a "many" for millions only.
            const std::string_view code = language.code();
            if (code == "fr" || code == "pt-br" || code == "es" || code == "it") {
                EXPECT_NE(keyword, "many") << n;
            }
            const auto index = std::find(names.begin(), names.end(), keyword) - names.begin();
            ASSERT_LT(std::size_t(index), names.size()) << "ICU says " << keyword << " for " << n;
            EXPECT_EQ(language.plural_rule()(n), std::size_t(index)) << n;
        }
    }
}

TEST(PluralRules, FormCountsAndHandPickedCounts) {
    EXPECT_EQ(form_count(plural_none), 1u);
    EXPECT_EQ(form_count(plural_one_other), 2u);
    EXPECT_EQ(form_count(plural_cs), 3u);
    EXPECT_EQ(form_count(plural_sl), 4u);
    EXPECT_EQ(form_count(plural_ar), 6u);
    struct Case {
        const PluralRule* rule;
        std::uint64_t n;
        std::size_t form;
    };
    for (const Case& c : std::initializer_list<Case>{
             {&plural_fr, 0, 0},        {&plural_pt, 1, 0},       {&plural_one_other, 0, 1},
             {&plural_russian, 111, 2}, {&plural_russian, 21, 0}, {&plural_russian, 1022, 1},
             {&plural_pl, 1, 0},        {&plural_pl, 21, 2},      {&plural_pl, 22, 1},
             {&plural_pl, 112, 2},      {&plural_lt, 11, 2},      {&plural_lt, 21, 0},
             {&plural_lt, 15, 2},       {&plural_lt, 25, 1},      {&plural_sl, 101, 0},
             {&plural_sl, 204, 2},      {&plural_ar, 100, 5},     {&plural_ar, 102, 5},
             {&plural_ar, 103, 3},      {&plural_ar, 111, 4},     {&plural_ar, 2, 2},
             {&plural_cs, 5, 2},        {&plural_none, 1, 0},     {&plural_ar, UINT64_MAX, 4}})
        EXPECT_EQ((*c.rule)(c.n), c.form) << c.rule->name << " " << c.n;
}

}  // namespace
}  // namespace zantorel::gui::i18n

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::i18n {
namespace {

TEST(LanguageTable, TwentyTwoLanguagesEnglishFirst) {
    const auto table = languages();
    ASSERT_EQ(table.size(), 22u);
    EXPECT_EQ(&table[0], &english());
    EXPECT_EQ(table[0].code(), "en");
    EXPECT_TRUE(table[0].catalogue_text().empty());
    for (const Language& language : table) {
        EXPECT_EQ(language.right_to_left(), language.code() == "ar") << language.code();
        EXPECT_EQ(language.catalogue_text().empty(), language.code() == "en") << language.code();
    }
    EXPECT_EQ(table[16].native_name(), "العربية");
    EXPECT_EQ(table[21].code(), "lt");
}

TEST(LanguageTable, FromCodeIgnoresAsciiCaseOnly) {
    EXPECT_EQ(Language::from_code("ZH-HANS")->code(), "zh-hans");
    EXPECT_EQ(Language::from_code("Zh-Hans")->code(), "zh-hans");
    EXPECT_EQ(Language::from_code("DE")->code(), "de");
    for (std::string_view code : {"zh", "pt", "en-US", "", " de", "de "}) EXPECT_EQ(Language::from_code(code), nullptr) << code;
}

TEST(LocaleChoice, CandidatesOfLocaleNames) {
    const std::map<std::string_view, std::vector<std::string>> cases{
        {"zh_HK.UTF-8", {"zh-hk", "zh-hant", "zh"}},
        {"zh-Hant-TW", {"zh-hant-tw", "zh-hant", "zh"}},
        {"zh_TW", {"zh-tw", "zh-hant", "zh"}},
        {"zh_CN", {"zh-cn", "zh-hans", "zh"}},
        {"zh", {"zh-hans", "zh"}},
        {"pt_BR", {"pt-br", "pt"}},
        {"pt_PT", {"pt-pt", "pt-br", "pt"}},
        {"pt", {"pt-br", "pt"}},
        {"de_DE.UTF-8", {"de-de", "de"}},
        {"sr_RS@latin", {"sr-rs", "sr"}},
        {"a--b", {"a--b", "a-", "a"}},
    };
    for (const auto& [locale, expected] : cases) EXPECT_EQ(locale_candidates(locale), expected) << locale;
}

TEST(LocaleChoice, LanguageForLocale) {
    EXPECT_EQ(language_for_locale("C"), &english());
    EXPECT_EQ(language_for_locale("POSIX.UTF-8"), &english());
    EXPECT_EQ(language_for_locale("en_US"), &english());
    EXPECT_EQ(language_for_locale("sr_RS@latin"), nullptr);
    EXPECT_EQ(language_for_locale("pt_PT")->code(), "pt-br");
    EXPECT_EQ(language_for_locale("zh_TW.Big5")->code(), "zh-hant");
}

TEST(LocaleChoice, FirstSupportedOfALanguageList) {
    EXPECT_EQ(first_supported_language("en-GB\nfr-FR"), &english());
    EXPECT_EQ(first_supported_language("(\n\"nb-NO\",\n\"de-DE\"\n)")->code(), "de");
    EXPECT_EQ(first_supported_language("xx\n\n  \nfr"), Language::from_code("fr"));
    EXPECT_EQ(first_supported_language(""), nullptr);
}

// An environment of fixed variables.
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
        const auto it = variables.find(std::string(name));
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
}

TEST(LocaleChoice, DetectionFromTheEnvironment) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string_view expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "de"},
             {{{"LC_ALL", "xx_YY"}, {"LANG", "fr_FR"}}, "fr"},
             {{{"LANGUAGE", "nb_NO:de_DE"}}, "de"},
             {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "nb_NO:de_DE"}}, "de"},
             {{{"LC_MESSAGES", " it_IT.UTF-8 "}, {"LANG", "de_DE"}}, "it"},
             {{{"LANG", "POSIX"}}, "en"},
             {{{"LANG", "en_GB.UTF-8"}, {"LANGUAGE", "de"}}, "en"},
             {{{"LANG", "\xff\xfe"}, {"LANGUAGE", "ja_JP"}}, "ja"},
             {{{"LANG", ""}}, "en"},
             {{}, "en"}}) {
        EXPECT_EQ(detect_language(environment(c.variables)).code(), c.expected);
    }
    EXPECT_EQ(preferred_ui_languages(environment({{"LANGUAGE", "nb_NO:de_DE"}})), "nb_NO\nde_DE");
}

TEST(CurrentLanguage, PerThreadAndEnglishOnNewThreads) {
    const Language& german = *Language::from_code("de");
    set_current_language(german);
    EXPECT_EQ(current_language().code(), "de");
    std::string seen_elsewhere, seen_by_job;
    std::thread([&] { seen_elsewhere = current_language().code(); }).join();
    // A background job takes the interface language along.
    const Language* started_in = &current_language();
    std::thread([&] {
        set_current_language(*started_in);
        seen_by_job = current_language().code();
    }).join();
    EXPECT_EQ(seen_elsewhere, "en");
    EXPECT_EQ(seen_by_job, "de");
    set_current_language(english());
}

TEST(CurrentLanguage, SystemLanguageIsComputedOnce) {
    const Language& first = system_language();
    EXPECT_EQ(&system_language(), &first);
}

}  // namespace
}  // namespace zantorel::gui::i18n

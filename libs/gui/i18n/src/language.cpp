#include "zantorel/gui/i18n/language.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "compiled_catalogues.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/catalog.hpp"

namespace zantorel::gui::i18n {

namespace {

// --- plural rules --------------------------------------------------------------

std::size_t none_form(std::uint64_t) noexcept { return 0; }
std::size_t one_other_form(std::uint64_t n) noexcept { return n == 1 ? 0 : 1; }
std::size_t zero_one_other_form(std::uint64_t n) noexcept { return n <= 1 ? 0 : 1; }
std::size_t cs_form(std::uint64_t n) noexcept { return n == 1 ? 0 : (n >= 2 && n <= 4) ? 1 : 2; }

std::size_t russian_form(std::uint64_t n) noexcept {
    const std::uint64_t d = n % 10, h = n % 100;
    if (h >= 11 && h <= 14) return 2;
    if (d == 1) return 0;
    if (d >= 2 && d <= 4) return 1;
    return 2;
}

std::size_t pl_form(std::uint64_t n) noexcept {
    const std::uint64_t d = n % 10, h = n % 100;
    if (n == 1) return 0;
    if (h >= 12 && h <= 14) return 2;
    if (d >= 2 && d <= 4) return 1;
    return 2;
}

std::size_t lt_form(std::uint64_t n) noexcept {
    const std::uint64_t d = n % 10, h = n % 100;
    if (d == 0) return 2;
    if (d == 1) return h == 11 ? 2 : 0;
    return (h >= 12 && h <= 19) ? 2 : 1;
}

std::size_t sl_form(std::uint64_t n) noexcept {
    switch (n % 100) {
        case 1: return 0;
        case 2: return 1;
        case 3:
        case 4: return 2;
        default: return 3;
    }
}

std::size_t ar_form(std::uint64_t n) noexcept {
    if (n < 3) return static_cast<std::size_t>(n);
    const std::uint64_t h = n % 100;
    if (h >= 3 && h <= 10) return 3;
    if (h >= 11) return 4;
    return 5;
}

constexpr std::string_view kOther[] = {"other"};
constexpr std::string_view kOneOther[] = {"one", "other"};
constexpr std::string_view kOneFewOther[] = {"one", "few", "other"};
constexpr std::string_view kOneFewMany[] = {"one", "few", "many"};
constexpr std::string_view kOneTwoFewOther[] = {"one", "two", "few", "other"};
constexpr std::string_view kArabicForms[] = {"zero", "one", "two", "few", "many", "other"};

}  // namespace

const PluralRule plural_none{"plural_none", none_form, kOther};
const PluralRule plural_one_other{"plural_one_other", one_other_form, kOneOther};
const PluralRule plural_fr{"plural_fr", zero_one_other_form, kOneOther};
const PluralRule plural_pt{"plural_pt", zero_one_other_form, kOneOther};
const PluralRule plural_cs{"plural_cs", cs_form, kOneFewOther};
const PluralRule plural_russian{"plural_russian", russian_form, kOneFewMany};
const PluralRule plural_pl{"plural_pl", pl_form, kOneFewMany};
const PluralRule plural_lt{"plural_lt", lt_form, kOneFewOther};
const PluralRule plural_sl{"plural_sl", sl_form, kOneTwoFewOther};
const PluralRule plural_ar{"plural_ar", ar_form, kArabicForms};

std::size_t form_count(const PluralRule& rule) noexcept {
    std::size_t largest = 0;
    for (std::uint64_t n = 0; n <= 1000; ++n) largest = std::max(largest, rule(n));
    return largest + 1;
}

// --- languages -----------------------------------------------------------------

Language::Language(std::string_view code, std::string_view native_name, std::string_view catalogue_text,
                   const PluralRule& plural_rule, bool right_to_left) noexcept
    : code_(code),
      native_name_(native_name),
      catalogue_text_(catalogue_text),
      plural_rule_(&plural_rule),
      right_to_left_(right_to_left) {}

Language::~Language() = default;

const Catalog& Language::build_catalog() const {
    std::lock_guard lock(building_);
    if (const Catalog* built = catalog_.load(std::memory_order_acquire)) return *built;
    storage_ = std::make_unique<const Catalog>(load_catalog(*this));
    catalog_.store(storage_.get(), std::memory_order_release);
    return *storage_;
}

std::span<const Language> languages() noexcept {
    static const Language table[] = {
        Language("en", "English", {}, plural_one_other, false),
        Language("ja", "日本語", compiled_catalogue("ja"), plural_none, false),
        Language("zh-hans", "简体中文", compiled_catalogue("zh-hans"), plural_none, false),
        Language("zh-hant", "繁體中文", compiled_catalogue("zh-hant"), plural_none, false),
        Language("cs", "Čeština", compiled_catalogue("cs"), plural_cs, false),
        Language("pt-br", "Português (Brasil)", compiled_catalogue("pt-br"), plural_pt, false),
        Language("de", "Deutsch", compiled_catalogue("de"), plural_one_other, false),
        Language("es", "Español", compiled_catalogue("es"), plural_one_other, false),
        Language("fr", "Français", compiled_catalogue("fr"), plural_fr, false),
        Language("ru", "Русский", compiled_catalogue("ru"), plural_russian, false),
        Language("kk", "Қазақша", compiled_catalogue("kk"), plural_one_other, false),
        Language("bg", "Български", compiled_catalogue("bg"), plural_one_other, false),
        Language("te", "తెలుగు", compiled_catalogue("te"), plural_one_other, false),
        Language("hu", "Magyar", compiled_catalogue("hu"), plural_one_other, false),
        Language("uk", "Українська", compiled_catalogue("uk"), plural_russian, false),
        Language("it", "Italiano", compiled_catalogue("it"), plural_one_other, false),
        Language("ar", "العربية", compiled_catalogue("ar"), plural_ar, true),
        Language("pl", "Polski", compiled_catalogue("pl"), plural_pl, false),
        Language("sl", "Slovenščina", compiled_catalogue("sl"), plural_sl, false),
        Language("el", "Ελληνικά", compiled_catalogue("el"), plural_one_other, false),
        Language("tr", "Türkçe", compiled_catalogue("tr"), plural_none, false),
        Language("lt", "Lietuvių", compiled_catalogue("lt"), plural_lt, false),
    };
    return table;
}

const Language& english() noexcept { return languages()[0]; }

const Language* Language::from_code(std::string_view code) noexcept {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (const Language& language : languages()) {
        const std::string_view own = language.code();
        if (own.size() == code.size() &&
            std::equal(own.begin(), own.end(), code.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return &language;
    }
    return nullptr;
}

// --- the current language ---------------------------------------------------------

namespace {
thread_local const Language* current_cell = nullptr;
}

const Language& current_language() noexcept { return current_cell ? *current_cell : english(); }
void set_current_language(const Language& language) noexcept { current_cell = &language; }
const Language* current_language_if_set() noexcept { return current_cell; }

// --- choosing a language -----------------------------------------------------------

namespace {

// Inserts `code` just before the last candidate.
void insert_before_last(std::vector<std::string>& candidates, std::string code) {
    candidates.insert(candidates.end() - 1, std::move(code));
}

bool is_c_locale(std::string_view first_candidate) { return first_candidate == "c" || first_candidate == "posix"; }

}  // namespace

std::vector<std::string> locale_candidates(std::string_view locale) {
    const std::size_t cut = locale.find_first_of(".@");
    std::string name = base::ascii_lower(locale.substr(0, cut));
    std::replace(name.begin(), name.end(), '_', '-');

    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dash = name.find('-', start);
        parts.push_back(name.substr(start, dash == std::string::npos ? dash : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
    }
    std::vector<std::string> candidates;
    for (std::size_t k = parts.size(); k >= 1; --k) {
        std::string joined = parts[0];
        for (std::size_t i = 1; i < k; ++i) joined += "-" + parts[i];
        candidates.push_back(std::move(joined));
    }
    const auto has_part = [&](std::string_view p) { return std::find(parts.begin(), parts.end(), p) != parts.end(); };
    if (parts[0] == "zh" && !has_part("hans") && !has_part("hant"))
        insert_before_last(candidates, has_part("tw") || has_part("hk") || has_part("mo") ? "zh-hant" : "zh-hans");
    if (parts[0] == "pt" && std::find(candidates.begin(), candidates.end(), "pt-br") == candidates.end())
        insert_before_last(candidates, "pt-br");
    return candidates;
}

const Language* language_for_locale(std::string_view locale) {
    const std::vector<std::string> candidates = locale_candidates(locale);
    if (is_c_locale(candidates.front())) return &english();
    for (const std::string& code : candidates)
        if (const Language* language = Language::from_code(code)) return language;
    return nullptr;
}

const Language* first_supported_language(std::string_view list) {
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t sep = list.find_first_of("(),\"\n", start);
        const std::string_view piece = base::trim_ascii(list.substr(start, sep == std::string_view::npos ? sep : sep - start));
        if (!piece.empty())
            if (const Language* language = language_for_locale(piece)) return language;
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return nullptr;
}

std::optional<std::string> process_environment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string preferred_ui_languages(const EnvironmentLookup& environment) {
    std::optional<std::string> list = environment("LANGUAGE");
    if (!list) return {};
    std::replace(list->begin(), list->end(), ':', '\n');
    return *list;
}

const Language& detect_language(const EnvironmentLookup& environment) {
    for (std::string_view variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::optional<std::string> value = environment(variable);
        if (!value || !base::is_valid_utf8(*value)) continue;
        const std::string_view locale = base::trim_ascii(*value);
        if (locale.empty() || is_c_locale(locale_candidates(locale).front())) continue;
        if (const Language* language = language_for_locale(locale)) return *language;
    }
    const std::string preferred = preferred_ui_languages(environment);
    if (base::is_valid_utf8(preferred))
        if (const Language* language = first_supported_language(preferred)) return *language;
    return english();
}

const Language& system_language() {
    static const Language& detected = detect_language(process_environment);
    return detected;
}

}  // namespace zantorel::gui::i18n

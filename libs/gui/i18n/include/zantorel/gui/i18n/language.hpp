// The interface languages: the table of 22 languages with their plural rules and
// compiled-in catalogues, the per-thread current language every translation call
// reads, and the choice of a language from the environment.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::i18n {

struct Catalog;

// A plural rule: the form index of a count, and the names the catalogue headers
// give the forms, in index order.
struct PluralRule {
    std::string_view name;  // "plural_cs"
    std::size_t (*form_of)(std::uint64_t n) noexcept;
    std::span<const std::string_view> form_names;

    std::size_t operator()(std::uint64_t n) const noexcept { return form_of(n); }
};

extern const PluralRule plural_none;
extern const PluralRule plural_one_other;
extern const PluralRule plural_fr;
extern const PluralRule plural_pt;
extern const PluralRule plural_cs;
extern const PluralRule plural_russian;
extern const PluralRule plural_pl;
extern const PluralRule plural_lt;
extern const PluralRule plural_sl;
extern const PluralRule plural_ar;

// One plus the largest form index the rule gives for the counts 0 to 1000.
std::size_t form_count(const PluralRule& rule) noexcept;

// One interface language. Its catalogue is parsed on first use, once, and kept for
// the life of the process; concurrent first uses wait for the one that builds it.
class Language {
public:
    Language(std::string_view code, std::string_view native_name, std::string_view catalogue_text,
             const PluralRule& plural_rule, bool right_to_left) noexcept;
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
    ~Language();

    std::string_view code() const noexcept { return code_; }
    std::string_view native_name() const noexcept { return native_name_; }
    std::string_view catalogue_text() const noexcept { return catalogue_text_; }
    const PluralRule& plural_rule() const noexcept { return *plural_rule_; }
    bool right_to_left() const noexcept { return right_to_left_; }
    std::size_t form_count() const noexcept { return i18n::form_count(*plural_rule_); }

    // The parsed catalogue, built by `load_catalog` on the first call.
    const Catalog& catalog() const {
        if (const Catalog* built = catalog_.load(std::memory_order_acquire)) return *built;
        return build_catalog();
    }

    // The table entry whose code equals `code` ignoring ASCII case, or none.
    static const Language* from_code(std::string_view code) noexcept;

private:
    const Catalog& build_catalog() const;

    std::string_view code_;
    std::string_view native_name_;
    std::string_view catalogue_text_;
    const PluralRule* plural_rule_;
    bool right_to_left_;
    mutable std::atomic<const Catalog*> catalog_{nullptr};
    mutable std::mutex building_;
    mutable std::unique_ptr<const Catalog> storage_;
};

// The 22 languages in table order; index 0 is English.
std::span<const Language> languages() noexcept;
const Language& english() noexcept;

// The calling thread's current language (English until the thread sets another).
const Language& current_language() noexcept;
void set_current_language(const Language& language) noexcept;
// The current language when the thread has set one, else null (English).
const Language* current_language_if_set() noexcept;

// Candidate language codes for a locale name, most specific first ("zh_TW" gives
// "zh-tw", "zh-hant", "zh").
std::vector<std::string> locale_candidates(std::string_view locale);
// The language of a locale name: English for "C" and "POSIX", else the first
// candidate in the table, or none.
const Language* language_for_locale(std::string_view locale);
// The first supported language of a list of locale names, one per line or
// parenthesised, quoted and comma-separated.
const Language* first_supported_language(std::string_view list);

// Reads one environment variable; none when unset. tests/language_test.cpp gives a table.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
// The process environment.
std::optional<std::string> process_environment(std::string_view name);
// The user's preferred interface languages as lines: the colon-separated list of the
// LANGUAGE variable, the desktop's counterpart of the system's preferred languages.
std::string preferred_ui_languages(const EnvironmentLookup& environment);
// LC_ALL, LC_MESSAGES and LANG in this order ("C" and "POSIX" count as unset), then
// the preferred interface languages, then English.
const Language& detect_language(const EnvironmentLookup& environment);
// detect_language of the process environment, computed once on first use.
const Language& system_language();

}  // namespace zantorel::gui::i18n

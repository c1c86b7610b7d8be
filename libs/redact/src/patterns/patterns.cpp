#include "zantorel/redact/patterns.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "zantorel/base/utf8.hpp"

namespace zantorel::redact {

namespace {

using Text = std::u32string_view;

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// Below U+0080 only the ASCII letters are alphabetic and only the ASCII digits numeric,
// so most text is answered without asking ICU.
bool is_unicode_letter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool is_unicode_alphanumeric(char32_t c) {
    return is_unicode_letter(c) || u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
inline bool is_letter(char32_t c) { return c < 0x80 ? is_ascii_letter(c) : is_unicode_letter(c); }
inline bool is_alphanumeric(char32_t c) {
    return c < 0x80 ? is_ascii_letter(c) || is_digit(c) : is_unicode_alphanumeric(c);
}

char32_t at(Text text, std::size_t i) { return i < text.size() ? text[i] : 0; }
template <class Test>
bool before_is(Text text, std::size_t start, Test test) {
    return start > 0 && test(text[start - 1]);
}

std::size_t digits_from(Text text, std::size_t i) {
    std::size_t n = 0;
    while (i + n < text.size() && is_digit(text[i + n])) ++n;
    return n;
}

std::size_t spaces_from(Text text, std::size_t i) {
    std::size_t n = 0;
    while (i + n < text.size() && text[i + n] == U' ') ++n;
    return n;
}

struct DigitRun {
    std::size_t end = 0;
    std::size_t digits = 0;
};

// Digits and separators from the start, at most `max` characters; a separator counts
// only before a digit or "(", while parentheses in the set always do. The run ends
// after its last digit.
DigitRun scan_digit_run(Text text, std::size_t start, std::u32string_view separators, std::size_t max) {
    DigitRun run{start, 0};
    const auto separator = [&](char32_t c) { return separators.find(c) != std::u32string_view::npos; };
    for (std::size_t i = start; i < text.size() && i - start < max; ++i) {
        const char32_t c = text[i];
        if (is_digit(c)) {
            ++run.digits;
            run.end = i + 1;
        } else if (separator(c) && (c == U'(' || c == U')')) {
            continue;
        } else if (!(separator(c) && (is_digit(at(text, i + 1)) || at(text, i + 1) == U'('))) {
            break;
        }
    }
    return run;
}

bool luhn(Text digits_and_separators) {
    unsigned sum = 0;
    bool doubled = false;
    for (auto c = digits_and_separators.rbegin(); c != digits_and_separators.rend(); ++c) {
        if (!is_digit(*c)) continue;
        unsigned d = *c - U'0';
        if (doubled) d = d * 2 >= 10 ? d * 2 - 9 : d * 2;
        sum += d;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

// --- month names ----------------------------------------------------------------

char32_t fold(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    if (c == 0x130 || c == 0x131) return U'i';
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

// The names folded once, so that a comparison folds only the text.
const std::vector<std::u32string>& names_of(std::initializer_list<std::string_view> names,
                                            std::vector<std::u32string>& store) {
    if (store.empty())
        for (std::string_view name : names) {
            std::u32string folded = base::decode_utf8(name);
            for (char32_t& c : folded) c = fold(c);
            store.push_back(std::move(folded));
        }
    return store;
}

// Whether a folded character begins some month name (most word starts begin none).
bool begins_a_month_name(char32_t folded) {
    switch (folded) {
        case U'a': case U'd': case U'e': case U'f': case U'g': case U'h': case U'j': case U'k':
        case U'l': case U'm': case U'n': case U'o': case U's': case U't': case 0x15F: return true;
        default: return false;
    }
}

const std::vector<std::u32string>& full_month_names() {
    static std::vector<std::u32string> store;
    return names_of({"january", "february", "march", "april", "may", "june", "july", "august", "september",
                     "october", "november", "december",
                     "ocak", "şubat", "mart", "nisan", "mayıs", "haziran", "temmuz", "ağustos", "eylül", "ekim",
                     "kasım", "aralık",
                     "januar", "februar", "märz", "april", "mai", "juni", "juli", "august", "september", "oktober",
                     "november", "dezember",
                     "janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre", "octobre",
                     "novembre", "décembre",
                     "gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
                     "ottobre", "novembre", "dicembre"},
                    store);
}

const std::vector<std::u32string>& abbreviated_month_names() {
    static std::vector<std::u32string> store;
    return names_of({"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec",
                     "oca", "şub", "mar", "nis", "may", "haz", "tem", "ağu", "eyl", "eki", "kas", "ara"},
                    store);
}

// The names of each list by their first (folded) letter, in the lists' order: every
// first letter is below U+0160 (begins_a_month_name lists them).
// Every name has three letters at least; `beginnings` holds the first three of each,
// packed by three_letters, so that most words are turned away before any name is tried.
struct MonthNameIndex {
    static constexpr char32_t kLetters = 0x160;
    std::array<std::vector<const std::u32string*>, kLetters> full;
    std::array<std::vector<const std::u32string*>, kLetters> abbreviated;
    std::vector<std::uint64_t> beginnings;
};

std::uint64_t three_letters(char32_t a, char32_t b, char32_t c) {
    return (static_cast<std::uint64_t>(a) << 42) | (static_cast<std::uint64_t>(b) << 21) | c;
}

const MonthNameIndex& month_name_index() {
    static const MonthNameIndex index = [] {
        MonthNameIndex built;
        const auto add = [&built](const std::u32string& name, auto& lists) {
            if (name[0] < MonthNameIndex::kLetters) lists[name[0]].push_back(&name);
            if (name.size() >= 3) built.beginnings.push_back(three_letters(name[0], name[1], name[2]));
        };
        for (const std::u32string& name : full_month_names()) add(name, built.full);
        for (const std::u32string& name : abbreviated_month_names()) add(name, built.abbreviated);
        std::sort(built.beginnings.begin(), built.beginnings.end());
        return built;
    }();
    return index;
}

// The name's length when the text spells it at the position, not followed by a letter.
std::size_t word_at(Text text, std::size_t start, const std::u32string& name) {
    if (start + name.size() > text.size()) return 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (fold(text[start + i]) != name[i]) return 0;
    if (start + name.size() < text.size() && is_letter(text[start + name.size()])) return 0;
    return name.size();
}

// A year of exactly four digits at the position; the position after it, or none.
std::optional<std::size_t> year_at(Text text, std::size_t i) {
    if (digits_from(text, i) != 4) return std::nullopt;
    return i + 4;
}

// Month name, spaces, a day of one or two digits, an optional comma, spaces, a year.
std::size_t month_first_date(Text text, std::size_t start) {
    const std::size_t month = match_month_name(text, start);
    if (month == 0) return 0;
    std::size_t i = start + month;
    i += spaces_from(text, i);
    const std::size_t day = digits_from(text, i);
    if (day < 1 || day > 2) return 0;
    i += day;
    if (at(text, i) == U',') ++i;
    i += spaces_from(text, i);
    const auto end = year_at(text, i);
    return end ? *end - start : 0;
}

// Three groups of digits with one separator ("-", "." or "/") used twice.
std::size_t numeric_date(Text text, std::size_t start, std::size_t first) {
    if (first == 3) return 0;
    std::size_t i = start + first;
    const char32_t separator = at(text, i);
    if (separator != U'-' && separator != U'.' && separator != U'/') return 0;
    ++i;
    const std::size_t middle = digits_from(text, i);
    if (middle < 1 || middle > 2) return 0;
    i += middle;
    if (at(text, i) != separator) return 0;
    ++i;
    const std::size_t last = digits_from(text, i);
    const bool fits = first == 4 ? (last >= 1 && last <= 2) : (last >= 2 && last <= 4);
    return fits ? i + last - start : 0;
}

// A day, an optional ".", spaces (at least one), a month name, spaces, a year.
std::size_t day_first_date(Text text, std::size_t start, std::size_t day) {
    std::size_t i = start + day;
    if (at(text, i) == U'.') ++i;
    const std::size_t gap = spaces_from(text, i);
    if (gap == 0) return 0;
    i += gap;
    const std::size_t month = match_month_name(text, i);
    if (month == 0) return 0;
    i += month;
    i += spaces_from(text, i);
    const auto end = year_at(text, i);
    return end ? *end - start : 0;
}

// --- e-mail addresses -------------------------------------------------------------

// Scripts written without spaces between words.
bool unspaced_script(char32_t c) {
    constexpr std::array<std::pair<char32_t, char32_t>, 10> ranges{{{0x0E00, 0x0EFF},
                                                                     {0x1000, 0x109F},
                                                                     {0x1100, 0x11FF},
                                                                     {0x1780, 0x17FF},
                                                                     {0x2E80, 0x9FFF},
                                                                     {0xA960, 0xA97F},
                                                                     {0xAC00, 0xD7FF},
                                                                     {0xF900, 0xFAFF},
                                                                     {0xFF00, 0xFFEF},
                                                                     {0x20000, 0x3FFFF}}};
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) { return c >= r.first && c <= r.second; });
}

bool is_word_char(char32_t c) {
    if (c < 0x80) return is_ascii_letter(c) || is_digit(c);
    return is_alphanumeric(c) && !unspaced_script(c);
}

bool is_local_punctuation(char32_t c) { return c == U'.' || c == U'_' || c == U'%' || c == U'+' || c == U'-'; }

// The characters a match of each pattern can begin with; every other position is passed
// over without asking the pattern.
bool may_begin_phone_number(Text text, std::size_t p) {
    const char32_t c = text[p];
    return is_digit(c) || c == U'+' || c == U'(';
}
bool may_begin_address(Text text, std::size_t p) { return is_word_char(text[p]); }
bool may_begin_number(Text text, std::size_t p) { return is_digit(text[p]); }
// A date neither follows a letter or digit nor begins with anything but a digit or the
// first letter of a month's name.
bool may_begin_date(Text text, std::size_t p) {
    const char32_t c = text[p];
    return (is_digit(c) || begins_a_month_name(fold(c))) && !before_is(text, p, is_alphanumeric);
}

// Matches from the start of the text on, each search going on after the last match.
template <std::size_t (*Match)(Text, std::size_t), bool (*MayBegin)(Text, std::size_t)>
std::vector<PatternMatch> matches_of(Text text) {
    std::vector<PatternMatch> out;
    std::size_t p = 0;
    while (p < text.size()) {
        if (!MayBegin(text, p)) {
            ++p;
            continue;
        }
        const std::size_t n = Match(text, p);
        if (n == 0) {
            ++p;
            continue;
        }
        out.emplace_back(p, p + n);
        p += n;
    }
    return out;
}

}  // namespace

std::string_view name(SearchPattern pattern) {
    switch (pattern) {
        case SearchPattern::PhoneNumbers: return "Phone Numbers";
        case SearchPattern::EmailAddresses: return "Email Addresses";
        case SearchPattern::CreditCards: return "Credit Cards";
        case SearchPattern::SocialSecurityNumbers: return "Social Security Numbers";
        case SearchPattern::Dates: return "Dates";
    }
    return "Phone Numbers";
}

bool may_hold_matches(SearchPattern pattern, std::string_view utf8) {
    if (pattern == SearchPattern::EmailAddresses) return utf8.find('@') != std::string_view::npos;
    return std::any_of(utf8.begin(), utf8.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<PatternMatch> find_pattern_matches(SearchPattern pattern, std::u32string_view text) {
    // An address holds an "@" right after its first part, every other match a digit.
    if (pattern == SearchPattern::EmailAddresses ? text.find(U'@') == std::u32string_view::npos
                                                 : std::none_of(text.begin(), text.end(), is_digit))
        return {};
    // An address holds an "@" right after its first part: text without one holds none.
    if (pattern == SearchPattern::EmailAddresses && text.find(U'@') == std::u32string_view::npos) return {};
    switch (pattern) {
        case SearchPattern::PhoneNumbers: return matches_of<match_phone_number, may_begin_phone_number>(text);
        case SearchPattern::EmailAddresses: return matches_of<match_email_address, may_begin_address>(text);
        case SearchPattern::CreditCards: return matches_of<match_credit_card, may_begin_number>(text);
        case SearchPattern::SocialSecurityNumbers: return matches_of<match_social_security_number, may_begin_number>(text);
        case SearchPattern::Dates: return matches_of<match_date, may_begin_date>(text);
    }
    return {};
}

std::size_t match_credit_card(Text text, std::size_t start) {
    if (!is_digit(at(text, start)) || before_is(text, start, is_digit)) return 0;
    const DigitRun run = scan_digit_run(text, start, U" -", 23);
    if (run.digits < 13 || run.digits > 19 || is_digit(at(text, run.end))) return 0;
    if (!luhn(text.substr(start, run.end - start))) return 0;
    return run.end - start;
}

std::size_t match_social_security_number(Text text, std::size_t start) {
    if (before_is(text, start, is_digit) || start + 11 > text.size()) return 0;
    const Text s = text.substr(start, 11);
    const auto separator = [](char32_t c) { return c == U' ' || c == U'-'; };
    for (std::size_t i : {0, 1, 2, 4, 5, 7, 8, 9, 10})
        if (!is_digit(s[i])) return 0;
    if (!separator(s[3]) || !separator(s[6]) || is_digit(at(text, start + 11))) return 0;
    const Text area = s.substr(0, 3);
    if (area == U"000" || area == U"666" || area[0] == U'9') return 0;
    return 11;
}

std::size_t match_phone_number(Text text, std::size_t start) {
    const char32_t c = at(text, start);
    const bool plus = c == U'+';
    if (!((plus || c == U'(') ? is_digit(at(text, start + 1)) : is_digit(c))) return 0;
    if (start > 0 && (is_alphanumeric(text[start - 1]) || text[start - 1] == U'+')) return 0;
    const std::size_t from = plus ? start + 1 : start;
    const DigitRun run = scan_digit_run(text, from, U" -.()", 28);
    if (run.end - from == run.digits || is_digit(at(text, run.end))) return 0;
    bool accepted = false;
    if (plus) {
        accepted = run.digits >= 8 && run.digits <= 15;
    } else if (run.digits == 10 || run.digits == 11) {
        accepted = true;
    } else if (run.digits >= 7 && run.digits <= 15) {
        std::size_t first = from;
        while (!is_digit(text[first])) ++first;
        accepted = text[first] == U'0' && digits_from(text, first) >= 2 && match_date(text, start) == 0;
    }
    return accepted ? run.end - start : 0;
}

std::size_t match_email_address(Text text, std::size_t start) {
    if (!is_word_char(at(text, start))) return 0;
    if (start > 0 && (is_word_char(text[start - 1]) || is_local_punctuation(text[start - 1]))) return 0;
    std::size_t i = start;
    while (i < text.size() && (is_word_char(text[i]) || is_local_punctuation(text[i]))) ++i;
    if (at(text, i) != U'@') return 0;
    const std::size_t domain = i + 1;
    std::size_t j = domain;
    while (j < text.size()) {
        if (is_word_char(text[j]) || text[j] == U'-' || (text[j] == U'.' && is_word_char(at(text, j + 1))))
            ++j;
        else
            break;
    }
    const Text host = text.substr(domain, j - domain);
    const std::size_t dot = host.rfind(U'.');
    if (dot == Text::npos) return 0;
    const Text top = host.substr(dot + 1);
    if (top.size() < 2 || !std::all_of(top.begin(), top.end(), is_letter)) return 0;
    return j - start;
}

std::size_t match_month_name(Text text, std::size_t start) {
    if (start >= text.size()) return 0;
    const char32_t first = fold(text[start]);
    if (!begins_a_month_name(first)) return 0;
    if (before_is(text, start, is_alphanumeric)) return 0;
    const MonthNameIndex& index = month_name_index();
    if (start + 3 > text.size() ||
        !std::binary_search(index.beginnings.begin(), index.beginnings.end(),
                            three_letters(first, fold(text[start + 1]), fold(text[start + 2]))))
        return 0;
    std::size_t longest = 0;
    for (const std::u32string* month : index.full[first]) longest = std::max(longest, word_at(text, start, *month));
    if (longest) return longest;
    for (const std::u32string* month : index.abbreviated[first]) {
        if (start + month->size() > text.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < month->size() && same; ++i) same = fold(text[start + i]) == (*month)[i];
        if (!same) continue;
        const char32_t next = at(text, start + month->size());
        if (next == U'.') return month->size() + 1;
        if (start + month->size() < text.size() && is_letter(next)) continue;
        return month->size();
    }
    return 0;
}

std::size_t match_date(Text text, std::size_t start) {
    if (before_is(text, start, is_alphanumeric)) return 0;
    const std::size_t n = std::min<std::size_t>(digits_from(text, start), 5);
    if (n == 0) return month_first_date(text, start);
    if (n == 5) return 0;
    if (const std::size_t numeric = numeric_date(text, start, n)) return numeric;
    if (n <= 2) return day_first_date(text, start, n);
    return 0;
}

std::vector<std::string> parse_word_list(std::string_view text) {
    std::vector<std::string> out;
    const auto white = [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; };
    while (!text.empty() && out.size() < kMaxWordListEntries) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        std::u32string chars = base::decode_utf8(line);
        const auto first = std::find_if_not(chars.begin(), chars.end(), white);
        const auto last = std::find_if_not(chars.rbegin(), std::make_reverse_iterator(first), white).base();
        std::u32string trimmed(first, last);
        if (trimmed.size() > kMaxWordListEntryLength) trimmed.resize(kMaxWordListEntryLength);
        if (trimmed.empty()) continue;
        std::string entry;
        for (char32_t c : trimmed) base::append_utf8(entry, c);
        if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(std::move(entry));
    }
    return out;
}

std::optional<std::string> redaction_code_text(std::span<const std::string> set, std::span<const std::string> chosen) {
    for (const std::string& code : chosen)
        if (std::find(set.begin(), set.end(), code) == set.end()) return std::nullopt;
    std::string out;
    for (const std::string& code : set) {
        if (std::find(chosen.begin(), chosen.end(), code) == chosen.end()) continue;
        if (!out.empty()) out += ", ";
        out += code;
    }
    return out;
}

}  // namespace zantorel::redact

// The built-in search patterns of "Find text and redact" (phone numbers, e-mail
// addresses, credit cards, social security numbers, dates) as hand-written matchers
// over a text of Unicode characters; the reader of word-list files; and the overlay
// text made of chosen redaction codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::redact {

enum class SearchPattern : std::uint8_t { PhoneNumbers, EmailAddresses, CreditCards, SocialSecurityNumbers, Dates };

// "Phone Numbers", "Email Addresses", "Credit Cards", "Social Security Numbers", "Dates".
std::string_view name(SearchPattern pattern);

// A match: positions [start, end) in the text.
using PatternMatch = std::pair<std::size_t, std::size_t>;

// The matches from the left, none overlapping: a match found at a position wins, and
// the search goes on after it.
std::vector<PatternMatch> find_pattern_matches(SearchPattern pattern, std::u32string_view text);
// Whether UTF-8 text can hold a match at all: each match of a pattern holds an ASCII
// digit, and an address an "@". False means no match, without decoding the text.
bool may_hold_matches(SearchPattern pattern, std::string_view utf8);

// Whether a match of the pattern starts at the position, and its length (0: none).
// Each matcher may look before the start and after the match.
std::size_t match_phone_number(std::u32string_view text, std::size_t start);
std::size_t match_email_address(std::u32string_view text, std::size_t start);
std::size_t match_credit_card(std::u32string_view text, std::size_t start);
std::size_t match_social_security_number(std::u32string_view text, std::size_t start);
std::size_t match_date(std::u32string_view text, std::size_t start);
// A month name (full in English, Turkish, German, French and Italian; abbreviated in
// English and Turkish) at the position; its length, 0 for none.
std::size_t match_month_name(std::u32string_view text, std::size_t start);

// Most entries a word list gives, and the characters kept of each.
inline constexpr std::size_t kMaxWordListEntries = 1000;
inline constexpr std::size_t kMaxWordListEntryLength = 256;

// The entries of a word-list file: one a line (CR LF or LF), trimmed of white space,
// cut to kMaxWordListEntryLength characters, blank and repeated lines dropped, at
// most kMaxWordListEntries, in file order.
std::vector<std::string> parse_word_list(std::string_view text);

// The chosen codes in the set's order, each once, joined by ", "; none when a chosen
// code is not in the set.
std::optional<std::string> redaction_code_text(std::span<const std::string> set, std::span<const std::string> chosen);

}  // namespace zantorel::redact

// Web and e-mail addresses in page text.
#include <unicode/uchar.h>

#include "zantorel/annot/links.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

bool is_word_char(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    const auto u = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
    const std::int8_t type = u_charType(u);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_stop(char32_t c) {
    switch (c) {
        case '<': case '>': case '"': case '\'': case '(': case ')': case '[': case ']': case '{': case '}': return true;
        default: return false;
    }
}

bool is_trailing_punctuation(char32_t c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

bool is_ascii_alnum(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_local_char(char32_t c) { return is_ascii_alnum(c) || c == '.' || c == '_' || c == '+' || c == '%' || c == '-'; }
bool is_domain_char(char32_t c) { return is_ascii_alnum(c) || c == '-' || c == '.'; }

std::string utf8_of(std::u32string_view text, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) base::append_utf8(out, text[i]);
    return out;
}

// A web address starting at i: its end, or none.
std::optional<AddressMatch> web_address_at(std::u32string_view text, std::size_t i) {
    if (!has_prefix_ignore_case(text, i, "http://") && !has_prefix_ignore_case(text, i, "https://") &&
        !has_prefix_ignore_case(text, i, "www."))
        return std::nullopt;
    std::size_t j = i;
    while (j < text.size() && !base::is_white_space(text[j]) && !is_stop(text[j])) ++j;
    while (j > i && is_trailing_punctuation(text[j - 1])) --j;
    const std::string candidate = utf8_of(text, i, j);
    if (candidate.size() < 7 || candidate.find('.') == std::string::npos) return std::nullopt;
    const bool www = has_prefix_ignore_case(text, i, "www.");
    return AddressMatch{i, j, www ? "http://" + candidate : candidate};
}

bool valid_labels(std::u32string_view domain) {
    std::size_t labels = 0, start = 0;
    std::size_t last_length = 0;
    for (std::size_t k = 0; k <= domain.size(); ++k) {
        if (k < domain.size() && domain[k] != '.') continue;
        const std::u32string_view label = domain.substr(start, k - start);
        if (label.empty() || label.size() > 63) return false;
        if (!is_ascii_alnum(label.front()) || !is_ascii_alnum(label.back())) return false;
        ++labels;
        last_length = label.size();
        start = k + 1;
    }
    return labels >= 2 && last_length >= 2;
}

std::optional<AddressMatch> mail_address_at(std::u32string_view text, std::size_t i) {
    if (i > 0 && (is_local_char(text[i - 1]) || text[i - 1] == '@')) return std::nullopt;
    std::size_t j = i;
    while (j < text.size() && is_local_char(text[j])) {
        if (j - i == 64) return std::nullopt;
        ++j;
    }
    const std::u32string_view local = text.substr(i, j - i);
    if (local.empty() || local.front() == '.' || local.back() == '.' || local.find(U"..") != std::u32string_view::npos)
        return std::nullopt;
    if (j >= text.size() || text[j] != '@') return std::nullopt;
    std::size_t k = j + 1;
    while (k < text.size() && is_domain_char(text[k])) {
        if (k - (j + 1) == 253) return std::nullopt;
        ++k;
    }
    while (k > j + 1 && text[k - 1] == '.') --k;
    if (k < text.size() && (is_ascii_alnum(text[k]) || text[k] == '@' || text[k] == '_')) return std::nullopt;
    if (!valid_labels(text.substr(j + 1, k - (j + 1)))) return std::nullopt;
    return AddressMatch{i, k, "mailto:" + utf8_of(text, i, k)};
}

}  // namespace

bool has_prefix_ignore_case(std::u32string_view text, std::size_t position, std::string_view prefix) {
    if (position > text.size() || text.size() - position < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        char32_t a = text[position + k];
        char32_t b = static_cast<unsigned char>(prefix[k]);
        if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
        if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
        if (a != b) return false;
    }
    return true;
}

std::vector<AddressMatch> find_web_addresses(std::u32string_view text) {
    std::vector<AddressMatch> matches;
    std::size_t i = 0;
    while (i < text.size()) {
        if (i > 0 && is_word_char(text[i - 1])) {
            ++i;
            continue;
        }
        if (auto web = web_address_at(text, i)) {
            i = web->end;
            matches.push_back(std::move(*web));
            continue;
        }
        if (auto mail = mail_address_at(text, i)) {
            i = mail->end;
            matches.push_back(std::move(*mail));
            continue;
        }
        ++i;
    }
    return matches;
}

}  // namespace zantorel::annot

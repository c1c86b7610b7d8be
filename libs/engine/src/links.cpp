// Checks of the web and e-mail addresses that documents ask to open, and the Help
// menu's web links.
#include "zantorel/engine/links.hpp"

#include <algorithm>
#include <array>

#include "text_util.hpp"
#include "url.hpp"

namespace zantorel::engine {

namespace {

constexpr std::array<std::string_view, 3> kAllowedSchemes = {"https", "http", "mailto"};
constexpr std::array<std::string_view, 2> kFileRequestWords = {"attach", "insert"};
constexpr int kMaxMailDecodings = 8;

// The edition's own web addresses, given when the program is built; an empty one is an
// address this edition does not have.
#ifndef ZT_SUPPORT_CHAT_ADDRESS
#define ZT_SUPPORT_CHAT_ADDRESS ""
#endif
#ifndef ZT_EDITION_PAGE_ADDRESS
#define ZT_EDITION_PAGE_ADDRESS ""
#endif
#ifndef ZT_SOURCE_ADDRESS
#define ZT_SOURCE_ADDRESS ""
#endif
#ifndef ZT_RESELLER_ADDRESS
#define ZT_RESELLER_ADDRESS ""
#endif
#ifndef ZT_RELEASES_ADDRESS
#define ZT_RELEASES_ADDRESS ""
#endif

// The ids, titles and icons are fixed; each address is one of the edition's.
struct HelpLinkRow {
    std::string_view command;
    std::string_view title;
    std::string_view EditionAddresses::*address;
    std::string_view icon;
};
constexpr std::array<HelpLinkRow, 4> kHelpLinks = {{
    {"help.discord", "Varnell support on Discord", &EditionAddresses::support_chat, "messages-square"},
    {"help.app_page", "PDF Ostrel website", &EditionAddresses::edition_page, "globe"},
    {"help.github", "Zantorel source on GitHub", &EditionAddresses::source, "code-xml"},
    {"help.website", "Varnell website", &EditionAddresses::reseller, "external-link"},
}};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == '_'; }

bool is_hidden(char32_t c) {
    return (c != U' ' && is_white_space(c)) || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

std::optional<LinkProblem> problem(LinkProblem::Kind kind) { return LinkProblem{kind, 0, {}}; }
std::unexpected<LinkProblem> refuse(LinkProblem::Kind kind) { return std::unexpected(LinkProblem{kind, 0, {}}); }

// The scheme is an ASCII letter followed by scheme characters.
bool is_scheme(std::string_view scheme) {
    return !scheme.empty() && is_ascii_letter(scheme.front()) && is_scheme_tail(scheme.substr(1));
}

bool is_allowed_scheme(std::string_view lowered) {
    return std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), lowered) != kAllowedSchemes.end();
}

std::string percent_decode_once(std::string_view text) { return utf8_text(code_points(percent_decode(text))); }

bool has_encoded_word(std::string_view text) {
    const auto start = text.find("=?");
    return start != std::string_view::npos && text.find("?=", start + 2) != std::string_view::npos;
}

// A backslash followed by "x", "X" or a digit: an escape some mail programs expand.
bool has_escape(std::string_view text) {
    for (auto pos = text.find('\\'); pos != std::string_view::npos; pos = text.find('\\', pos + 1)) {
        if (pos + 1 >= text.size()) break;
        const char next = text[pos + 1];
        if (next == 'x' || next == 'X' || is_ascii_digit(next)) return true;
    }
    return false;
}

// A word beginning with "attach" or "insert" that is followed by "=" (after spaces,
// tabs, "+" and quotation marks): a parameter asking for a local file.
bool has_file_request(std::string_view text) {
    const std::string lower = ascii_lower(text);
    std::size_t i = 0;
    while (i < lower.size()) {
        if (!is_word_char(lower[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lower.size() && is_word_char(lower[end])) ++end;
        const std::string_view word = std::string_view(lower).substr(i, end - i);
        const bool request_word = std::any_of(kFileRequestWords.begin(), kFileRequestWords.end(),
                                              [&](std::string_view w) { return word.starts_with(w); });
        if (request_word) {
            std::size_t after = end;
            while (after < lower.size() && std::string_view(" \t+'\"").find(lower[after]) != std::string_view::npos)
                ++after;
            if (after < lower.size() && lower[after] == '=') return true;
        }
        i = end;
    }
    return false;
}

}  // namespace

std::string LinkProblem::message() const {
    switch (kind) {
        case Kind::Empty: return "the address is empty";
        case Kind::TooLong: return "the address is " + std::to_string(length) + " characters long";
        case Kind::HiddenCharacters: return "the address contains hidden or invisible characters";
        case Kind::Incomplete: return "the address isn't a complete web or email address";
        case Kind::Scheme: return "it is a \u201C" + scheme + ":\u201D address";
        case Kind::AttachesFile: return "it asks your email app to attach or insert a file from your computer";
        case Kind::EncodedText: return "it contains encoded text that some email apps turn into other instructions";
    }
    return {};
}

bool has_hidden_characters(std::string_view text) {
    const std::u32string chars = code_points(text);
    return std::any_of(chars.begin(), chars.end(), is_hidden);
}

bool is_scheme_tail(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; });
}

std::optional<ColonSplit> split_at_colon(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return ColonSplit{text.substr(0, colon), text.substr(colon + 1)};
}

bool authority_has_no_space(const std::optional<std::string_view>& authority) {
    return authority && authority->find(' ') == std::string_view::npos;
}

std::optional<LinkProblem> mail_text_problem(std::string_view text) {
    if (has_encoded_word(text) || has_escape(text)) return problem(LinkProblem::Kind::EncodedText);
    if (has_file_request(text)) return problem(LinkProblem::Kind::AttachesFile);
    return std::nullopt;
}

std::optional<LinkProblem> check_mail_text(std::string_view text) {
    std::string current(text);
    for (int decodings = 0; decodings < kMaxMailDecodings; ++decodings) {
        if (auto found = mail_text_problem(current)) return found;
        std::string decoded = percent_decode_once(current);
        if (decoded == current) return std::nullopt;
        current = std::move(decoded);
    }
    return mail_text_problem(current);
}

std::expected<std::string, LinkProblem> check_web_address(std::string_view address) {
    const std::string_view text = trim_white_space(address);
    if (text.empty()) return refuse(LinkProblem::Kind::Empty);
    if (const std::size_t characters = count_code_points(text); characters > kMaxAddressCharacters)
        return std::unexpected(LinkProblem::too_long(characters));
    if (has_hidden_characters(text)) return refuse(LinkProblem::Kind::HiddenCharacters);

    const auto parts = split_at_colon(text);
    if (!parts || !is_scheme(parts->before)) return refuse(LinkProblem::Kind::Incomplete);
    const std::string scheme = ascii_lower(parts->before);
    if (!is_allowed_scheme(scheme)) return std::unexpected(LinkProblem::other_scheme(scheme));
    const bool mail = scheme == "mailto";
    if (!mail && (!authority_has_no_space(web_authority(text)) || !describe_link_host(text)))
        return refuse(LinkProblem::Kind::Incomplete);
    if (mail && parts->after.empty()) return refuse(LinkProblem::Kind::Incomplete);
    if (!url_has_scheme(parse_url(text), scheme)) return refuse(LinkProblem::Kind::Incomplete);
    if (mail) {
        if (auto found = check_mail_text(parts->after)) return std::unexpected(std::move(*found));
    }
    return std::string(text);
}

const EditionAddresses& edition_addresses() noexcept {
    static constexpr EditionAddresses built{ZT_SUPPORT_CHAT_ADDRESS, ZT_EDITION_PAGE_ADDRESS, ZT_SOURCE_ADDRESS,
                                            ZT_RESELLER_ADDRESS, ZT_RELEASES_ADDRESS};
    return built;
}

bool is_help_link_command(std::string_view command) {
    return std::any_of(kHelpLinks.begin(), kHelpLinks.end(),
                       [&](const HelpLinkRow& row) { return row.command == command; });
}

std::optional<HelpLink> help_link(std::string_view command, const EditionAddresses& addresses) {
    const auto it = std::find_if(kHelpLinks.begin(), kHelpLinks.end(),
                                 [&](const HelpLinkRow& row) { return row.command == command; });
    if (it == kHelpLinks.end()) return std::nullopt;
    const std::string_view address = addresses.*(it->address);
    if (address.empty()) return std::nullopt;
    return HelpLink{it->command, it->title, address, it->icon};
}

std::optional<HelpLink> help_link(std::string_view command) { return help_link(command, edition_addresses()); }

bool offered_by_edition(std::string_view command) { return !is_help_link_command(command) || help_link(command); }

}  // namespace zantorel::engine

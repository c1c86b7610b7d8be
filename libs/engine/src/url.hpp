// A URL parser for the addresses that documents ask to open.
//
// It follows the WHATWG URL Standard's basic URL parser for an absolute address
// without a base URL, for the schemes the link checks meet:
//   - the special schemes http, https, ws, wss and ftp: the authority after any run
//     of "/" and "\", user name and password, a host that is a domain (IDNA
//     processing by UTS #46 with the standard's settings), an IPv4 address (decimal,
//     octal and hexadecimal parts) or an IPv6 address, the port (dropped when it is
//     the scheme's default), the path with "." and ".." segments applied, the query
//     and the fragment, each percent-encoded with its own set;
//   - every other scheme: an opaque path (as in mailto:), or "//" with an opaque host
//     followed by a path, with the query and the fragment.
// It stops there: the file scheme, relative references against a base URL, the
// state overrides of the URL setters, and the reporting of validation errors (only
// success or failure is given) are not handled; a "file:" address fails to parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::engine {

enum class UrlHostKind : std::uint8_t { Domain, Ipv4, Ipv6, Opaque, Empty };

struct UrlHost {
    UrlHostKind kind = UrlHostKind::Empty;
    // The serialised host: a domain in its ASCII form, dotted-decimal IPv4, IPv6
    // between "[" and "]", or the percent-encoded opaque host.
    std::string text;
};

struct Url {
    std::string scheme;  // lower case, without ":"
    std::string username;
    std::string password;
    std::optional<UrlHost> host;
    std::optional<std::uint16_t> port;
    bool opaque_path = false;
    std::string opaque;                 // the path when opaque_path
    std::vector<std::string> segments;  // the path otherwise
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool special() const;
    std::string pathname() const;
    // The whole URL written out again (what a browser shows as href).
    std::string href() const;
};

// The parsed URL, or nothing when the text is not a valid absolute URL (or uses the
// file scheme).
std::optional<Url> parse_url(std::string_view text);

// The pieces between "." characters (one empty piece for an empty text).
std::vector<std::string_view> split_at_dots(std::string_view text);

// The parse succeeded and gave exactly this scheme.
bool url_has_scheme(const std::optional<Url>& url, std::string_view scheme);

// UTS #46 processing of a domain as URLs use it: nontransitional, bidi and
// joiner checks on, STD3 rules, hyphen checks and DNS lengths off.
std::optional<std::string> domain_to_ascii(std::string_view domain);

struct UnicodeDomain {
    std::string text;
    bool errors = false;  // some label could not be converted or is not valid
};
UnicodeDomain domain_to_unicode(std::string_view domain);

// "%" and two hexadecimal digits become the byte they give; everything else is copied.
std::string percent_decode(std::string_view text);

// The characters of a UTF-8 text; each ill-formed sequence reads as U+FFFD.
std::u32string code_points(std::string_view utf8);
std::string utf8_text(std::u32string_view text);
// The number of characters code_points would give.
std::size_t count_code_points(std::string_view utf8);

}  // namespace zantorel::engine

#include "url.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "zantorel/base/utf8.hpp"

namespace zantorel::engine {

namespace {

constexpr std::uint64_t kNumberCap = std::uint64_t{1} << 40;  // larger than any valid address part

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char32_t c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_scheme_char(char32_t c) { return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.'; }
char32_t ascii_lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

unsigned hex_value(char32_t c) {
    if (is_ascii_digit(c)) return c - '0';
    return (ascii_lower(c) - 'a') + 10;
}

// ---- percent-encoding ----

enum class EncodeSet : std::uint8_t { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool in_set(unsigned char b, EncodeSet set) {
    if (b <= 0x1F || b > 0x7E) return true;
    const auto any_of = [b](std::string_view chars) { return chars.find(static_cast<char>(b)) != std::string_view::npos; };
    switch (set) {
        case EncodeSet::C0Control: return false;
        case EncodeSet::Fragment: return any_of(" \"<>`");
        case EncodeSet::Query: return any_of(" \"#<>");
        case EncodeSet::SpecialQuery: return any_of(" \"#<>'");
        case EncodeSet::Path: return any_of(" \"#<>?`{}");
        case EncodeSet::Userinfo: return any_of(" \"#<>?`{}/:;=@[\\]^|");
    }
    return true;
}

void append_encoded(std::string& out, char32_t c, EncodeSet set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string bytes;
    base::append_utf8(bytes, c);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (in_set(b, set)) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += ch;
        }
    }
}

std::string percent_encode(std::u32string_view text, EncodeSet set) {
    std::string out;
    for (char32_t c : text) append_encoded(out, c, set);
    return out;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex(static_cast<unsigned char>(text[i + 1])) &&
            is_ascii_hex(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                     hex_value(static_cast<unsigned char>(text[i + 2])));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

// ---- IDNA ----

constexpr std::uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                             UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

const UIDNA* url_idna() {
    static const std::unique_ptr<UIDNA, void (*)(UIDNA*)> idna = [] {
        UErrorCode err = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                      &err);
        return std::unique_ptr<UIDNA, void (*)(UIDNA*)>(U_SUCCESS(err) ? made : nullptr, &uidna_close);
    }();
    return idna.get();
}

using IdnaConvert = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*, UErrorCode*);

struct IdnaResult {
    std::string text;
    bool errors = false;
};

std::optional<IdnaResult> run_idna(IdnaConvert convert, std::string_view input) {
    const UIDNA* idna = url_idna();
    if (!idna || input.size() > INT32_MAX / 8) return std::nullopt;
    std::string out(input.size() * 2 + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        UErrorCode err = U_ZERO_ERROR;
        const int32_t len = convert(idna, input.data(), static_cast<int32_t>(input.size()), out.data(),
                                    static_cast<int32_t>(out.size()), &info, &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(len), '\0');
            continue;
        }
        if (U_FAILURE(err)) return std::nullopt;
        out.resize(static_cast<std::size_t>(len));
        return IdnaResult{std::move(out), (info.errors & ~kIgnoredIdnaErrors) != 0};
    }
    return std::nullopt;
}

// ---- IPv4 ----

bool is_forbidden_host_code_point(char32_t c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == '/' || c == ':' ||
           c == '<' || c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' || c == '|';
}

bool is_forbidden_domain_code_point(char32_t c) {
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    unsigned radix = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        radix = 16;
        text.remove_prefix(2);
    } else if (text.size() >= 2 && text[0] == '0') {
        radix = 8;
        text.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool digit = radix == 16 ? is_ascii_hex(c) : (c >= '0' && c < '0' + radix);
        if (!digit) return std::nullopt;
        value = std::min(value * radix + hex_value(c), kNumberCap);
    }
    return value;
}

bool ends_in_a_number(std::string_view domain) {
    auto parts = split_at_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
    auto parts = split_at_dots(domain);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift != 24) out += '.';
        out += std::to_string((address >> shift) & 0xFF);
    }
    return out;
}

// ---- IPv6 ----

using Ipv6Pieces = std::array<std::uint16_t, 8>;

// The dotted IPv4 tail of an IPv6 address, written into two pieces from `piece`.
bool parse_ipv6_ipv4_tail(std::u32string_view in, std::size_t& p, Ipv6Pieces& address, std::size_t& piece) {
    if (piece > 6) return false;
    int numbers_seen = 0;
    while (p < in.size()) {
        if (numbers_seen > 0) {
            if (in[p] != '.' || numbers_seen >= 4) return false;
            ++p;
        }
        if (p >= in.size() || !is_ascii_digit(in[p])) return false;
        std::optional<unsigned> value;
        while (p < in.size() && is_ascii_digit(in[p])) {
            const unsigned digit = in[p] - '0';
            if (!value) value = digit;
            else if (*value == 0) return false;
            else value = *value * 10 + digit;
            if (*value > 255) return false;
            ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *value);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
    }
    return numbers_seen == 4;
}

std::optional<Ipv6Pieces> parse_ipv6(std::u32string_view in) {
    Ipv6Pieces address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    if (p < in.size() && in[p] == ':') {
        if (p + 1 >= in.size() || in[p + 1] != ':') return std::nullopt;
        p += 2;
        compress = ++piece;
    }
    while (p < in.size()) {
        if (piece == 8) return std::nullopt;
        if (in[p] == ':') {
            if (compress) return std::nullopt;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && p < in.size() && is_ascii_hex(in[p])) {
            value = value * 0x10 + hex_value(in[p]);
            ++p;
            ++length;
        }
        if (p < in.size() && in[p] == '.') {
            if (length == 0) return std::nullopt;
            p -= length;
            if (!parse_ipv6_ipv4_tail(in, p, address, piece)) return std::nullopt;
            break;
        }
        if (p < in.size() && in[p] == ':') {
            ++p;
            if (p >= in.size()) return std::nullopt;
        } else if (p < in.size()) {
            return std::nullopt;
        }
        address[piece++] = static_cast<std::uint16_t>(value);
    }
    if (compress) {
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Pieces& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        std::size_t j = i;
        while (j < 8 && address[j] == 0) ++j;
        if (j - i > best) {
            best = j - i;
            compress = i;
        }
        i = j == i ? i + 1 : j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        ignore_zero = false;
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string hex;
        for (unsigned v = address[i];; v >>= 4) {
            hex.insert(hex.begin(), kHex[v & 0xF]);
            if (v < 0x10) break;
        }
        out += hex;
        if (i != 7) out += ':';
    }
    return out + "]";
}

// ---- hosts ----

std::optional<UrlHost> parse_opaque_host(std::u32string_view in) {
    if (std::any_of(in.begin(), in.end(), is_forbidden_host_code_point)) return std::nullopt;
    UrlHost host{in.empty() ? UrlHostKind::Empty : UrlHostKind::Opaque, percent_encode(in, EncodeSet::C0Control)};
    return host;
}

std::optional<UrlHost> parse_host(std::u32string_view in, bool special) {
    if (!in.empty() && in.front() == '[') {
        if (in.size() < 2 || in.back() != ']') return std::nullopt;
        auto address = parse_ipv6(in.substr(1, in.size() - 2));
        if (!address) return std::nullopt;
        return UrlHost{UrlHostKind::Ipv6, serialize_ipv6(*address)};
    }
    if (!special) return parse_opaque_host(in);
    const std::string domain = utf8_text(code_points(percent_decode(utf8_text(in))));
    auto ascii = domain_to_ascii(domain);
    if (!ascii || ascii->empty()) return std::nullopt;
    if (std::any_of(ascii->begin(), ascii->end(),
                    [](char c) { return is_forbidden_domain_code_point(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    if (ends_in_a_number(*ascii)) {
        auto ipv4 = parse_ipv4(*ascii);
        if (!ipv4) return std::nullopt;
        return UrlHost{UrlHostKind::Ipv4, std::move(*ipv4)};
    }
    return UrlHost{UrlHostKind::Domain, std::move(*ascii)};
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

// ---- the parts of a URL ----

// Input clean-up: leading and trailing C0 controls and spaces go, and so do tabs and
// line breaks anywhere.
std::u32string clean_input(std::string_view text) {
    std::u32string in = code_points(text);
    const auto is_c0_or_space = [](char32_t c) { return c <= 0x20; };
    auto first = std::find_if_not(in.begin(), in.end(), is_c0_or_space);
    auto last = std::find_if_not(in.rbegin(), std::make_reverse_iterator(first), is_c0_or_space).base();
    std::u32string out;
    for (auto it = first; it < last; ++it)
        if (*it != '\t' && *it != '\n' && *it != '\r') out += *it;
    return out;
}

bool parse_port(Url& url, std::u32string_view text) {
    if (!std::all_of(text.begin(), text.end(), is_ascii_digit)) return false;
    if (text.empty()) return true;
    std::uint64_t value = 0;
    for (char32_t c : text) value = std::min<std::uint64_t>(value * 10 + (c - '0'), kNumberCap);
    if (value > 65535) return false;
    if (default_port(url.scheme) != value) url.port = static_cast<std::uint16_t>(value);
    return true;
}

bool parse_authority(Url& url, std::u32string_view authority) {
    std::u32string_view host_and_port = authority;
    if (const auto at = authority.rfind(U'@'); at != std::u32string_view::npos) {
        const std::u32string_view userinfo = authority.substr(0, at);
        host_and_port = authority.substr(at + 1);
        if (host_and_port.empty()) return false;
        const auto colon = userinfo.find(U':');
        url.username = percent_encode(userinfo.substr(0, colon), EncodeSet::Userinfo);
        if (colon != std::u32string_view::npos)
            url.password = percent_encode(userinfo.substr(colon + 1), EncodeSet::Userinfo);
    }
    bool inside_brackets = false;
    std::size_t colon = std::u32string_view::npos;
    for (std::size_t i = 0; i < host_and_port.size() && colon == std::u32string_view::npos; ++i) {
        if (host_and_port[i] == '[') inside_brackets = true;
        else if (host_and_port[i] == ']') inside_brackets = false;
        else if (host_and_port[i] == ':' && !inside_brackets) colon = i;
    }
    const std::u32string_view host_text = host_and_port.substr(0, colon);
    if (host_text.empty() && (colon != std::u32string_view::npos || url.special())) return false;
    auto host = parse_host(host_text, url.special());
    if (!host) return false;
    url.host = std::move(*host);
    return colon == std::u32string_view::npos || parse_port(url, host_and_port.substr(colon + 1));
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
    if (s.size() != 2 && s.size() != 4 && s.size() != 6) return false;
    std::string lower(s);
    for (char& c : lower) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

void add_segment(Url& url, const std::string& segment, bool last) {
    if (is_double_dot(segment)) {
        if (!url.segments.empty()) url.segments.pop_back();
        if (last) url.segments.emplace_back();
    } else if (is_single_dot(segment)) {
        if (last) url.segments.emplace_back();
    } else {
        url.segments.push_back(segment);
    }
}

// The path from just after its leading separator up to "?" or "#"; returns where it stopped.
std::size_t parse_segments(Url& url, std::u32string_view tail) {
    std::string segment;
    std::size_t i = 0;
    for (; i < tail.size() && tail[i] != '?' && tail[i] != '#'; ++i) {
        if (tail[i] == '/' || (url.special() && tail[i] == '\\')) {
            add_segment(url, segment, false);
            segment.clear();
        } else {
            append_encoded(segment, tail[i], EncodeSet::Path);
        }
    }
    add_segment(url, segment, true);
    return i;
}

void parse_query_and_fragment(Url& url, std::u32string_view tail) {
    if (!tail.empty() && tail.front() == '?') {
        const auto hash = tail.find(U'#');
        url.query = percent_encode(tail.substr(1, hash == std::u32string_view::npos ? hash : hash - 1),
                                   url.special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        tail = hash == std::u32string_view::npos ? std::u32string_view() : tail.substr(hash);
    }
    if (!tail.empty() && tail.front() == '#') url.fragment = percent_encode(tail.substr(1), EncodeSet::Fragment);
}

// After an authority: the path (when one starts here), the query and the fragment.
void parse_after_authority(Url& url, std::u32string_view tail) {
    const bool separator = !tail.empty() && (tail.front() == '/' || (url.special() && tail.front() == '\\'));
    if (separator) tail.remove_prefix(1);
    // A special URL always has a path, "/" at least.
    if (separator || url.special()) tail.remove_prefix(parse_segments(url, tail));
    parse_query_and_fragment(url, tail);
}

std::size_t authority_end(const Url& url, std::u32string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '/' || text[i] == '?' || text[i] == '#' || (url.special() && text[i] == '\\')) return i;
    return text.size();
}

bool parse_special_rest(Url& url, std::u32string_view rest) {
    std::size_t start = 0;
    while (start < rest.size() && (rest[start] == '/' || rest[start] == '\\')) ++start;
    rest.remove_prefix(start);
    const std::size_t end = authority_end(url, rest);
    if (!parse_authority(url, rest.substr(0, end))) return false;
    parse_after_authority(url, rest.substr(end));
    return true;
}

bool parse_other_rest(Url& url, std::u32string_view rest) {
    if (rest.starts_with(U"//")) {
        rest.remove_prefix(2);
        const std::size_t end = authority_end(url, rest);
        if (!parse_authority(url, rest.substr(0, end))) return false;
        parse_after_authority(url, rest.substr(end));
    } else if (rest.starts_with(U"/")) {
        rest.remove_prefix(1);
        parse_query_and_fragment(url, rest.substr(parse_segments(url, rest)));
    } else {
        url.opaque_path = true;
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != '?' && rest[end] != '#') ++end;
        url.opaque = percent_encode(rest.substr(0, end), EncodeSet::C0Control);
        parse_query_and_fragment(url, rest.substr(end));
    }
    return true;
}

}  // namespace

bool Url::special() const { return is_special_scheme(scheme); }

std::string Url::pathname() const {
    if (opaque_path) return opaque;
    std::string out;
    for (const auto& segment : segments) out += "/" + segment;
    return out;
}

std::string Url::href() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += host->text;
        if (port) out += ":" + std::to_string(*port);
    } else if (!opaque_path && segments.size() > 1 && segments.front().empty()) {
        out += "/.";
    }
    out += pathname();
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::optional<Url> parse_url(std::string_view text) {
    const std::u32string in = clean_input(text);
    if (in.empty() || !is_ascii_alpha(in.front())) return std::nullopt;
    Url url;
    std::size_t i = 0;
    for (; i < in.size() && is_scheme_char(in[i]); ++i) url.scheme += static_cast<char>(ascii_lower(in[i]));
    if (i >= in.size() || in[i] != ':' || url.scheme == "file") return std::nullopt;
    const std::u32string_view rest = std::u32string_view(in).substr(i + 1);
    const bool ok = url.special() ? parse_special_rest(url, rest) : parse_other_rest(url, rest);
    if (!ok) return std::nullopt;
    return url;
}

std::vector<std::string_view> split_at_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

bool url_has_scheme(const std::optional<Url>& url, std::string_view scheme) {
    return url && url->scheme == scheme;
}

std::optional<std::string> domain_to_ascii(std::string_view domain) {
    auto result = run_idna(&uidna_nameToASCII_UTF8, domain);
    if (!result || result->errors) return std::nullopt;
    return std::move(result->text);
}

UnicodeDomain domain_to_unicode(std::string_view domain) {
    auto result = run_idna(&uidna_nameToUnicodeUTF8, domain);
    if (!result) return {std::string(domain), true};
    return {std::move(result->text), result->errors};
}

std::u32string code_points(std::string_view utf8) { return base::decode_utf8(utf8); }

std::size_t count_code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++count) i += base::decode_utf8(utf8, i).length;
    return count;
}

std::string utf8_text(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) base::append_utf8(out, c);
    return out;
}

}  // namespace zantorel::engine

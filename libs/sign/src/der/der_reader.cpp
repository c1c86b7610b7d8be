#include <cstdio>

#include "decimal.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/sign/der.hpp"

namespace zantorel::sign {

namespace {

constexpr unsigned kMaxIndefiniteDepth = 48;
constexpr unsigned kMaxSegmentDepth = 16;

std::string hex_tag(Byte tag) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", static_cast<unsigned>(tag));
    return buf;
}

SignResult<DerRead> read_element_at(ByteView input, bool ber, unsigned depth);

// The number of content octets of an indefinite length: the octets up to the first
// end-of-contents mark that stands between the children.
SignResult<std::size_t> indefinite_length(ByteView after_length, unsigned depth) {
    if (depth >= kMaxIndefiniteDepth) return std::unexpected(der_error("BER elements nested too deeply"));
    ByteView left = after_length;
    for (;;) {
        if (left.empty()) return std::unexpected(der_error("an indefinite length with no end-of-contents"));
        if (left.size() >= 2 && left[0] == 0 && left[1] == 0) return after_length.size() - left.size();
        auto child = read_element_at(left, true, depth + 1);
        if (!child) return std::unexpected(child.error());
        left = child->rest;
    }
}

SignResult<DerRead> read_element_at(ByteView input, bool ber, unsigned depth) {
    if (input.empty()) return std::unexpected(der_error("truncated DER"));
    const Byte tag = input[0];
    if ((tag & 0x1F) == 0x1F) return std::unexpected(der_error("multi-byte DER tags are not supported"));
    if (input.size() < 2) return std::unexpected(der_error("truncated DER length"));
    const Byte first = input[1];
    ByteView after = input.subspan(2);  // what follows the first length octet
    std::size_t length = 0;
    bool indefinite = false;
    if (first < 0x80) {
        length = first;
    } else if (first > 0x80) {
        const std::size_t n = first & 0x7F;
        if (n >= 5 || after.size() < n) return std::unexpected(der_error("unsupported DER length"));
        for (std::size_t i = 0; i < n; ++i) length = length << 8 | after[i];
        after = after.subspan(n);
    } else {
        if (!ber) return std::unexpected(der_error("indefinite lengths are not allowed in DER"));
        if ((tag & 0x20) == 0) return std::unexpected(der_error("an indefinite length needs a constructed element"));
        auto found = indefinite_length(after, depth);
        if (!found) return std::unexpected(found.error());
        length = *found;
        indefinite = true;
    }
    // Compared with what is left, so that no end position past the input is formed.
    const std::size_t mark = indefinite ? 2 : 0;
    if (after.size() < mark || after.size() - mark < length)
        return std::unexpected(der_error("DER element runs past the end"));
    const std::size_t header = input.size() - after.size();
    DerElement element;
    element.tag = tag;
    element.contents = after.first(length);
    element.raw = input.first(header + length + mark);
    element.ber = ber;
    return DerRead{element, input.subspan(header + length + mark)};
}

SignResult<DerElement> parse_whole(ByteView input, bool ber) {
    auto read = read_element_at(input, ber, 0);
    if (!read) return std::unexpected(read.error());
    if (!read->rest.empty()) return std::unexpected(der_error("trailing bytes after DER element"));
    return read->element;
}

SignResult<std::uint64_t> small_unsigned(const DerElement& element, Byte tag) {
    const ByteView c = element.contents;
    // Nine octets exist only to carry a leading 0x00; any other first octet would
    // lose its high bits.
    if (element.tag != tag || c.empty() || c.size() > 9 || (c[0] & 0x80) != 0 || (c.size() == 9 && c[0] != 0))
        return std::unexpected(der_error("expected a small non-negative INTEGER"));
    std::uint64_t value = 0;
    for (Byte b : c) value = value << 8 | b;
    return value;
}

std::optional<std::uint32_t> time_field(std::string_view text, std::size_t at, std::size_t width) {
    if (at > text.size() || text.size() - at < width) return std::nullopt;
    return unsigned_decimal32(text.substr(at, width));
}

SignResult<DerOctets> octets_at(const DerElement& element, std::string_view label, unsigned depth) {
    if (element.tag == der_tag::kOctetString) return DerOctets(element.contents);
    if (element.tag == der_tag::kConstructedOctetString && element.ber) {
        if (depth >= kMaxSegmentDepth)
            return std::unexpected(der_error(std::string(label) + ": OCTET STRING segments nested too deeply"));
        auto children = read_children(element);
        if (!children) return std::unexpected(children.error());
        ByteVec joined;
        for (const DerElement& child : *children) {
            auto part = octets_at(child, label, depth + 1);
            if (!part) return std::unexpected(part.error());
            const ByteView v = part->view();
            joined.insert(joined.end(), v.begin(), v.end());
        }
        return DerOctets(std::move(joined));
    }
    return std::unexpected(
        der_error(std::string(label) + ": expected an OCTET STRING, found tag " + hex_tag(element.tag)));
}

}  // namespace

SignError der_error(std::string message) { return SignError::malformed(std::move(message)); }

SignResult<DerRead> read_der_element(ByteView input, bool ber) { return read_element_at(input, ber, 0); }

SignResult<DerElement> parse_der_element(ByteView input) { return parse_whole(input, false); }

SignResult<DerElement> parse_ber_element(ByteView input) { return parse_whole(input, true); }

SignResult<DerElement> read_inner_element(const DerElement& element) { return parse_whole(element.contents, element.ber); }

SignResult<std::vector<DerElement>> read_children(const DerElement& element) {
    std::vector<DerElement> children;
    ByteView left = element.contents;
    while (!left.empty()) {
        auto read = read_element_at(left, element.ber, 0);
        if (!read) return std::unexpected(read.error());
        children.push_back(read->element);
        left = read->rest;
    }
    return children;
}

SignResult<DerElement> expect_tag(const DerElement& element, Byte tag, std::string_view label) {
    if (element.tag == tag) return element;
    return std::unexpected(
        der_error(std::string(label) + ": expected tag " + hex_tag(tag) + ", found " + hex_tag(element.tag)));
}

SignResult<std::string> read_der_oid(const DerElement& element) {
    if (element.tag != der_tag::kOid) return std::unexpected(der_error("expected an OID"));
    const ByteView c = element.contents;
    std::string text;
    bool first = true;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (value >= (std::uint64_t{1} << 57)) return std::unexpected(der_error("OID arc too large"));
        value = value * 128 + (c[i] & 0x7F);
        if (c[i] & 0x80) {
            if (i + 1 == c.size()) return std::unexpected(der_error("truncated OID"));
            continue;
        }
        if (first) {
            const std::uint64_t x = value / 40 < 2 ? value / 40 : 2;
            text = std::to_string(x) + "." + std::to_string(value - 40 * x);
            first = false;
        } else {
            text += "." + std::to_string(value);
        }
        value = 0;
    }
    return text;
}

SignResult<std::uint64_t> read_small_integer(const DerElement& element) {
    return small_unsigned(element, der_tag::kInteger);
}

SignResult<std::uint64_t> read_small_enumerated(const DerElement& element) {
    return small_unsigned(element, der_tag::kEnumerated);
}

SignResult<ByteView> read_bit_string(const DerElement& element) {
    if (element.tag != der_tag::kBitString || element.contents.empty() || element.contents[0] != 0)
        return std::unexpected(der_error("expected a whole-byte BIT STRING"));
    return element.contents.subspan(1);
}

SignResult<DerOctets> read_octet_string(const DerElement& element, std::string_view label) {
    return octets_at(element, label, 0);
}

std::optional<std::string> read_der_string(const DerElement& element) {
    const ByteView c = element.contents;
    switch (element.tag) {
        case der_tag::kUtf8String:
        case der_tag::kPrintableString:
        case der_tag::kIa5String: return base::utf8_lossy(c);
        case der_tag::kT61String: {
            std::string out;
            for (Byte b : c) base::append_utf8(out, b);
            return out;
        }
        case der_tag::kBmpString: {
            std::string out;
            for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
                const char16_t unit = static_cast<char16_t>(c[i] << 8 | c[i + 1]);
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < c.size()) {
                    const char16_t low = static_cast<char16_t>(c[i + 2] << 8 | c[i + 3]);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        base::append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                        i += 2;
                        continue;
                    }
                }
                base::append_utf8(out, unit);  // an unpaired surrogate becomes U+FFFD
            }
            return out;
        }
        default: return std::nullopt;
    }
}

SignResult<DerTime> read_der_time(const DerElement& element) {
    if (!base::is_valid_utf8(element.contents)) return std::unexpected(der_error("time"));
    std::string_view text = base::as_chars(element.contents);
    if (text.empty() || text.back() != 'Z') return std::unexpected(der_error("times must be in UTC (Z)"));
    text.remove_suffix(1);
    DerTime t;
    std::size_t o = 0;
    if (element.tag == der_tag::kUtcTime) {
        auto yy = time_field(text, 0, 2);
        if (!yy) return std::unexpected(der_error("time"));
        t.year = *yy < 50 ? 2000 + *yy : 1900 + *yy;
        o = 2;
    } else if (element.tag == der_tag::kGeneralizedTime) {
        auto yyyy = time_field(text, 0, 4);
        if (!yyyy) return std::unexpected(der_error("time"));
        t.year = *yyyy;
        o = 4;
    } else {
        return std::unexpected(der_error("expected a time"));
    }
    std::uint32_t* fields[] = {&t.month, &t.day, &t.hour, &t.minute};
    for (std::size_t i = 0; i < 4; ++i) {
        auto v = time_field(text, o + 2 * i, 2);
        if (!v) return std::unexpected(der_error("time"));
        *fields[i] = *v;
    }
    if (text.size() >= o + 10) {
        auto s = time_field(text, o + 8, 2);
        if (!s) return std::unexpected(der_error("time"));
        t.second = *s;
    }
    return t;
}

SignResult<std::optional<DerTime>> read_explicit_time(const DerElement* element) {
    if (!element) return std::optional<DerTime>();
    auto inner = read_inner_element(*element);
    if (!inner) return std::unexpected(inner.error());
    auto time = read_der_time(*inner);
    if (!time) return std::unexpected(time.error());
    return std::optional<DerTime>(*time);
}

}  // namespace zantorel::sign

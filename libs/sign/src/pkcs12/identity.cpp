#include "zantorel/sign/identity.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/sign/pkcs12.hpp"

namespace zantorel::sign {

namespace {

bool ascii_whitespace(Byte b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }

bool base64_symbol(Byte b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '+' || b == '/';
}

int base64_value(Byte b) {
    if (b >= 'A' && b <= 'Z') return b - 'A';
    if (b >= 'a' && b <= 'z') return b - 'a' + 26;
    if (b >= '0' && b <= '9') return b - '0' + 52;
    if (b == '+') return 62;
    if (b == '/') return 63;
    return -1;
}

SignError base64_error(const std::string& reason) { return pkcs12_missing("base64: " + reason); }

ByteView trim_whitespace(ByteView bytes) {
    while (!bytes.empty() && ascii_whitespace(bytes.front())) bytes = bytes.subspan(1);
    while (!bytes.empty() && ascii_whitespace(bytes.back())) bytes = bytes.subspan(0, bytes.size() - 1);
    return bytes;
}

// A DER file is one element; ASCII white space may follow it (a line break added by a
// transfer), but its own last byte is kept whatever its value.
ByteView der_input(ByteView bytes) {
    while (!bytes.empty() && ascii_whitespace(bytes.front())) bytes = bytes.subspan(1);
    auto read = read_der_element(bytes, true);
    if (!read) return trim_whitespace(bytes);
    if (!std::ranges::all_of(read->rest, ascii_whitespace)) return bytes;
    return read->element.raw;
}

SignResult<ByteVec> unwrap_pem(ByteView bytes) {
    const std::string_view text = base::as_chars(bytes);
    if (!base::is_valid_utf8(text)) return std::unexpected(pkcs12_missing("PEM file is not valid text"));
    const std::size_t begin = text.find("-----BEGIN ");
    if (begin == std::string_view::npos) return std::unexpected(pkcs12_missing("PEM file has no BEGIN marker"));
    const std::size_t line_end = text.find('\n', begin);
    const std::size_t body = line_end == std::string_view::npos ? text.size() : line_end + 1;
    const std::size_t end = text.find("-----END ");
    if (end == std::string_view::npos || end < body) return std::unexpected(pkcs12_missing("PEM file has no END marker"));
    const ByteView contents = bytes.subspan(body, end - body);
    if (std::ranges::all_of(contents, ascii_whitespace)) return std::unexpected(pkcs12_missing("PEM file has an empty body"));
    return decode_armoured_base64(contents);
}

SignResult<ByteVec> pfx_bytes(ByteView bytes) {
    const ByteView trimmed = trim_whitespace(bytes);
    if (!trimmed.empty() && trimmed.front() == der_tag::kSequence) {
        const ByteView der = der_input(bytes);
        return ByteVec(der.begin(), der.end());
    }
    if (base::as_chars(trimmed).starts_with("-----BEGIN")) return unwrap_pem(trimmed);
    if (std::ranges::all_of(trimmed, [](Byte b) { return base64_symbol(b) || b == '=' || ascii_whitespace(b); }))
        return decode_armoured_base64(trimmed);
    return ByteVec(trimmed.begin(), trimmed.end());
}

struct ReadCertificate {
    Certificate certificate;
    const Pkcs12Bag* bag;
};

}  // namespace

SignResult<ByteVec> decode_armoured_base64(ByteView text) {
    ByteVec symbols;
    symbols.reserve(text.size());
    for (const Byte b : text)
        if (!ascii_whitespace(b)) symbols.push_back(b);
    const std::size_t length = symbols.size();
    // Symbols outside the alphabet and misplaced padding come first, in text order.
    std::size_t padding = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const Byte b = symbols[i];
        if (b == '=') {
            ++padding;
            continue;
        }
        if (padding > 0 || !base64_symbol(b))
            return std::unexpected(base64_error("Invalid symbol " + std::to_string(b) + ", offset " + std::to_string(i) + "."));
    }
    if ((length - padding) % 4 == 1)
        return std::unexpected(base64_error("Invalid input length: " + std::to_string(length)));
    if (padding > 2 || length % 4 != 0) return std::unexpected(base64_error("Invalid padding"));
    const std::size_t data = length - padding;
    if (data % 4 != 0) {
        // The last symbol must carry no bits beyond the last whole byte.
        const std::size_t last = data - 1;
        const int value = base64_value(symbols[last]);
        const int unused = data % 4 == 2 ? 0x0F : 0x03;
        if ((value & unused) != 0)
            return std::unexpected(base64_error("Invalid last symbol " + std::to_string(symbols[last]) + ", offset " +
                                                std::to_string(last) + "."));
    }
    ByteVec out;
    out.reserve(data / 4 * 3 + 2);
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data; ++i) {
        accumulator = accumulator << 6 | static_cast<std::uint32_t>(base64_value(symbols[i]));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<Byte>(accumulator >> bits));
        }
    }
    return out;
}

SignResult<SigningIdentity> load_identity_file(ByteView bytes, std::string_view password) {
    auto pfx = pfx_bytes(bytes);
    if (!pfx) return std::unexpected(pfx.error());
    auto bags = read_pfx_bags(*pfx, password);
    if (!bags) return std::unexpected(bags.error());
    const auto key_bag = std::ranges::find(*bags, Pkcs12Bag::Kind::Key, &Pkcs12Bag::kind);
    if (key_bag == bags->end()) return std::unexpected(pkcs12_missing("no private key"));
    auto key = PrivateKey::from_pkcs8(key_bag->bytes.view());
    if (!key) return std::unexpected(key.error());

    std::vector<ReadCertificate> certificates;
    for (const Pkcs12Bag& bag : *bags) {
        if (bag.kind != Pkcs12Bag::Kind::Certificate) continue;
        if (auto certificate = Certificate::from_der(bag.bytes.view()))
            certificates.push_back({std::move(*certificate), &bag});
    }
    auto signer = certificates.end();
    if (key_bag->local_key_id)
        signer = std::ranges::find_if(certificates, [&](const ReadCertificate& c) {
            return c.bag->local_key_id == key_bag->local_key_id;
        });
    if (signer == certificates.end())
        signer = std::ranges::find_if(certificates,
                                      [&](const ReadCertificate& c) { return c.certificate.public_key == key->public_key(); });
    if (signer == certificates.end()) return std::unexpected(pkcs12_missing("no certificate for the private key"));
    if (signer->certificate.public_key != key->public_key())
        return std::unexpected(pkcs12_missing("the certificate does not match the private key"));

    std::optional<std::string> name = key_bag->friendly_name ? key_bag->friendly_name : signer->bag->friendly_name;
    std::vector<Certificate> chain;
    for (auto it = certificates.begin(); it != certificates.end(); ++it)
        if (it != signer) chain.push_back(std::move(it->certificate));
    return SigningIdentity{std::move(*key), std::move(signer->certificate), std::move(chain), std::move(name)};
}

}  // namespace zantorel::sign

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The body of a PEM block: "=" and white space dropped, groups of four characters give
// three bytes, a shorter last group one byte less than its characters; padding and the
// unused low bits are not checked.
SignResult<ByteVec> decode_pem_body(std::string_view body) {
    std::vector<int> values;
    values.reserve(body.size());
    for (char c : body) {
        if (c == '=' || ascii_white_space(c)) continue;
        const int v = base64_value(c);
        if (v < 0) return std::unexpected(der_error("PEM base64"));
        values.push_back(v);
    }
    ByteVec out;
    out.reserve(values.size() / 4 * 3 + 3);
    for (std::size_t at = 0; at < values.size(); at += 4) {
        const std::size_t n = std::min<std::size_t>(4, values.size() - at);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) group = group << 6 | static_cast<std::uint32_t>(k < n ? values[at + k] : 0);
        for (std::size_t k = 0; k + 1 < n; ++k) out.push_back(static_cast<Byte>(group >> (16 - 8 * k)));
    }
    return out;
}

}  // namespace

SignResult<std::vector<Certificate>> read_certificates(ByteView bytes) {
    if (!bytes.empty() && bytes[0] == der_tag::kSequence) {
        auto one = Certificate::from_der(bytes);
        if (!one) return std::unexpected(one.error());
        return std::vector<Certificate>{std::move(*one)};
    }
    const std::string text = base::utf8_lossy(bytes);
    std::vector<Certificate> found;
    std::optional<std::string> buffer;
    for (std::string_view line : base::split_at_any(text, "\n")) {
        line = base::trim_white_space(line);
        if (line == kBegin) {
            buffer.emplace();
        } else if (line == kEnd) {
            if (!buffer) continue;
            auto der = decode_pem_body(*buffer);
            if (!der) return std::unexpected(der.error());
            auto certificate = Certificate::from_der(*der);
            if (!certificate) return std::unexpected(certificate.error());
            found.push_back(std::move(*certificate));
            buffer.reset();
        } else if (buffer) {
            buffer->append(line);
        }
    }
    if (found.empty()) return std::unexpected(der_error("no certificate found (expected DER or PEM)"));
    return found;
}

}  // namespace zantorel::sign

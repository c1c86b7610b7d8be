#include "zantorel/crypt/certificates.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <cstdint>
#include <memory>
#include <optional>

#include "zantorel/base/base64.hpp"

namespace zantorel::crypt {

namespace {

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};

// The DER of a parsed certificate, encoded again so that only the certificate's own
// bytes are kept.
std::optional<base::ByteVec> checked_der(const unsigned char* data, long length, long* used) {
    const unsigned char* p = data;
    std::unique_ptr<X509, X509Free> cert(d2i_X509(nullptr, &p, length));
    if (!cert) return std::nullopt;
    if (used) *used = p - data;
    const int size = i2d_X509(cert.get(), nullptr);
    if (size <= 0) return std::nullopt;
    base::ByteVec out(static_cast<std::size_t>(size));
    unsigned char* q = out.data();
    i2d_X509(cert.get(), &q);
    return out;
}

std::vector<base::ByteVec> pem_certificates(base::ByteView text) {
    std::vector<base::ByteVec> out;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio) return out;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        if (PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) break;
        const bool certificate = std::strcmp(name, PEM_STRING_X509) == 0 || std::strcmp(name, PEM_STRING_X509_OLD) == 0;
        if (certificate)
            if (auto der = checked_der(data, length, nullptr)) out.push_back(std::move(*der));
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    ERR_clear_error();  // the end of the text reads as an error
    return out;
}

std::vector<base::ByteVec> der_certificates(base::ByteView bytes) {
    std::vector<base::ByteVec> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        long used = 0;
        auto der = checked_der(bytes.data() + at, static_cast<long>(bytes.size() - at), &used);
        if (!der || used <= 0) break;
        out.push_back(std::move(*der));
        at += static_cast<std::size_t>(used);
    }
    ERR_clear_error();
    return out;
}

}  // namespace

std::expected<std::vector<base::ByteVec>, std::string> parse_certificates(base::ByteView text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected(std::string("no certificate found (expected DER or PEM)"));
    std::vector<base::ByteVec> found = pem_certificates(text);
    if (found.empty()) found = der_certificates(text);
    if (found.empty()) return std::unexpected(std::string("no certificate found (expected DER or PEM)"));
    return found;
}

std::string certificate_to_pem(base::ByteView der) {
    const std::string b64 = base::encode_base64(der);
    std::string out = "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t at = 0; at < b64.size(); at += 64) {
        out.append(b64, at, 64);
        out += '\n';
    }
    out += "-----END CERTIFICATE-----\n";
    return out;
}

}  // namespace zantorel::crypt

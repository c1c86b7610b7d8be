// links: zt_sign OpenSSL::Crypto
// Identities against OpenSSL in the same process on the same bytes: CMS SignedData
// reading and the signer check (CMS_verify), loading PKCS #12 files (PKCS12_parse),
// signing (EVP_DigestSign) and writing PKCS #12 files (PKCS12_create). DIR holds the
// files bench/identity.sh makes with openssl: content.bin; NAME.p7s (detached DER
// SignedData over content.bin) and NAME.pem for rsa2048, p256 and p384; NAME.key (PKCS #8
// PEM); iter.p12 (PKCS #12, password "pw", 200,000 iterations).
//
// Prints one line per case: NAME ours_us openssl_us, the best of RUNS rounds each.
//
// usage: bench_identity DIR [RUNS]
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/identity.hpp"
#include "zantorel/sign/new_identity.hpp"
#include "zantorel/sign/x509.hpp"

using namespace zantorel;
using namespace zantorel::sign;
using Clock = std::chrono::steady_clock;

namespace {

base::ByteVec read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return base::ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_identity: %s\n", what.c_str());
    std::exit(1);
}

double microseconds(const std::function<bool()>& call, std::chrono::milliseconds at_least) {
    std::size_t n = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        if (!call()) fail("a call did not succeed");
        ++n;
        now = Clock::now();
    } while (now - start < at_least);
    return std::chrono::duration<double, std::micro>(now - start).count() / static_cast<double>(n);
}

// Best of the rounds, ours and theirs in turns so that a change of load falls on both.
void compare(const std::string& name, int runs, const std::function<bool()>& ours, const std::function<bool()>& theirs,
             std::chrono::milliseconds at_least = std::chrono::milliseconds(50)) {
    double a = 1e300, b = 1e300;
    for (int r = 0; r < runs; ++r) {
        a = std::min(a, microseconds(ours, at_least));
        b = std::min(b, microseconds(theirs, at_least));
    }
    std::printf("%s %.3f %.3f\n", name.c_str(), a, b);
}

X509* platform_certificate(const base::ByteVec& der) {
    const unsigned char* p = der.data();
    return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

EVP_PKEY* platform_key(const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "r");
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key) fail("key " + path);
    return key;
}

base::ByteVec pkcs8_der(EVP_PKEY* key) {
    unsigned char* out = nullptr;
    PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key);
    const int n = i2d_PKCS8_PRIV_KEY_INFO(info, &out);
    base::ByteVec der(out, out + n);
    OPENSSL_free(out);
    PKCS8_PRIV_KEY_INFO_free(info);
    return der;
}

void bench_cms(const std::string& dir, const std::string& name, int runs) {
    const base::ByteVec content = read_file(dir + "/content.bin");
    const base::ByteVec p7s = read_file(dir + "/" + name + ".p7s");
    const auto ours = [&] {
        auto data = parse_signed_data(p7s);
        if (!data) return false;
        const Certificate* signer = find_signer_certificate(*data);
        if (!signer) return false;
        const base::ByteVec digest = data->signer.digest_algorithm.digest({base::ByteView(content)});
        if (data->signer.message_digest != digest) return false;
        auto verified = verify_signer_quiet(data->signer, *signer, digest);
        return verified && *verified;
    };
    const auto theirs = [&] {
        const unsigned char* p = p7s.data();
        CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(p7s.size()));
        BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
        const bool ok = cms && CMS_verify(cms, nullptr, nullptr, in, nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
        BIO_free(in);
        CMS_ContentInfo_free(cms);
        return ok;
    };
    compare("cms-" + name, runs, ours, theirs);
}

void bench_sign(const std::string& dir, const std::string& name, DigestAlgorithm digest, const EVP_MD* md, int runs) {
    EVP_PKEY* platform = platform_key(dir + "/" + name + ".key");
    auto key = PrivateKey::from_pkcs8(pkcs8_der(platform));
    if (!key) fail("our key " + name + ": " + key.error().message());
    const base::ByteVec message(1024, 0x5A);
    const auto ours = [&] { return key->sign(digest, message).has_value(); };
    const auto theirs = [&] {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t size = 0;
        unsigned char buffer[1024];
        bool ok = EVP_DigestSignInit(ctx, nullptr, md, nullptr, platform) == 1;
        size = sizeof buffer;
        ok = ok && EVP_DigestSign(ctx, buffer, &size, message.data(), message.size()) == 1;
        EVP_MD_CTX_free(ctx);
        return ok;
    };
    compare("sign-" + name, runs, ours, theirs);
    EVP_PKEY_free(platform);
}

void bench_load(const std::string& dir, int runs) {
    const base::ByteVec file = read_file(dir + "/iter.p12");
    const auto ours = [&] { return load_identity_file(file, "pw").has_value(); };
    const auto theirs = [&] {
        const unsigned char* p = file.data();
        PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(file.size()));
        EVP_PKEY* key = nullptr;
        X509* certificate = nullptr;
        STACK_OF(X509)* chain = nullptr;
        const bool ok = p12 && PKCS12_parse(p12, "pw", &key, &certificate, &chain) == 1;
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(chain, X509_free);
        PKCS12_free(p12);
        return ok;
    };
    compare("load-200000-iterations", runs, ours, theirs, std::chrono::milliseconds(300));
}

void bench_write(const std::string& dir, int runs) {
    EVP_PKEY* platform = platform_key(dir + "/p256.key");
    auto key = PrivateKey::from_pkcs8(pkcs8_der(platform));
    auto certificates = read_certificates(read_file(dir + "/p256.pem"));
    if (!certificates) fail("p256.pem");
    const base::ByteVec der = certificates->front().der;
    auto certificate = Certificate::from_der(der);
    if (!key || !certificate) fail("write identity");
    const SigningIdentity identity{*key, *certificate, {}, "Bench"};
    X509* x509 = platform_certificate(der);
    const auto ours = [&] { return write_pkcs12(identity, "pw").has_value(); };
    const auto theirs = [&] {
        PKCS12* p12 = PKCS12_create("pw", "Bench", platform, x509, nullptr, NID_aes_256_cbc, NID_aes_256_cbc, 2048, 2048, 0);
        unsigned char* out = nullptr;
        const int n = p12 ? i2d_PKCS12(p12, &out) : 0;
        OPENSSL_free(out);
        PKCS12_free(p12);
        return n > 0;
    };
    compare("write-pkcs12", runs, ours, theirs);
    X509_free(x509);
    EVP_PKEY_free(platform);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: bench_identity DIR [RUNS]");
    const std::string dir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    for (const char* name : {"rsa2048", "p256", "p384"}) bench_cms(dir, name, runs);
    bench_load(dir, runs);
    bench_sign(dir, "rsa2048", DigestAlgorithm::Sha256, EVP_sha256(), runs);
    bench_sign(dir, "p256", DigestAlgorithm::Sha256, EVP_sha256(), runs);
    bench_sign(dir, "p384", DigestAlgorithm::Sha384, EVP_sha384(), runs);
    bench_write(dir, runs);
    return 0;
}

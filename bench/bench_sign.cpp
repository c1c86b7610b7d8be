// links: zt_sign OpenSSL::Crypto
// Signature checks and certificate reading against OpenSSL in the same process, on the
// same keys and signatures. DIR holds, for each case NAME listed in DIR/cases, the files
// NAME.spki (DER SubjectPublicKeyInfo), NAME.in (the digest, or the message for
// Ed25519) and NAME.sig, all made by openssl (bench/sign.sh). A case line reads
// "NAME SCHEME DIGEST [SALT]" with SCHEME pkcs1, pss, ecdsa or ed25519. BUNDLE is a PEM
// file of certificates (the system's CA bundle).
//
// Prints one line per case: NAME ours_us openssl_us, the best of RUNS rounds each.
//
// usage: bench_sign DIR BUNDLE [RUNS]
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zantorel/sign/verify.hpp"
#include "zantorel/sign/x509.hpp"

using namespace zantorel;
using namespace zantorel::sign;
using Clock = std::chrono::steady_clock;

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const noexcept { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const noexcept { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

base::ByteVec read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return base::ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_sign: %s\n", what.c_str());
    std::exit(1);
}

// The time of one call in microseconds, repeated for at least 50 ms.
double microseconds(const std::function<bool()>& call) {
    std::size_t n = 0;
    const auto start = Clock::now();
    auto now = start;
    do {
        if (!call()) fail("a check did not succeed");
        ++n;
        now = Clock::now();
    } while (now - start < std::chrono::milliseconds(50));
    return std::chrono::duration<double, std::micro>(now - start).count() / static_cast<double>(n);
}

// The best times of ours and theirs over the rounds, taken in turns so that a change of
// the machine's load falls on both.
std::pair<double, double> best_pair(int runs, const std::function<bool()>& ours, const std::function<bool()>& theirs) {
    double a = 1e300, b = 1e300;
    for (int r = 0; r < runs; ++r) {
        a = std::min(a, microseconds(ours));
        b = std::min(b, microseconds(theirs));
    }
    return {a, b};
}

const EVP_MD* platform_digest(DigestAlgorithm d) {
    switch (d.id()) {
        case DigestAlgorithm::Sha1: return EVP_sha1();
        case DigestAlgorithm::Sha256: return EVP_sha256();
        case DigestAlgorithm::Sha384: return EVP_sha384();
        case DigestAlgorithm::Sha512: return EVP_sha512();
        default: fail("digest not in the bench: " + std::string(d.name()));
    }
}

std::optional<DigestAlgorithm> digest_named(const std::string& name) {
    for (std::size_t i = 0; i < DigestAlgorithm::kCount; ++i) {
        const DigestAlgorithm d(static_cast<DigestAlgorithm::Id>(i));
        if (d.name() == name) return d;
    }
    return std::nullopt;
}

void bench_case(const std::string& dir, const std::string& line, int runs) {
    std::istringstream fields(line);
    std::string name, scheme, digest_name;
    std::uint64_t salt = 0;
    fields >> name >> scheme >> digest_name >> salt;
    const base::ByteVec spki = read_file(dir + "/" + name + ".spki");
    const base::ByteVec input = read_file(dir + "/" + name + ".in");
    const base::ByteVec sig = read_file(dir + "/" + name + ".sig");
    auto element = parse_der_element(spki);
    if (!element) fail(name + ": " + element.error().message());
    auto key = KeyAlgorithm::from_spki(*element);
    if (!key) fail(name + ": " + key.error().message());
    const auto digest = digest_named(digest_name);
    if (!digest) fail(name + ": digest " + digest_name);

    SignatureAlgorithm algorithm;
    algorithm.digest = *digest;
    if (scheme == "pkcs1") algorithm.scheme = SignatureAlgorithm::Scheme::RsaPkcs1v15;
    if (scheme == "ecdsa") algorithm.scheme = SignatureAlgorithm::Scheme::Ecdsa;
    if (scheme == "ed25519") algorithm.scheme = SignatureAlgorithm::Scheme::Ed25519;
    if (scheme == "pss") {
        algorithm.scheme = SignatureAlgorithm::Scheme::RsaPss;
        algorithm.mgf1_digest = *digest;
        algorithm.salt_length = salt;
    }
    const bool ed = algorithm.scheme == SignatureAlgorithm::Scheme::Ed25519;
    Notes notes;
    const auto ours = [&] {
        notes.clear();
        auto r = ed ? verify_message_signature(*key, algorithm, input, sig)
                    : verify_digest_signature(*key, algorithm, *digest, input, sig, notes);
        return r && *r;
    };

    const unsigned char* p = spki.data();
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(d2i_PUBKEY(nullptr, &p, static_cast<long>(spki.size())));
    if (!pkey) fail(name + ": OpenSSL does not read the key");
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md_ctx(EVP_MD_CTX_new());
    std::function<bool()> theirs;
    if (ed) {
        theirs = [&] {
            if (EVP_DigestVerifyInit(md_ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
            return EVP_DigestVerify(md_ctx.get(), sig.data(), sig.size(), input.data(), input.size()) == 1;
        };
    } else {
        if (EVP_PKEY_verify_init(ctx.get()) != 1) fail(name + ": verify init");
        if (scheme == "pkcs1" || scheme == "pss") {
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), scheme == "pss" ? RSA_PKCS1_PSS_PADDING : RSA_PKCS1_PADDING);
            EVP_PKEY_CTX_set_signature_md(ctx.get(), platform_digest(*digest));
            if (scheme == "pss") {
                EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), platform_digest(*digest));
                EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx.get(), static_cast<int>(salt));
            }
        }
        theirs = [&] { return EVP_PKEY_verify(ctx.get(), sig.data(), sig.size(), input.data(), input.size()) == 1; };
    }
    if (!ours()) fail(name + ": ours does not verify");
    if (!theirs()) fail(name + ": OpenSSL does not verify");
    const auto [a, b] = best_pair(runs, ours, theirs);
    std::printf("%s %.2f %.2f\n", name.c_str(), a, b);
}

// Certificate::from_der over every certificate of the bundle, against d2i_X509.
void bench_bundle(const std::string& bundle, int runs) {
    auto certificates = read_certificates(read_file(bundle));
    if (!certificates) fail(bundle + ": " + certificates.error().message());
    std::vector<base::ByteVec> ders;
    for (const Certificate& c : *certificates) ders.push_back(c.der);
    const auto ours = [&] {
        for (const base::ByteVec& der : ders)
            if (!Certificate::from_der(der)) return false;
        return true;
    };
    const auto theirs = [&] {
        for (const base::ByteVec& der : ders) {
            const unsigned char* p = der.data();
            X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
            if (!x) return false;
            X509_free(x);
        }
        return true;
    };
    const auto [a, b] = best_pair(runs, ours, theirs);
    std::printf("certificates:%zu %.2f %.2f\n", ders.size(), a, b);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_sign DIR BUNDLE [RUNS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::ifstream cases(dir + "/cases");
    for (std::string line; std::getline(cases, line);)
        if (!line.empty()) bench_case(dir, line, runs);
    bench_bundle(argv[2], runs);
    return 0;
}

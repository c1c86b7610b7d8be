#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#include "pkcs12/pkcs12_oids.hpp"
#include "zantorel/crypt/openssl_library.hpp"
#include "platform_ptr.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/sign/pkcs12.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kPbes2Oid = "1.2.840.113549.1.5.13";
constexpr std::string_view kPbkdf2Oid = "1.2.840.113549.1.5.12";
constexpr std::string_view kHmacSha256Oid = "1.2.840.113549.2.9";
constexpr std::string_view kAes256CbcOid = "2.16.840.1.101.3.4.1.42";
constexpr std::uint32_t kWrittenIterations = 2048;

struct MdFree {
    void operator()(EVP_MD* md) const noexcept { crypt::openssl().EVP_MD_free(md); }
};

// The platform's digest fetched once: digests that are looked up by name on every
// use cost more than the hashing of a short block.
const EVP_MD* fetched_kdf_digest(DigestAlgorithm digest) {
    static const auto fetched = [] {
        std::array<std::unique_ptr<EVP_MD, MdFree>, DigestAlgorithm::kCount> all;
        for (DigestAlgorithm d : {DigestAlgorithm::Sha1, DigestAlgorithm::Sha224, DigestAlgorithm::Sha256,
                                  DigestAlgorithm::Sha384, DigestAlgorithm::Sha512})
            all[d.id()].reset(crypt::openssl().EVP_MD_fetch(nullptr, std::string(d.platform_name()).c_str(), nullptr));
        return all;
    }();
    return fetched[digest.id()].get();
}

// Copies of `source` one after another up to the smallest multiple of `block` that
// holds it whole.
void append_repeated(crypt::SecretBytes& out, std::size_t& at, ByteView source, std::size_t block) {
    if (source.empty()) return;
    const std::size_t length = (source.size() + block - 1) / block * block;
    for (std::size_t i = 0; i < length; ++i) out.data()[at++] = source[i % source.size()];
}

struct Pkcs12Scheme {
    std::string_view oid;
    CipherKind cipher;
    std::size_t key_size;
    unsigned rc2_bits;
};

constexpr Pkcs12Scheme kPkcs12Schemes[] = {
    {"1.2.840.113549.1.12.1.3", CipherKind::DesEde3, 24, 0},
    {"1.2.840.113549.1.12.1.4", CipherKind::DesEde3, 16, 0},
    {"1.2.840.113549.1.12.1.5", CipherKind::Rc2, 16, 128},
    {"1.2.840.113549.1.12.1.6", CipherKind::Rc2, 5, 40},
};

struct Pbes2Cipher {
    std::string_view oid;
    CipherKind cipher;
    std::size_t key_size;
};

constexpr Pbes2Cipher kPbes2Ciphers[] = {
    {"2.16.840.1.101.3.4.1.2", CipherKind::Aes128, 16},
    {"2.16.840.1.101.3.4.1.22", CipherKind::Aes192, 24},
    {"2.16.840.1.101.3.4.1.42", CipherKind::Aes256, 32},
    {"1.2.840.113549.3.7", CipherKind::DesEde3, 24},
};

std::optional<DigestAlgorithm> pbkdf2_prf(std::string_view oid) {
    if (oid == "1.2.840.113549.2.7") return DigestAlgorithm::Sha1;
    if (oid == kHmacSha256Oid) return DigestAlgorithm::Sha256;
    if (oid == "1.2.840.113549.2.10") return DigestAlgorithm::Sha384;
    if (oid == "1.2.840.113549.2.11") return DigestAlgorithm::Sha512;
    return std::nullopt;
}

struct SaltAndCount {
    DerOctets salt;
    std::uint32_t iterations;
};

SignResult<SaltAndCount> read_salt_and_count(const std::vector<DerElement>& parts) {
    if (parts.empty()) return std::unexpected(pkcs12_missing("salt"));
    auto salt = read_octet_string(parts[0], "salt");
    if (!salt) return std::unexpected(salt.error());
    if (parts.size() < 2) return std::unexpected(pkcs12_missing("iterations"));
    auto count = read_small_integer(parts[1]);
    if (!count) return std::unexpected(count.error());
    // Counts beyond 32 bits exceed any budget.
    const std::uint32_t iterations =
        *count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(*count);
    return SaltAndCount{std::move(*salt), iterations};
}

SignResult<crypt::SecretBytes> decrypt_pkcs12_scheme(const Pkcs12Scheme& scheme, const DerElement& parameters,
                                                     std::string_view password, ByteView ciphertext,
                                                     IterationBudget& budget) {
    auto parts = read_children(parameters);
    if (!parts) return std::unexpected(parts.error());
    auto read = read_salt_and_count(*parts);
    if (!read) return std::unexpected(read.error());
    const crypt::SecretBytes bmp = pkcs12_password_bytes(password);
    const ByteView salt = read->salt.view();
    if (auto spent = budget.spend(read->iterations); !spent) return std::unexpected(spent.error());
    auto key = pkcs12_kdf(DigestAlgorithm::Sha1, bmp.view(), salt, 1, read->iterations, scheme.key_size);
    if (!key) return std::unexpected(key.error());
    if (auto spent = budget.spend(read->iterations); !spent) return std::unexpected(spent.error());
    auto iv = pkcs12_kdf(DigestAlgorithm::Sha1, bmp.view(), salt, 2, read->iterations, 8);
    if (!iv) return std::unexpected(iv.error());
    if (scheme.cipher == CipherKind::DesEde3 && scheme.key_size == 16) {
        crypt::SecretBytes three(24);
        std::copy_n(key->data(), 16, three.data());
        std::copy_n(key->data(), 8, three.data() + 16);
        *key = std::move(three);
    }
    return cbc_decrypt(scheme.cipher, key->view(), iv->view(), ciphertext, scheme.rc2_bits);
}

// The PRF of PBKDF2 parameters after salt and count: the first SEQUENCE among them.
SignResult<DigestAlgorithm> read_prf(const std::vector<DerElement>& parts) {
    for (std::size_t i = 2; i < parts.size(); ++i) {
        if (parts[i].tag != der_tag::kSequence) continue;
        auto prf = read_children(parts[i]);
        if (!prf || prf->empty()) return DigestAlgorithm::Sha1;
        auto oid = read_der_oid(prf->front());
        if (!oid) return DigestAlgorithm::Sha1;
        auto digest = pbkdf2_prf(*oid);
        if (!digest) return std::unexpected(SignError::not_supported("PBKDF2 PRF " + *oid));
        return *digest;
    }
    return DigestAlgorithm::Sha1;
}

SignResult<crypt::SecretBytes> decrypt_pbes2(const DerElement& parameters, std::string_view password,
                                             ByteView ciphertext, IterationBudget& budget) {
    auto parts = read_children(parameters);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() != 2) return std::unexpected(pkcs12_missing("PBES2 parameters"));
    auto kdf = read_children((*parts)[0]);
    if (!kdf) return std::unexpected(kdf.error());
    auto kdf_oid = pkcs12::first_oid(*kdf);
    if (!kdf_oid) return std::unexpected(kdf_oid.error());
    if (*kdf_oid != kPbkdf2Oid) return std::unexpected(SignError::not_supported("PBES2 key derivation other than PBKDF2"));
    if (kdf->size() < 2) return std::unexpected(pkcs12_missing("PBKDF2 parameters"));
    auto pbkdf2_parts = read_children((*kdf)[1]);
    if (!pbkdf2_parts) return std::unexpected(pbkdf2_parts.error());
    auto read = read_salt_and_count(*pbkdf2_parts);
    if (!read) return std::unexpected(read.error());
    auto prf = read_prf(*pbkdf2_parts);
    if (!prf) return std::unexpected(prf.error());

    auto scheme = read_children((*parts)[1]);
    if (!scheme) return std::unexpected(scheme.error());
    auto cipher_oid = pkcs12::first_oid(*scheme);
    if (!cipher_oid) return std::unexpected(cipher_oid.error());
    if (!*cipher_oid) return std::unexpected(SignError::not_supported("PBES2 cipher ?"));
    const auto cipher = std::ranges::find(kPbes2Ciphers, **cipher_oid, &Pbes2Cipher::oid);
    if (cipher == std::end(kPbes2Ciphers)) return std::unexpected(SignError::not_supported("PBES2 cipher " + **cipher_oid));
    if (scheme->size() < 2) return std::unexpected(pkcs12_missing("IV"));
    auto iv = read_octet_string((*scheme)[1], "IV");
    if (!iv) return std::unexpected(iv.error());

    if (auto spent = budget.spend(read->iterations); !spent) return std::unexpected(spent.error());
    auto key = pbkdf2_derive(*prf, base::as_bytes(password), read->salt.view(), read->iterations, cipher->key_size);
    if (!key) return std::unexpected(key.error());
    return cbc_decrypt(cipher->cipher, key->view(), iv->view(), ciphertext);
}

}  // namespace

SignResult<void> IterationBudget::spend(std::uint64_t count) {
    const std::uint64_t cost = count == 0 ? 1 : count;
    if (cost > left_)
        return std::unexpected(SignError::not_supported("PKCS #12 files needing more than " +
                                                        std::to_string(kMaxPkcs12Iterations) +
                                                        " key-derivation iterations"));
    left_ -= cost;
    return {};
}

crypt::SecretBytes pkcs12_password_bytes(std::string_view password) {
    std::string units;
    const std::u32string characters = base::decode_utf8(password);
    for (const char32_t c : characters) base::append_utf16be(units, c);
    units.append(2, '\0');
    crypt::SecretBytes out(base::as_bytes(units));
    crypt::cleanse(std::span<Byte>(reinterpret_cast<Byte*>(units.data()), units.size()));
    return out;
}

SignResult<crypt::SecretBytes> pkcs12_kdf(DigestAlgorithm digest, ByteView password, ByteView salt, std::uint8_t id,
                                          std::uint32_t iterations, std::size_t length) {
    if (!pkcs12::derivation_digest(digest)) return std::unexpected(SignError::not_supported("PKCS #12 derivation with " + std::string(digest.name())));
    const EVP_MD* md = fetched_kdf_digest(digest);
    if (!md) return std::unexpected(SignError::not_supported("digest " + std::string(digest.name())));
    const std::size_t u = digest.length();
    const std::size_t v = static_cast<std::size_t>(crypt::openssl().EVP_MD_get_block_size(md));
    const std::size_t salt_length = salt.empty() ? 0 : (salt.size() + v - 1) / v * v;
    const std::size_t password_length = password.empty() ? 0 : (password.size() + v - 1) / v * v;
    crypt::SecretBytes input(salt_length + password_length);
    std::size_t at = 0;
    append_repeated(input, at, salt, v);
    append_repeated(input, at, password, v);
    const ByteVec diversifier(v, id);
    const std::uint32_t count = iterations == 0 ? 1 : iterations;

    MdCtx ctx(crypt::openssl().EVP_MD_CTX_new());
    if (!ctx) return std::unexpected(SignError::signing("digest context"));
    crypt::SecretBytes out(length);
    crypt::SecretBytes a(u);
    crypt::SecretBytes b(v);
    std::size_t produced = 0;
    while (produced < length) {
        bool ok = crypt::openssl().EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1 &&
                  crypt::openssl().EVP_DigestUpdate(ctx.get(), diversifier.data(), v) == 1 &&
                  crypt::openssl().EVP_DigestUpdate(ctx.get(), input.data(), input.size()) == 1 &&
                  crypt::openssl().EVP_DigestFinal_ex(ctx.get(), a.data(), nullptr) == 1;
        for (std::uint32_t i = 1; ok && i < count; ++i)
            ok = crypt::openssl().EVP_DigestInit_ex(ctx.get(), md, nullptr) == 1 && crypt::openssl().EVP_DigestUpdate(ctx.get(), a.data(), u) == 1 &&
                 crypt::openssl().EVP_DigestFinal_ex(ctx.get(), a.data(), nullptr) == 1;
        if (!ok) return std::unexpected(SignError::signing("digest failed"));
        const std::size_t take = std::min(u, length - produced);
        std::copy_n(a.data(), take, out.data() + produced);
        produced += take;
        if (produced >= length) break;
        for (std::size_t i = 0; i < v; ++i) b.data()[i] = a.data()[i % u];
        // Each v-byte block of I becomes (block + B + 1) mod 2^(8v).
        for (std::size_t block = 0; block < input.size(); block += v) {
            unsigned carry = 1;
            for (std::size_t i = v; i-- > 0;) {
                const unsigned sum = unsigned{input.data()[block + i]} + b.data()[i] + carry;
                input.data()[block + i] = static_cast<Byte>(sum);
                carry = sum >> 8;
            }
        }
    }
    return out;
}

SignResult<ByteVec> pkcs12_hmac(DigestAlgorithm digest, ByteView key, ByteView data) {
    auto mac = crypt::hmac(digest.platform_name(), key, {data});
    if (!mac) return std::unexpected(SignError::not_supported("HMAC with " + std::string(digest.name())));
    return std::move(*mac);
}

SignResult<crypt::SecretBytes> pbkdf2_derive(DigestAlgorithm digest, ByteView password, ByteView salt,
                                             std::uint32_t iterations, std::size_t length) {
    auto key = crypt::pbkdf2(digest.platform_name(), password, salt, iterations, length);
    if (!key) return std::unexpected(SignError::not_supported("PBKDF2 with " + std::string(digest.name())));
    return crypt::SecretBytes(std::move(*key));
}

SignResult<crypt::SecretBytes> pbe_decrypt(const DerElement& algorithm, std::string_view password,
                                           ByteView ciphertext, IterationBudget& budget) {
    auto parts = read_children(algorithm);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(pkcs12_missing("algorithm"));
    auto oid = read_der_oid(parts->front());
    if (!oid) return std::unexpected(oid.error());
    if (parts->size() < 2) return std::unexpected(pkcs12_missing("algorithm parameters"));
    const DerElement& parameters = (*parts)[1];
    if (const auto scheme = std::ranges::find(kPkcs12Schemes, *oid, &Pkcs12Scheme::oid);
        scheme != std::end(kPkcs12Schemes))
        return decrypt_pkcs12_scheme(*scheme, parameters, password, ciphertext, budget);
    if (*oid == kPbes2Oid) return decrypt_pbes2(parameters, password, ciphertext, budget);
    return std::unexpected(SignError::not_supported("PKCS #12 encryption " + *oid));
}

SignResult<ByteVec> random_bytes() {
    auto bytes = crypt::try_random_bytes(16);
    if (!bytes) return std::unexpected(SignError::signing("no randomness: unexpected situation"));
    return std::move(*bytes);
}

SignResult<ByteVec> pbes2_encrypt(std::string_view password, ByteView plaintext) {
    auto salt = random_bytes();
    if (!salt) return std::unexpected(salt.error());
    auto iv = random_bytes();
    if (!iv) return std::unexpected(iv.error());
    auto key = pbkdf2_derive(DigestAlgorithm::Sha256, base::as_bytes(password), *salt, kWrittenIterations, 32);
    if (!key) return std::unexpected(key.error());
    crypt::AesIv aes_iv{};
    std::copy_n(iv->begin(), aes_iv.size(), aes_iv.begin());
    const ByteVec ciphertext = crypt::aes_cbc_encrypt(key->view(), aes_iv, plaintext, true);
    const ByteVec count = der_integer(ByteVec{kWrittenIterations >> 8, kWrittenIterations & 0xFF});
    const ByteVec prf = der_algorithm_identifier(kHmacSha256Oid, ByteVec{der_tag::kNull, 0x00});
    const ByteVec kdf = der_sequence(
        {der_oid(kPbkdf2Oid), der_sequence({der_tlv(der_tag::kOctetString, *salt), count, prf})});
    const ByteVec cipher = der_sequence({der_oid(kAes256CbcOid), der_tlv(der_tag::kOctetString, *iv)});
    const ByteVec algorithm = der_sequence({der_oid(kPbes2Oid), der_sequence({kdf, cipher})});
    return der_sequence({algorithm, der_tlv(der_tag::kOctetString, ciphertext)});
}

}  // namespace zantorel::sign

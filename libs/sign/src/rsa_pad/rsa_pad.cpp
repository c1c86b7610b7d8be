#include "zantorel/sign/rsa_pad.hpp"
#include "zantorel/crypt/openssl_library.hpp"

#include <openssl/bn.h>
#include <openssl/err.h>

#include <algorithm>
#include <memory>

#include "platform_ptr.hpp"

namespace zantorel::sign::rsa_pad {

namespace {

// The Montgomery form of the modulus last used on this thread: a signature and its
// chain are often checked with the same key again, and setting the form up costs as
// much as a third of a 2048-bit check.
class ModulusCache {
public:
    // The context for the modulus, set up when it is not the one kept; none on failure.
    BN_MONT_CTX* context_for(ByteView modulus, const BIGNUM* n) {
        if (mont_ && std::ranges::equal(modulus, modulus_)) return mont_.get();
        mont_.reset(crypt::openssl().BN_MONT_CTX_new());
        if (!mont_ || !ctx_ || crypt::openssl().BN_MONT_CTX_set(mont_.get(), n, ctx_.get()) != 1) {
            mont_.reset();
            modulus_.clear();
            return nullptr;
        }
        modulus_.assign(modulus.begin(), modulus.end());
        return mont_.get();
    }
    BN_CTX* ctx() const noexcept { return ctx_.get(); }

private:
    ByteVec modulus_;
    BnMont mont_;
    BnCtx ctx_{crypt::openssl().BN_CTX_new()};
};

ModulusCache& modulus_cache() {
    thread_local ModulusCache cache;
    return cache;
}

constexpr std::uint64_t kMaxExponent = (std::uint64_t{1} << 33) - 1;

ByteView without_leading_zeros(ByteView bytes) {
    while (!bytes.empty() && bytes[0] == 0) bytes = bytes.subspan(1);
    return bytes;
}

Bn from_bytes(ByteView bytes) { return bn_from(bytes.data(), bytes.size()); }

SignError refused(std::string_view reason) { return der_error("RSA key: " + std::string(reason)); }

// The public-key rules: modulus size, odd modulus above the exponent, odd exponent
// from 3 up to 2^33 − 1.
std::optional<std::string_view> key_refusal(const BIGNUM* n, const BIGNUM* e) {
    if (static_cast<std::size_t>(crypt::openssl().BN_num_bits(n)) > kMaxModulusBits) return "modulus too large";
    if (crypt::openssl().BN_is_zero(n) || !crypt::openssl().BN_is_odd(n) || crypt::openssl().BN_cmp(n, e) <= 0) return "invalid modulus";
    if (!crypt::openssl().BN_is_odd(e)) return "invalid exponent";
    if (crypt::openssl().BN_num_bits(e) < 2) return "public exponent too small";
    if (crypt::openssl().BN_num_bits(e) > 33 || crypt::openssl().BN_get_word(e) > kMaxExponent) return "public exponent too large";
    return std::nullopt;
}

bool equal_bytes(ByteView a, ByteView b) { return a.size() == b.size() && std::ranges::equal(a, b); }

}  // namespace

SignResult<std::optional<ByteVec>> recover_encoded_message(ByteView modulus, ByteView exponent, ByteView signature,
                                                           Notes& notes) {
    const Bn n = from_bytes(modulus), e = from_bytes(exponent);
    if (!n || !e) return std::unexpected(SignError::signing("out of memory"));
    if (auto reason = key_refusal(n.get(), e.get())) return std::unexpected(refused(*reason));
    const std::size_t k = modulus.size();
    if (signature.size() != k) notes.emplace_back(kLengthNote);
    const ByteView s_bytes = without_leading_zeros(signature);
    const ByteView n_bytes = without_leading_zeros(modulus);
    if (s_bytes.empty()) return std::optional<ByteVec>();
    if (s_bytes.size() > n_bytes.size() ||
        (s_bytes.size() == n_bytes.size() && !std::ranges::lexicographical_compare(s_bytes, n_bytes)))
        return std::optional<ByteVec>();
    const Bn s = from_bytes(s_bytes);
    Bn m(crypt::openssl().BN_new());
    ModulusCache& cache = modulus_cache();
    BN_MONT_CTX* mont = cache.context_for(modulus, n.get());
    if (!s || !m || !mont ||
        crypt::openssl().BN_mod_exp_mont(m.get(), s.get(), e.get(), n.get(), cache.ctx(), mont) != 1) {
        crypt::openssl().ERR_clear_error();
        return std::optional<ByteVec>();
    }
    ByteVec em(k);
    if (crypt::openssl().BN_bn2binpad(m.get(), em.data(), static_cast<int>(k)) < 0) return std::optional<ByteVec>();
    return std::optional<ByteVec>(std::move(em));
}

ByteVec digest_info(DigestAlgorithm digest_algorithm, ByteView digest, bool with_null) {
    static constexpr Byte kNull[] = {der_tag::kNull, 0x00};
    const ByteVec algorithm = with_null ? der_algorithm_identifier(digest_algorithm.oid(), ByteView(kNull))
                                        : der_algorithm_identifier(digest_algorithm.oid());
    const ByteVec octets = der_tlv(der_tag::kOctetString, digest);
    return der_sequence({ByteView(algorithm), ByteView(octets)});
}

SignResult<bool> verify_pkcs1v15(ByteView modulus, ByteView exponent, DigestAlgorithm digest_algorithm, ByteView digest,
                                 ByteView signature, Notes& notes) {
    auto recovered = recover_encoded_message(modulus, exponent, signature, notes);
    if (!recovered) return std::unexpected(recovered.error());
    if (!*recovered) return false;
    const ByteVec& em = **recovered;
    const std::size_t k = em.size();
    for (const bool with_null : {true, false}) {
        const ByteVec t = digest_info(digest_algorithm, digest, with_null);
        if (k < t.size() + 11) continue;
        const std::size_t padding = k - t.size() - 3;
        const bool match = em[0] == 0x00 && em[1] == 0x01 &&
                           std::all_of(em.begin() + 2, em.begin() + 2 + static_cast<std::ptrdiff_t>(padding),
                                       [](Byte b) { return b == 0xFF; }) &&
                           em[2 + padding] == 0x00 && std::equal(t.begin(), t.end(), em.begin() + 3 + static_cast<std::ptrdiff_t>(padding));
        if (match) {
            if (!with_null) notes.emplace_back(kNoNullNote);
            return true;
        }
    }
    return false;
}

ByteVec mgf1(DigestAlgorithm digest_algorithm, ByteView seed, std::size_t length) {
    ByteVec out;
    out.reserve(length + digest_algorithm.length());
    for (std::uint32_t counter = 0; out.size() < length; ++counter) {
        const Byte c[4] = {static_cast<Byte>(counter >> 24), static_cast<Byte>(counter >> 16),
                           static_cast<Byte>(counter >> 8), static_cast<Byte>(counter)};
        const ByteVec block = digest_algorithm.digest({seed, ByteView(c)});
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(length);
    return out;
}

SignResult<bool> verify_pss(ByteView modulus, ByteView exponent, DigestAlgorithm digest_algorithm,
                            const PssParams& params, ByteView digest, ByteView signature, Notes& notes) {
    auto recovered = recover_encoded_message(modulus, exponent, signature, notes);
    if (!recovered) return std::unexpected(recovered.error());
    if (!*recovered) return false;
    const ByteVec& em = **recovered;
    const std::size_t k = em.size();
    const std::size_t z = modulus[0] == 0 ? 8 : static_cast<std::size_t>(__builtin_clz(modulus[0]) - 24);
    const std::size_t mod_bits = 8 * k - z;
    if (mod_bits < 1) return false;
    const std::size_t em_bits = mod_bits - 1;
    const std::size_t em_len = (em_bits + 7) / 8;
    if (!std::all_of(em.begin(), em.begin() + static_cast<std::ptrdiff_t>(k - em_len), [](Byte b) { return b == 0; }))
        return false;
    const ByteView encoded = ByteView(em).subspan(k - em_len);
    const std::size_t h_len = digest_algorithm.length();
    if (digest.size() != h_len || h_len >= em_len || em_len - h_len - 1 == 0 || encoded.back() != 0xBC) return false;
    const std::size_t db_len = em_len - h_len - 1;
    const ByteView masked_db = encoded.first(db_len);
    const ByteView h = encoded.subspan(db_len, h_len);
    const std::size_t shift = 8 * em_len - em_bits;
    const Byte top_mask = shift >= 8 ? 0 : static_cast<Byte>(0xFF >> shift);
    if (masked_db[0] > top_mask) return false;
    ByteVec db = mgf1(params.mgf1_digest, h, db_len);
    for (std::size_t i = 0; i < db_len; ++i) db[i] ^= masked_db[i];
    db[0] &= top_mask;
    const auto one = std::find_if(db.begin(), db.end(), [](Byte b) { return b != 0; });
    if (one == db.end() || *one != 0x01) return false;
    const ByteView salt = ByteView(db).subspan(static_cast<std::size_t>(one - db.begin()) + 1);
    if (params.salt_length && salt.size() != *params.salt_length) return false;
    static constexpr Byte kZeros[8] = {};
    const ByteVec check = digest_algorithm.digest({ByteView(kZeros), digest, salt});
    return equal_bytes(check, h);
}

}  // namespace zantorel::sign::rsa_pad

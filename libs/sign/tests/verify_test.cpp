// Verification with keys and signatures made by openssl: RSA PKCS #1 v1.5 and PSS,
// ECDSA on the six curves with its lenient readings, Ed25519.
#include <gtest/gtest.h>

#include "openssl_keys.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;
using Scheme = SignatureAlgorithm::Scheme;

SignatureAlgorithm scheme(Scheme s, std::optional<DigestAlgorithm> digest = std::nullopt) {
    SignatureAlgorithm a;
    a.scheme = s;
    a.digest = digest;
    return a;
}

SignatureAlgorithm pss(DigestAlgorithm digest, DigestAlgorithm mgf1, std::optional<std::uint64_t> salt) {
    SignatureAlgorithm a = scheme(Scheme::RsaPss, digest);
    a.mgf1_digest = mgf1;
    a.salt_length = salt;
    return a;
}

ByteVec flipped(ByteVec bytes, std::size_t at) {
    bytes[at % bytes.size()] ^= 0x10;
    return bytes;
}

class OpensslSignatures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
        dir_ = temp_dir("verify");
        message_ = ByteVec(1000);
        for (std::size_t i = 0; i < message_.size(); ++i) message_[i] = static_cast<Byte>(i * 31 + 7);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    ByteVec message_;
};

// Checks one signature as-is, with its last byte and first byte flipped, and the
// digest changed: true with exactly the notes expected, then false.
void expect_verifies(const KeyAlgorithm& key, const SignatureAlgorithm& algorithm, DigestAlgorithm digest_algorithm,
                     const ByteVec& digest, const ByteVec& signature, const Notes& expected_notes,
                     const std::string& what) {
    ASSERT_FALSE(signature.empty()) << what;
    Notes notes;
    auto ok = verify_digest_signature(key, algorithm, digest_algorithm, digest, signature, notes);
    ASSERT_TRUE(ok) << what << ": " << ok.error().message();
    EXPECT_TRUE(*ok) << what;
    EXPECT_EQ(notes, expected_notes) << what;
    for (const std::size_t at : {signature.size() - 1, signature.size() / 2}) {
        Notes ignored;
        EXPECT_FALSE(verify_digest_signature(key, algorithm, digest_algorithm, digest, flipped(signature, at), ignored)
                         .value_or(true))
            << what << " with a flipped byte at " << at;
    }
    Notes ignored;
    EXPECT_FALSE(verify_digest_signature(key, algorithm, digest_algorithm, flipped(digest, 3), signature, ignored).value_or(true))
        << what << " with another digest";
}

TEST_F(OpensslSignatures, RsaPkcs1AcrossKeySizesAndDigests) {
    for (const char* name : {"rsa2048", "rsa3072", "rsa4096", "rsa8192"}) {
        const auto file = key_file(name);
        ASSERT_TRUE(file) << name;
        const KeyAlgorithm key = public_key(*file);
        const ByteVec digest = DigestAlgorithm(DigestAlgorithm::Sha256).digest({message_});
        const ByteVec sig = pkeyutl_sign(dir_, *file, digest, "-pkeyopt digest:sha256");
        expect_verifies(key, scheme(Scheme::RsaPkcs1v15, DigestAlgorithm::Sha256), DigestAlgorithm::Sha256, digest, sig,
                        {}, name);
        // A PKCS #1 signature is not a PSS one, nor an ECDSA one.
        Notes notes;
        EXPECT_FALSE(verify_digest_signature(key, pss(DigestAlgorithm::Sha256, DigestAlgorithm::Sha256, std::nullopt),
                                             DigestAlgorithm::Sha256, digest, sig, notes)
                         .value());
        EXPECT_FALSE(verify_digest_signature(key, scheme(Scheme::Ecdsa), DigestAlgorithm::Sha256, digest, sig, notes).value());
    }
    const auto file = key_file("rsa2048");
    const KeyAlgorithm key = public_key(*file);
    const std::pair<DigestAlgorithm, const char*> digests[] = {
        {DigestAlgorithm::Sha1, "sha1"},         {DigestAlgorithm::Sha384, "sha384"},
        {DigestAlgorithm::Sha512_256, "sha512-256"}, {DigestAlgorithm::Sha3_256, "sha3-256"},
        {DigestAlgorithm::Ripemd160, "ripemd160"},
    };
    for (const auto& [d, option] : digests) {
        const ByteVec digest = d.digest({message_});
        const ByteVec sig = pkeyutl_sign(dir_, *file, digest, std::string("-pkeyopt digest:") + option);
        expect_verifies(key, scheme(Scheme::RsaPkcs1v15, d), d, digest, sig, {}, option);
    }
}

TEST_F(OpensslSignatures, RsaPssSaltLengthsAndMasks) {
    for (const char* name : {"rsa2048", "rsa3072", "rsa4096", "rsa8192"}) {
        const auto file = key_file(name);
        ASSERT_TRUE(file);
        const KeyAlgorithm key = public_key(*file);
        const std::size_t k = key.modulus().size();
        struct Case {
            DigestAlgorithm digest, mgf1;
            const char* digest_name;
            const char* mgf1_name;
            const char* salt;
            std::uint64_t salt_length;
        };
        const Case cases[] = {
            {DigestAlgorithm::Sha256, DigestAlgorithm::Sha256, "sha256", "sha256", "0", 0},
            {DigestAlgorithm::Sha256, DigestAlgorithm::Sha1, "sha256", "sha1", "20", 20},
            {DigestAlgorithm::Sha256, DigestAlgorithm::Sha256, "sha256", "sha256", "32", 32},
            {DigestAlgorithm::Sha512, DigestAlgorithm::Sha384, "sha512", "sha384", "max", k - 64 - 2},
            {DigestAlgorithm::Sha1, DigestAlgorithm::Sha1, "sha1", "sha1", "20", 20},
        };
        for (const Case& c : cases) {
            const ByteVec digest = c.digest.digest({message_});
            const ByteVec sig = pkeyutl_sign(dir_, *file, digest,
                                             std::string("-pkeyopt rsa_padding_mode:pss -pkeyopt digest:") + c.digest_name +
                                                 " -pkeyopt rsa_mgf1_md:" + c.mgf1_name + " -pkeyopt rsa_pss_saltlen:" + c.salt);
            const std::string what = std::string(name) + " salt " + c.salt + " mgf1 " + c.mgf1_name;
            expect_verifies(key, pss(c.digest, c.mgf1, c.salt_length), c.digest, digest, sig, {}, what);
            Notes notes;
            EXPECT_TRUE(verify_digest_signature(key, pss(c.digest, c.mgf1, std::nullopt), c.digest, digest, sig, notes).value())
                << what << ": any salt length";
            EXPECT_FALSE(verify_digest_signature(key, pss(c.digest, c.mgf1, c.salt_length + 1), c.digest, digest, sig, notes)
                             .value())
                << what << ": another salt length";
            const DigestAlgorithm other_mgf1 = c.mgf1 == DigestAlgorithm::Sha1 ? DigestAlgorithm::Sha256 : DigestAlgorithm::Sha1;
            EXPECT_FALSE(verify_digest_signature(key, pss(c.digest, other_mgf1, c.salt_length), c.digest, digest, sig, notes)
                             .value())
                << what << ": another mask digest";
            EXPECT_FALSE(verify_digest_signature(key, scheme(Scheme::RsaPkcs1v15, c.digest), c.digest, digest, sig, notes)
                             .value());
            EXPECT_TRUE(notes.empty());
        }
    }
}

// The DER signature's two INTEGERs.
std::pair<ByteVec, ByteVec> der_components(const ByteVec& sig) {
    const DerElement seq = parse_der_element(sig).value();
    const auto parts = read_children(seq).value();
    return {ByteVec(parts[0].contents.begin(), parts[0].contents.end()),
            ByteVec(parts[1].contents.begin(), parts[1].contents.end())};
}

ByteVec der_signature(const ByteVec& r, const ByteVec& s) {
    return der_sequence({ByteView(der_tlv(0x02, r)), ByteView(der_tlv(0x02, s))});
}

ByteVec fixed_width(ByteVec v, std::size_t width) {
    while (!v.empty() && v[0] == 0) v.erase(v.begin());
    v.insert(v.begin(), width - v.size(), 0);
    return v;
}

TEST_F(OpensslSignatures, EcdsaOnSixCurvesWithLenientShapes) {
    const std::tuple<const char*, DigestAlgorithm, const char*, std::size_t> curves[] = {
        {"P-256", DigestAlgorithm::Sha256, "sha256", 32},
        {"P-384", DigestAlgorithm::Sha384, "sha384", 48},
        {"P-521", DigestAlgorithm::Sha512, "sha512", 66},
        {"brainpoolP256r1", DigestAlgorithm::Sha256, "sha256", 32},
        {"brainpoolP384r1", DigestAlgorithm::Sha384, "sha384", 48},
        {"brainpoolP512r1", DigestAlgorithm::Sha512, "sha512", 64},
    };
    const Notes raw_note{std::string(kEcdsaRawNote)};
    const Notes odd_note{std::string(kEcdsaNonCanonicalNote)};
    for (const auto& [curve, d, digest_name, width] : curves) {
        const auto file = key_file(std::string("ec-") + curve);
        ASSERT_TRUE(file) << curve;
        const KeyAlgorithm key = public_key(*file);
        ASSERT_EQ(key.name(), std::string("ECDSA ") + curve);
        const SignatureAlgorithm ecdsa = scheme(Scheme::Ecdsa, d);
        bool padded_checked = false, unsigned_checked = false;
        // Signatures until one has an r whose first octet needs the sign byte and an s
        // that does not, so both odd forms can be written from it. brainpoolP384r1's order
        // starts 0x8c, so barely one r in eleven has its top bit set: 400 tries miss it
        // about once in 10^16 runs (64 missed it once in 400).
        for (int attempt = 0; attempt < 400; ++attempt) {
            message_[0] = static_cast<Byte>(attempt);
            const ByteVec digest = d.digest({message_});
            const ByteVec sig = pkeyutl_sign(dir_, *file, digest, "");
            ASSERT_FALSE(sig.empty());
            auto [r, s] = der_components(sig);
            const bool r_signed = r.size() > 1 && r[0] == 0x00 && r.size() == width + 1;
            const bool s_plain = s[0] < 0x80 && s[0] != 0x00;
            if (attempt == 0) {
                expect_verifies(key, ecdsa, d, digest, sig, {}, curve);
                const ByteVec raw = [&] {
                    ByteVec v = fixed_width(r, width);
                    const ByteVec sv = fixed_width(s, width);
                    v.insert(v.end(), sv.begin(), sv.end());
                    return v;
                }();
                expect_verifies(key, ecdsa, d, digest, raw, raw_note, std::string(curve) + " raw");
                ByteVec trailing = sig;
                trailing.insert(trailing.end(), {0x00, 0x00});
                expect_verifies(key, ecdsa, d, digest, trailing, odd_note, std::string(curve) + " trailing zeros");
                ByteVec trailing_one = sig;
                trailing_one.push_back(0x01);
                Notes notes;
                EXPECT_FALSE(verify_digest_signature(key, ecdsa, d, digest, trailing_one, notes).value());
                EXPECT_TRUE(notes.empty());
                // The digest algorithm given does not matter to ECDSA; only the bytes do.
                EXPECT_TRUE(verify_digest_signature(key, ecdsa, DigestAlgorithm::Sha1, digest, sig, notes).value());
                EXPECT_FALSE(verify_digest_signature(key, scheme(Scheme::RsaPkcs1v15, d), d, digest, sig, notes).value());
                EXPECT_FALSE(verify_digest_signature(key, scheme(Scheme::Ed25519), d, digest, sig, notes).value());
            }
            if (s_plain && !padded_checked) {
                ByteVec s_padded = s;
                s_padded.insert(s_padded.begin(), 0x00);
                expect_verifies(key, ecdsa, d, digest, der_signature(r, s_padded), odd_note, std::string(curve) + " padded");
                padded_checked = true;
            }
            // P-521's order has 521 bits: its r never needs a sign byte.
            if (r_signed && !unsigned_checked) {
                ByteVec r_unsigned(r.begin() + 1, r.end());
                expect_verifies(key, ecdsa, d, digest, der_signature(r_unsigned, s), odd_note,
                                std::string(curve) + " without sign byte");
                unsigned_checked = true;
            }
            if (padded_checked && (unsigned_checked || width == 66)) break;
        }
        EXPECT_TRUE(padded_checked) << curve;
        EXPECT_EQ(unsigned_checked, width != 66) << curve;
    }
}

TEST_F(OpensslSignatures, EcdsaKeyAndComponentFaults) {
    const auto file = key_file("ec-P-256");
    ASSERT_TRUE(file);
    const KeyAlgorithm key = public_key(*file);
    const ByteVec digest = DigestAlgorithm(DigestAlgorithm::Sha256).digest({message_});
    const ByteVec sig = pkeyutl_sign(dir_, *file, digest, "");
    Notes notes;
    ByteVec off_curve = key.key_bytes();
    off_curve.back() ^= 1;
    for (const ByteVec& point : {off_curve, ByteVec{0x00}, ByteVec{0x04, 0x01}, ByteVec{}}) {
        auto r = verify_digest_signature(KeyAlgorithm::ec(EcCurve::P256, point), scheme(Scheme::Ecdsa), DigestAlgorithm::Sha256,
                                         digest, sig, notes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "malformed data: P-256 key");
    }
    // A compressed point is the platform's to accept.
    ByteVec compressed(key.key_bytes().begin(), key.key_bytes().begin() + 33);
    compressed[0] = (key.key_bytes().back() & 1) ? 0x03 : 0x02;
    EXPECT_TRUE(verify_digest_signature(KeyAlgorithm::ec(EcCurve::P256, compressed), scheme(Scheme::Ecdsa),
                                        DigestAlgorithm::Sha256, digest, sig, notes)
                    .value());
    const auto brainpool = verify_digest_signature(KeyAlgorithm::ec(EcCurve::BrainpoolP384r1, {0x04}),
                                                   scheme(Scheme::Ecdsa), DigestAlgorithm::Sha256, digest, sig, notes);
    EXPECT_EQ(brainpool.error().message(), "malformed data: brainpoolP384r1 key");
    const auto big = verify_digest_signature(KeyAlgorithm::ec(EcCurve::BrainpoolP512r1, {0x04}), scheme(Scheme::Ecdsa),
                                             DigestAlgorithm::Sha256, digest, ByteVec(128, 1), notes);
    EXPECT_EQ(big.error().message(), "malformed data: brainpoolP512r1 key or signature");
    // r or s zero or not below the order.
    const ByteVec order = unhex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
    auto [r, s] = der_components(sig);
    notes.clear();
    ByteVec order_signed{0x00};
    order_signed.insert(order_signed.end(), order.begin(), order.end());
    for (const ByteVec& bad : {der_signature({0x00}, s), der_signature(r, {0x00}), der_signature(order_signed, s),
                               der_signature(r, order_signed)})
        EXPECT_FALSE(verify_digest_signature(key, scheme(Scheme::Ecdsa), DigestAlgorithm::Sha256, digest, bad, notes).value());
    EXPECT_TRUE(notes.empty());
    // An EC key without a known curve can't be used.
    const auto unknown = verify_digest_signature(KeyAlgorithm::unsupported("elliptic curve ?", {}), scheme(Scheme::Ecdsa),
                                                 DigestAlgorithm::Sha256, digest, sig, notes);
    EXPECT_EQ(unknown.error().message(), "not supported: elliptic curve ?");
}

TEST(EcdsaShapes, FixedWidths) {
    Notes notes;
    const ByteVec r(66, 0x01), s(65, 0x02);
    EXPECT_EQ(ecdsa_signature_to_fixed(der_signature(r, s), 66, notes)->size(), 132u);
    EXPECT_EQ(ecdsa_signature_to_fixed(der_signature(ByteVec(64, 0x11), ByteVec(64, 0x22)), 64, notes)->size(), 128u);
    EXPECT_TRUE(notes.empty());
    // 49 significant bytes do not fit P-384.
    EXPECT_FALSE(ecdsa_signature_to_fixed(der_signature(ByteVec(49, 0x11), ByteVec(48, 0x22)), 48, notes));
    // Empty INTEGERs are non-canonical and read as zero.
    EXPECT_EQ(ecdsa_signature_to_fixed(der_signature({}, {0x05}), 32, notes)->back(), 0x05);
    EXPECT_EQ(notes, Notes{std::string(kEcdsaNonCanonicalNote)});
    notes.clear();
    EXPECT_FALSE(ecdsa_signature_to_fixed(ByteVec(63, 0x01), 32, notes));
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(ecdsa_signature_to_fixed(ByteVec(64, 0x01), 32, notes));
    EXPECT_EQ(notes, Notes{std::string(kEcdsaRawNote)});
}

TEST_F(OpensslSignatures, Ed25519OverTheMessage) {
    const auto file = key_file("ed25519");
    ASSERT_TRUE(file);
    const KeyAlgorithm key = public_key(*file);
    ASSERT_EQ(key.name(), "Ed25519");
    const ByteVec sig = pkeyutl_sign(dir_, *file, message_, "-rawin");
    ASSERT_EQ(sig.size(), 64u);
    const SignatureAlgorithm ed = scheme(Scheme::Ed25519);
    EXPECT_TRUE(verify_message_signature(key, ed, message_, sig).value());
    EXPECT_FALSE(verify_message_signature(key, ed, flipped(message_, 5), sig).value());
    EXPECT_FALSE(verify_message_signature(key, ed, message_, flipped(sig, 40)).value());
    ByteVec longer = sig;
    longer.push_back(0);
    EXPECT_FALSE(verify_message_signature(key, ed, message_, longer).value());
    EXPECT_FALSE(verify_message_signature(key, scheme(Scheme::Ecdsa), message_, sig).value());
    Notes notes;
    EXPECT_EQ(verify_digest_signature(key, ed, DigestAlgorithm::Sha512, message_, sig, notes).error().message(),
              "not supported: Ed25519 signs the message, not a digest");
    EXPECT_FALSE(verify_message_signature(public_key(*key_file("ec-P-256")), ed, message_, sig).value());
    EXPECT_EQ(verify_message_signature(KeyAlgorithm::unsupported("public key algorithm 1.2.840.10040.4.1", {}), ed,
                                       message_, sig)
                  .error()
                  .message(),
              "not supported: public key algorithm 1.2.840.10040.4.1");

    // Checks alternate between two keys: each is checked against its own key only.
    const auto other_file = key_file("ed25519-other");
    ASSERT_TRUE(other_file);
    const KeyAlgorithm other = public_key(*other_file);
    const ByteVec other_sig = pkeyutl_sign(dir_, *other_file, message_, "-rawin");
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(verify_message_signature(key, ed, message_, sig).value());
        EXPECT_FALSE(verify_message_signature(other, ed, message_, sig).value());
        EXPECT_TRUE(verify_message_signature(other, ed, message_, other_sig).value());
        EXPECT_FALSE(verify_message_signature(key, ed, message_, other_sig).value());
    }

    // Keys that are not points: the wrong length, y not below p, x = 0 with the sign
    // bit set, and a y whose x² is not a square (found by Python's arithmetic).
    const auto not_square = run(
        "python3 -c \"p=2**255-19; d=(-121665*pow(121666,p-2,p))%p\n"
        "for y in range(2,100):\n"
        "    u=(y*y-1)%p; v=(d*y*y+1)%p\n"
        "    if pow(u*v%p,(p-1)//2,p)==p-1: print(y.to_bytes(32,'little').hex()); break\"");
    ASSERT_TRUE(not_square);
    ByteVec y_too_big(32, 0xFF);
    y_too_big[31] = 0x7F;
    ByteVec zero_x_sign(32, 0x00);
    zero_x_sign[0] = 0x01;
    zero_x_sign[31] = 0x80;
    for (const ByteVec& bad : {ByteVec(31, 1), y_too_big, zero_x_sign, unhex(not_square->substr(0, 64))}) {
        auto r = verify_message_signature(KeyAlgorithm::ed25519(bad), ed, message_, sig);
        ASSERT_FALSE(r) << tohex(bad);
        EXPECT_EQ(r.error().message(), "malformed data: Ed25519 key");
    }
    ByteVec zero_x = zero_x_sign;
    zero_x[31] = 0x00;  // y = 1, x = 0: the neutral point decodes
    EXPECT_FALSE(verify_message_signature(KeyAlgorithm::ed25519(zero_x), ed, message_, sig).value());
}

}  // namespace
}  // namespace zantorel::sign

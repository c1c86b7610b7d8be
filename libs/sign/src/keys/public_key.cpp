#include "zantorel/sign/algorithms.hpp"

namespace zantorel::sign {

namespace {

// One leading zero byte removed from an integer of more than one byte.
ByteVec without_sign_byte(ByteView bytes) {
    if (bytes.size() > 1 && bytes[0] == 0) bytes = bytes.subspan(1);
    return ByteVec(bytes.begin(), bytes.end());
}

ByteVec rsa_public_key(const ByteVec& modulus, const ByteVec& exponent) {
    const ByteVec n = der_integer(modulus), e = der_integer(exponent);
    return der_sequence({ByteView(n), ByteView(e)});
}

SignResult<KeyAlgorithm> rsa_from_key_bytes(ByteView key) {
    auto element = parse_der_element(key);
    if (!element) return std::unexpected(element.error());
    auto parts = read_children(*element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() != 2) return std::unexpected(der_error("RSAPublicKey"));
    return KeyAlgorithm::rsa(without_sign_byte((*parts)[0].contents), without_sign_byte((*parts)[1].contents));
}

}  // namespace

KeyAlgorithm KeyAlgorithm::rsa(ByteVec modulus, ByteVec exponent) {
    KeyAlgorithm k;
    k.kind_ = Kind::Rsa;
    k.bytes_ = std::move(modulus);
    k.exponent_ = std::move(exponent);
    return k;
}

KeyAlgorithm KeyAlgorithm::ec(EcCurve curve, ByteVec point) {
    KeyAlgorithm k;
    k.kind_ = static_cast<Kind>(static_cast<std::uint8_t>(Kind::EcP256) + static_cast<std::uint8_t>(curve));
    k.curve_ = curve;
    k.bytes_ = std::move(point);
    return k;
}

KeyAlgorithm KeyAlgorithm::ed25519(ByteVec key) {
    KeyAlgorithm k;
    k.kind_ = Kind::Ed25519;
    k.bytes_ = std::move(key);
    return k;
}

KeyAlgorithm KeyAlgorithm::unsupported(std::string description, ByteVec spki) {
    KeyAlgorithm k;
    k.kind_ = Kind::Unsupported;
    k.description_ = std::move(description);
    k.bytes_ = std::move(spki);
    return k;
}

KeyAlgorithm::Kind KeyAlgorithm::kind() const noexcept { return kind_; }

std::string KeyAlgorithm::name() const {
    switch (kind_) {
        case Kind::Rsa: return "RSA " + std::to_string(bytes_.size() * 8) + "-bit";
        case Kind::Ed25519: return "Ed25519";
        case Kind::Unsupported: return "unsupported (" + description_ + ")";
        default: return "ECDSA " + std::string(curve_name(*curve_));
    }
}

SignResult<KeyAlgorithm> KeyAlgorithm::from_spki(const DerElement& element) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() != 2) return std::unexpected(der_error("SubjectPublicKeyInfo"));
    auto algorithm = read_children((*parts)[0]);
    if (!algorithm) return std::unexpected(algorithm.error());
    if (algorithm->empty()) return std::unexpected(der_error("key algorithm"));
    auto oid = read_der_oid((*algorithm)[0]);
    if (!oid) return std::unexpected(oid.error());
    auto key = read_bit_string((*parts)[1]);
    if (!key) return std::unexpected(key.error());
    const ByteVec key_bytes(key->begin(), key->end());
    const ByteVec raw(element.raw.begin(), element.raw.end());
    if (*oid == kEd25519Oid) return ed25519(key_bytes);
    if (*oid == kEcPublicKeyOid) {
        if (algorithm->size() < 2) return unsupported("elliptic curve ?", raw);
        auto curve_oid_text = read_der_oid((*algorithm)[1]);
        if (!curve_oid_text) return std::unexpected(curve_oid_text.error());
        if (auto curve = curve_from_oid(*curve_oid_text)) return ec(*curve, key_bytes);
        return unsupported("elliptic curve " + *curve_oid_text, raw);
    }
    if (*oid == kRsaEncryptionOid) return rsa_from_key_bytes(*key);
    return unsupported("public key algorithm " + *oid, raw);
}

ByteVec KeyAlgorithm::to_spki() const {
    static constexpr Byte kNull[] = {der_tag::kNull, 0x00};
    switch (kind_) {
        case Kind::Rsa: {
            const ByteVec algorithm = der_algorithm_identifier(kRsaEncryptionOid, ByteView(kNull));
            const ByteVec key = der_bit_string(rsa_public_key(bytes_, exponent_));
            return der_sequence({ByteView(algorithm), ByteView(key)});
        }
        case Kind::Ed25519: {
            const ByteVec algorithm = der_algorithm_identifier(kEd25519Oid);
            const ByteVec key = der_bit_string(bytes_);
            return der_sequence({ByteView(algorithm), ByteView(key)});
        }
        case Kind::Unsupported: return bytes_;
        default: {
            const ByteVec curve = der_oid(curve_oid(*curve_));
            const ByteVec algorithm = der_algorithm_identifier(kEcPublicKeyOid, ByteView(curve));
            const ByteVec key = der_bit_string(bytes_);
            return der_sequence({ByteView(algorithm), ByteView(key)});
        }
    }
}

ByteVec KeyAlgorithm::subject_public_key() const {
    switch (kind_) {
        case Kind::Rsa: return rsa_public_key(bytes_, exponent_);
        case Kind::Unsupported: {
            auto spki = read_der_element(bytes_, false);
            if (!spki) return {};
            auto parts = read_children(spki->element);
            if (!parts || parts->size() < 2) return {};
            const DerElement& bits = (*parts)[1];
            if (bits.tag != der_tag::kBitString || bits.contents.empty() || bits.contents[0] != 0) return {};
            return ByteVec(bits.contents.begin() + 1, bits.contents.end());
        }
        default: return bytes_;
    }
}

}  // namespace zantorel::sign

#include <algorithm>
#include <cstdio>

#include "zantorel/sign/store.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kWindowsPrefix = "windows:";
constexpr std::string_view kCommonNameOid = "2.5.4.3";

std::string hex_code(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", code);
    return text;
}

std::string_view code_text(std::uint32_t code) {
    switch (code) {
        case store_code::kNoKey:
        case store_code::kNotFound:
        case store_code::kBadKeyset:
            return "the key is missing from its key store (deleted, or imported under another Windows account)";
        case store_code::kPermission: return "access to the key was denied";
        case 0x80090013:
        case 0x80090014:
        case 0x8009001E:
            return "its key provider isn't available to CNG (a legacy CryptoAPI-only provider, or its driver isn't "
                   "installed)";
        case store_code::kNotSupported: return "its key provider doesn't support the operation";
        case 0x80090030:
        case 0x80090035: return "the smart card or token isn't available";
        case 0x80090036: return "the request was cancelled";
        case store_code::kSilentContext:
        case store_code::kUiRequired: return "the key needs a prompt to open";
        case store_code::kNoKeyProperty: return "the certificate has no private key";
        default: return (code >> 16) == 0x8010 ? "the smart card isn't available" : "";
    }
}

std::string key_article(const KeyAlgorithm& key) {
    return key.kind() == KeyAlgorithm::Kind::Rsa ? "an RSA" : "an ECDSA";
}

// The store key's size the certificate's key needs; none for RSA.
std::optional<std::uint32_t> expected_bits(const KeyAlgorithm& key) {
    if (key.kind() == KeyAlgorithm::Kind::EcP256) return 256;
    if (key.kind() == KeyAlgorithm::Kind::EcP384) return 384;
    return std::nullopt;
}

// Why a readable certificate can't sign through the store; none when it can.
std::optional<UnusableCertificate> check_store_key(const StoreCertificate& entry, const Certificate& certificate) {
    const KeyAlgorithm& key = certificate.public_key;
    const auto unusable = [&](std::string reason, bool no_key = false) {
        return UnusableCertificate{certificate.subject_name(), std::move(reason), store_fingerprint_text(entry.der()),
                                   no_key};
    };
    const auto kind = key.kind();
    if (kind != KeyAlgorithm::Kind::Rsa && kind != KeyAlgorithm::Kind::EcP256 && kind != KeyAlgorithm::Kind::EcP384)
        return unusable("its " + key.name() + " key can't sign through Zantorel yet (RSA, P-256 and P-384 only)");
    auto opened = entry.open_key(true);
    if (!opened) {
        const StoreError& error = opened.error();
        if (error.kind == StoreError::Kind::Code &&
            (error.code == store_code::kSilentContext || error.code == store_code::kUiRequired))
            return std::nullopt;
        if (error.kind == StoreError::Kind::Code && error.code == store_code::kNoKeyProperty)
            return unusable("it has no private key in the store", true);
        return unusable("its private key can't be opened: " + describe_store_error(error));
    }
    const StoreKey& store_key = **opened;
    auto group = store_key.group();
    if (!group) return unusable("its private key's algorithm couldn't be read: " + describe_store_error(group.error()));
    const StoreKeyGroup wanted = kind == KeyAlgorithm::Kind::Rsa ? StoreKeyGroup::Rsa : StoreKeyGroup::Ecdsa;
    if (*group != wanted)
        return unusable("its certificate holds " + key_article(key) + " key but the store's private key is " +
                        key_group_article(*group) + " key");
    if (const auto bits = expected_bits(key)) {
        auto size = store_key.bits();
        if (!size) return unusable("its private key's size couldn't be read: " + describe_store_error(size.error()));
        if (*size != *bits)
            return unusable("its certificate holds a P-" + std::to_string(*bits) + " key but the store's private key has " +
                            std::to_string(*size) + " bits");
    }
    return std::nullopt;
}

bool matches_key_text(const Certificate& certificate, std::string_view key_text) {
    if (windows_identity_key(certificate) == key_text) return true;
    std::string_view name = key_text;
    if (name.starts_with(kWindowsPrefix)) name.remove_prefix(kWindowsPrefix.size());
    const auto& attributes = certificate.subject.attributes;
    const auto common_name = std::ranges::find(attributes, kCommonNameOid, &std::pair<std::string, std::string>::first);
    return common_name != attributes.end() && common_name->second == name;
}

}  // namespace

std::string describe_store_error(const StoreError& error) {
    if (error.kind == StoreError::Kind::HashLength) return "Invalid hash length";
    if (error.kind == StoreError::Kind::UnsupportedKeyGroup) return "Unsupported key algorithm group";
    const std::string_view text = code_text(error.code);
    if (text.empty()) return "Windows error 0x" + hex_code(error.code);
    return std::string(text) + " (Windows error 0x" + hex_code(error.code) + ")";
}

std::string key_group_article(StoreKeyGroup group) {
    switch (group) {
        case StoreKeyGroup::Rsa: return "an RSA";
        case StoreKeyGroup::Ecdsa: return "an ECDSA";
        case StoreKeyGroup::Ecdh: return "a Ecdh";
    }
    return "a key";
}

std::string windows_identity_key(const Certificate& certificate) {
    static const char* digits = "0123456789abcdef";
    std::string key(kWindowsPrefix);
    for (const Byte b : DigestAlgorithm(DigestAlgorithm::Sha256).digest({ByteView(certificate.der)})) {
        key.push_back(digits[b >> 4]);
        key.push_back(digits[b & 15]);
    }
    return key;
}

std::string store_fingerprint_text(ByteView der) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const Byte b : DigestAlgorithm(DigestAlgorithm::Sha256).digest({der})) {
        if (!text.empty()) text.push_back(' ');
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

SignResult<ByteVec> StoreSigner::sign(DigestAlgorithm digest, ByteView message) const {
    const ByteVec hash = digest.digest({message});
    auto key = certificate_->open_key(false);
    if (!key)
        return std::unexpected(SignError::signing(
            "the Windows certificate store key couldn't be opened for signing (is the smart card or token connected?): " +
            describe_store_error(key.error())));
    auto signature = (*key)->sign_hash(hash);
    if (!signature)
        return std::unexpected(SignError::signing(
            "the Windows certificate store didn't sign (key use may have been cancelled): " +
            describe_store_error(signature.error())));
    return store_signature_to_der(public_key_, *signature);
}

SignResult<StoreListing> scan_store(const CertStore& store) {
    auto entries = store.certificates();
    if (!entries) {
        const std::string description = describe_store_error(entries.error().error);
        if (entries.error().step == CertStore::Step::Open)
            return std::unexpected(
                SignError::signing("the Windows Current User Personal store couldn't be opened: " + description));
        return std::unexpected(SignError::signing("the Windows certificate store couldn't be searched: " + description));
    }
    StoreListing listing;
    for (const std::shared_ptr<const StoreCertificate>& entry : *entries) {
        auto certificate = Certificate::from_der(entry->der());
        if (!certificate) {
            const auto subject = certificate_subject(entry->der());
            listing.unusable.push_back({subject ? subject->display_name() : "(unreadable certificate)",
                                        "the certificate can't be read: " + certificate.error().message(),
                                        store_fingerprint_text(entry->der()), false});
            continue;
        }
        if (auto unusable = check_store_key(*entry, *certificate)) {
            listing.unusable.push_back(std::move(*unusable));
            continue;
        }
        const KeyAlgorithm public_key = certificate->public_key;
        std::string name = certificate->subject_name();
        PrivateKey key = PrivateKey::external(std::make_shared<const StoreSigner>(public_key, entry), public_key);
        listing.identities.push_back({SigningIdentity{std::move(key), std::move(*certificate), {}, std::move(name)}, entry});
    }
    return listing;
}

SignResult<StoreIdentities> list_store_identities(const CertStore& store) {
    auto listing = scan_store(store);
    if (!listing) return std::unexpected(listing.error());
    StoreIdentities result;
    for (StoreIdentity& identity : listing->identities) result.identities.push_back(std::move(identity.identity));
    result.unusable = std::move(listing->unusable);
    return result;
}

SignResult<SigningIdentity> open_store_identity(const CertStore& store, std::string_view key_text) {
    auto listing = scan_store(store);
    if (!listing) return std::unexpected(listing.error());
    const auto found = std::ranges::find_if(
        listing->identities, [&](const StoreIdentity& entry) { return matches_key_text(entry.identity.certificate, key_text); });
    if (found == listing->identities.end())
        return std::unexpected(SignError::signing("no Windows certificate store identity " + std::string(key_text)));
    SigningIdentity identity = std::move(found->identity);
    if (const auto chain = found->handle->chain())
        for (const ByteVec& der : *chain)
            if (auto certificate = Certificate::from_der(der)) identity.chain.push_back(std::move(*certificate));
    return identity;
}

SignResult<StoreListing> scan_store() { return scan_store(*system_cert_store()); }
SignResult<StoreIdentities> list_store_identities() { return list_store_identities(*system_cert_store()); }
SignResult<SigningIdentity> open_store_identity(std::string_view key_text) {
    return open_store_identity(*system_cert_store(), key_text);
}

}  // namespace zantorel::sign

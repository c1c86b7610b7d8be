// Identities of the user's certificate store: a scan that sorts every certificate into
// usable identities and unusable certificates with the reason, opening one identity by
// its key text, and signing through the store, whose keys the program never keeps.
//
// The logic speaks to a `CertStore` in the platform's error codes. On Linux the store is
// the certificate folder, $XDG_DATA_HOME/zantorel/certificates: each certificate of its
// *.pem, *.crt and *.der files (by file name, then file order) is an entry, and the first
// certificate of NAME.ext owns the PKCS #8 key NAME.key beside it. The folder is only read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zantorel/sign/identity.hpp"

namespace zantorel::sign {

namespace store_code {
inline constexpr std::uint32_t kNoKey = 0x8009000D;
inline constexpr std::uint32_t kPermission = 0x80090010;
inline constexpr std::uint32_t kNotFound = 0x80090011;
inline constexpr std::uint32_t kBadKeyset = 0x80090016;
inline constexpr std::uint32_t kSilentContext = 0x80090022;
inline constexpr std::uint32_t kNotSupported = 0x80090029;
inline constexpr std::uint32_t kUiRequired = 0x8009002E;
inline constexpr std::uint32_t kNoKeyProperty = 0x8009200B;
}  // namespace store_code

// A failure of the store: a platform error code, a hash length the store can't name,
// or a key group other than RSA, ECDSA and ECDH.
struct StoreError {
    enum class Kind : std::uint8_t { Code, HashLength, UnsupportedKeyGroup };
    Kind kind = Kind::Code;
    std::uint32_t code = 0;

    static StoreError of(std::uint32_t code) { return {Kind::Code, code}; }
    friend bool operator==(const StoreError&, const StoreError&) = default;
};

std::string describe_store_error(const StoreError& error);

enum class StoreKeyGroup : std::uint8_t { Rsa, Ecdsa, Ecdh };
// "an RSA", "an ECDSA", "a Ecdh".
std::string key_group_article(StoreKeyGroup group);

// A key opened in the store for one check or one signature.
class StoreKey {
public:
    virtual ~StoreKey() = default;
    virtual std::expected<StoreKeyGroup, StoreError> group() const = 0;
    virtual std::expected<std::uint32_t, StoreError> bits() const = 0;
    // The signature over a hash of 32, 48 or 64 bytes: RSA PKCS #1 v1.5 naming SHA-256,
    // SHA-384 or SHA-512 by the length, ECDSA as r followed by s.
    virtual std::expected<ByteVec, StoreError> sign_hash(ByteView hash) const = 0;
};

class StoreCertificate {
public:
    virtual ~StoreCertificate() = default;
    virtual ByteView der() const = 0;
    // `silent`: no prompt may be shown (a scan).
    virtual std::expected<std::unique_ptr<StoreKey>, StoreError> open_key(bool silent) const = 0;
    // The chain the store builds, this certificate first; none when it can't.
    virtual std::optional<std::vector<ByteVec>> chain() const = 0;
};

class CertStore {
public:
    enum class Step : std::uint8_t { Open, Search };
    struct Failure {
        Step step = Step::Open;
        StoreError error;
    };
    virtual ~CertStore() = default;
    // Every certificate, in the store's order.
    virtual std::expected<std::vector<std::shared_ptr<const StoreCertificate>>, Failure> certificates() const = 0;
};

// The store of this system: the certificate folder (missing means empty), with chains
// completed from the CA bundle (SSL_CERT_FILE, else the system's).
std::unique_ptr<CertStore> system_cert_store();
std::filesystem::path certificate_folder();
std::unique_ptr<CertStore> folder_cert_store(std::filesystem::path folder, std::filesystem::path ca_bundle);

class StoreSigner : public ExternalSigner {
public:
    StoreSigner(KeyAlgorithm public_key, std::shared_ptr<const StoreCertificate> certificate)
        : public_key_(std::move(public_key)), certificate_(std::move(certificate)) {}
    SignResult<ByteVec> sign(DigestAlgorithm digest, ByteView message) const override;
    const std::shared_ptr<const StoreCertificate>& certificate() const noexcept { return certificate_; }

private:
    KeyAlgorithm public_key_;
    std::shared_ptr<const StoreCertificate> certificate_;
};

struct UnusableCertificate {
    std::string name;
    std::string reason;
    std::string fingerprint;
    bool no_private_key = false;
};

struct StoreIdentity {
    SigningIdentity identity;
    std::shared_ptr<const StoreCertificate> handle;
};

struct StoreListing {
    std::vector<StoreIdentity> identities;
    std::vector<UnusableCertificate> unusable;
};

struct StoreIdentities {
    std::vector<SigningIdentity> identities;
    std::vector<UnusableCertificate> unusable;
};

SignResult<StoreListing> scan_store(const CertStore& store);
SignResult<StoreIdentities> list_store_identities(const CertStore& store);
SignResult<SigningIdentity> open_store_identity(const CertStore& store, std::string_view key_text);
SignResult<StoreListing> scan_store();
SignResult<StoreIdentities> list_store_identities();
SignResult<SigningIdentity> open_store_identity(std::string_view key_text);

// "windows:" and the SHA-256 of the DER in lower-case hexadecimal.
std::string windows_identity_key(const Certificate& certificate);
// The SHA-256 of the DER as upper-case pairs joined by spaces.
std::string store_fingerprint_text(ByteView der);

}  // namespace zantorel::sign

// The certificate folder as the system's certificate store.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/crypt/secret.hpp"
#include "zantorel/sign/chain.hpp"
#include "zantorel/sign/store.hpp"
#include "zantorel/sign/verify.hpp"

namespace zantorel::sign {

namespace {

constexpr std::uint64_t kMaxStoreFileBytes = 16 * 1024 * 1024;
constexpr std::uint32_t kAccessDenied = 0x80070005;
constexpr std::uint32_t kUnspecifiedFailure = 0x80004005;
constexpr std::string_view kSystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

std::optional<ByteVec> read_store_file(const std::filesystem::path& path) {
    auto bytes = base::read_regular_file(path, kMaxStoreFileBytes);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

// The certificate encodings of one file: the file itself when it is DER, else its
// PEM CERTIFICATE blocks.
std::vector<ByteVec> file_certificates(const ByteVec& bytes) {
    if (!bytes.empty() && bytes.front() == der_tag::kSequence) return {bytes};
    auto blocks = pem_blocks(bytes, "CERTIFICATE");
    return blocks ? std::move(*blocks) : std::vector<ByteVec>{};
}

std::vector<Certificate> readable_certificates(const std::vector<ByteVec>& encodings) {
    std::vector<Certificate> certificates;
    for (const ByteVec& der : encodings)
        if (auto certificate = Certificate::from_der(der)) certificates.push_back(std::move(*certificate));
    return certificates;
}

std::uint32_t modulus_bits(ByteView modulus) {
    while (!modulus.empty() && modulus.front() == 0) modulus = modulus.subspan(1);
    if (modulus.empty()) return 0;
    return static_cast<std::uint32_t>(modulus.size() * 8 - static_cast<std::size_t>(std::countl_zero(modulus.front())));
}

class FolderKey : public StoreKey {
public:
    explicit FolderKey(PrivateKey key) : key_(std::move(key)) {}

    std::expected<StoreKeyGroup, StoreError> group() const override {
        return key_.kind() == PrivateKey::Kind::Rsa ? StoreKeyGroup::Rsa : StoreKeyGroup::Ecdsa;
    }
    std::expected<std::uint32_t, StoreError> bits() const override {
        switch (key_.kind()) {
            case PrivateKey::Kind::EcP256: return 256;
            case PrivateKey::Kind::EcP384: return 384;
            default: return modulus_bits(key_.public_key().modulus());
        }
    }
    std::expected<ByteVec, StoreError> sign_hash(ByteView hash) const override {
        std::optional<DigestAlgorithm> digest;
        if (hash.size() == 32) digest = DigestAlgorithm::Sha256;
        if (hash.size() == 48) digest = DigestAlgorithm::Sha384;
        if (hash.size() == 64) digest = DigestAlgorithm::Sha512;
        if (!digest) return std::unexpected(StoreError{StoreError::Kind::HashLength, 0});
        auto signature = sign_prehashed(key_, *digest, hash);
        if (!signature) return std::unexpected(StoreError::of(store_code::kNotSupported));
        if (key_.kind() == PrivateKey::Kind::Rsa) return std::move(*signature);
        // The store answers ECDSA as r followed by s.
        Notes ignored;
        auto fixed = ecdsa_signature_to_fixed(*signature, key_.kind() == PrivateKey::Kind::EcP256 ? 32 : 48, ignored);
        if (!fixed) return std::unexpected(StoreError::of(kUnspecifiedFailure));
        return std::move(*fixed);
    }

private:
    PrivateKey key_;
};

class FolderStore;

class FolderEntry : public StoreCertificate {
public:
    FolderEntry(ByteVec der, std::optional<std::filesystem::path> key_path, std::shared_ptr<const FolderStore> store)
        : der_(std::move(der)), key_path_(std::move(key_path)), store_(std::move(store)) {}

    ByteView der() const override { return der_; }
    std::expected<std::unique_ptr<StoreKey>, StoreError> open_key(bool silent) const override;
    std::optional<std::vector<ByteVec>> chain() const override;

private:
    ByteVec der_;
    std::optional<std::filesystem::path> key_path_;
    std::shared_ptr<const FolderStore> store_;
};

// What entries need after the scan: the folder's certificates and the CA bundle.
class FolderStore {
public:
    FolderStore(std::vector<ByteVec> encodings, std::filesystem::path ca_bundle)
        : encodings_(std::move(encodings)), ca_bundle_(std::move(ca_bundle)) {}

    // The other entries first, then the CA bundle.
    std::vector<Certificate> chain_pool(ByteView except) const {
        std::vector<Certificate> pool;
        for (const ByteVec& der : encodings_)
            if (!std::ranges::equal(der, except))
                if (auto certificate = Certificate::from_der(der)) pool.push_back(std::move(*certificate));
        if (auto bundle = read_store_file(ca_bundle_)) {
            auto blocks = pem_blocks(*bundle, "CERTIFICATE");
            if (blocks) {
                std::vector<Certificate> authorities = readable_certificates(*blocks);
                pool.insert(pool.end(), std::make_move_iterator(authorities.begin()),
                            std::make_move_iterator(authorities.end()));
            }
        }
        return pool;
    }

private:
    std::vector<ByteVec> encodings_;
    std::filesystem::path ca_bundle_;
};

std::expected<std::unique_ptr<StoreKey>, StoreError> FolderEntry::open_key(bool) const {
    if (!key_path_) return std::unexpected(StoreError::of(store_code::kNoKeyProperty));
    auto bytes = base::read_regular_file(*key_path_, kMaxStoreFileBytes);
    if (!bytes) {
        if (bytes.error().kind == base::RegularFileError::Kind::Unreadable) {
            if (bytes.error().error_number == ENOENT) return std::unexpected(StoreError::of(store_code::kNoKeyProperty));
            if (bytes.error().error_number == EACCES) return std::unexpected(StoreError::of(store_code::kPermission));
        }
        return std::unexpected(StoreError::of(store_code::kBadKeyset));
    }
    crypt::SecretBytes contents(std::move(*bytes));
    std::optional<crypt::SecretBytes> der;
    if (!contents.empty() && contents.view().front() == der_tag::kSequence) {
        der = std::move(contents);
    } else if (auto blocks = pem_blocks(contents.view(), "PRIVATE KEY"); blocks && !blocks->empty()) {
        der = crypt::SecretBytes(std::move(blocks->front()));
        for (ByteVec& block : *blocks) crypt::cleanse(block);
    }
    if (!der) return std::unexpected(StoreError::of(store_code::kNotSupported));
    auto key = PrivateKey::from_pkcs8(der->view());
    if (!key) return std::unexpected(StoreError::of(store_code::kNotSupported));
    return std::make_unique<FolderKey>(std::move(*key));
}

std::optional<std::vector<ByteVec>> FolderEntry::chain() const {
    auto certificate = Certificate::from_der(der_);
    if (!certificate) return std::nullopt;
    const std::vector<Certificate> pool = store_->chain_pool(der_);
    const IssuerChain built = build_chain(*certificate, pool, std::nullopt);
    std::vector<ByteVec> chain;
    for (std::size_t i = 0; i < built.chain.size(); ++i) {
        if (i > 0 && built.chain[i].is_self_signed()) break;
        chain.push_back(built.chain[i].der);
    }
    return chain;
}

class FolderCertStore : public CertStore {
public:
    FolderCertStore(std::filesystem::path folder, std::filesystem::path ca_bundle)
        : folder_(std::move(folder)), ca_bundle_(std::move(ca_bundle)) {}

    std::expected<std::vector<std::shared_ptr<const StoreCertificate>>, Failure> certificates() const override {
        std::error_code error;
        if (!std::filesystem::exists(folder_, error)) return std::vector<std::shared_ptr<const StoreCertificate>>{};
        std::vector<std::filesystem::path> files;
        std::filesystem::directory_iterator it(folder_, error);
        if (error) {
            const std::uint32_t code = error.value() == EACCES ? kAccessDenied : kUnspecifiedFailure;
            return std::unexpected(Failure{Step::Open, StoreError::of(code)});
        }
        for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
            if (error) return std::unexpected(Failure{Step::Search, StoreError::of(kUnspecifiedFailure)});
            const std::string extension = it->path().extension().string();
            if (extension == ".pem" || extension == ".crt" || extension == ".der") files.push_back(it->path());
        }
        std::ranges::sort(files, [](const auto& a, const auto& b) { return a.filename() < b.filename(); });

        struct Found {
            ByteVec der;
            std::optional<std::filesystem::path> key;
        };
        std::vector<Found> found;
        for (const std::filesystem::path& file : files) {
            const auto bytes = read_store_file(file);
            if (!bytes) continue;
            std::vector<ByteVec> encodings = file_certificates(*bytes);
            for (std::size_t i = 0; i < encodings.size(); ++i)
                found.push_back({std::move(encodings[i]),
                                 i == 0 ? std::optional(std::filesystem::path(file).replace_extension(".key"))
                                        : std::nullopt});
        }
        std::vector<ByteVec> all;
        for (const Found& f : found) all.push_back(f.der);
        const auto store = std::make_shared<const FolderStore>(std::move(all), ca_bundle_);
        std::vector<std::shared_ptr<const StoreCertificate>> entries;
        for (Found& f : found) entries.push_back(std::make_shared<const FolderEntry>(std::move(f.der), std::move(f.key), store));
        return entries;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path ca_bundle_;
};

std::filesystem::path environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path certificate_folder() {
    std::filesystem::path data = environment_path("XDG_DATA_HOME");
    if (data.empty() || !data.is_absolute()) data = environment_path("HOME") / ".local" / "share";
    return data / "zantorel" / "certificates";
}

std::unique_ptr<CertStore> folder_cert_store(std::filesystem::path folder, std::filesystem::path ca_bundle) {
    return std::make_unique<FolderCertStore>(std::move(folder), std::move(ca_bundle));
}

std::unique_ptr<CertStore> system_cert_store() {
    std::filesystem::path bundle = environment_path("SSL_CERT_FILE");
    if (bundle.empty()) bundle = kSystemCaBundle;
    return folder_cert_store(certificate_folder(), std::move(bundle));
}

}  // namespace zantorel::sign

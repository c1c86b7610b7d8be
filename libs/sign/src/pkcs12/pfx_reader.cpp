#include <openssl/crypto.h>

#include "pkcs12/pkcs12_oids.hpp"
#include "zantorel/crypt/openssl_library.hpp"
#include "zantorel/sign/pkcs12.hpp"

namespace zantorel::sign {

namespace {

using namespace pkcs12;

// The password-integrity MAC over the AuthenticatedSafe octets.
SignResult<void> check_mac(const DerElement& mac_data, ByteView authenticated_safe, std::string_view password,
                           IterationBudget& budget) {
    auto parts = read_children(mac_data);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(pkcs12_missing("MacData"));
    auto digest_info = read_children(parts->front());
    if (!digest_info) return std::unexpected(digest_info.error());
    if (digest_info->empty()) return std::unexpected(pkcs12_missing("MAC algorithm"));
    auto algorithm = read_children(digest_info->front());
    if (!algorithm) return std::unexpected(algorithm.error());
    if (algorithm->empty()) return std::unexpected(pkcs12_missing("MAC algorithm"));
    auto oid = read_der_oid(algorithm->front());
    if (!oid) return std::unexpected(oid.error());
    const auto digest = DigestAlgorithm::from_oid(*oid);
    if (!digest || !derivation_digest(*digest)) return std::unexpected(SignError::not_supported("MAC digest " + *oid));
    if (digest_info->size() < 2) return std::unexpected(pkcs12_missing("MAC"));
    auto stored = read_octet_string((*digest_info)[1], "MAC");
    if (!stored) return std::unexpected(stored.error());
    if (parts->size() < 2) return std::unexpected(pkcs12_missing("MAC salt"));
    auto salt = read_octet_string((*parts)[1], "MAC salt");
    if (!salt) return std::unexpected(salt.error());
    std::uint64_t iterations = 1;
    if (parts->size() > 2) {
        auto count = read_small_integer((*parts)[2]);
        if (!count) return std::unexpected(count.error());
        iterations = *count;
    }
    if (auto spent = budget.spend(iterations); !spent) return std::unexpected(spent.error());
    const crypt::SecretBytes bmp = pkcs12_password_bytes(password);
    auto key = pkcs12_kdf(*digest, bmp.view(), salt->view(), 3, static_cast<std::uint32_t>(iterations),
                          digest->length());
    if (!key) return std::unexpected(key.error());
    auto computed = pkcs12_hmac(*digest, key->view(), authenticated_safe);
    if (!computed) return std::unexpected(computed.error());
    const ByteView expected = stored->view();
    if (computed->size() != expected.size() || crypt::openssl().CRYPTO_memcmp(computed->data(), expected.data(), expected.size()) != 0)
        return std::unexpected(SignError::wrong_password());
    return {};
}

SignResult<ByteVec> encrypted_content(const DerElement& element) {
    if (element.tag == der_tag::context(0)) return ByteVec(element.contents.begin(), element.contents.end());
    if (element.tag != der_tag::context_constructed(0)) return std::unexpected(pkcs12_missing("encryptedContent"));
    auto segments = read_children(element);
    if (!segments) return std::unexpected(segments.error());
    ByteVec joined;
    for (const DerElement& segment : *segments) {
        auto octets = read_octet_string(segment, "encryptedContent");
        if (!octets) return std::unexpected(octets.error());
        joined.insert(joined.end(), octets->view().begin(), octets->view().end());
    }
    return joined;
}

// A wrong password decrypts to noise, and about one time in 256 that noise ends in valid padding; without
// a MAC to say so first, plaintext that does not read is the wrong password, not a malformed file.
template <typename T>
SignResult<T> unreadable_plaintext_is_the_wrong_password(SignResult<T> read) {
    if (!read && read.error().kind() == SignError::Kind::Malformed) return std::unexpected(SignError::wrong_password());
    return read;
}

SignResult<void> read_encrypted_data(const DerElement& element, std::string_view password,
                                     std::vector<Pkcs12Bag>& bags, IterationBudget& budget) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() < 2) return std::unexpected(pkcs12_missing("EncryptedContentInfo"));
    auto info = read_children((*parts)[1]);
    if (!info) return std::unexpected(info.error());
    if (info->size() < 2) return std::unexpected(pkcs12_missing("content encryption algorithm"));
    if (info->size() < 3) return std::unexpected(pkcs12_missing("encryptedContent"));
    auto ciphertext = encrypted_content((*info)[2]);
    if (!ciphertext) return std::unexpected(ciphertext.error());
    auto plain = pbe_decrypt((*info)[1], password, *ciphertext, budget);
    if (!plain) return std::unexpected(plain.error());
    return unreadable_plaintext_is_the_wrong_password(read_safe_contents(plain->view(), password, bags, budget));
}

SignResult<void> read_content_info(const DerElement& element, std::string_view password,
                                   std::vector<Pkcs12Bag>& bags, IterationBudget& budget) {
    auto parts = read_children(element);
    if (!parts) return std::unexpected(parts.error());
    if (parts->empty()) return std::unexpected(pkcs12_missing("ContentInfo"));
    auto type = read_der_oid(parts->front());
    if (!type) return std::unexpected(type.error());
    if (parts->size() < 2) return std::unexpected(pkcs12_missing("ContentInfo content"));
    auto inner = read_inner_element((*parts)[1]);
    if (!inner) return std::unexpected(inner.error());
    if (*type == kDataOid) {
        auto octets = read_octet_string(*inner, "SafeContents");
        if (!octets) return std::unexpected(octets.error());
        return read_safe_contents(octets->view(), password, bags, budget);
    }
    if (*type == kEncryptedDataOid) return read_encrypted_data(*inner, password, bags, budget);
    return {};
}

struct BagAttributes {
    std::optional<ByteVec> local_key_id;
    std::optional<std::string> friendly_name;
};

SignResult<BagAttributes> read_bag_attributes(const DerElement& set) {
    BagAttributes read;
    auto attributes = read_children(set);
    if (!attributes) return std::unexpected(attributes.error());
    for (const DerElement& attribute : *attributes) {
        auto parts = read_children(attribute);
        if (!parts) return std::unexpected(parts.error());
        if (parts->size() < 2) continue;
        auto type = read_der_oid(parts->front());
        if (!type) continue;
        auto values = read_children((*parts)[1]);
        if (!values || values->empty()) continue;
        const DerElement& value = values->front();
        if (*type == kLocalKeyIdOid) {
            auto id = read_octet_string(value, "local key id");
            read.local_key_id = id ? std::optional<ByteVec>(id->to_vec()) : std::nullopt;
        } else if (*type == kFriendlyNameOid) {
            read.friendly_name = read_der_string(value);
        }
    }
    return read;
}

// The certificate octets of a certBag value; none when the bag is to be skipped.
std::optional<ByteVec> x509_certificate_of(const DerElement& value) {
    auto parts = read_children(value);
    if (!parts || parts->size() < 2) return std::nullopt;
    auto type = read_der_oid(parts->front());
    if (!type || *type != kX509CertificateOid) return std::nullopt;
    auto inner = read_inner_element((*parts)[1]);
    if (!inner) return std::nullopt;
    auto octets = read_octet_string(*inner, "certificate");
    if (!octets) return std::nullopt;
    return octets->to_vec();
}

}  // namespace

SignError pkcs12_missing(std::string_view context) { return SignError::malformed("PKCS #12: " + std::string(context)); }

SignResult<std::vector<Pkcs12Bag>> read_pfx_bags(ByteView input, std::string_view password) {
    IterationBudget budget;
    return read_pfx_bags(input, password, budget);
}

SignResult<std::vector<Pkcs12Bag>> read_pfx_bags(ByteView input, std::string_view password, IterationBudget& budget) {
    auto pfx = parse_ber_element(input);
    if (!pfx) {
        if (pfx.error().kind() != SignError::Kind::Malformed) return std::unexpected(pfx.error());
        return std::unexpected(pkcs12_missing("not a PKCS #12 file: " + pfx.error().text()));
    }
    auto parts = read_children(*pfx);
    if (!parts) return std::unexpected(parts.error());
    if (parts->size() < 2) return std::unexpected(pkcs12_missing("authSafe"));
    auto auth_safe = read_children((*parts)[1]);
    if (!auth_safe) return std::unexpected(auth_safe.error());
    auto content_type = first_oid(*auth_safe);
    if (!content_type) return std::unexpected(content_type.error());
    if (*content_type != kDataOid) return std::unexpected(SignError::not_supported("public-key protected PKCS #12 files"));
    if (auth_safe->size() < 2) return std::unexpected(pkcs12_missing("authSafe content"));
    auto inner = read_inner_element((*auth_safe)[1]);
    if (!inner) return std::unexpected(inner.error());
    auto octets = read_octet_string(*inner, "authSafe");
    if (!octets) return std::unexpected(octets.error());
    const ByteView authenticated_safe = octets->view();

    if (parts->size() > 2)
        if (auto mac = check_mac((*parts)[2], authenticated_safe, password, budget); !mac)
            return std::unexpected(mac.error());

    auto safe = parse_ber_element(authenticated_safe);
    if (!safe) return std::unexpected(safe.error());
    auto infos = read_children(*safe);
    if (!infos) return std::unexpected(infos.error());
    std::vector<Pkcs12Bag> bags;
    for (const DerElement& info : *infos)
        if (auto read = read_content_info(info, password, bags, budget); !read) return std::unexpected(read.error());
    return bags;
}

SignResult<void> read_safe_contents(ByteView bytes, std::string_view password, std::vector<Pkcs12Bag>& bags,
                                    IterationBudget& budget) {
    auto contents = parse_ber_element(bytes);
    if (!contents) return std::unexpected(contents.error());
    auto safe_bags = read_children(*contents);
    if (!safe_bags) return std::unexpected(safe_bags.error());
    for (const DerElement& safe_bag : *safe_bags) {
        auto parts = read_children(safe_bag);
        if (!parts) return std::unexpected(parts.error());
        if (parts->empty()) continue;
        auto type = read_der_oid(parts->front());
        if (!type) continue;
        if (parts->size() < 2 || (*parts)[1].tag != der_tag::context_constructed(0)) continue;
        auto value = read_inner_element((*parts)[1]);
        if (!value) continue;
        BagAttributes attributes;
        if (parts->size() > 2) {
            auto read = read_bag_attributes((*parts)[2]);
            if (!read) return std::unexpected(read.error());
            attributes = std::move(*read);
        }
        Pkcs12Bag bag;
        if (*type == kKeyBagOid) {
            bag.kind = Pkcs12Bag::Kind::Key;
            bag.bytes = crypt::SecretBytes(value->raw);
        } else if (*type == kShroudedKeyBagOid) {
            auto shrouded = read_children(*value);
            if (!shrouded) return std::unexpected(shrouded.error());
            if (shrouded->size() != 2) return std::unexpected(pkcs12_missing("EncryptedPrivateKeyInfo"));
            auto encrypted = read_octet_string((*shrouded)[1], "encrypted private key");
            if (!encrypted) return std::unexpected(encrypted.error());
            auto plain = pbe_decrypt((*shrouded)[0], password, encrypted->view(), budget);
            if (!plain) return std::unexpected(plain.error());
            if (auto whole = unreadable_plaintext_is_the_wrong_password(parse_der_element(plain->view())); !whole)
                return std::unexpected(whole.error());
            bag.kind = Pkcs12Bag::Kind::Key;
            bag.bytes = std::move(*plain);
        } else if (*type == kCertBagOid) {
            auto certificate = x509_certificate_of(*value);
            if (!certificate) continue;
            bag.kind = Pkcs12Bag::Kind::Certificate;
            bag.bytes = crypt::SecretBytes(std::move(*certificate));
        } else {
            continue;
        }
        bag.local_key_id = std::move(attributes.local_key_id);
        bag.friendly_name = std::move(attributes.friendly_name);
        bags.push_back(std::move(bag));
    }
    return {};
}

}  // namespace zantorel::sign

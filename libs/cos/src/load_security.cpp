// The encryption step of opening and the decryption of loaded objects.
#include "document_internal.hpp"
#include "load_internal.hpp"

#if __has_include("zantorel/cos/security.hpp")
#include "zantorel/cos/security.hpp"
#define ZT_HAVE_SECURITY 1
#endif

namespace zantorel::cos {

namespace detail {

CosResult<void> open_encryption(Document& doc, const Object& encrypt_value,
                                const std::optional<std::string>& password, bool quiet) {
    DocumentInternals::identity_token(doc) = std::make_shared<const IdentityToken>();
    if (DocumentInternals::security_handler(doc)) {
        // Read the encryption dictionary as the file stores it.
        DocumentInternals::security_handler(doc).reset();
        DocumentInternals::encrypt_dict_number(doc).reset();
        DocumentInternals::replace_caches(doc);
    }
    std::optional<Dictionary> dict;
    if (const Dictionary* d = encrypt_value.kind() == ObjectKind::Dictionary ? encrypt_value.as_dictionary() : nullptr) {
        dict = *d;
    } else if (auto id = encrypt_value.as_reference()) {
        auto obj = doc.get_object(id->number);
        if (const Dictionary* d = obj->as_dictionary()) dict = *d;
    }
    if (!dict) {
        if (quiet) return std::unexpected(CosError::unsupported_security("no encryption dictionary"));
        doc.add_warning("the trailer names an /Encrypt dictionary that does not exist; reading the file as unencrypted");
        DocumentInternals::trailer(doc).remove("Encrypt");
        return {};
    }
#ifdef ZT_HAVE_SECURITY
    const Dictionary& trailer = DocumentInternals::trailer(doc);
    auto handler = open_document_security(*dict, first_id_of_trailer(trailer), password,
                                          [&doc](const Object& o) { return doc.resolve(o); });
    if (!handler) return std::unexpected(handler.error());
    DocumentInternals::security_handler(doc) = *handler;
    if (auto id = encrypt_value.as_reference())
        DocumentInternals::encrypt_dict_number(doc) = id->number;
    else
        DocumentInternals::encrypt_dict_number(doc).reset();
    // Nothing read before the handler existed is served again.
    DocumentInternals::replace_caches(doc);
    return {};
#else
    return std::unexpected(CosError::unsupported_security("encrypted files cannot be opened by this build"));
#endif
}

CosResult<Object> DocumentInternals::decrypt_loaded_object(const Document& d, std::uint32_t number,
                                                           std::uint16_t generation, Object object) {
    if (!d.security_handler() || d.encrypt_dict_number() == std::optional<std::uint32_t>(number)) return object;
#ifdef ZT_HAVE_SECURITY
    return decrypt_object(object, *d.security_handler(), number, generation);
#else
    return std::unexpected(CosError::unsupported_security("encrypted files cannot be opened by this build"));
#endif
}

}  // namespace detail

#ifdef ZT_HAVE_SECURITY
std::optional<crypt::Permissions> Document::permissions() const {
    if (!security_handler_) return std::nullopt;
    return security_handler_->permissions();
}
#endif

}  // namespace zantorel::cos

// The object layer's saving, protection and owner upgrade, as the engine uses them.
#include "services.hpp"

#include "zantorel/cos/security.hpp"

namespace zantorel::engine::services {

cos::CosResult<base::ByteVec> save_document(const cos::Document& document, const cos::SaveOptions& options) {
    return document.save(options);
}

cos::CosResult<base::ByteVec> write_full_document(const cos::Document& document, const cos::SaveOptions& options) {
    return cos::write_full(document, options);
}

void apply_security(cos::Document& document, const crypt::SecurityOptions& options) {
    document.apply_security(options);
}

namespace {

// The owner upgrade of the object layer, once it offers one.
template <class D>
cos::CosResult<void> owner_upgrade(D& document, std::string_view password) {
    if constexpr (requires { document.authenticate_owner(password); }) {
        auto result = document.authenticate_owner(password);
        if (!result) return std::unexpected(result.error());
        return {};
    } else {
        return std::unexpected(cos::CosError::unsupported_security(not_available_text("unlocking with the owner password")));
    }
}

}  // namespace

cos::CosResult<void> authenticate_owner(cos::Document& document, std::string_view password) {
    return owner_upgrade(document, password);
}

}  // namespace zantorel::engine::services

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

cos::CosResult<void> authenticate_owner(cos::Document& document, std::string_view password) {
    return document.authenticate_owner(password);
}

}  // namespace zantorel::engine::services

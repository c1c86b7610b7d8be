// The object layer's saving, protection and owner upgrade, as the engine uses them.
#include "services.hpp"

#include "zantorel/organize/xmp.hpp"

#include "zantorel/cos/security.hpp"
#include "zantorel/cos/update_chain.hpp"

namespace zantorel::engine::services {

namespace {

// A save stamps Info's ModDate; the metadata packet, when there is one, says the same
// (PDF/A wants the two to agree). Nothing when the save stamps no date.
std::optional<cos::Document> with_modify_date(const cos::Document& document, const cos::SaveOptions& options) {
    if (!options.mod_date) return std::nullopt;
    cos::Document dated = document;
    organize::sync_xmp_modify_date(dated, *options.mod_date);
    return dated;
}

}  // namespace

cos::CosResult<base::ByteVec> save_document(const cos::Document& document, const cos::SaveOptions& options) {
    const std::optional<cos::Document> dated = with_modify_date(document, options);
    return (dated ? *dated : document).save(options);
}

cos::CosResult<base::BytePieces> save_document_pieces(const cos::Document& document, const cos::SaveOptions& options) {
    const std::optional<cos::Document> dated = with_modify_date(document, options);
    return cos::save_pieces(dated ? *dated : document, options);
}

cos::CosResult<base::ByteVec> write_full_document(const cos::Document& document, const cos::SaveOptions& options) {
    const std::optional<cos::Document> dated = with_modify_date(document, options);
    return cos::write_full(dated ? *dated : document, options);
}

void apply_security(cos::Document& document, const crypt::SecurityOptions& options) {
    document.apply_security(options);
}

cos::CosResult<void> authenticate_owner(cos::Document& document, std::string_view password) {
    return document.authenticate_owner(password);
}

}  // namespace zantorel::engine::services

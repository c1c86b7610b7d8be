// Owner upgrade of an open document.
#include "document_internal.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/security.hpp"

namespace zantorel::cos {

CosResult<void> Document::authenticate_owner(std::string_view password) {
    const auto& handler = security_handler();
    if (!handler || !handler->is_user_access()) return {};
    auto upgraded = upgrade_to_owner(handler, trailer(), password);
    if (!upgraded) return std::unexpected(upgraded.error());
    // The file key is the same, so objects already loaded and cached stay valid.
    detail::DocumentInternals::security_handler(*this) = std::move(*upgraded);
    return {};
}

}  // namespace zantorel::cos

// Signature reports of an open document, through the signing library's validation.
#include "services.hpp"

namespace zantorel::engine::services {

std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& bytes,
                                                 const TrustedList& trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password) {
    static const std::vector<Certificate> kNone;
    return sign::validate_signatures(document, bytes, trusted ? *trusted : kNone, cache, password);
}

std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& bytes,
                                                 const TrustedList& trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password,
                                                 const sign::KnownReading& known) {
    static const std::vector<Certificate> kNone;
    return sign::validate_signatures(document, bytes, trusted ? *trusted : kNone, cache, password, known);
}

}  // namespace zantorel::engine::services

// The signature check given what its caller read of the document already: the open
// walks the pages' widgets and starts the search for document timestamps beside its
// other reads, and the check takes both rather than reading them again.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::sign {

// What the caller read of the document already, so that the run does not read it again.
struct KnownReading {
    // Objects an earlier walk loaded (the pages' widgets, say); the field walk takes them.
    const LoadedObjects* loaded = nullptr;
    // When set, gives cache.discover_document_timestamps(document), run by the caller
    // (beside other reads, say) instead of by the run itself.
    std::function<std::vector<cos::ObjectId>()> document_timestamps;
};

// validate_signatures with what the caller read already: the same reports.
std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& file,
                                                 std::span<const Certificate> trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password,
                                                 const KnownReading& known);

}  // namespace zantorel::sign

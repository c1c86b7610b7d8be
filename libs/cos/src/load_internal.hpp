// The encryption step of opening and the catalog search of the repair.
#pragma once

#include <optional>
#include <string>

#include "zantorel/cos/document.hpp"

namespace zantorel::cos::detail {

// Opens the encryption the /Encrypt value names. With `quiet`, a value that names
// no dictionary fails instead of adding the warning and dropping /Encrypt.
CosResult<void> open_encryption(Document& doc, const Object& encrypt_value,
                                const std::optional<std::string>& password, bool quiet);

// The lowest object number whose object is a /Type /Catalog dictionary.
std::optional<std::uint32_t> find_catalog_number(const Document& doc);

}  // namespace zantorel::cos::detail

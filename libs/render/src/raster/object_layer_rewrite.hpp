// Files the page reader refuses but the object layer opens (an encryption dictionary
// the reader finds faulty, cross-reference data it cannot mend): the reader is given
// an unencrypted full rewrite of what the object layer read, made in memory, so that
// every reading of the file agrees on whether it opens and with which password.
#pragma once

#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::render {

// The rewrite, when the object layer opens `bytes` with `password` (empty: none
// given) and can write what it read; nothing otherwise.
std::optional<base::SharedBytes> object_layer_rewrite(const base::SharedBytes& bytes, const std::string& password);

}  // namespace zantorel::render

// A document read from a file for the benchmark helpers; none when it cannot be read.
#pragma once

#include <optional>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::bench {

inline std::optional<cos::Document> open_document(const char* path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::nullopt;
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::nullopt;
    return std::move(*doc);
}

}  // namespace zantorel::bench

// A document opened in an engine from a file for the benchmark helpers; none (with the
// reason on standard error) when it cannot be read or opened.
#pragma once

#include <cstdio>
#include <optional>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::bench {

inline std::optional<engine::DocId> open_file(engine::Engine& eng, const char* path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return std::nullopt;
    }
    auto id = eng.open(engine::OpenRequest::file_bytes(path, std::nullopt, base::SharedBytes(std::move(*bytes)),
                                                        std::nullopt));
    if (!id) {
        std::fprintf(stderr, "open %s: %s\n", path, id.error().message().c_str());
        return std::nullopt;
    }
    return *id;
}

}  // namespace zantorel::bench

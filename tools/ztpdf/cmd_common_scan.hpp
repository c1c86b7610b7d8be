// Finding indirect objects by scanning a file's bytes, for the subcommands that
// work without the cross-reference data.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"

namespace ztpdf {

struct ScannedFile {
    zantorel::base::SharedBytes file;
    std::vector<zantorel::cos::ObjectHeader> headers;
    std::unordered_map<std::uint32_t, std::size_t> last_offset;  // by object number: the last header

    // Indirect /Length values are looked up in the last object of that number.
    zantorel::cos::LengthResolver length_resolver() const {
        return [this](zantorel::cos::ObjectId id) -> std::optional<std::int64_t> {
            auto it = last_offset.find(id.number);
            if (it == last_offset.end()) return std::nullopt;
            auto r = zantorel::cos::parse_indirect_object(file.view(), it->second, &file, {});
            if (!r || r->object.kind() != zantorel::cos::ObjectKind::Integer) return std::nullopt;
            return r->object.as_integer();
        };
    }
};

// Reads FILE and finds its object headers; prints the usage or the read error and
// answers nothing when that fails.
inline std::optional<ScannedFile> scan_file(std::span<const std::string> args, const char* usage) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    auto bytes = zantorel::base::read_file(args[0]);
    if (!bytes) {
        std::fprintf(stderr, "ztpdf: %s\n", bytes.error().c_str());
        return std::nullopt;
    }
    ScannedFile scanned{zantorel::base::SharedBytes(std::move(*bytes)), {}, {}};
    scanned.headers = zantorel::cos::scan_object_headers(scanned.file.view());
    for (const auto& h : scanned.headers) scanned.last_offset[h.id.number] = h.offset;
    return scanned;
}

}  // namespace ztpdf

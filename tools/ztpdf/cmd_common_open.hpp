// Opening a file for the document subcommands: FILE [--password P] and other flags.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"

namespace ztpdf {

struct OpenArgs {
    std::string file;
    std::optional<std::string> password;
    std::vector<std::string> positional;  // after FILE
    std::vector<std::string> flags;       // other --flags
};

// Parses FILE [--password P] [--flag...] [positional...]; nothing on a usage error.
inline std::optional<OpenArgs> parse_open_args(std::span<const std::string> args) {
    OpenArgs out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password") {
            if (i + 1 >= args.size()) return std::nullopt;
            out.password = args[++i];
        } else if (args[i].starts_with("--")) {
            out.flags.push_back(args[i]);
        } else if (out.file.empty()) {
            out.file = args[i];
        } else {
            out.positional.push_back(args[i]);
        }
    }
    if (out.file.empty()) return std::nullopt;
    return out;
}

inline std::optional<zantorel::cos::Document> open_document(const OpenArgs& a, std::uint64_t limit) {
    auto bytes = zantorel::base::read_file(a.file);
    if (!bytes) {
        std::fprintf(stderr, "ztpdf: %s\n", bytes.error().c_str());
        return std::nullopt;
    }
    auto doc = zantorel::cos::Document::load(zantorel::base::SharedBytes(std::move(*bytes)), a.password, limit);
    if (!doc) {
        std::fprintf(stderr, "ztpdf: %s: %s\n", a.file.c_str(), doc.error().message().c_str());
        return std::nullopt;
    }
    return std::move(*doc);
}

}  // namespace ztpdf

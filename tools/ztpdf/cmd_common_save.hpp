// Saving an edited document for the subcommands that change one.
#pragma once

#include <cstdio>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

namespace ztpdf {

// Saves the document with the default options (an incremental update when the file
// allows one) and writes it to `path`; prints the failure and returns false on error.
inline bool save_document_to(const zantorel::cos::Document& doc, const std::string& path, const char* command) {
    auto saved = doc.save(zantorel::cos::SaveOptions::defaults());
    if (!saved) {
        std::fprintf(stderr, "ztpdf %s: %s\n", command, saved.error().message().c_str());
        return false;
    }
    if (auto w = zantorel::base::write_file_atomic(path, *saved); !w) {
        std::fprintf(stderr, "ztpdf %s: %s\n", command, w.error().c_str());
        return false;
    }
    return true;
}

}  // namespace ztpdf

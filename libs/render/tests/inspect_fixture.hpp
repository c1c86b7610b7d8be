// Small hand-written PDFs for the inspector's tests, read through either structure source.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/testing/run_tool.hpp"
#include "inspect/inspect.hpp"
#include "inspect/inspect_context.hpp"
#include "inspect/structure_source.hpp"

namespace zt_inspect_test {

using namespace zantorel;
using namespace zantorel::render;

// A PDF from object bodies: object i+1 is bodies[i], object 1 the catalog.
inline std::string make_pdf(const std::vector<std::string>& bodies, const std::string& trailer_extra = "") {
    std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " + trailer_extra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Catalog (1), Pages (2) and `pages` pages (3, 4, ...) followed by `extra`
// objects; `catalog_extra` and `page_extra` go into those dictionaries.
inline std::vector<std::string> document_bodies(std::size_t pages, const std::string& catalog_extra = "",
                                                const std::vector<std::string>& page_extra = {}) {
    std::vector<std::string> bodies;
    bodies.push_back("<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    std::string kids;
    for (std::size_t i = 0; i < pages; ++i) kids += std::to_string(i + 3) + " 0 R ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (std::size_t i = 0; i < pages; ++i)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " +
                         (i < page_extra.size() ? page_extra[i] : std::string()) + " >>");
    return bodies;
}

enum class SourceKind { Converted, Reader };

inline std::unique_ptr<StructureSource> open_source(SourceKind kind, const std::string& pdf) {
    auto bytes = base::SharedBytes::copy_of(std::string_view(pdf));
    if (kind == SourceKind::Converted) {
        auto s = open_converted_source(bytes, std::nullopt);
        if (!s) {
            ADD_FAILURE() << s.error();
            return nullptr;
        }
        return std::move(*s);
    }
    auto s = ReaderSource::load(bytes, std::nullopt);
    if (!s) {
        ADD_FAILURE() << s.error();
        return nullptr;
    }
    return std::move(*s);
}

// The whole inspection of a document through one source.
inline DocumentSummary inspect_pdf(const std::string& pdf, SourceKind kind = SourceKind::Converted) {
    auto source = open_source(kind, pdf);
    DocumentSummary summary;
    if (!source) return summary;
    InspectContext ctx(*source);
    for (std::size_t i = 0; i < ctx.page_ids().size(); ++i) {
        PageGeometry g;
        g.label = std::to_string(i + 1);
        summary.pages.push_back(g);
    }
    inspect_document(ctx, summary);
    return summary;
}

inline const char* kind_name(SourceKind k) { return k == SourceKind::Converted ? "converted" : "reader"; }

using zantorel::testing::have_tool;
using zantorel::testing::tool_output;

inline std::filesystem::path temp_dir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("zt_inspect_" + name + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace zt_inspect_test

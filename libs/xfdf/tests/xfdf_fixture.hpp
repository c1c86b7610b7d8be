// Small hand-made PDFs for the form data tests, and the outside programs that check
// what the library writes (xmllint, pdftk, qpdf, python3).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zt_xfdf_test {

using namespace zantorel;

// A file whose objects 1, 2, ... are the bodies; object 1 is the catalog.
inline std::string pdf_text(const std::vector<std::string>& bodies, std::string_view header = "%PDF-1.7\n") {
    std::string out(header);
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        std::string number = std::to_string(off);
        out += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline cos::Document open_pdf(const std::vector<std::string>& bodies) {
    auto doc = cos::Document::open(base::SharedBytes::copy_of(std::string_view(pdf_text(bodies))), std::nullopt);
    EXPECT_TRUE(doc) << doc.error().message();
    return std::move(*doc);
}

// Catalog (1) with the AcroForm entries, page tree (2), the pages (3, 4, ...) with
// their Annots arrays, then the other bodies.
inline std::vector<std::string> document_bodies(const std::string& acroform, const std::vector<std::string>& annots,
                                                const std::vector<std::string>& others) {
    std::string kids;
    for (std::size_t i = 0; i < annots.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + acroform + " >>",
                                       "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                           std::to_string(annots.size()) + " >>"};
    for (const std::string& a : annots)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" +
                         (a.empty() ? std::string() : " /Annots [" + a + "]") + " >>");
    bodies.insert(bodies.end(), others.begin(), others.end());
    return bodies;
}

// A scratch folder removed at the end of the test.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt_xfdf_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path write(const std::string& name, std::string_view bytes) const {
        std::ofstream(path / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path / name;
    }
};

// The command's standard output and exit status (standard error joins the output).
using zantorel::testing::RunResult;
inline RunResult run(const std::string& command) { return zantorel::testing::run_tool(command); }

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// xmllint's verdict on a text: empty when it is well-formed.
inline std::string xmllint_problems(const TempDir& dir, std::string_view text) {
    const RunResult r = run("xmllint --noout " + quoted(dir.write("check.xml", text)));
    return r.status == 0 ? std::string() : "xmllint: " + r.output;
}

}  // namespace zt_xfdf_test

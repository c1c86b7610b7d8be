// Helpers of the saving tests: files on disk, outside tools, and reading a saved
// file back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <optional>
#include <string>

#include "zantorel/testing/run_tool.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"

namespace save_test {

using zantorel::base::ByteVec;

inline std::string text_of(const ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs a shell command; its exit status and standard output (stderr folded in).
using zantorel::testing::have_tool;
using zantorel::testing::RunResult;
inline RunResult run(const std::string& command) { return zantorel::testing::run_tool(command); }

// A private folder for one test, removed when the test ends.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt-save-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path write(const std::string& name, const ByteVec& bytes) const {
        auto p = path / name;
        (void)zantorel::base::write_file_atomic(p, bytes);
        return p;
    }
};

// qpdf --check on a file: passes when qpdf exits 0 and reports no warnings.
inline RunResult qpdf_check(const std::filesystem::path& file, const std::string& password = "") {
    return run("qpdf --check " + (password.empty() ? std::string() : "--password='" + password + "' ") + "'" +
               file.string() + "'");
}

inline zantorel::cos::CosResult<zantorel::cos::Document> reopen(const ByteVec& bytes,
                                                                 std::optional<std::string> password = std::nullopt) {
    return zantorel::cos::Document::open(zantorel::base::SharedBytes(bytes), std::move(password));
}

}  // namespace save_test

namespace save_test {

// A small classic PDF file: objects (number, text) with generation 0, one table,
// and a trailer with the given entries. `junk` goes before the header; with
// `relative` the offsets count from the header instead of the first byte.
inline std::string classic_pdf(const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                               const std::string& trailer_entries, const std::string& junk = "",
                               bool relative = false, const std::string& version = "1.4") {
    std::string out = junk + "%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n";
    const std::size_t shift = relative ? junk.size() : 0;
    std::map<std::uint32_t, std::size_t> offsets;
    std::uint32_t size = 1;
    for (const auto& [n, text] : objects) {
        offsets[n] = out.size() - shift;
        out += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
        size = std::max(size, n + 1);
    }
    const std::size_t xref = out.size() - shift;
    out += "xref\n0 " + std::to_string(size) + "\n";
    for (std::uint32_t n = 0; n < size; ++n) {
        char line[32];
        auto it = offsets.find(n);
        if (it == offsets.end())
            std::snprintf(line, sizeof line, "0000000000 %05u f \n", n == 0 ? 65535u : 0u);
        else
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " " + trailer_entries + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline zantorel::cos::CosResult<zantorel::cos::Document> open_text(const std::string& text) {
    return zantorel::cos::Document::open(zantorel::base::SharedBytes::copy_of(text), std::nullopt);
}

// A one-page document drawing a filled square, as PDF text objects 1 to 4.
inline std::vector<std::pair<std::uint32_t, std::string>> one_page_objects() {
    const std::string content = "0 0 1 rg 10 10 50 50 re f";
    return {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>"},
            {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}};
}

}  // namespace save_test

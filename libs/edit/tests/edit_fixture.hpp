// Helpers of the edit library's tests: documents assembled from object bodies and
// streams, saving, and running the outside tools the results are checked with.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::edit::testing {

// One numbered object of a hand-made file: a body, or a stream with its data
// (its /Length is filled in).
struct Body {
    std::string dict;
    std::optional<std::string> stream = std::nullopt;
};

// A file of the objects numbered from 1 (object 1 is the catalog), with a
// cross-reference table, as bytes.
inline std::string assemble_pdf(const std::vector<Body>& objects) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n";
        const Body& body = objects[i];
        if (body.stream) {
            std::string dict = body.dict;
            dict.insert(dict.rfind(">>"), " /Length " + std::to_string(body.stream->size()) + " ");
            out += dict + "\nstream\n" + *body.stream + "\nendstream";
        } else {
            out += body.dict;
        }
        out += "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t at : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline cos::Document open_bytes(std::string_view bytes) {
    auto doc = cos::Document::open(base::SharedBytes::copy_of(bytes), std::nullopt);
    EXPECT_TRUE(doc.has_value());
    return std::move(*doc);
}

inline cos::Document open_pdf(const std::vector<Body>& objects) { return open_bytes(assemble_pdf(objects)); }

// Catalog and page tree around the given pages (objects 3 on); each page entry is
// the page dictionary's inner text without /Type and /Parent.
inline std::vector<Body> pages_pdf(const std::vector<std::string>& pages, std::vector<Body> extra = {}) {
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
    std::vector<Body> out{{"<< /Type /Catalog /Pages 2 0 R >>"},
                          {"<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>"}};
    for (const std::string& page : pages) out.push_back({"<< /Type /Page /Parent 2 0 R " + page + " >>"});
    for (Body& b : extra) out.push_back(std::move(b));
    return out;
}

inline std::string saved(const cos::Document& doc) {
    auto bytes = doc.save(cos::SaveOptions{});
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().message());
    return bytes ? std::string(base::as_chars(base::ByteView(*bytes))) : std::string();
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/zt-edit-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, std::string_view bytes) const {
        std::ofstream(file(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file(name);
    }

private:
    std::filesystem::path path_;
};

// Runs a shell command, its standard output (and error) collected.
using Run = zantorel::testing::RunResult;
inline Run run(const std::string& command) { return zantorel::testing::run_tool(command); }
inline bool has_tool(const char* name) { return zantorel::testing::have_tool(name); }

}  // namespace zantorel::edit::testing

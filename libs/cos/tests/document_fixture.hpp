// Small hand-written PDF files for the document tests: objects are appended with
// their offsets noted, then a classic table or a cross-reference stream closes
// the file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"

namespace fixture {

struct PdfBuilder {
    std::string out;
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint16_t>> offsets;

    explicit PdfBuilder(std::string header = "%PDF-1.7\n") : out(std::move(header)) {}

    std::uint64_t obj(std::uint32_t n, const std::string& body, std::uint16_t gen = 0) {
        const std::uint64_t at = out.size();
        offsets[n] = {at, gen};
        out += std::to_string(n) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
        return at;
    }

    // A stream object with its exact /Length.
    std::uint64_t stream(std::uint32_t n, const std::string& dict_entries, const std::string& data) {
        return obj(n, "<< " + dict_entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                          "\nendstream");
    }

    // An uncompressed object stream holding the given objects, in order.
    std::uint64_t objstm(std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                         const std::string& extra = "") {
        std::string head, body;
        for (const auto& [num, text] : objects) {
            head += std::to_string(num) + " " + std::to_string(body.size()) + " ";
            body += text + " ";
        }
        return stream(n, "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                             std::to_string(head.size()) + " " + extra,
                      head + body);
    }

    // Appends a classic table listing every noted object (one subsection from 0)
    // and the trailer; returns the table's offset.
    std::uint64_t table(const std::string& trailer_entries, std::uint64_t shift = 0) {
        const std::uint64_t at = out.size();
        std::uint32_t size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
        out += "xref\n0 " + std::to_string(size) + "\n";
        for (std::uint32_t n = 0; n < size; ++n) {
            char line[32];
            auto it = offsets.find(n);
            if (it == offsets.end())
                std::snprintf(line, sizeof line, "%010u %05u f \n", 0u, n == 0 ? 65535u : 0u);
            else
                std::snprintf(line, sizeof line, "%010llu %05u n \n",
                              static_cast<unsigned long long>(it->second.first - shift), unsigned(it->second.second));
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(size) + " " + trailer_entries + " >>\n";
        return at;
    }

    void startxref(std::uint64_t at) { out += "startxref\n" + std::to_string(at) + "\n%%EOF\n"; }

    // A whole classic file: table, trailer and startxref.
    std::string finish(const std::string& trailer_entries = "/Root 1 0 R") {
        startxref(table(trailer_entries));
        return out;
    }

    zantorel::base::SharedBytes bytes() const { return zantorel::base::SharedBytes::copy_of(out); }
};

// Binary rows of a cross-reference stream with /W [1 4 2].
struct XrefRows {
    std::string data;
    void row(int type, std::uint64_t f2, std::uint32_t f3) {
        data.push_back(char(type));
        for (int i = 3; i >= 0; --i) data.push_back(char((f2 >> (8 * i)) & 0xFF));
        data.push_back(char((f3 >> 8) & 0xFF));
        data.push_back(char(f3 & 0xFF));
    }
};

// The catalog and an empty page tree, as objects 1 and 2.
inline void add_catalog(PdfBuilder& b) {
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
}

inline zantorel::cos::CosResult<zantorel::cos::Document> open(const std::string& text,
                                                              std::optional<std::string> password = std::nullopt) {
    return zantorel::cos::Document::open(zantorel::base::SharedBytes::copy_of(text), std::move(password));
}

}  // namespace fixture

// Small PDF files for the back end's tests, written byte by byte: objects, streams,
// object streams, classic tables and cross-reference streams, in as many sections as
// a test needs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/filters/filters.hpp"

namespace print_test {

class PdfText {
public:
    // One cross-reference entry as a stream records it: type, second and third field.
    struct Entry {
        unsigned type = 1;
        std::uint64_t second = 0;
        std::uint64_t third = 0;
    };

    explicit PdfText(std::string header = "%PDF-1.7\n") : text_(std::move(header)) {}

    const std::string& text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    zantorel::base::SharedBytes bytes() const { return zantorel::base::SharedBytes::copy_of(text_); }

    // Appends raw bytes.
    PdfText& raw(const std::string& bytes) {
        text_ += bytes;
        return *this;
    }

    // "n 0 obj BODY endobj", recorded as in use for the next section.
    PdfText& object(std::uint32_t n, const std::string& body) {
        pending_[n] = Entry{1, text_.size(), 0};
        text_ += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
        return *this;
    }

    // A stream object with the data as stored; /Length is added unless `dict` has one.
    PdfText& stream(std::uint32_t n, std::string dict, const std::string& data) {
        if (dict.find("/Length") == std::string::npos)
            dict.insert(dict.rfind(">>"), " /Length " + std::to_string(data.size()) + " ");
        return object(n, dict + "\nstream\n" + data + "\nendstream");
    }

    static std::string deflated(const std::string& data) {
        const auto out = zantorel::filters::flate_encode(zantorel::base::as_bytes(data));
        return std::string(out.begin(), out.end());
    }

    // An object stream holding the members (number, value text), Flate-compressed.
    PdfText& object_stream(std::uint32_t n, const std::vector<std::pair<std::uint32_t, std::string>>& members,
                           const std::string& extra = "") {
        std::string header, body;
        for (std::size_t i = 0; i < members.size(); ++i) {
            header += std::to_string(members[i].first) + " " + std::to_string(body.size()) + " ";
            body += members[i].second + "\n";
        }
        stream(n,
               "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " + std::to_string(header.size()) +
                   " /Filter /FlateDecode " + extra + " >>",
               deflated(header + body));
        for (std::size_t i = 0; i < members.size(); ++i) pending_[members[i].first] = Entry{2, n, i};
        return *this;
    }

    // Records an entry for the next section without writing an object.
    PdfText& entry(std::uint32_t n, Entry e) {
        pending_[n] = e;
        return *this;
    }

    // A classic table of the entries since the last section (type 2 entries are left
    // out), its trailer and startxref. Returns the table's offset.
    std::size_t classic(const std::string& trailer_entries, bool with_startxref = true) {
        const std::size_t at = text_.size();
        text_ += "xref\n";
        if (!pending_.count(0) && sections_ == 0) text_ += "0 1\n0000000000 65535 f \n";
        for (const auto& [n, e] : pending_) {
            if (e.type == 2) continue;
            char line[64];
            std::snprintf(line, sizeof line, "%u 1\n%010llu 00000 %c \n", n, static_cast<unsigned long long>(e.second),
                          e.type == 1 ? 'n' : 'f');
            text_ += line;
        }
        text_ += "trailer\n<< " + trailer_entries + " >>\n";
        if (with_startxref) finish(at);
        pending_.clear();
        ++sections_;
        return at;
    }

    // A cross-reference stream object n of the entries since the last section (with
    // W [1 4 2]), the trailer entries in its dictionary. Returns its offset.
    std::size_t xref_stream(std::uint32_t n, const std::string& trailer_entries, bool with_startxref = true) {
        const std::size_t at = text_.size();
        pending_[n] = Entry{1, at, 0};
        std::string records, index;
        for (const auto& [number, e] : pending_) {
            index += std::to_string(number) + " 1 ";
            records += static_cast<char>(e.type);
            for (int shift = 24; shift >= 0; shift -= 8) records += static_cast<char>((e.second >> shift) & 0xFF);
            for (int shift = 8; shift >= 0; shift -= 8) records += static_cast<char>((e.third >> shift) & 0xFF);
        }
        pending_.clear();
        stream(n, "<< /Type /XRef /W [1 4 2] /Index [" + index + "] /Filter /FlateDecode " + trailer_entries + " >>",
               deflated(records));
        pending_.clear();
        if (with_startxref) finish(at);
        ++sections_;
        return at;
    }

    void finish(std::size_t xref_offset) { text_ += "startxref\n" + std::to_string(xref_offset) + "\n%%EOF\n"; }

private:
    std::string text_;
    std::map<std::uint32_t, Entry> pending_;
    int sections_ = 0;
};

// A document whose catalog is object 1 and page tree object 2, with the given kids and
// further objects, in one classic section.
inline PdfText simple_pdf(const std::string& kids, const std::vector<std::pair<std::uint32_t, std::string>>& objects,
                          const std::string& tree_extra = "") {
    PdfText pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count 1 " + tree_extra + " >>");
    for (const auto& [n, body] : objects) pdf.object(n, body);
    pdf.classic("/Size 100 /Root 1 0 R");
    return pdf;
}

}  // namespace print_test

// Test helpers: writing small PDF files from objects and reading objects back from
// files that outside tools wrote.
#pragma once

#include <map>
#include <cstdio>
#include <string>
#include <vector>

#include "security_test_util.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

namespace security_test {

using namespace zantorel;

// A classic PDF file holding the given objects (generation 0) and trailer.
inline ByteVec write_pdf(const std::map<std::uint32_t, cos::Object>& objects, const cos::Dictionary& trailer) {
    ByteVec out;
    const std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    out.insert(out.end(), header.begin(), header.end());
    std::uint32_t size = 1;
    std::map<std::uint32_t, std::size_t> offsets;
    for (const auto& [number, object] : objects) {
        offsets[number] = out.size();
        const std::string head = std::to_string(number) + " 0 obj\n";
        out.insert(out.end(), head.begin(), head.end());
        cos::write_object(object, out);
        const std::string tail = "\nendobj\n";
        out.insert(out.end(), tail.begin(), tail.end());
        size = std::max(size, number + 1);
    }
    const std::size_t xref = out.size();
    std::string table = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (std::uint32_t n = 1; n < size; ++n) {
        char line[32];
        if (offsets.count(n))
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[n]);
        else
            std::snprintf(line, sizeof line, "0000000000 00001 f \n");
        table += line;
    }
    table += "trailer\n";
    out.insert(out.end(), table.begin(), table.end());
    cos::Dictionary t = trailer;
    t.set("Size", cos::Object::from_i64(size));
    cos::write_dictionary(t, out);
    const std::string end = "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// A file written by qpdf without object streams, read object by object.
struct ParsedPdf {
    base::SharedBytes bytes;
    cos::Dictionary trailer;
    std::map<std::uint32_t, cos::Object> objects;
    std::map<std::uint32_t, std::uint16_t> generations;

    const cos::Object* get(std::uint32_t n) const {
        auto it = objects.find(n);
        return it == objects.end() ? nullptr : &it->second;
    }
    cos::ObjectRef resolve(const cos::Object& o) const {
        if (auto id = o.as_reference()) {
            const cos::Object* found = get(id->number);
            return std::make_shared<const cos::Object>(found ? *found : cos::Object());
        }
        return std::make_shared<const cos::Object>(o);
    }
};

// Reads the file with its object offsets from `qpdf --show-xref` (with the password
// when given) and its last trailer.
inline std::optional<ParsedPdf> parse_pdf_file(const std::filesystem::path& path, const std::string& password = "") {
    const auto xref = run("qpdf --show-xref " + (password.empty() ? std::string() : "--password=" + password + " ") +
                          "'" + path.string() + "'");
    if (!xref) return std::nullopt;
    ParsedPdf pdf;
    pdf.bytes = base::SharedBytes(read_bytes(path));
    // Lines like "12/0: uncompressed; offset = 345".
    std::size_t start = 0;
    while (start < xref->size()) {
        std::size_t end = xref->find('\n', start);
        if (end == std::string::npos) end = xref->size();
        const std::string line = xref->substr(start, end - start);
        start = end + 1;
        unsigned long number = 0, generation = 0;
        unsigned long long offset = 0;
        if (std::sscanf(line.c_str(), "%lu/%lu: uncompressed; offset = %llu", &number, &generation, &offset) != 3)
            continue;
        auto parsed = cos::parse_indirect_object(pdf.bytes, offset);
        if (!parsed) return std::nullopt;
        pdf.objects[static_cast<std::uint32_t>(number)] = parsed->object;
        pdf.generations[static_cast<std::uint32_t>(number)] = static_cast<std::uint16_t>(generation);
    }
    const std::string_view text = base::as_chars(pdf.bytes.view());
    const std::size_t at = text.rfind("trailer");
    if (at == std::string_view::npos) return std::nullopt;
    cos::Lexer lexer(pdf.bytes.view(), at + 7);
    auto trailer = lexer.read_object();
    if (!trailer || !trailer->as_dictionary()) return std::nullopt;
    pdf.trailer = *trailer->as_dictionary();
    return pdf;
}

// Every string's bytes and every stream's raw data, in walk order.
inline void collect_payloads(const cos::Object& o, std::vector<std::string>& out) {
    switch (o.kind()) {
        case cos::ObjectKind::String: out.push_back(o.as_string()->bytes); break;
        case cos::ObjectKind::Array:
            for (const auto& item : *o.as_array()) collect_payloads(item, out);
            break;
        case cos::ObjectKind::Dictionary:
            for (const auto& [k, v] : *o.as_dictionary()) collect_payloads(v, out);
            break;
        case cos::ObjectKind::Stream: {
            for (const auto& [k, v] : o.as_stream()->dict) {
                if (k != "Length") collect_payloads(v, out);
            }
            out.push_back(std::string(base::as_chars(o.as_stream()->raw_data())));
            break;
        }
        default: break;
    }
}

inline std::vector<std::string> payloads(const cos::Object& o) {
    std::vector<std::string> out;
    collect_payloads(o, out);
    return out;
}

namespace sample {
inline cos::Object name(std::string_view n) { return cos::Object::name(n); }
inline cos::Object str(std::string s, bool hex = false) { return cos::Object::string(cos::PdfString(std::move(s), hex)); }
inline cos::Object ref(std::uint32_t n) { return cos::Object::reference(n, 0); }
inline cos::Object integer(std::int64_t v) { return cos::Object::from_i64(v); }
inline cos::Dictionary dict(cos::Dictionary::Entries entries) { return cos::Dictionary::from_entries(std::move(entries)); }
}  // namespace sample

// A small unencrypted document with strings in several places and two streams
// (objects 1 to 7; the trailer names 1 as /Root and 7 as /Info).
inline std::map<std::uint32_t, cos::Object> sample_objects() {
    using namespace sample;
    using cos::Object;
    std::map<std::uint32_t, Object> objects;
    objects[1] = Object::from_dictionary(dict({{"Type", name("Catalog")}, {"Pages", ref(2)}, {"Metadata", ref(6)}}));
    objects[2] = Object::from_dictionary(
        dict({{"Type", name("Pages")}, {"Kids", Object::array({ref(3)})}, {"Count", integer(1)}}));
    objects[3] = Object::from_dictionary(
        dict({{"Type", name("Page")},
              {"Parent", ref(2)},
              {"MediaBox", Object::array({integer(0), integer(0), integer(200), integer(200)})},
              {"Contents", ref(4)},
              {"Annots", Object::array({ref(5)})}}));
    objects[4] = Object::stream(
        cos::Stream::make(cos::Dictionary(), std::string_view("BT /F1 12 Tf 10 10 Td (stream text) Tj ET\n")));
    objects[5] = Object::from_dictionary(dict({{"Type", name("Annot")},
                                              {"Subtype", name("Text")},
                                              {"Rect", Object::array({integer(0), integer(0), integer(10), integer(10)})},
                                              {"Contents", str("Hello (annot) \xE9\x01\xFF", false)},
                                              {"T", str("Hello", true)},
                                              {"NM", str("sixteen bytes!!!")}}));
    objects[6] = Object::stream(
        cos::Stream::make(dict({{"Type", name("Metadata")}, {"Subtype", name("XML")}}),
                          std::string_view("<?xpacket begin='' ?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>")));
    objects[7] = Object::from_dictionary(
        dict({{"Title", str("Secret title")}, {"Author", str("")}, {"Producer", str("hand")}}));
    return objects;
}

inline cos::Dictionary sample_trailer() {
    using namespace sample;
    return dict({{"Root", ref(1)}, {"Info", ref(7)}});
}

}  // namespace security_test

// A signed file whose cross-reference data is damaged, for the tests of saving it:
// qpdf writes a one-page document, a signing update is appended by hand and openssl
// signs its bytes; and the check that such a signature still holds.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "engine_fixture.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::engine::testing {

namespace signed_detail {

inline std::string text_of(const base::SharedBytes& bytes) { return std::string(base::as_chars(bytes.view())); }
inline base::SharedBytes bytes_of(const std::string& text) { return base::SharedBytes::copy_of(std::string_view(text)); }

inline std::string read_text(const std::filesystem::path& path) { return text_of(read_bytes(path)); }
inline void write_text(const std::filesystem::path& path, const std::string& text) { write_file(path, bytes_of(text)); }

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

inline constexpr std::size_t kContentsBytes = 8192;

inline std::string to_hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

}  // namespace signed_detail

// Whether the signature of the file's field Signature1 holds: its byte range
// covers the whole file but its /Contents string, and openssl verifies the
// signature over those bytes (the certificate itself is not judged).
inline bool signature_holds(const TempDir& dir, const std::string& file) {
    using namespace signed_detail;
    auto doc = cos::Document::open(bytes_of(file), std::nullopt);
    if (!doc) return false;
    const cos::ObjectRef catalog = doc->get_object(doc->catalog_id()->number);
    const cos::ObjectRef form = doc->resolve(*catalog->as_dictionary()->get("AcroForm"));
    const cos::ObjectRef fields = doc->resolve(*form->as_dictionary()->get("Fields"));
    const cos::ObjectRef field = doc->resolve((*fields->as_array())[0]);
    const cos::ObjectRef sig = doc->resolve(*field->as_dictionary()->get("V"));
    const cos::Dictionary& v = *sig->as_dictionary();
    const cos::Array* range = v.get("ByteRange")->as_array();
    if (!range || range->size() != 4) return false;
    std::int64_t r[4];
    for (int i = 0; i < 4; ++i) r[i] = (*range)[i].as_integer().value_or(-1);
    const std::int64_t size = std::int64_t(file.size());
    if (r[0] != 0 || r[1] <= 0 || r[2] <= r[1] || r[2] + r[3] != size) return false;
    if (file[std::size_t(r[1])] != '<' || file[std::size_t(r[2] - 1)] != '>') return false;
    write_text(dir.file("signed-data.bin"), file.substr(0, std::size_t(r[1])) + file.substr(std::size_t(r[2])));
    write_text(dir.file("signature.der"), v.get("Contents")->as_string()->bytes);
    auto verified = run_command("openssl cms -verify -binary -noverify -inform DER -in " +
                                quoted(dir.file("signature.der")) + " -content " +
                                quoted(dir.file("signed-data.bin")) + " -out /dev/null");
    return verified.status == 0;
}

// A one-page document written by qpdf, then a signing update: the catalog with a
// form, the page with the signature widget, the field and its signature value,
// signed by openssl. The update's entry for the catalog points past its header,
// so opening rebuilds the index.
inline std::optional<std::string> damaged_signed_file(const TempDir& dir) {
    using namespace signed_detail;
    write_file(dir.file("plain.pdf"), simple_pdf());
    if (run_command("qpdf --static-id " + quoted(dir.file("plain.pdf")) + " " + quoted(dir.file("base.pdf"))).status != 0)
        return std::nullopt;
    std::string text = read_text(dir.file("base.pdf"));
    auto base = cos::Document::open(bytes_of(text), std::nullopt);
    if (!base) return std::nullopt;
    const cos::ObjectId catalog_id = *base->catalog_id();
    const cos::ObjectId page_id = content::list_pages(*base).at(0).id;
    const std::uint32_t field = std::uint32_t(base->next_object_number());
    const std::uint32_t value = field + 1;
    const auto ref = [](std::uint32_t n) { return std::to_string(n) + " 0 R"; };

    cos::Dictionary catalog = *base->get_object(catalog_id.number)->as_dictionary();
    std::string catalog_text = cos::serialize_object_text(cos::Object::from_dictionary(std::move(catalog)));
    catalog_text.insert(catalog_text.size() - 2, "/AcroForm <</Fields [" + ref(field) + "]/SigFlags 3>>");
    cos::Dictionary page = *base->get_object(page_id.number)->as_dictionary();
    std::string page_text = cos::serialize_object_text(cos::Object::from_dictionary(std::move(page)));
    page_text.insert(page_text.size() - 2, "/Annots [" + ref(field) + "]");
    const std::string placeholder = "[0000000000 0000000000 0000000000 0000000000]";
    const std::vector<std::pair<std::uint32_t, std::string>> objects = {
        {catalog_id.number, catalog_text},
        {page_id.number, page_text},
        {field, "<< /FT /Sig /T (Signature1) /V " + ref(value) + " /Type /Annot /Subtype /Widget /F 132 " +
                    "/Rect [0 0 0 0] /P " + ref(page_id.number) + " >>"},
        {value, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /M (D:20240101000000Z) "
                "/ByteRange " + placeholder + " /Contents <" + std::string(2 * kContentsBytes, '0') + "> >>"},
    };
    std::map<std::uint32_t, std::size_t> at;
    for (const auto& [n, body] : objects) {
        at[n] = text.size();
        text += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    at[catalog_id.number] += 3;  // the damage
    const std::size_t xref = text.size();
    text += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [n, offset] : at) {
        char line[48];
        std::snprintf(line, sizeof line, "%u 1\n%010zu 00000 n \n", n, offset);
        text += line;
    }
    text += "trailer\n<< /Size " + std::to_string(value + 1) + " /Root " + ref(catalog_id.number) + " /Prev " +
            std::to_string(base->xref_sections().back().offset) + " >>\nstartxref\n" + std::to_string(xref) +
            "\n%%EOF\n";

    const std::size_t gap_start = text.rfind("/Contents <") + 10;
    const std::size_t gap_end = text.find('>', gap_start) + 1;
    char range[64];
    std::snprintf(range, sizeof range, "[0000000000 %010zu %010zu %010zu]", gap_start, gap_end,
                  text.size() - gap_end);
    text.replace(text.rfind(placeholder), placeholder.size(), range);
    write_text(dir.file("signed-data.bin"), text.substr(0, gap_start) + text.substr(gap_end));
    if (run_command("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Zantorel test signer' -keyout " +
                    quoted(dir.file("key.pem")) + " -out " + quoted(dir.file("cert.pem")))
            .status != 0)
        return std::nullopt;
    if (run_command("openssl cms -sign -binary -outform DER -in " + quoted(dir.file("signed-data.bin")) + " -signer " +
                    quoted(dir.file("cert.pem")) + " -inkey " + quoted(dir.file("key.pem")) + " -out " +
                    quoted(dir.file("signature.der")))
            .status != 0)
        return std::nullopt;
    const std::string signature = to_hex(read_text(dir.file("signature.der")));
    if (signature.size() > 2 * kContentsBytes) return std::nullopt;
    text.replace(gap_start + 1, signature.size(), signature);
    return text;
}

}  // namespace zantorel::engine::testing

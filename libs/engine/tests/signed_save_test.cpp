// Saving a signed document whose cross-reference data is damaged: the engine says
// before the save that it can't be an update and that a full rewrite breaks the
// signature, and both answers of the user (save in full anyway, save as a new
// file) can be carried out. The signed file is made here: qpdf writes the
// document, a signing update is appended by hand and openssl signs its bytes.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine_fixture.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

std::string text_of(const base::SharedBytes& bytes) { return std::string(base::as_chars(bytes.view())); }
base::SharedBytes bytes_of(const std::string& text) { return base::SharedBytes::copy_of(std::string_view(text)); }

std::string read_text(const std::filesystem::path& path) { return text_of(read_bytes(path)); }
void write_text(const std::filesystem::path& path, const std::string& text) { write_file(path, bytes_of(text)); }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

constexpr std::size_t kContentsBytes = 8192;

std::string to_hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// Whether the signature of the file's field Signature1 holds: its byte range
// covers the whole file but its /Contents string, and openssl verifies the
// signature over those bytes (the certificate itself is not judged).
bool signature_holds(const TempDir& dir, const std::string& file) {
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
std::optional<std::string> damaged_signed_file(const TempDir& dir) {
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

struct SignedDocument {
    Engine engine;
    DocId id;
};

// Opens the signed file at `path` and makes one change.
void open_and_edit(SignedDocument& d, const std::filesystem::path& path) {
    auto id = d.engine.open(OpenRequest::file(path.string()));
    ASSERT_TRUE(id) << id.error().message();
    d.id = *id;
    ASSERT_TRUE(d.engine.document(d.id)->is_signed());
    ASSERT_TRUE(d.engine.apply_edit(d.id, edits::SetDocumentInfo{"Title", "Changed after signing"}));
}

TEST(SignedSaveTest, ADamagedSignedFileIsSavedInFullOnlyWhenAskedAndTheUserMayChooseEitherWay) {
    if (!have_tool("qpdf") || !have_tool("openssl")) GTEST_SKIP() << "qpdf or openssl missing";
    TempDir dir;
    const std::optional<std::string> signed_file = damaged_signed_file(dir);
    ASSERT_TRUE(signed_file);
    ASSERT_TRUE(signature_holds(dir, *signed_file));
    const auto path = dir.file("signed.pdf");
    write_text(path, *signed_file);

    // Before saving, the engine says what a save would do.
    SignedDocument in_place;
    open_and_edit(in_place, path);
    EXPECT_EQ(in_place.engine.save_plan(in_place.id),
              (SavePlan{SaveKind::FullRewrite, FullRewriteReason::DamagedFile, true}));
    auto refused = in_place.engine.save_bytes(in_place.id, SaveMode::Incremental);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), EngineError::Kind::UpdateNotPossible);
    EXPECT_EQ(refused.error().message(),
              "this file's cross-reference data is damaged, so the changes can't be added to it as an update, and "
              "writing it in full would invalidate its signatures: save it as a new file");

    // Save in full anyway: the file is written anew in its place and its signature
    // no longer holds; the document goes on from the saved file.
    auto whole = in_place.engine.save_bytes(in_place.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(whole) << whole.error().message();
    write_file(path, *whole);
    ASSERT_TRUE(in_place.engine.replace_document_bytes(in_place.id, path.string(), *whole));
    EXPECT_FALSE(signature_holds(dir, read_text(path)));
    auto check = qpdf_check(dir, *whole);
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(in_place.engine.document(in_place.id)->summary().info.title, "Changed after signing");
    EXPECT_EQ(in_place.engine.save_plan(in_place.id), SavePlan{});
    ASSERT_TRUE(in_place.engine.apply_edit(in_place.id, edits::SetDocumentInfo{"Subject", "Saved again"}));
    EXPECT_EQ(in_place.engine.save_plan(in_place.id), SavePlan{SaveKind::Update});

    // Save As: the copy is written in full and the signed file stays as it was.
    write_text(path, *signed_file);
    SignedDocument copy;
    open_and_edit(copy, path);
    auto saved_as = copy.engine.save_bytes(copy.id, SaveMode::FullIfNeeded);
    ASSERT_TRUE(saved_as) << saved_as.error().message();
    const auto copy_path = dir.file("signed copy.pdf");
    write_file(copy_path, *saved_as);
    ASSERT_TRUE(copy.engine.replace_document_bytes(copy.id, copy_path.string(), *saved_as));
    EXPECT_EQ(copy.engine.document(copy.id)->name(), "signed copy.pdf");
    EXPECT_EQ(read_text(path), *signed_file);
    EXPECT_TRUE(signature_holds(dir, read_text(path)));
    EXPECT_EQ(copy.engine.document(copy.id)->summary().info.title, "Changed after signing");
}

}  // namespace
}  // namespace zantorel::engine

// Signing an open document through the engine: the signed bytes of its tree, and the
// job that writes the signed file, after which the document goes on from it.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "large_form_fixture.hpp"
#include "tree_reading.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/sign/new_identity.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/signing.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::engine::testing {
namespace {

namespace fs = std::filesystem;

// A fresh P-256 key with a self-signed certificate.
sign::SigningIdentity new_identity() {
    auto key = sign::PrivateKey::generate_ec();
    EXPECT_TRUE(key);
    const sign::DistinguishedName name = sign::DistinguishedName::for_new_identity("Engine Signer", "Varnell", "", "DE", "");
    const sign::Byte serial[] = {0x01, 0x23};
    auto certificate = sign::create_self_signed_certificate(name, *key, sign::DerTime{2024, 1, 1, 0, 0, 0}, 5, serial);
    EXPECT_TRUE(certificate);
    return sign::SigningIdentity{std::move(*key), std::move(*certificate), {}, std::nullopt};
}

// 2024-05-17 12:03:09 UTC.
constexpr std::int64_t kMoment = 1715947389;

class EngineSigning : public ::testing::Test {
protected:
    void SetUp() override {
        engine.clock_override = [] { return kMoment; };
        write_file(original, simple_pdf());
        auto opened = engine.open(OpenRequest::file(original.string()));
        ASSERT_TRUE(opened) << opened.error().message();
        id = *opened;
    }
    const OpenDocument& doc() const { return *engine.document(id); }

    static cos::Document reopened(const base::SharedBytes& bytes) {
        auto document = cos::Document::open(bytes, std::nullopt);
        EXPECT_TRUE(document) << document.error().message();
        return std::move(document).value();
    }
    static cos::Dictionary signature_of(const cos::Document& document, const std::string& field) {
        for (const sign::SignatureField& f : sign::signature_fields(document))
            if (f.name == field) return sign::field_signature_dictionary(document, f).value_or(cos::Dictionary{});
        ADD_FAILURE() << "no field " << field;
        return {};
    }

    TempDir dir;
    fs::path original = dir.file("doc.pdf");
    Engine engine;
    DocId id;
    sign::SigningIdentity identity = new_identity();
};

TEST_F(EngineSigning, SignsTheTreeAndLeavesTheDocumentAsItWas) {
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Signed as edited"}));
    const std::uint64_t revision = doc().revision();
    const base::SharedBytes shown = doc().bytes();
    auto signed_file = engine.sign_document(id, identity, sign::SignOptions{});
    ASSERT_TRUE(signed_file) << signed_file.error().message();
    // The open document is not changed by signing.
    EXPECT_TRUE(doc().modified());
    EXPECT_EQ(doc().revision(), revision);
    EXPECT_TRUE(doc().bytes().same_buffer(shown));
    EXPECT_FALSE(doc().editor()->document.overlay().empty());

    const cos::Document signed_tree = reopened(*signed_file);
    // The signing time comes from the engine's clock when the options carry none.
    EXPECT_EQ(engine.signing_date(), "D:20240517120309Z");
    EXPECT_EQ(signature_of(signed_tree, "Signature1").get("M")->as_string()->bytes, "D:20240517120309Z");
    EXPECT_EQ(qpdf_check(dir, *signed_file).status, 0);
    EXPECT_NE(pdfinfo(dir, *signed_file).output.find("Signed as edited"), std::string::npos);

    // A time given is kept.
    sign::SignOptions dated;
    dated.signing_time = "D:20200101000000Z";
    auto given = engine.sign_document(id, identity, dated);
    ASSERT_TRUE(given);
    EXPECT_EQ(signature_of(reopened(*given), "Signature1").get("M")->as_string()->bytes, "D:20200101000000Z");
}

// A signed document with an update that adds a document timestamp no field names: the
// open, which reads the widgets once for its links, form and signatures (and, in a
// document that is mostly its form's widgets, for its search for document timestamps
// too), reports the signature and the timestamp as a check of the file alone does, and
// pdfsig finds the one signature field.
TEST_F(EngineSigning, AnOpenReportsTheSignatureAndATimestampNoFieldNames) {
    struct Case {
        const char* what;
        base::SharedBytes document;
    };
    for (const auto& [what, document] : {Case{"a page without fields", simple_pdf()},
                                         Case{"a form of 260 fields", large_number_form(260)}}) {
        SCOPED_TRACE(what);
        auto unsigned_id = engine.open(OpenRequest::file_bytes("unsigned.pdf", std::nullopt, document, std::nullopt));
        ASSERT_TRUE(unsigned_id) << unsigned_id.error().message();
        sign::SignOptions options;
        options.rect = geom::Rect{72, 72, 300, 130};
        options.page = 1;
        auto signed_file = engine.sign_document(*unsigned_id, identity, options);
        ASSERT_TRUE(signed_file) << signed_file.error().message();
        cos::Document tree = reopened(*signed_file);
        cos::Lexer lexer(
            std::string_view("<< /Type /DocTimeStamp /SubFilter /ETSI.RFC3161 /ByteRange [0 10 20 10] >>"));
        const auto timestamp = lexer.read_object();
        ASSERT_TRUE(timestamp && timestamp->as_dictionary());
        ASSERT_TRUE(tree.add_dictionary(*timestamp->as_dictionary()));
        auto update = tree.save(cos::SaveOptions{});
        ASSERT_TRUE(update) << update.error().message();
        const base::SharedBytes stamped(std::move(*update));
        ASSERT_GT(stamped.size(), signed_file->size());

        auto opened = engine.open(OpenRequest::file_bytes("stamped.pdf", std::nullopt, stamped, std::nullopt));
        ASSERT_TRUE(opened) << opened.error().message();
        const std::vector<SignatureReport>& reports = *engine.document(*opened)->signature_reports();
        sign::ValidationCache cache;
        const std::vector<SignatureReport> alone = sign::validate_signatures(reopened(stamped), stamped, {}, cache);
        ASSERT_EQ(reports.size(), 2u);
        ASSERT_EQ(alone.size(), 2u);
        EXPECT_EQ(reports[0].field_name, "Signature1");
        EXPECT_TRUE(reports[0].has_signature);
        EXPECT_FALSE(reports[0].document_timestamp);
        EXPECT_EQ(reports[1].field_name, "DocumentTimestamp");
        EXPECT_TRUE(reports[1].document_timestamp);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            EXPECT_EQ(reports[i].field_name, alone[i].field_name) << i;
            EXPECT_EQ(reports[i].status, alone[i].status) << i;
            EXPECT_EQ(reports[i].page, alone[i].page) << i;
            EXPECT_EQ(reports[i].signed_length, alone[i].signed_length) << i;
        }
        EXPECT_EQ(qpdf_check(dir, stamped).status, 0);
        const fs::path stamped_path = dir.file("stamped.pdf");
        write_file(stamped_path, stamped);
        const CommandResult pdfsig = run_command("pdfsig '" + stamped_path.string() + "'");
        EXPECT_NE(pdfsig.output.find("Signature #1"), std::string::npos) << pdfsig.output;
        EXPECT_EQ(pdfsig.output.find("Signature #2"), std::string::npos) << pdfsig.output;
    }
}

TEST_F(EngineSigning, RefusalsKeepTheirTexts) {
    sign::SignOptions missing;
    missing.field_name = "Nowhere";
    const auto refused = engine.sign_document(id, identity, missing);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), EngineError::Kind::Sign);
    EXPECT_EQ(refused.error().message(), "there is no signature field Nowhere");
    EXPECT_EQ(engine.sign_document(DocId{999}, identity, {}).error().kind(), EngineError::Kind::NoSuchDocument);
    EXPECT_EQ(engine.sign_job(DocId{999}, identity, {}, original.string()).error().kind(),
              EngineError::Kind::NoSuchDocument);

    // A document without an object tree can't be signed.
    DocumentState& state = state_of(engine, id);
    state.editor.reset();
    state.not_editable_reason = "it could not be read";
    const auto not_editable = engine.sign_document(id, identity, {});
    ASSERT_FALSE(not_editable);
    EXPECT_EQ(not_editable.error().message(), "this document can't be edited: it could not be read");
}

TEST_F(EngineSigning, AJobWritesTheSignedFileAndTheDocumentGoesOnFromIt) {
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "Before signing"}));
    const fs::path signed_path = dir.file("signed.pdf");
    sign::SignOptions options;
    options.rect = geom::Rect{72, 72, 300, 130};
    options.page = 1;
    auto order = engine.sign_job(id, identity, options, signed_path.string());
    ASSERT_TRUE(order) << order.error().message();
    EXPECT_EQ(order->kind, JobKind::Sign);
    EXPECT_EQ(order->operation, "Signing \u201csigned.pdf\u201d\u2026");
    // The order took what it needs: an edit made now is not signed.
    ASSERT_TRUE(engine.apply_edit(id, edits::SetDocumentInfo{"Title", "After the job started"}));
    JobResult stale = run_job(std::move(*order));
    ASSERT_TRUE(stale.outcome) << stale.outcome.error().message();
    ASSERT_TRUE(engine.finish_sign(std::move(stale)));
    // The document changed meanwhile, so it keeps what it has; the file is written.
    EXPECT_TRUE(doc().modified());
    EXPECT_EQ(doc().path(), original.string());
    ASSERT_TRUE(fs::exists(signed_path));
    EXPECT_NE(pdfinfo(dir, read_bytes(signed_path)).output.find("Before signing"), std::string::npos);

    JobResult result = run_job(*engine.sign_job(id, identity, options, signed_path.string()));
    ASSERT_TRUE(result.outcome) << result.outcome.error().message();
    // The job read the signed file as the document shows it, its signature judged, so
    // that the frame taking the result only swaps the reading in.
    const auto* saved = std::get_if<SavedFile>(&*result.outcome);
    ASSERT_TRUE(saved && saved->reading);
    ASSERT_EQ(saved->reading->signature_reports.size(), 1u);
    EXPECT_TRUE(saved->reading->signature_reports.front().has_signature);
    const DocId before = id;
    ASSERT_TRUE(engine.finish_sign(std::move(result)));
    ASSERT_TRUE(engine.document(before));
    EXPECT_FALSE(doc().modified());
    EXPECT_EQ(doc().path(), signed_path.string());
    EXPECT_EQ(doc().name(), "signed.pdf");
    EXPECT_TRUE(doc().editor()->undo.empty());
    const base::SharedBytes written = read_bytes(signed_path);
    EXPECT_EQ(doc().bytes().size(), written.size());
    EXPECT_EQ(qpdf_check(dir, written).status, 0);
    EXPECT_NE(pdfinfo(dir, written).output.find("After the job started"), std::string::npos);
    ASSERT_EQ(doc().signature_reports()->size(), 1u);
    EXPECT_TRUE(doc().signature_reports()->front().has_signature);
    // Judged by the validator: unknown until its certificate is trusted, then valid.
    const auto lines = [&] {
        std::string out;
        for (const auto& m : doc().signature_reports()->front().messages) out += m.text() + "\n";
        return out;
    };
    EXPECT_EQ(doc().signature_reports()->front().status, sign::SignatureStatus::Unknown) << lines();
    EXPECT_EQ(doc().signature_reports()->front().signed_length, written.size());
    engine.set_trusted_certificates({identity.certificate});
    auto validation = engine.validation_job(id);
    ASSERT_TRUE(validation) << validation.error().message();
    JobResult validated = run_job(std::move(*validation));
    // A run that judged by a list replaced since is dropped.
    engine.set_trusted_certificates({});
    ASSERT_TRUE(engine.finish_validation(std::move(validated)));
    EXPECT_EQ(doc().signature_reports()->front().status, sign::SignatureStatus::Unknown);
    engine.set_trusted_certificates({identity.certificate});
    ASSERT_TRUE(engine.finish_validation(run_job(*engine.validation_job(id))));
    EXPECT_EQ(doc().signature_reports()->front().status, sign::SignatureStatus::Valid) << lines();
    // The tree the document goes on with holds the new field.
    const std::vector<sign::SignatureField> fields = sign::signature_fields(doc().editor()->document);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "Signature1");
    // The document is signed: saving it writes an update.
    EXPECT_EQ(engine.save_plan(id)->kind, SaveKind::Unchanged);

    // A refused signing writes nothing and changes nothing.
    sign::SignOptions missing;
    missing.field_name = "Nowhere";
    const fs::path nothing = dir.file("nothing.pdf");
    JobResult failed = run_job(*engine.sign_job(id, identity, missing, nothing.string()));
    ASSERT_FALSE(failed.outcome);
    EXPECT_EQ(failed.outcome.error().message(), "there is no signature field Nowhere");
    EXPECT_FALSE(engine.finish_sign(std::move(failed)));
    EXPECT_FALSE(fs::exists(nothing));
    EXPECT_EQ(doc().path(), signed_path.string());
}

}  // namespace
}  // namespace zantorel::engine::testing

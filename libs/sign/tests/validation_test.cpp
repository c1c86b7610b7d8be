// validate_signatures on small documents: the byte-range checks in their order, a
// document signed here judged with and without its root trusted, the cache doing each
// digest and each open once, what later saves of the program count as, and the revocation
// data of a security store made by openssl for a signer it revokes.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "document_fixture.hpp"
#include "openssl_ca.hpp"
#include "signing_identities.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/der.hpp"
#include "zantorel/sign/known_reading.hpp"
#include "zantorel/sign/revocation.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/signing.hpp"
#include "zantorel/sign/validation.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

// A catalog with a form: a filled text field (7) and an empty signature field (8),
// both merged with their widgets on page 3; page 3's content is stream 4.
// With a signature, its dictionary is object 10, followed by the comment.
// `annots_object` keeps the page's /Annots in an array object (9) of its own.
std::string form_document(const std::string& signature_value = "", const std::string& signature = "",
                          const std::string& comment = "", bool annots_object = false) {
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 8 0 R] >> >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots ") +
                 (annots_object ? "9 0 R" : "[7 0 R 8 0 R]") + " >>");
    if (annots_object) b.obj(9, "[7 0 R 8 0 R]");
    b.stream(4, "", "0 0 m 10 10 l S");
    b.obj(7, "<< /FT /Tx /T (Name) /V (Ann) /Type /Annot /Subtype /Widget /Rect [10 10 110 30] /P 3 0 R >>");
    b.obj(8, "<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [300 40 100 10] /P 3 0 R " +
                 signature_value + " >>");
    if (!signature.empty()) b.obj(10, signature);
    b.out += comment;
    return b.finish();
}

cos::Document open_bytes(const base::SharedBytes& bytes) {
    auto document = cos::Document::open(bytes, std::nullopt);
    EXPECT_TRUE(document) << document.error().message();
    return std::move(document).value();
}

std::vector<std::string> texts(const SignatureReport& report) {
    std::vector<std::string> out;
    for (const ValidationMessage& m : report.messages) out.push_back(m.text());
    return out;
}

std::vector<SignatureReport> validate(const base::SharedBytes& bytes, std::span<const Certificate> trusted = {}) {
    ValidationCache cache;
    return validate_signatures(open_bytes(bytes), bytes, trusted, cache);
}

// Byte range checks: the signature dictionary (10) points at a comment "%<...>" whose
// offsets are only known once the file is written, so the range is filled in after.
TEST(ValidationByteRange, ChecksRunInOrderAndTheFirstFailureEndsThem) {
    struct Case {
        const char* what;
        std::string gap;  // between "<" and ">"
        std::string range;  // "B" and "C" stand for the offsets of "<" and just after ">"
        std::string expected;  // the one line, or its start
    };
    const Case cases[] = {
        {"missing", "00", "", "The signature has no valid byte range."},
        {"three numbers", "00", "[0 B C]", "The signature has no valid byte range."},
        {"negative", "00", "[0 -5 C 5]", "The signature has no valid byte range."},
        {"not a number", "00", "[0 B (C) 5]", "The signature has no valid byte range."},
        // A letter where a number stands: the dictionary can't be read at all, and is
        // judged as the file holds it.
        {"a letter in a number", "00", "[0 B C 5x]", "The signature has no valid byte range."},
        {"a letter for a number", "00", "[0 B x 5]", "The signature has no valid byte range."},
        {"not at 0", "00", "[1 B C 5]", "The signature's byte range does not match the file."},
        {"gap of one", "", "[0 B B+1 5]", "The signature's byte range does not match the file."},
        {"beyond the file", "00", "[0 B C 999999]", "The signature's byte range does not match the file."},
        {"not the string", "00", "[0 B-1 C 5]", "The signature's byte range does not exclude exactly its contents."},
        {"a g", "30 8g", "[0 B C 5]", "The signature contents are not hexadecimal."},
        {"empty contents", "", "[0 B C 5]", "The signature could not be read ("},
        {"spaced digits", "3 0 8\n2 a", "[0 B C 5]", "The signature could not be read ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string filler(40, ' ');
        const auto make = [&](const std::string& range) {
            std::string value = "/ByteRange " + range;
            value.resize(60, ' ');
            return form_document("/V 10 0 R", "<< /Type /Sig /SubFilter /ETSI.CAdES.detached " + value + " /Contents <00> >>",
                                 "%<" + c.gap + ">\n");
        };
        const std::string draft = make(c.range.empty() ? "" : "[0 0 0 0]");
        const std::size_t b = draft.rfind("%<") + 1;
        const std::size_t after = draft.find('>', b) + 1;
        std::string range = c.range;
        const auto put = [&](const std::string& key, std::size_t value) {
            if (auto at = range.find(key); at != std::string::npos) range.replace(at, key.size(), std::to_string(value));
        };
        put("B+1", b + 1);
        put("B-1", b - 1);
        put("B", b);
        put("C", after);
        const std::string text = make(range);
        ASSERT_EQ(text.rfind("%<") + 1, b);
        const auto reports = validate(base::SharedBytes::copy_of(text));
        ASSERT_EQ(reports.size(), 1u);
        const SignatureReport& report = reports[0];
        EXPECT_EQ(report.field_name, "Approval");
        EXPECT_TRUE(report.has_signature);
        ASSERT_EQ(report.messages.size(), 1u) << ::testing::PrintToString(texts(report));
        EXPECT_TRUE(report.messages[0].text().starts_with(c.expected)) << report.messages[0].text();
        EXPECT_EQ(report.status, SignatureStatus::Invalid);
    }
}

TEST(ValidationFields, AnEmptyFieldIsReportedWithItsPlace) {
    const auto reports = validate(base::SharedBytes::copy_of(form_document()));
    ASSERT_EQ(reports.size(), 1u);
    const SignatureReport& report = reports[0];
    EXPECT_EQ(report.field_name, "Approval");
    EXPECT_FALSE(report.has_signature);
    EXPECT_EQ(report.status, SignatureStatus::Unknown);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(report.page, 0u);
    ASSERT_TRUE(report.rectangle);
    EXPECT_EQ(*report.rectangle, (std::array<double, 4>{100, 10, 300, 40}));
    EXPECT_TRUE(report.visible);
}

std::string now_pdf_date() {
    // A little after the test certificates were made, which are valid from "now".
    return cos::format_pdf_date(static_cast<std::int64_t>(std::time(nullptr)) + 2);
}

SignOptions into_field(bool certify = false, std::uint8_t level = 2) {
    SignOptions options;
    options.signing_time = now_pdf_date();
    options.field_name = "Approval";
    options.certify = certify;
    options.permission = level;
    return options;
}

base::SharedBytes signed_form(bool certify = false, std::uint8_t level = 2) {
    const auto& identity = IdentityMaker::get().identity("p256").identity;
    const base::SharedBytes unsigned_bytes = base::SharedBytes::copy_of(form_document());
    auto signed_file = sign_pdf(open_bytes(unsigned_bytes), identity, into_field(certify, level));
    EXPECT_TRUE(signed_file) << signed_file.error().message();
    return base::SharedBytes(std::move(signed_file).value());
}

std::vector<Certificate> root_trusted() {
    auto root = read_certificates(read_bytes(IdentityMaker::get().root()));
    EXPECT_TRUE(root);
    return root.value_or(std::vector<Certificate>{});
}

TEST(ValidationSigned, ASignatureOverTheWholeFileIsValidWhenItsRootIsTrusted) {
    const base::SharedBytes bytes = signed_form();
    const std::vector<Certificate> trusted = root_trusted();
    const auto reports = validate(bytes, trusted);
    ASSERT_EQ(reports.size(), 1u);
    const SignatureReport& report = reports[0];
    EXPECT_EQ(texts(report), (std::vector<std::string>{
                                 "This document has not been modified since this signature was applied.",
                                 "The signer's identity is valid.",
                                 "Signing time is from the clock on the signer's computer.",
                             }));
    EXPECT_EQ(report.status, SignatureStatus::Valid);
    EXPECT_EQ(report.algorithm, "ECDSA P-256 with SHA-256");
    EXPECT_EQ(report.signed_length, bytes.size());
    EXPECT_EQ(report.revision, 2u);
    EXPECT_EQ(report.chain.size(), 2u);
    EXPECT_EQ(report.changes.kind, ChangeVerdict::Kind::Unchanged);

    const auto untrusted = validate(bytes);
    ASSERT_EQ(untrusted.size(), 1u);
    EXPECT_EQ(untrusted[0].status, SignatureStatus::Unknown);
    EXPECT_TRUE(texts(untrusted[0])[1].starts_with("The signer's identity is unknown because"));
}

// The revision a signature was written in is the number of update sections of the
// file up to it: end-of-file markers in the text of the document are none, and a
// broken older table, which makes the reader rebuild the index, loses none.
TEST(ValidationSigned, TheRevisionCountsTheUpdateSectionsOfTheSignedBytes) {
    const auto& identity = IdentityMaker::get().identity("p256").identity;
    const base::SharedBytes unsigned_bytes =
        base::SharedBytes::copy_of(form_document("", "", "%%EOF\n% (Total: %%EOF) Tj\n%%EOF\n"));
    auto signed_file = sign_pdf(open_bytes(unsigned_bytes), identity, into_field());
    ASSERT_TRUE(signed_file) << signed_file.error().message();
    const base::SharedBytes marked(std::move(signed_file).value());
    const auto reports = validate(marked, root_trusted());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, SignatureStatus::Valid) << ::testing::PrintToString(texts(reports[0]));
    EXPECT_EQ(reports[0].revision, 2u);

    std::string damaged = base::to_string(signed_form().view());
    damaged.replace(damaged.find("\nxref\n") + 1, 4, "xreq");
    const auto damaged_bytes = base::SharedBytes::copy_of(damaged);
    ASSERT_TRUE(open_bytes(damaged_bytes).xref_sections().empty());
    const auto renumbered = validate(damaged_bytes, root_trusted());
    ASSERT_EQ(renumbered.size(), 1u);
    EXPECT_TRUE(renumbered[0].has_signature);
    EXPECT_EQ(renumbered[0].revision, 2u);
}

// A token from `openssl ts -reply` over the signature value, added to the signer as
// an unsigned attribute and patched back into the signed file's placeholder.
TEST(ValidationSigned, AnEmbeddedTimestampGivesTheTrustedTimeOnlyWhenItsAuthorityIsTrusted) {
    CertMaker maker("validation-tsa");
    maker.make("ca", "ec-P-256", "/CN=TSA Root", "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n");
    maker.make("tsa", "rsa2048", "/CN=Test TSA",
               "keyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n", "", "ca");
    std::ofstream(maker.file("tsa.serial")) << "01\n";
    std::ofstream(maker.file("tsa.cnf")) << "[tsa]\ndefault_tsa=c\n[c]\nserial=" << maker.file("tsa.serial").string()
                                         << "\nsigner_cert=" << maker.file("tsa.pem").string()
                                         << "\ncerts=" << maker.file("ca.pem").string()
                                         << "\nsigner_key=" << maker.file("tsa.key").string()
                                         << "\nsigner_digest=sha256\ndefault_policy=1.2.3.4.1\ndigests=sha256\n"
                                            "ess_cert_id_chain=no\n";

    const base::SharedBytes bytes = signed_form();
    const cos::Document document = open_bytes(bytes);
    const auto fields = signature_fields(document);
    ASSERT_EQ(fields.size(), 1u);
    const cos::Dictionary signature = field_signature_dictionary(document, fields[0]).value();
    const std::string& contents = signature.get("Contents")->as_string()->bytes;
    auto element = read_der_element(base::as_bytes(contents), false);
    ASSERT_TRUE(element);
    const ByteVec cms(element->element.raw.begin(), element->element.raw.end());
    auto parsed = parse_signed_data(cms);
    ASSERT_TRUE(parsed);
    const ByteVec imprint = DigestAlgorithm(DigestAlgorithm::Sha256).digest({ByteView(parsed->signer.signature)});
    const auto tsq = maker.file("q.tsq"), token_file = maker.file("token.der");
    ASSERT_TRUE(sh("openssl ts -query -digest " + tohex(imprint) + " -sha256 -cert -no_nonce -out " + q(tsq)));
    ASSERT_TRUE(sh("openssl ts -reply -config " + q(maker.file("tsa.cnf")) + " -queryfile " + q(tsq) +
                   " -token_out -out " + q(token_file)));
    auto stamped = add_timestamp_token(cms, read_bytes(token_file));
    ASSERT_TRUE(stamped) << stamped.error().message();

    const auto range = signature.get_array("ByteRange");
    const auto b = static_cast<std::size_t>(*(*range)[1].as_integer());
    const auto c = static_cast<std::size_t>(*(*range)[2].as_integer());
    std::string text(base::as_chars(bytes.view()));
    std::string hex = tohex(*stamped);
    for (char& ch : hex) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    ASSERT_LE(hex.size(), c - b - 2);
    hex.resize(c - b - 2, '0');
    text.replace(b + 1, c - b - 2, hex);
    const base::SharedBytes with_token = base::SharedBytes::copy_of(text);

    std::vector<Certificate> trusted = root_trusted();
    const auto untrusted_tsa = validate(with_token, trusted);
    ASSERT_EQ(untrusted_tsa.size(), 1u);
    const std::vector<std::string> lines = texts(untrusted_tsa[0]);
    EXPECT_EQ(untrusted_tsa[0].status, SignatureStatus::Valid) << ::testing::PrintToString(lines);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "The signature includes an embedded timestamp.");
    EXPECT_TRUE(lines.back().starts_with("The signature carries an unverified timestamp (")) << lines.back();
    EXPECT_FALSE(untrusted_tsa[0].timestamp_time);

    trusted.push_back(maker.certificate("ca"));
    const auto trusted_tsa = validate(with_token, trusted);
    ASSERT_EQ(trusted_tsa.size(), 1u);
    EXPECT_EQ(trusted_tsa[0].status, SignatureStatus::Valid);
    ASSERT_TRUE(trusted_tsa[0].timestamp_time);
    EXPECT_EQ(texts(trusted_tsa[0]).back(),
              "The embedded timestamp token is valid and its authority is trusted; trusted time is " +
                  report_time_text(*trusted_tsa[0].timestamp_time) + ".");
}

// A legacy adbe.x509.rsa_sha1 signature made by `openssl dgst -sha1 -sign` over a
// range whose gap is a comment: the value is an OCTET STRING, the certificate in /Cert.
std::string legacy_document(const std::string& identity_name, bool flip) {
    const MadeIdentity& made = IdentityMaker::get().identity(identity_name);
    const std::string cert = tohex(made.identity.certificate.der);
    const auto make = [&](const std::string& range, const std::string& gap) {
        std::string value = "/ByteRange " + range;
        value.resize(60, ' ');
        return form_document("/V 10 0 R", "<< /Type /Sig /SubFilter /adbe.x509.rsa_sha1 " + value + " /Cert <" + cert +
                                              "> /Contents <00> >>",
                             "%<" + gap + ">\n");
    };
    const std::string draft = make("[0 0 0 0]", std::string(520, '0'));
    const std::size_t b = draft.rfind("%<") + 1, c = draft.find('>', b) + 1;
    const std::string range = "[0 " + std::to_string(b) + " " + std::to_string(c) + " " + std::to_string(draft.size() - c) + "]";
    std::string text = make(range, std::string(520, '0'));
    EXPECT_EQ(text.size(), draft.size());
    const std::string covered = text.substr(0, b) + text.substr(c);
    CertMaker scratch("legacy");
    write_bytes(scratch.file("range.bin"), base::as_bytes(covered));
    EXPECT_TRUE(sh("openssl dgst -sha1 -sign " + q(made.key) + " -out " + q(scratch.file("value.bin")) + " " +
                   q(scratch.file("range.bin"))));
    ByteVec value = read_bytes(scratch.file("value.bin"));
    ByteVec octets = {0x04, 0x82, static_cast<Byte>(value.size() >> 8), static_cast<Byte>(value.size() & 0xFF)};
    octets.insert(octets.end(), value.begin(), value.end());
    std::string hex = tohex(octets);
    hex.resize(520, '0');
    text.replace(b + 1, 520, hex);
    if (flip) text[20] ^= 1;
    return text;
}

TEST(ValidationLegacy, AnRsaSha1ValueIsVerifiedAgainstItsRange) {
    const auto reports = validate(base::SharedBytes::copy_of(legacy_document("rsa2048", false)), root_trusted());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(texts(reports[0]),
              (std::vector<std::string>{"The signature uses the legacy adbe.x509.rsa_sha1 format.", std::string(kSha1Note),
                                        "This document has not been modified since this signature was applied.",
                                        "The signer's identity is valid.",
                                        "Signing time is from the clock on the signer's computer."}));
    EXPECT_EQ(reports[0].status, SignatureStatus::Valid);
    EXPECT_EQ(reports[0].algorithm, "RSA 2048-bit with SHA-1");

    const auto flipped = validate(base::SharedBytes::copy_of(legacy_document("rsa2048", true)), root_trusted());
    ASSERT_EQ(flipped.size(), 1u);
    EXPECT_EQ(texts(flipped[0]),
              std::vector<std::string>{"The document has been altered or corrupted since the signature was applied."});
    EXPECT_EQ(flipped[0].status, SignatureStatus::Invalid);
}

TEST(ValidationLegacy, AnEllipticCurveKeyCantMakeSuchAValue) {
    const auto reports = validate(base::SharedBytes::copy_of(legacy_document("p256", false)), root_trusted());
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].messages.size(), 1u);
    EXPECT_EQ(reports[0].messages[0].text(),
              "Zantorel can't check this signature yet: a legacy adbe.x509.rsa_sha1 signature with a ECDSA P-256 key.");
    EXPECT_EQ(reports[0].status, SignatureStatus::Unknown);
}

TEST(ValidationCacheTest, TwoRunsDigestAndOpenEachVersionOnce) {
    const base::SharedBytes bytes = signed_form();
    const std::vector<Certificate> trusted = root_trusted();
    const cos::Document document = open_bytes(bytes);
    ValidationCache cache;
    const auto first = validate_signatures(document, bytes, trusted, cache);
    const auto second = validate_signatures(document, bytes, trusted, cache);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(texts(first[0]), texts(second[0]));
    const auto counts = cache.counts();
    EXPECT_EQ(counts.digests_computed, 1u);
    EXPECT_EQ(counts.versions_opened, 1u);
    EXPECT_EQ(counts.fingerprints_computed, 1u);
    EXPECT_EQ(counts.full_scans, 1u);
    EXPECT_TRUE(counts.memo_stored);

    // The same bytes in another buffer (a reload) are compared, not hashed again.
    const base::SharedBytes reloaded = base::SharedBytes::copy_of(bytes.view());
    validate_signatures(open_bytes(reloaded), reloaded, trusted, cache);
    EXPECT_EQ(cache.counts().fingerprints_computed, 1u);
    EXPECT_EQ(cache.counts().digests_computed, 1u);
}

// The engine's tree after an edit, undone and redone: the edited objects are read through
// the memo of the first scan; an overlay beyond the memo's limit is scanned in full.
TEST(ValidationCacheTest, EditsAreReadThroughTheMemoOfTheFirstScan) {
    const base::SharedBytes bytes = signed_form();
    const cos::Document document = open_bytes(bytes);
    ValidationCache cache;
    EXPECT_TRUE(cache.discover_document_timestamps(document).empty());
    ASSERT_EQ(cache.counts().full_scans, 1u);
    const std::size_t whole = cache.counts().objects_examined;

    cos::Document stamped = document;
    cos::Dictionary timestamp;
    timestamp.set("Type", cos::Object::name("DocTimeStamp"));
    timestamp.set("SubFilter", cos::Object::name("ETSI.RFC3161"));
    timestamp.set("ByteRange", cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(10),
                                                   cos::Object::from_i64(20), cos::Object::from_i64(10)}));
    const auto id = stamped.add_dictionary(timestamp);
    ASSERT_TRUE(id);
    EXPECT_TRUE(stamped.edit_in_place({7, 0}, [](cos::Dictionary& field) {
        field.set("V", cos::Object::string(cos::PdfString::literal(std::string_view("Bea"))));
    }));
    EXPECT_EQ(cache.discover_document_timestamps(stamped), std::vector<cos::ObjectId>{*id});
    EXPECT_EQ(cache.discover_document_timestamps(document), std::vector<cos::ObjectId>{}) << "undone";
    EXPECT_EQ(cache.discover_document_timestamps(stamped), std::vector<cos::ObjectId>{*id}) << "redone";
    EXPECT_EQ(cache.counts().full_scans, 1u);
    EXPECT_LT(cache.counts().objects_examined, whole + 10);

    cos::Document large = stamped;
    for (std::size_t i = 0; i < ValidationCache::kMaxMemoIds; ++i) ASSERT_TRUE(large.add_dictionary(cos::Dictionary()));
    EXPECT_EQ(cache.discover_document_timestamps(large), std::vector<cos::ObjectId>{*id});
    EXPECT_EQ(cache.counts().full_scans, 2u);
}

// A run given the widgets an earlier walk loaded and the timestamp search run by the
// caller (which takes the same widgets) reports what a run of its own does: no field, an
// empty field, a signature, and a signature beside a document timestamp no field names.
TEST(ValidationKnownReading, TheCallersReadingsGiveTheRunsOwnReports) {
    const base::SharedBytes unsigned_bytes = base::SharedBytes::copy_of(form_document());
    const base::SharedBytes signed_bytes = signed_form();
    cos::Document stamped = open_bytes(signed_bytes);
    cos::Dictionary timestamp;
    timestamp.set("Type", cos::Object::name("DocTimeStamp"));
    timestamp.set("SubFilter", cos::Object::name("ETSI.RFC3161"));
    timestamp.set("ByteRange", cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(10),
                                                   cos::Object::from_i64(20), cos::Object::from_i64(10)}));
    ASSERT_TRUE(stamped.add_dictionary(timestamp));
    fixture::PdfBuilder no_form;
    no_form.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    no_form.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const base::SharedBytes no_form_bytes = base::SharedBytes::copy_of(no_form.finish());
    const std::vector<Certificate> trusted = root_trusted();
    struct Case {
        const char* what;
        cos::Document document;
        base::SharedBytes bytes;
        std::size_t reports;
    };
    const std::vector<Case> cases = {
        {"no form", open_bytes(no_form_bytes), no_form_bytes, 0},
        {"an empty field", open_bytes(unsigned_bytes), unsigned_bytes, 1},
        {"a signature", open_bytes(signed_bytes), signed_bytes, 1},
        {"a timestamp outside the fields", stamped, signed_bytes, 2},
    };
    for (const auto& [what, document, bytes, reports] : cases) {
        SCOPED_TRACE(what);
        ValidationCache own_cache;
        const auto own = validate_signatures(document, bytes, trusted, own_cache);
        EXPECT_EQ(own.size(), reports);
        ValidationCache cache;
        const LoadedObjects widgets = {{7, document.get_object(7)}, {8, document.get_object(8)}};
        int searched = 0;
        const auto given = validate_signatures(document, bytes, trusted, cache, std::nullopt,
                                               KnownReading{&widgets, [&] {
                                                                ++searched;
                                                                return cache.discover_document_timestamps(document,
                                                                                                          &widgets);
                                                            }});
        EXPECT_EQ(searched, 1);
        ASSERT_EQ(given.size(), own.size());
        for (std::size_t i = 0; i < own.size(); ++i) {
            EXPECT_EQ(given[i].field_name, own[i].field_name) << i;
            EXPECT_EQ(given[i].has_signature, own[i].has_signature) << i;
            EXPECT_EQ(given[i].document_timestamp, own[i].document_timestamp) << i;
            EXPECT_EQ(given[i].status, own[i].status) << i;
            EXPECT_EQ(given[i].page, own[i].page) << i;
            EXPECT_EQ(given[i].rectangle, own[i].rectangle) << i;
            EXPECT_EQ(texts(given[i]), texts(own[i])) << i;
        }
    }
}

TEST(ValidationCacheTest, TheVersionMapEmptiesBeyondEightEntries) {
    const base::SharedBytes bytes = signed_form();
    ValidationCache cache;
    // Nine different lengths of the file that still open (each ends after "%%EOF").
    for (std::uint64_t extra = 0; extra < 9; ++extra) {
        const base::SharedBytes longer =
            base::SharedBytes::copy_of(std::string(base::as_chars(bytes.view())) + std::string(extra + 1, '\n'));
        ASSERT_TRUE(cache.open_signed_version(longer, longer.size()));
    }
    EXPECT_EQ(cache.counts().version_entries, 9u);
    const base::SharedBytes tenth = base::SharedBytes::copy_of(std::string(base::as_chars(bytes.view())) + "\n\n\n\n\n\n\n\n\n\n");
    ASSERT_TRUE(cache.open_signed_version(tenth, tenth.size()));
    EXPECT_EQ(cache.counts().version_entries, 1u);
}

// The program's own incremental saves after signing, judged at each certification level.
enum class Edit { Comment, FillField, PageContent, SecondSignatureStructure };

base::SharedBytes edited(const base::SharedBytes& signed_bytes, Edit edit) {
    cos::Document document = open_bytes(signed_bytes);
    switch (edit) {
    case Edit::Comment: {
        cos::Dictionary note;
        note.set("Type", cos::Object::name("Annot"));
        note.set("Subtype", cos::Object::name("Text"));
        note.set("Rect", cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(0),
                                             cos::Object::from_i64(20), cos::Object::from_i64(20)}));
        const auto id = document.add_dictionary(note);
        EXPECT_TRUE(document.edit_in_place({3, 0}, [&](cos::Dictionary& page) {
            cos::Array annots = *page.get_array("Annots");
            annots.push_back(cos::Object::reference(*id));
            page.set("Annots", cos::Object::array(annots));
        }));
        break;
    }
    case Edit::FillField:
        EXPECT_TRUE(document.edit_in_place({7, 0}, [](cos::Dictionary& field) {
            field.set("V", cos::Object::string(cos::PdfString::literal(std::string_view("Bea"))));
        }));
        break;
    case Edit::PageContent:
        document.set_object(4, 0, cos::Object::stream(cos::Stream::make(cos::Dictionary(), std::string_view("0 g"))));
        break;
    case Edit::SecondSignatureStructure:
        EXPECT_TRUE(document.edit_in_place({1, 0}, [](cos::Dictionary& catalog) {
            catalog.set("OpenAction", cos::Object::array({cos::Object::reference(3, 0), cos::Object::name("Fit")}));
        }));
        break;
    }
    auto saved = document.save(cos::SaveOptions::defaults());
    EXPECT_TRUE(saved) << saved.error().message();
    return base::SharedBytes(std::move(saved).value());
}

TEST(ValidationChanges, LaterSavesAreJudgedByCategoryAndLevel) {
    using K = ChangeVerdict::Kind;
    struct Case {
        Edit edit;
        std::optional<std::uint8_t> level;  // none: not certified
        K kind;
        std::vector<std::string> categories;
    };
    const Case cases[] = {
        {Edit::Comment, std::nullopt, K::Permitted, {"comments"}},
        {Edit::Comment, 1, K::NotPermitted, {"comments"}},
        {Edit::Comment, 2, K::NotPermitted, {"comments"}},
        {Edit::Comment, 3, K::Permitted, {"comments"}},
        {Edit::FillField, std::nullopt, K::Permitted, {"form fill"}},
        {Edit::FillField, 1, K::NotPermitted, {"form fill"}},
        {Edit::FillField, 2, K::Permitted, {"form fill"}},
        {Edit::FillField, 3, K::Permitted, {"form fill"}},
        {Edit::PageContent, std::nullopt, K::NotPermitted, {"page content"}},
        {Edit::PageContent, 3, K::NotPermitted, {"page content"}},
        {Edit::SecondSignatureStructure, 3, K::NotPermitted, {"document structure"}},
    };
    const std::vector<Certificate> trusted = root_trusted();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "edit " << static_cast<int>(c.edit) << " level "
                                        << (c.level ? int(*c.level) : 0));
        const base::SharedBytes later = edited(signed_form(c.level.has_value(), c.level.value_or(2)), c.edit);
        const auto reports = validate(later, trusted);
        ASSERT_EQ(reports.size(), 1u);
        const SignatureReport& report = reports[0];
        EXPECT_EQ(report.certified, c.level.has_value());
        EXPECT_EQ(report.changes.kind, c.kind);
        EXPECT_EQ(report.changes.categories, c.categories);
        EXPECT_EQ(report.status, c.kind == K::NotPermitted ? SignatureStatus::Invalid : SignatureStatus::Valid)
            << ::testing::PrintToString(texts(report));
        EXPECT_LT(report.signed_length, later.size());
    }
}

TEST(ValidationChanges, ASecondSignatureIsASignatureChange) {
    const auto& identity = IdentityMaker::get().identity("rsa2048").identity;
    const base::SharedBytes first = signed_form();
    SignOptions options;
    options.signing_time = now_pdf_date();
    options.page = 0;
    options.rect = geom::Rect{10, 300, 200, 360};
    auto second = sign_pdf(open_bytes(first), identity, options);
    ASSERT_TRUE(second) << second.error().message();
    const base::SharedBytes bytes(std::move(second).value());
    const auto reports = validate(bytes, root_trusted());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].status, SignatureStatus::Valid) << ::testing::PrintToString(texts(reports[0]));
    EXPECT_EQ(reports[0].changes.kind, ChangeVerdict::Kind::Permitted);
    EXPECT_NE(std::find(reports[0].changes.categories.begin(), reports[0].changes.categories.end(), "signature"),
              reports[0].changes.categories.end());
    EXPECT_EQ(reports[1].status, SignatureStatus::Valid);
    EXPECT_EQ(reports[1].changes.kind, ChangeVerdict::Kind::Unchanged);
}

// An update whose cross-reference section lists the text field twice, at two places:
// whichever a reader takes, the change is not one a signature permits.
TEST(ValidationChanges, ANumberListedTwiceInASectionIsNotPermitted) {
    const base::SharedBytes signed_bytes = signed_form();
    const cos::Document document = open_bytes(signed_bytes);
    std::string text(base::as_chars(signed_bytes.view()));
    const std::size_t startxref = text.rfind("startxref");
    const std::string previous = text.substr(startxref + 10, text.find_first_of("\r\n", startxref + 10) - startxref - 10);
    const std::size_t first = text.size() + 1;
    text += "\n7 0 obj\n<< /FT /Tx /T (Name) /V (Eve) /Type /Annot /Subtype /Widget /Rect [10 10 110 30] >>\nendobj\n";
    const std::size_t second = text.size();
    text += "7 0 obj\n<< /FT /Tx /T (Name) /V (Ann) /Type /Annot /Subtype /Widget /Rect [10 10 110 30] >>\nendobj\n";
    const std::size_t xref = text.size();
    char entries[64];
    std::snprintf(entries, sizeof entries, "%010zu 00000 n \n", first);
    std::string section = "xref\n7 1\n" + std::string(entries);
    std::snprintf(entries, sizeof entries, "%010zu 00000 n \n", second);
    section += "7 1\n" + std::string(entries);
    text += section + "trailer\n<< /Size " + std::to_string(*document.trailer().get_integer("Size")) +
            " /Root 1 0 R /Prev " + previous + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const base::SharedBytes bytes = base::SharedBytes::copy_of(text);
    ASSERT_FALSE(open_bytes(bytes).xref_anomalies().empty());
    const auto reports = validate(bytes, root_trusted());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].changes.kind, ChangeVerdict::Kind::NotPermitted);
    EXPECT_EQ(reports[0].changes.categories, std::vector<std::string>{"other changes"});
    EXPECT_EQ(reports[0].status, SignatureStatus::Invalid);
}

// A comment added to a page whose /Annots is an array object of its own changes that
// array alone: it counts as the page's comments, not as some other change.
TEST(ValidationChanges, AnAnnotationArrayObjectCountsAsThePagesComments) {
    const auto& identity = IdentityMaker::get().identity("p256").identity;
    const base::SharedBytes unsigned_bytes = base::SharedBytes::copy_of(form_document("", "", "", true));
    auto signed_file = sign_pdf(open_bytes(unsigned_bytes), identity, into_field());
    ASSERT_TRUE(signed_file) << signed_file.error().message();
    cos::Document document = open_bytes(base::SharedBytes(std::move(signed_file).value()));
    cos::Dictionary note;
    note.set("Type", cos::Object::name("Annot"));
    note.set("Subtype", cos::Object::name("Text"));
    note.set("Rect", cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(0), cos::Object::from_i64(20),
                                         cos::Object::from_i64(20)}));
    const auto id = document.add_dictionary(note);
    cos::Array annots = *document.get_object(9)->as_array();
    annots.push_back(cos::Object::reference(*id));
    document.set_object(9, 0, cos::Object::array(annots));
    auto saved = document.save(cos::SaveOptions::defaults());
    ASSERT_TRUE(saved);
    const auto reports = validate(base::SharedBytes(std::move(saved).value()), root_trusted());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].changes.kind, ChangeVerdict::Kind::Permitted);
    EXPECT_EQ(reports[0].changes.categories, std::vector<std::string>{"comments"});
    EXPECT_EQ(reports[0].status, SignatureStatus::Valid);
}

TEST(ValidationChanges, AnUnreadableSignedVersionIsNotPermitted) {
    const cos::Document document = open_bytes(base::SharedBytes::copy_of(form_document()));
    const ChangeVerdict verdict = classify_changes_since_signing(document, nullptr, false, 3);
    EXPECT_EQ(verdict.kind, ChangeVerdict::Kind::NotPermitted);
    EXPECT_EQ(verdict.categories, std::vector<std::string>{"the signed version could not be read"});
}

TEST(ValidationDss, StreamsAreDecodedOneAtATimeWithinTheirLimits) {
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /DSS 5 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.stream(3, "", "good");
    b.stream(4, "/Filter /NoSuchFilter", "bad");
    b.obj(5, "<< /CRLs [4 0 R << /Length 1 >> 3 0 R] /OCSPs 6 0 R >>");
    b.obj(6, "(not an array)");
    const base::SharedBytes bytes = base::SharedBytes::copy_of(b.finish());
    const cos::Document document = open_bytes(bytes);
    const cos::ObjectRef dss = document.get_object(5);
    const auto crls = dss_stream_data(*dss->as_dictionary(), document, "CRLs");
    ASSERT_EQ(crls.size(), 1u);
    EXPECT_EQ(std::string(base::as_chars(crls[0])), "good");
    EXPECT_TRUE(dss_stream_data(*dss->as_dictionary(), document, "OCSPs").empty());
    EXPECT_TRUE(dss_stream_data(*dss->as_dictionary(), document, "Certs").empty());

    // A stream that inflates beyond the reader's limit is passed over, not decoded whole.
    const std::string big(8 * 1024 * 1024, 'A');
    cos::Document bombed = document;
    const auto flate = bombed.add_object(cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), base::as_bytes(big))));
    cos::Dictionary with_bomb = *dss->as_dictionary();
    with_bomb.set("CRLs", cos::Object::array({cos::Object::reference(*flate), cos::Object::reference(3, 0)}));
    const auto limited = dss_stream_data(with_bomb, bombed, "CRLs");
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(std::string(base::as_chars(limited[0])), "good");
}

// Revocation data in the document's security store, made by `openssl ca -gencrl` and
// `openssl ocsp` for a signer that the CA issues and later revokes. The DSS is added
// in an incremental update after signing, or already signed with the document.
struct DssContents {
    std::vector<ByteVec> crls;
    std::vector<ByteVec> ocsps;
};

cos::Object dss_list(cos::Document& document, const std::vector<ByteVec>& items) {
    cos::Array refs;
    for (const ByteVec& item : items)
        refs.push_back(cos::Object::reference(
            *document.add_object(cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), ByteView(item))))));
    return cos::Object::reference(*document.add_object(cos::Object::array(std::move(refs))));
}

base::SharedBytes saved(cos::Document& document) {
    auto bytes = document.save(cos::SaveOptions::defaults());
    EXPECT_TRUE(bytes) << bytes.error().message();
    return base::SharedBytes(std::move(bytes).value());
}

// The bytes with a /DSS added to the catalog (object 1) in an update of their own; the
// /CRLs and /OCSPs arrays are objects of their own, as signers write them.
base::SharedBytes with_dss(const base::SharedBytes& bytes, const DssContents& contents) {
    cos::Document document = open_bytes(bytes);
    cos::Dictionary dss;
    dss.set("CRLs", dss_list(document, contents.crls));
    dss.set("OCSPs", dss_list(document, contents.ocsps));
    const auto id = document.add_dictionary(dss);
    EXPECT_TRUE(document.edit_in_place({1, 0}, [&](cos::Dictionary& catalog) { catalog.set("DSS", cos::Object::reference(*id)); }));
    return saved(document);
}

class ValidationRevocation : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(have_openssl());
        made_ = new Made();
    }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }

    struct Made {
        CertMaker maker{"validation-dss"};
        CertMaker stranger_maker{"validation-dss-stranger"};
        OpensslCa ca{maker, true};
        OpensslCa stranger{stranger_maker, true};
        std::optional<SigningIdentity> identity;
        ByteVec good_crl, revoked_crl, stranger_crl, good_ocsp, revoked_ocsp;
        DerTime revoked_at;

        Made() {
            ca.issue("signer", "keyUsage=critical,digitalSignature,nonRepudiation\n");
            const auto p12 = maker.file("signer.p12");
            EXPECT_TRUE(sh("openssl pkcs12 -export -inkey " + q(maker.file("signer.key")) + " -in " +
                           q(maker.file("signer.pem")) + " -certfile " + q(maker.file("ca.pem")) + " -passout pass:" +
                           kIdentityPassword + " -out " + q(p12)));
            auto loaded = load_identity_file(read_bytes(p12), kIdentityPassword);
            EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error().message());
            if (loaded) identity.emplace(std::move(*loaded));
            good_crl = ca.crl();
            good_ocsp = ca.ocsp_response({"signer"}, "ca", "-ndays 7");
            EXPECT_TRUE(sh("openssl ocsp -no_nonce -respin " + q(maker.file("resp.der")) + " -issuer " +
                           q(maker.file("ca.pem")) + " -cert " + q(maker.file("signer.pem")) + " -CAfile " +
                           q(maker.file("ca.pem")) + " 2>/dev/null | grep -q ': good'"))
                << "openssl ocsp reads the response as good";
            ca.revoke("signer");
            revoked_crl = ca.crl();
            EXPECT_FALSE(ca.openssl_crl_accepts("signer")) << "openssl verify -crl_check takes the signer as revoked";
            revoked_ocsp = ca.ocsp_response({"signer"}, "ca", "-ndays 7");
            stranger_crl = stranger.crl();
            auto crl = parse_crl(revoked_crl);
            EXPECT_TRUE(crl && crl->revoked.size() == 1u);
            if (crl && !crl->revoked.empty()) revoked_at = crl->revoked[0].revocation_date;
        }
    };

    // The form signed by the CA's signer a few seconds from now, so that every CRL and
    // response made above is current at the signing time.
    static base::SharedBytes signed_by_signer(const base::SharedBytes& unsigned_bytes) {
        SignOptions options = into_field();
        options.signing_time = cos::format_pdf_date(static_cast<std::int64_t>(std::time(nullptr)) + 5);
        EXPECT_TRUE(made_->identity);
        if (!made_->identity) return {};
        auto signed_file = sign_pdf(open_bytes(unsigned_bytes), *made_->identity, options);
        EXPECT_TRUE(signed_file) << signed_file.error().message();
        return base::SharedBytes(std::move(signed_file).value());
    }

    static std::vector<Certificate> ca_trusted() { return {made_->ca.ca()}; }

    static Made* made_;
};

ValidationRevocation::Made* ValidationRevocation::made_ = nullptr;

TEST_F(ValidationRevocation, TheStoresCrlsAreReadBeforeItsOcspResponses) {
    const Made& m = *made_;
    const ByteVec garbage = {0x30, 0x03, 0x02, 0x01};
    const std::string revoked = report_time_text(m.revoked_at);
    constexpr const char* kNotRevoked =
        "The document's embedded revocation information shows that the signer's certificate has not been revoked.";
    struct Case {
        const char* what;
        DssContents dss;
        SignatureStatus status;
        std::optional<std::string> revocation_line;  // none: no line before the change line
    };
    const Case cases[] = {
        {"an unparsable CRL, then one revoking: the response is not read",
         {{garbage, m.revoked_crl}, {m.good_ocsp}},
         SignatureStatus::Invalid,
         "The signer's certificate has been revoked (CRL, " + revoked + ")."},
        {"a good CRL, then a revoking response", {{m.good_crl}, {m.revoked_ocsp}}, SignatureStatus::Invalid,
         "The signer's certificate has been revoked (CRL, OCSP, " + revoked + ")."},
        {"another CA's CRL is unknown, the response good", {{m.stranger_crl}, {m.good_ocsp}}, SignatureStatus::Valid,
         kNotRevoked},
        {"a good CRL alone", {{m.good_crl}, {}}, SignatureStatus::Valid, kNotRevoked},
        {"only sources that don't speak for the signer", {{garbage, m.stranger_crl}, {garbage}}, SignatureStatus::Valid,
         std::nullopt},
    };
    const base::SharedBytes signed_bytes = signed_by_signer(base::SharedBytes::copy_of(form_document()));
    const std::vector<Certificate> trusted = ca_trusted();
    const auto plain = validate(signed_bytes, trusted);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(plain[0].status, SignatureStatus::Valid) << ::testing::PrintToString(texts(plain[0]));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const base::SharedBytes bytes = with_dss(signed_bytes, c.dss);
        const auto path = made_->maker.file("dss.pdf");
        std::ofstream(path, std::ios::binary).write(base::as_chars(bytes.view()).data(), std::streamsize(bytes.size()));
        EXPECT_TRUE(sh("qpdf --check " + q(path))) << "qpdf --check of the file with its DSS";
        const auto reports = validate(bytes, trusted);
        ASSERT_EQ(reports.size(), 1u);
        std::vector<std::string> expected;
        if (c.revocation_line) expected.push_back(*c.revocation_line);
        expected.push_back("The document has been modified since this signature was applied, but the changes are "
                           "permitted (metadata, document security store).");
        expected.push_back("The signer's identity is valid.");
        expected.push_back("Signing time is from the clock on the signer's computer.");
        EXPECT_EQ(texts(reports[0]), expected);
        EXPECT_EQ(reports[0].status, c.status);
        EXPECT_EQ(reports[0].changes.kind, ChangeVerdict::Kind::Permitted);
    }
}

// A store signed with the document: appending a response to its /OCSPs list is a
// permitted update of the store, and the appended response is read; dropping the CRL
// from its list is not permitted.
TEST_F(ValidationRevocation, AStoreSignedWithTheDocumentMayOnlyGrow) {
    const Made& m = *made_;
    const base::SharedBytes with_store = with_dss(base::SharedBytes::copy_of(form_document()), {{m.good_crl}, {}});
    const base::SharedBytes signed_bytes = signed_by_signer(with_store);
    const std::vector<Certificate> trusted = ca_trusted();

    const auto list_of = [](const cos::Document& document, std::string_view key) {
        const cos::ObjectRef catalog = document.get_object(document.catalog_id()->number);
        const cos::ObjectRef store = document.resolve(*catalog->as_dictionary()->get("DSS"));
        return *store->as_dictionary()->get(key)->as_reference();
    };
    const auto changed_list = [&](std::string_view key, const std::function<void(cos::Document&, cos::Array&)>& change) {
        cos::Document document = open_bytes(signed_bytes);
        const cos::ObjectId list = list_of(document, key);
        cos::Array items = *document.get_object(list.number)->as_array();
        change(document, items);
        document.set_object(list.number, list.generation, cos::Object::array(std::move(items)));
        return saved(document);
    };

    const auto grown = validate(changed_list("OCSPs", [&](cos::Document& document, cos::Array& items) {
                                    items.push_back(cos::Object::reference(*document.add_object(cos::Object::stream(
                                        cos::Stream::new_flate(cos::Dictionary(), ByteView(m.revoked_ocsp))))));
                                }),
                                trusted);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0].changes.kind, ChangeVerdict::Kind::Permitted);
    EXPECT_EQ(grown[0].changes.categories, std::vector<std::string>{"document security store"});
    EXPECT_EQ(grown[0].status, SignatureStatus::Invalid);
    ASSERT_FALSE(texts(grown[0]).empty());
    EXPECT_EQ(texts(grown[0])[0],
              "The signer's certificate has been revoked (CRL, OCSP, " + report_time_text(m.revoked_at) + ").");

    const auto shrunk = validate(changed_list("CRLs", [](cos::Document&, cos::Array& items) { items.clear(); }), trusted);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_EQ(shrunk[0].changes.kind, ChangeVerdict::Kind::NotPermitted);
    EXPECT_EQ(shrunk[0].status, SignatureStatus::Invalid);
    const std::vector<std::string>& categories = shrunk[0].changes.categories;
    EXPECT_EQ(std::find(categories.begin(), categories.end(), "document security store"), categories.end())
        << ::testing::PrintToString(categories);
}

TEST(ValidationTimes, ReportTimesReadDayAndUtc) {
    EXPECT_EQ(report_time_text(UtcTime{2024, 3, 7, 9, 5, 0}), "2024.03.07 09:05:00 UTC");
}

}  // namespace
}  // namespace zantorel::sign

// sign_pdf on small hand-written documents: what the update holds, the field chosen
// or made, certification, the refusals in their order, and the faults refused.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "signing_identities.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/crypt/protect.hpp"
#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

constexpr const char* kTime = "D:20240517140309+02'00'";

// Two pages; page 2 keeps its comments in an array object of its own. The extras go
// into the catalog, page 1 and the trailer; OBJECTS are added from number 7.
std::string document_text(const std::string& catalog_extra = "",
                          const std::vector<std::pair<std::uint32_t, std::string>>& objects = {},
                          const std::string& page_one_extra = "", const std::string& trailer_extra = "") {
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_one_extra + " >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots 5 0 R >>");
    b.obj(5, "[6 0 R]");
    b.obj(6, "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
    for (const auto& [number, body] : objects) b.obj(number, body);
    return b.finish("/Root 1 0 R " + trailer_extra);
}

cos::Document open_text(const std::string& text, std::optional<std::string> password = std::nullopt) {
    auto document = fixture::open(text, std::move(password));
    EXPECT_TRUE(document) << document.error().message();
    return std::move(document).value();
}

SignOptions new_field(std::uint64_t page = 0, std::optional<geom::Rect> rect = std::nullopt) {
    SignOptions options;
    options.signing_time = kTime;
    options.page = page;
    options.rect = rect;
    return options;
}

SignOptions existing_field(std::string name) {
    SignOptions options;
    options.signing_time = kTime;
    options.field_name = std::move(name);
    return options;
}

std::string error_of(const SignResult<base::ByteVec>& signed_file) {
    return signed_file ? "(signed)" : signed_file.error().message();
}

std::string text_of(const cos::Object& object) {
    base::ByteVec out;
    cos::write_object(object, out);
    return base::to_string(out);
}

std::vector<std::string> keys_of(const cos::Dictionary& dictionary) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : dictionary) keys.push_back(key);
    return keys;
}

// A signed file read back: the field of the name and its signature dictionary.
struct SignedFile {
    base::ByteVec bytes;
    cos::Document document;

    static SignedFile of(base::ByteVec bytes, std::optional<std::string> password = std::nullopt) {
        auto document = cos::Document::open(base::SharedBytes::copy_of(bytes), std::move(password));
        EXPECT_TRUE(document) << document.error().message();
        return {std::move(bytes), std::move(document).value()};
    }
    SignatureField field(const std::string& name) const {
        for (SignatureField& f : signature_fields(document))
            if (f.name == name) return f;
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    cos::Dictionary signature(const std::string& name) const {
        return field_signature_dictionary(document, field(name)).value_or(cos::Dictionary{});
    }
    cos::Dictionary object(std::uint32_t number) const {
        return document.resolved_dictionary(cos::Object::reference(number, 0)).value_or(cos::Dictionary{});
    }
    cos::Dictionary catalog() const { return object(document.catalog_id()->number); }
};

// The byte range, the hexadecimal /Contents and the CMS in it checked against the file.
void expect_signature_holds(const SignedFile& file, const cos::Dictionary& signature, const SigningIdentity& identity) {
    const cos::Array* range = signature.get_array("ByteRange");
    ASSERT_TRUE(range && range->size() == 4);
    const std::int64_t r[4] = {*(*range)[0].as_integer(), *(*range)[1].as_integer(), *(*range)[2].as_integer(),
                               *(*range)[3].as_integer()};
    const auto start = static_cast<std::size_t>(r[1]), end = static_cast<std::size_t>(r[2]);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(static_cast<std::size_t>(r[2] + r[3]), file.bytes.size());
    ASSERT_LT(end, file.bytes.size() + 1);
    EXPECT_EQ(file.bytes[start], '<');
    EXPECT_EQ(file.bytes[end - 1], '>');
    std::size_t reserve = identity.certificate.der.size() + 8192;
    for (const Certificate& c : identity.chain) reserve += c.der.size();
    EXPECT_EQ(end - start, 2 * reserve + 2);
    const std::string hex = base::to_string(ByteView(file.bytes).subspan(start + 1, end - start - 2));
    const std::string cms_bytes = signature.get("Contents")->as_string()->bytes;
    auto element = read_der_element(base::as_bytes(cms_bytes), false);
    ASSERT_TRUE(element) << element.error().message();
    // The CMS in upper-case hexadecimal, then "0" digits up to ">".
    const std::size_t cms_length = element->element.raw.size();
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string cms_hex;
    for (const Byte b : element->element.raw) cms_hex += {kDigits[b >> 4], kDigits[b & 15]};
    EXPECT_EQ(hex.substr(0, 2 * cms_length), cms_hex);
    EXPECT_EQ(hex.find_first_not_of('0', 2 * cms_length), std::string::npos);
    auto cms = parse_signed_data(base::as_bytes(cms_bytes));
    ASSERT_TRUE(cms) << cms.error().message();
    const DigestAlgorithm digest_algorithm = cms->signer.digest_algorithm;
    const ByteView bytes(file.bytes);
    const ByteVec digest = digest_algorithm.digest({bytes.first(start), bytes.subspan(end)});
    EXPECT_EQ(cms->signer.message_digest, digest);
    Notes notes;
    EXPECT_TRUE(verify_signer(cms->signer, identity.certificate, digest, notes).value_or(false));
}

TEST(Signing, ANewFieldIsAddedInOneUpdate) {
    const std::string text = document_text("", {{7, "<< /Producer (hand) >>"}}, "", "/Info 7 0 R");
    const cos::Document document = open_text(text);
    const SigningIdentity& identity = signing_identity("rsa2048");
    SignOptions options = new_field(1, geom::Rect{10, 10, 200, 60});
    options.reason = "  Approved \t";
    options.location = "   ";
    options.contact_info = "jane@example.com";
    auto signed_file = sign_pdf(document, identity, options);
    ASSERT_TRUE(signed_file) << error_of(signed_file);
    EXPECT_FALSE(document.is_modified());
    // The document's bytes, unchanged, then one update.
    ASSERT_GT(signed_file->size(), text.size());
    EXPECT_EQ(base::to_string(ByteView(*signed_file).first(text.size())), text);
    const SignedFile file = SignedFile::of(std::move(*signed_file));
    EXPECT_EQ(file.document.xref_sections().size(), 2u);

    const cos::Dictionary signature = file.signature("Signature1");
    EXPECT_EQ(keys_of(signature), (std::vector<std::string>{"Type", "Filter", "SubFilter", "ByteRange", "Contents", "M",
                                                            "Name", "Reason", "ContactInfo", "Prop_Build"}));
    EXPECT_EQ(text_of(*signature.get("Filter")), "/Adobe.PPKLite");
    EXPECT_EQ(text_of(*signature.get("SubFilter")), "/ETSI.CAdES.detached");
    EXPECT_EQ(signature.get("M")->as_string()->bytes, kTime);
    EXPECT_EQ(signature.get("Name")->as_string()->bytes, "Signer rsa2048");
    EXPECT_EQ(signature.get("Reason")->as_string()->bytes, "Approved");
    EXPECT_EQ(text_of(*signature.get("Prop_Build")), "<</App <</Name /Zantorel>>>>");
    expect_signature_holds(file, signature, identity);
    // The byte range is written over its placeholder, padded with spaces.
    const std::string saved = base::to_string(file.bytes);
    const std::size_t at = saved.find("/ByteRange [");
    ASSERT_NE(at, std::string::npos);
    const std::string range_text = saved.substr(at + 12, kByteRangePlaceholder.size() + 1);
    const cos::Array& range = *signature.get_array("ByteRange");
    std::string expected = byte_range_text(*range[1].as_integer(), *range[2].as_integer(), *range[3].as_integer());
    expected.resize(kByteRangePlaceholder.size(), ' ');
    EXPECT_EQ(range_text, expected + "]");

    // The merged field-widget on page 2, in a new direct form with its flags.
    const SignatureField field = file.field("Signature1");
    ASSERT_TRUE(field.id);
    EXPECT_EQ(keys_of(field.dictionary),
              (std::vector<std::string>{"Type", "Subtype", "FT", "T", "V", "Rect", "P", "F", "AP"}));
    EXPECT_EQ(text_of(*field.dictionary.get("Rect")), "[10 10 200 60]");
    EXPECT_EQ(text_of(*field.dictionary.get("P")), "4 0 R");
    EXPECT_EQ(text_of(*field.dictionary.get("F")), "132");
    const cos::Dictionary catalog = file.catalog();
    EXPECT_EQ(text_of(*catalog.get("AcroForm")), "<</Fields [" + field.id->to_string() + "]/SigFlags 3>>");
    EXPECT_FALSE(catalog.contains_key("Perms"));
    EXPECT_FALSE(signature.contains_key("Reference"));
    // The page's array object keeps its number and takes the widget.
    EXPECT_EQ(text_of(*file.object(4).get("Annots")), "5 0 R");
    EXPECT_EQ(text_of(*file.document.get_object(5)), "[6 0 R " + field.id->to_string() + "]");
    const cos::ObjectRef appearance = file.document.resolve(*field.dictionary.get_dictionary("AP")->get("N"));
    ASSERT_TRUE(appearance->as_stream());
    EXPECT_EQ(text_of(*appearance->as_stream()->dict.get("BBox")), "[0 0 190 50]");
    // The signing time is the new modification date.
    EXPECT_EQ(file.object(7).get("ModDate")->as_string()->bytes, kTime);
}

TEST(Signing, AnExistingFieldKeepsItsEntries) {
    const std::string text = document_text(
        "/AcroForm 8 0 R", {{8, "<< /Fields [9 0 R 11 0 R] /SigFlags 0 /DA (/Helv 0 Tf) >>"},
                            {9, "<< /T (A) /Kids [10 0 R] >>"},
                            {10, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (B) /Parent 9 0 R /V null "
                                 "/Rect [300 700 100 650] /P 3 0 R /F 4 >>"},
                            {11, "<< /FT /Sig /T (Split) /Kids [12 0 R] >>"},
                            {12, "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [0 0 5 3 9] /P 3 0 R >>"}},
        "/Annots [10 0 R 12 0 R]");
    const cos::Document document = open_text(text);
    const SigningIdentity& identity = signing_identity("p256");
    EXPECT_EQ(error_of(sign_pdf(document, identity, existing_field("B"))), "there is no signature field B");

    auto signed_file = sign_pdf(document, identity, existing_field("A.B"));
    ASSERT_TRUE(signed_file) << error_of(signed_file);
    const SignedFile file = SignedFile::of(std::move(*signed_file));
    const SignatureField field = file.field("A.B");
    EXPECT_EQ(keys_of(field.dictionary), (std::vector<std::string>{"Type", "Subtype", "FT", "T", "Parent", "V", "Rect",
                                                                   "P", "F", "AP"}));
    EXPECT_EQ(text_of(*field.dictionary.get("Rect")), "[300 700 100 650]");
    EXPECT_EQ(text_of(*field.dictionary.get("F")), "4");
    // The corners are taken in either order for the appearance.
    const cos::ObjectRef appearance = file.document.resolve(*field.dictionary.get_dictionary("AP")->get("N"));
    EXPECT_EQ(text_of(*appearance->as_stream()->dict.get("BBox")), "[0 0 200 50]");
    expect_signature_holds(file, file.signature("A.B"), identity);
    // The form object takes the flags; its fields stay as they were.
    EXPECT_EQ(text_of(*file.document.get_object(8)), "<</Fields [9 0 R 11 0 R]/SigFlags 3/DA (/Helv 0 Tf)>>");
    EXPECT_FALSE(file.catalog().contains_key("Perms"));

    // A field with a widget of its own: /V on the field, the appearance on the widget,
    // whose five-number /Rect gives an empty one.
    auto split = sign_pdf(document, identity, existing_field("Split"));
    ASSERT_TRUE(split) << error_of(split);
    const SignedFile split_file = SignedFile::of(std::move(*split));
    EXPECT_TRUE(split_file.object(11).contains_key("V"));
    EXPECT_FALSE(split_file.object(11).contains_key("AP"));
    const cos::Dictionary widget = split_file.object(12);
    const cos::ObjectRef empty = split_file.document.resolve(*widget.get_dictionary("AP")->get("N"));
    EXPECT_EQ(text_of(*empty->as_stream()->dict.get("BBox")), "[0 0 0 0]");
    EXPECT_EQ(empty->as_stream()->decoded_data().value(), base::ByteVec{});
}

TEST(Signing, FieldsAreChosenAndNamedWithTheirChecks) {
    const std::string text = document_text(
        "/AcroForm << /Fields [8 0 R 9 0 R 10 0 R << /FT /Sig /T (Inline) >> 11 0 R 12 0 R 13 0 R] >>",
        {{8, "<< /FT /Sig /T (Signature1) /V 14 0 R >>"},
         {9, "<< /FT /Sig /T (Signature3) /V 15 >>"},
         {10, "<< /FT /Sig /T (NoWidget) >>"},
         {11, "<< /FT /Tx /T (Signature2) >>"},
         {12, "<< /FT /Tx /T (Name) /Subtype /Widget /Rect [0 0 1 1] >>"},
         {13, "<< /FT /Sig /T (Null) /V null /Subtype /Widget /Rect [0 0 90 30] /P 3 0 R >>"},
         {14, "<< /Type /Sig >>"}});
    const cos::Document document = open_text(text);
    const SigningIdentity& identity = signing_identity("p256");
    const std::pair<SignOptions, std::string> refusals[] = {
        {existing_field("Missing"), "there is no signature field Missing"},
        {existing_field("Signature1"), "the field Signature1 is already signed"},
        {existing_field("Signature3"), "the value of the field Signature3 is not a signature"},
        {existing_field("Inline"), "the field is not an indirect object"},
        {existing_field("NoWidget"), "the field has no widget"},
        {new_field(2), "page 3 does not exist"},
    };
    for (const auto& [options, message] : refusals) EXPECT_EQ(error_of(sign_pdf(document, identity, options)), message);
    // A name any field has is refused, not only a signature field's.
    SignOptions named = new_field();
    named.new_field_name = "Name";
    EXPECT_EQ(error_of(sign_pdf(document, identity, named)), "a field named Name already exists");
    named.new_field_name = "Mine";
    ASSERT_TRUE(sign_pdf(document, identity, named));
    EXPECT_EQ(SignedFile::of(sign_pdf(document, identity, named).value()).field("Mine").name, "Mine");
    // Generated names pass over every taken name: Signature2 is a text field here.
    auto generated = sign_pdf(document, identity, new_field());
    ASSERT_TRUE(generated) << error_of(generated);
    EXPECT_EQ(SignedFile::of(std::move(*generated)).field("Signature4").name, "Signature4");
    // A null /V is empty.
    EXPECT_TRUE(sign_pdf(document, identity, existing_field("Null")));

    // A form object whose /Fields is an array object of its own: the form takes a
    // direct array with the new field, the old array object is left alone.
    const cos::Document two_taken = open_text(document_text("/AcroForm 10 0 R", {{8, "<< /FT /Sig /T (Signature1) >>"},
                                                                                 {9, "<< /FT /Sig /T (Signature3) >>"},
                                                                                 {10, "<< /Fields 11 0 R >>"},
                                                                                 {11, "[8 0 R 9 0 R]"}}));
    auto second = sign_pdf(two_taken, identity, new_field());
    ASSERT_TRUE(second) << error_of(second);
    const SignedFile file = SignedFile::of(std::move(*second));
    const SignatureField added = file.field("Signature2");
    ASSERT_TRUE(added.id);
    EXPECT_EQ(text_of(*file.document.get_object(10)), "<</Fields [8 0 R 9 0 R " + added.id->to_string() + "]/SigFlags 3>>");
    EXPECT_EQ(text_of(*file.document.get_object(11)), "[8 0 R 9 0 R]");
    EXPECT_FALSE(file.catalog().get_dictionary("AcroForm"));
}

TEST(Signing, BoxesGivenCornerForCornerAreNormalised) {
    const cos::Document document = open_text(document_text());
    auto signed_file = sign_pdf(document, signing_identity("p256"), new_field(0, geom::Rect{400, 300, 100, 200}));
    ASSERT_TRUE(signed_file) << error_of(signed_file);
    const SignedFile file = SignedFile::of(std::move(*signed_file));
    const SignatureField field = file.field("Signature1");
    EXPECT_EQ(text_of(*field.dictionary.get("Rect")), "[100 200 400 300]");
    const cos::ObjectRef appearance = file.document.resolve(*field.dictionary.get_dictionary("AP")->get("N"));
    EXPECT_EQ(text_of(*appearance->as_stream()->dict.get("BBox")), "[0 0 300 100]");
    EXPECT_FALSE(appearance->as_stream()->decoded_data().value().empty());
    // Without a box the signature is invisible.
    auto invisible = sign_pdf(document, signing_identity("p256"), new_field());
    ASSERT_TRUE(invisible);
    EXPECT_EQ(text_of(*SignedFile::of(std::move(*invisible)).field("Signature1").dictionary.get("Rect")), "[0 0 0 0]");
}

TEST(Signing, CertificationWritesDocMdpOnlyForTheFirstSignature) {
    const cos::Document document = open_text(document_text("/Perms << /UR3 9 0 R >>", {{9, "<< >>"}}));
    const SigningIdentity& identity = signing_identity("rsa2048");
    const std::pair<std::uint8_t, std::string> levels[] = {{0, "1"}, {1, "1"}, {2, "2"}, {3, "3"}, {7, "3"}};
    std::optional<base::ByteVec> certified;
    for (const auto& [asked, written] : levels) {
        SignOptions options = new_field();
        options.certify = true;
        options.permission = asked;
        auto signed_file = sign_pdf(document, identity, options);
        ASSERT_TRUE(signed_file) << error_of(signed_file);
        const SignedFile file = SignedFile::of(*signed_file);
        const cos::Dictionary signature = file.signature("Signature1");
        EXPECT_EQ(text_of(*signature.get("Reference")),
                  "[<</Type /SigRef/TransformMethod /DocMDP/TransformParams <</Type /TransformParams/P " + written +
                      "/V /1.2>>>>]");
        EXPECT_EQ(keys_of(signature).back(), "Reference");
        // An earlier /Perms is replaced.
        EXPECT_EQ(text_of(*file.catalog().get("Perms")),
                  "<</DocMDP " + file.field("Signature1").dictionary.get("V")->as_reference()->to_string() + ">>");
        if (!certified) certified = std::move(*signed_file);
    }
    // Certifying a signed document would not be its first signature; approving is fine.
    const cos::Document signed_document = SignedFile::of(*certified).document;
    SignOptions again = new_field();
    again.certify = true;
    EXPECT_EQ(error_of(sign_pdf(signed_document, identity, again)),
              "the document is already signed; only its first signature can certify it");
    auto approval = sign_pdf(signed_document, identity, new_field());
    ASSERT_TRUE(approval) << error_of(approval);
    const SignedFile twice = SignedFile::of(std::move(*approval));
    expect_signature_holds(twice, twice.signature("Signature2"), identity);
}

std::string qpdf_encrypted(const std::string& text, const std::string& permissions) {
    const auto dir = temp_dir("encrypt");
    write_bytes(dir / "plain.pdf", base::as_bytes(text));
    EXPECT_TRUE(sh("qpdf --encrypt '' owner 256 " + permissions + " -- " + q(dir / "plain.pdf") + " " +
                   q(dir / "locked.pdf")));
    std::string locked = read_text(dir / "locked.pdf");
    std::filesystem::remove_all(dir);
    return locked;
}

TEST(Signing, SecuritySettingsAreCheckedFirst) {
    const std::string text = document_text(
        "/AcroForm << /Fields [8 0 R] >>", {{8, "<< /FT /Sig /T (Sig) /Subtype /Widget /Rect [10 10 90 40] /P 3 0 R >>"}});
    const SigningIdentity& identity = signing_identity("p256");
    const std::string refuse = "; open it with the permissions password, or sign an existing signature field";
    SignOptions certify_field = existing_field("Sig");
    certify_field.certify = true;
    SignOptions certify_new = new_field();
    certify_new.certify = true;

    // Form filling allowed, changes and comments not.
    const cos::Document fill_only = open_text(qpdf_encrypted(text, "--modify=form --annotate=n"), "");
    EXPECT_EQ(error_of(sign_pdf(fill_only, identity, new_field())),
              "the document's security settings don't allow adding new signature fields" + refuse);
    EXPECT_EQ(error_of(sign_pdf(fill_only, identity, certify_field)),
              "the document's security settings don't allow certifying it" + refuse);
    auto filled = sign_pdf(fill_only, identity, existing_field("Sig"));
    ASSERT_TRUE(filled) << error_of(filled);
    // The placeholder stayed findable: /Contents is left out of the encryption.
    const SignedFile file = SignedFile::of(std::move(*filled), "");
    expect_signature_holds(file, file.signature("Sig"), identity);

    const cos::Document nothing = open_text(qpdf_encrypted(text, "--modify=none --annotate=n --form=n"), "");
    EXPECT_EQ(error_of(sign_pdf(nothing, identity, existing_field("Sig"))),
              "the document's security settings don't allow filling in form fields or signing; open it with the "
              "permissions password to sign it");
    // With the owner password every right is there.
    const cos::Document owner = open_text(qpdf_encrypted(text, "--modify=none --annotate=n --form=n"), "owner");
    EXPECT_TRUE(sign_pdf(owner, identity, certify_new));

    // New security not saved yet comes before everything else.
    cos::Document changed = open_text(text);
    crypt::SecurityOptions security;
    security.user_password = "new";
    changed.apply_security(security);
    EXPECT_EQ(error_of(sign_pdf(changed, identity, existing_field("Missing"))),
              "save the document's new security settings before signing it");

    cos::Document no_root = cos::Document::create();
    no_root.trailer_mut().remove("Root");
    EXPECT_EQ(error_of(sign_pdf(no_root, identity, new_field())), "the document has no catalog");
    fixture::PdfBuilder no_pages;
    no_pages.obj(1, "<< /Type /Catalog >>");
    EXPECT_EQ(error_of(sign_pdf(open_text(no_pages.finish()), identity, new_field())), "the document has no page tree");
}

TEST(Signing, FaultsAreRefusedRatherThanWrittenOut) {
    const SigningIdentity& identity = signing_identity("p256");
    // The placeholder's text elsewhere in the file: the search fails closed.
    fixture::PdfBuilder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    b.stream(4, "", "% [" + std::string(kByteRangePlaceholder) + "]\n");
    EXPECT_EQ(error_of(sign_pdf(open_text(b.finish()), identity, new_field())), "ByteRange placeholder not found");

    // A signed file whose cross-reference data must be rebuilt can't take an update.
    const cos::Document plain = open_text(document_text());
    const base::ByteVec signed_file = sign_pdf(plain, identity, new_field()).value();
    std::string damaged = base::to_string(signed_file);
    const std::size_t startxref = damaged.rfind("startxref\n");
    damaged.replace(startxref + 10, damaged.find('\n', startxref + 10) - startxref - 10, "17");
    const cos::Document repaired = open_text(damaged);
    ASSERT_TRUE(repaired.saves_in_full());
    EXPECT_EQ(error_of(sign_pdf(repaired, identity, new_field())),
              "the document can't take an update, and writing it in full would invalidate its signatures");

    // An unsigned one is written in full, without object streams, and signed.
    std::string unsigned_damaged = document_text();
    const std::size_t at = unsigned_damaged.rfind("startxref\n");
    unsigned_damaged.replace(at + 10, unsigned_damaged.find('\n', at + 10) - at - 10, "17");
    const cos::Document rebuilt = open_text(unsigned_damaged);
    ASSERT_TRUE(rebuilt.saves_in_full());
    auto rewritten = sign_pdf(rebuilt, identity, new_field());
    ASSERT_TRUE(rewritten) << error_of(rewritten);
    EXPECT_EQ(base::to_string(*rewritten).find("/ObjStm"), std::string::npos);
    const SignedFile file = SignedFile::of(std::move(*rewritten));
    EXPECT_EQ(file.document.xref_sections().size(), 1u);
    expect_signature_holds(file, file.signature("Signature1"), identity);
}

// A key held elsewhere that answers with a signature of the given size, or fails.
class SizedSigner : public ExternalSigner {
public:
    explicit SizedSigner(std::optional<std::size_t> size) : size_(size) {}
    SignResult<ByteVec> sign(DigestAlgorithm, ByteView) const override {
        if (!size_) return std::unexpected(SignError::signing("the card refused to sign"));
        return ByteVec(*size_, 0x5A);
    }

private:
    std::optional<std::size_t> size_;
};

TEST(Signing, TheSignatureMustFitItsPlaceholder) {
    const cos::Document document = open_text(document_text());
    const SigningIdentity& rsa = signing_identity("rsa2048");
    const auto signed_with = [&](std::optional<std::size_t> size) {
        SigningIdentity identity = rsa;
        identity.key = PrivateKey::external(std::make_shared<const SizedSigner>(size), rsa.certificate.public_key);
        return sign_pdf(document, identity, new_field());
    };
    EXPECT_EQ(error_of(signed_with(256)), "(signed)");
    EXPECT_EQ(error_of(signed_with(kReserveMargin)), "the signature does not fit its placeholder");
    EXPECT_EQ(error_of(signed_with(std::nullopt)), "the card refused to sign");
}

TEST(Signing, KeysChooseTheDigestAndTheSameInputSignsAlike) {
    const cos::Document document = open_text(document_text());
    const std::pair<std::string, DigestAlgorithm> digests[] = {{"rsa2048", DigestAlgorithm::Sha256},
                                                               {"rsa3072", DigestAlgorithm::Sha256},
                                                               {"p256", DigestAlgorithm::Sha256},
                                                               {"p384", DigestAlgorithm::Sha384}};
    for (const auto& [name, digest] : digests) {
        SCOPED_TRACE(name);
        const SigningIdentity& identity = signing_identity(name);
        const auto first = sign_pdf(document, identity, new_field(0, geom::Rect{50, 50, 250, 100}));
        const auto second = sign_pdf(document, identity, new_field(0, geom::Rect{50, 50, 250, 100}));
        ASSERT_TRUE(first && second) << error_of(first);
        EXPECT_EQ(*first, *second);
        const SignedFile file = SignedFile::of(*first);
        const cos::Dictionary signature = file.signature("Signature1");
        const std::string cms = signature.get("Contents")->as_string()->bytes;
        EXPECT_EQ(parse_signed_data(base::as_bytes(cms))->signer.digest_algorithm, digest);
        // The chain of the 3072-bit identity is reserved for as well.
        expect_signature_holds(file, signature, identity);
    }
}

}  // namespace
}  // namespace zantorel::sign
